// kirav sanskrit ...: the Sanskrit engine from the command line. Each operation is one leaf
// (`sanskrit translit`, `sanskrit detect`); the analyses join as further leaves beside them.

#include <algorithm>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "command.hpp"
#include "kirav/sanskrit/text.hpp"

namespace kirav::cli {
namespace {

// Text from the command line or standard input is refused above this size.
constexpr std::size_t kMaxInputBytes = 1024 * 1024;

struct Split {
  std::vector<std::string> options;
  std::vector<std::string> words;
};

// The text is every argument that is neither an option nor an option's value; after "--"
// everything is text, so a text may begin with "--".
Split splitArgs(std::span<const std::string> args, std::initializer_list<std::string_view> valued) {
  Split s;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") {
      s.words.insert(s.words.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    }
    if (a.starts_with("--") || a == "-h") {
      s.options.push_back(a);
      std::string_view name = std::string_view(a).substr(2);
      bool takesValue =
          name.find('=') == std::string_view::npos && std::find(valued.begin(), valued.end(), name) != valued.end();
      if (takesValue && i + 1 < args.size()) s.options.push_back(args[++i]);
      continue;
    }
    s.words.push_back(a);
  }
  return s;
}

std::string inputText(const std::vector<std::string>& words) {
  std::string text;
  if (!words.empty()) {
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (i) text += ' ';
      text += words[i];
      if (text.size() > kMaxInputBytes) break;
    }
  } else {
    char buf[65536];
    while (text.size() <= kMaxInputBytes && (std::cin.read(buf, sizeof buf), std::cin.gcount() > 0))
      text.append(buf, static_cast<std::size_t>(std::cin.gcount()));
    // One final newline of piped text is the pipe's, not the text's.
    if (text.ends_with('\n')) text.pop_back();
    if (text.ends_with('\r')) text.pop_back();
  }
  if (text.size() > kMaxInputBytes) throw UsageError("The text is longer than 1 MiB; pass it in parts.");
  return text;
}

std::string schemeList() {
  std::string list;
  for (sanskrit::Scheme s : sanskrit::allSchemes()) {
    if (!list.empty()) list += ", ";
    list += sanskrit::schemeName(s);
  }
  return list;
}

sanskrit::Scheme schemeOption(const Options& o, std::string_view name) {
  std::string value = o.require(name);
  if (auto s = sanskrit::schemeFromName(value)) return *s;
  // The maps' own short names are accepted too ("hk", "iast", "devanagari").
  for (sanskrit::Scheme s : sanskrit::allSchemes())
    if (sanskrit::schemeMap(s) == value) return s;
  throw UsageError("Option --" + std::string(name) + " must be a scheme (" + schemeList() + "), got " +
                   value.substr(0, 100) + ".");
}

int runTranslit(Invocation& inv) {
  Split split = splitArgs(inv.args, {"from", "to"});
  Options o = Options::parse(split.options, {"vidyut"});
  o.expectOnly({"from", "to", "vidyut"});
  sanskrit::Scheme from = schemeOption(o, "from");
  sanskrit::Scheme to = schemeOption(o, "to");
  std::string text = inputText(split.words);
  auto engine = sanskrit::loadEngine();
  std::string out =
      o.has("vidyut") ? sanskrit::transliterateVidyut(*engine, from, to, text) : engine->transliterate(text, from, to);
  if (o.json()) {
    nlohmann::ordered_json j;
    j["from"] = sanskrit::schemeName(from);
    j["to"] = sanskrit::schemeName(to);
    j["text"] = out;
    inv.out << j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
  } else {
    inv.out << out << "\n";
  }
  return 0;
}

int runDetect(Invocation& inv) {
  Split split = splitArgs(inv.args, {});
  Options o = Options::parse(split.options);
  o.expectOnly({});
  std::string text = inputText(split.words);
  auto engine = sanskrit::loadEngine();
  auto scheme = engine->detect(text);
  auto analysis = sanskrit::detectVidyutInputScheme(*engine, text);
  if (o.json()) {
    nlohmann::ordered_json j;
    j["scheme"] = scheme ? nlohmann::ordered_json(sanskrit::schemeName(*scheme)) : nullptr;
    j["analysisScheme"] = analysis ? nlohmann::ordered_json(sanskrit::schemeName(*analysis)) : nullptr;
    inv.out << j.dump() << "\n";
  } else if (scheme) {
    inv.out << sanskrit::schemeName(*scheme) << (analysis ? "" : " (not an analysis scheme)") << "\n";
  } else {
    inv.out << "No scheme detected.\n";
  }
  return 0;
}

const Registrar translit{
    {"sanskrit translit", "convert text between scripts and romanisations",
     "Usage: kirav sanskrit translit --from SCHEME --to SCHEME [--vidyut] [--json] [TEXT...]\n\n"
     "Converts TEXT (the arguments joined by spaces, or standard input when none are given; at\n"
     "most 1 MiB) from one scheme to another: a scheme name below, or its map's short name (hk,\n"
     "iast, slp1, oriya). Text no scheme letter matches passes through unchanged. --vidyut\n"
     "sanitises the text first (punctuation and digits become spaces) and converts through SLP1,\n"
     "as the analyses do.\n"
     "--json prints {\"from\", \"to\", \"text\"}. Put \"--\" before a text that begins with \"--\".\n\n"
     "All schemes: Assamese, Balinese, Bengali, Bhaiksuki, Brahmi, Burmese, Cham, Devanagari, Dogra,\n"
     "Grantha, Gujarati, GunjalaGondi, Gurmukhi, Javanese, Kaithi, Kannada, Kharoshthi, Khmer,\n"
     "Khudawadi, Limbu, Malayalam, MeeteiMayek, MasaramGondi, Modi, Mon, Nandinagari, Newa, Odia,\n"
     "OlChiki, Saurashtra, Sharada, Siddham, Sinhala, Soyombo, TaiTham, Takri, Tamil, Telugu, Thai,\n"
     "Tibetan, Tirhuta, ZanabazarSquare, BarahaSouth, HarvardKyoto, Iast, Iso15919, Itrans, Slp1,\n"
     "Velthuis, Wx.\n",
     &runTranslit}};

const Registrar detect{
    {"sanskrit detect", "the script or romanisation a text is written in",
     "Usage: kirav sanskrit detect [--json] [TEXT...]\n\n"
     "Names the scheme of TEXT (the arguments joined by spaces, or standard input; at most 1 MiB):\n"
     "the Brahmic script most of its letters are in, or for Latin text IAST, ISO 15919, ITRANS,\n"
     "SLP1 or Harvard-Kyoto by the spellings only that scheme uses. The analyses take Devanagari,\n"
     "IAST, Harvard-Kyoto and SLP1 only; another scheme is marked as such. Text without letters\n"
     "gives \"No scheme detected.\". --json prints {\"scheme\", \"analysisScheme\"}, null when none.\n",
     &runDetect}};

}  // namespace
}  // namespace kirav::cli
