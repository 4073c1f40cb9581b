// kirav sanskrit ...: the Sanskrit engine from the command line. Each operation is one leaf
// (`sanskrit translit`, `sanskrit detect`, and the analyses `metre`, `padas`, `sandhi`, `decline`,
// `run`).

#include <algorithm>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "command.hpp"
#include "kirav/sanskrit/analysis.hpp"
#include "kirav/sanskrit/text.hpp"

namespace kirav::cli {
namespace {

// Text from the command line or standard input is refused above this size.
constexpr std::size_t kMaxInputBytes = 1024 * 1024;

// The command line sorted into what Options::parse may see and what is text. Keeping the two apart
// lets a verse be typed without quotes around it.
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
      // The marker itself is dropped and the rest is copied unread, so even "--json" after it is
      // text.
      s.words.insert(s.words.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    }
    // Apart from "-h", an argument with a single dash counts as text. For "-h" the name cut out
    // below is empty, so it never claims the next argument.
    if (a.starts_with("--") || a == "-h") {
      s.options.push_back(a);
      std::string_view name = std::string_view(a).substr(2);
      // "--from=Iast" carries its own value, so the next argument is left as text. "--from Iast"
      // takes it, provided that "from" is in the caller's list. An option missing from that list
      // would lose its value to the text: with "linga" listed, `--linga stri nadi` gives the word
      // "nadi"; without it, "stri nadi".
      bool takesValue =
          name.find('=') == std::string_view::npos && std::find(valued.begin(), valued.end(), name) != valued.end();
      // An option at the very end is passed on without a value, and Options::parse decides what
      // that means.
      if (takesValue && i + 1 < args.size()) s.options.push_back(args[++i]);
      continue;
    }
    s.words.push_back(a);
  }
  return s;
}

// Standard input is read only when there are no words at all. One empty argument counts as a word,
// so it gives an empty text and does not wait for input.
std::string inputText(const std::vector<std::string>& words) {
  std::string text;
  if (!words.empty()) {
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (i) text += ' ';
      text += words[i];
      // Stops joining as soon as the limit is passed; the check at the end then refuses the text.
      if (text.size() > kMaxInputBytes) break;
    }
  } else {
    char buf[65536];
    // The last block is usually short and puts the stream in a failed state, so the byte count is
    // tested and not the stream. Reading stops once the limit is passed, which keeps the text to
    // at most 1 MiB plus one block of 64 KiB however much is piped in.
    while (text.size() <= kMaxInputBytes && (std::cin.read(buf, sizeof buf), std::cin.gcount() > 0))
      text.append(buf, static_cast<std::size_t>(std::cin.gcount()));
    // One final newline of piped text is the pipe's, not the text's.
    if (text.ends_with('\n')) text.pop_back();
    // Completes the removal of a "\r\n" ending. Both steps come before the size check, so exactly
    // 1 MiB of text with one final newline is accepted.
    if (text.ends_with('\r')) text.pop_back();
  }
  if (text.size() > kMaxInputBytes) throw UsageError("The text is longer than 1 MiB; pass it in parts.");
  return text;
}

// Built from allSchemes so that the error message of schemeOption always names the schemes this
// build accepts.
std::string schemeList() {
  std::string list;
  for (sanskrit::Scheme s : sanskrit::allSchemes()) {
    if (!list.empty()) list += ", ";
    list += sanskrit::schemeName(s);
  }
  return list;
}

// Tries the full scheme names first, then the short names of the maps, so a word that could be
// both is read as the full name. The message quotes at most 100 bytes of a wrong value, so text
// pasted in by mistake does not flood it.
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
  // Both schemes are settled before the text is read, so a wrong name is refused without waiting
  // for standard input.
  sanskrit::Scheme from = schemeOption(o, "from");
  sanskrit::Scheme to = schemeOption(o, "to");
  std::string text = inputText(split.words);
  auto engine = sanskrit::loadEngine();
  // The two routes can give different results for the same text: the --vidyut one sanitises it
  // first, turning punctuation and digits into spaces, while the plain one lets unmatched text
  // through.
  std::string out =
      o.has("vidyut") ? sanskrit::transliterateVidyut(*engine, from, to, text) : engine->transliterate(text, from, to);
  if (o.json()) {
    nlohmann::ordered_json j;
    j["from"] = sanskrit::schemeName(from);
    j["to"] = sanskrit::schemeName(to);
    j["text"] = out;
    // The text comes from the user and may hold bytes that are not valid UTF-8. By default dump
    // would throw on them; with this handler it writes the replacement character instead. The
    // ordered type keeps the keys in the order they were set.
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
  // A second, narrower detection for the schemes the analyses accept. It may find nothing where
  // the first found a script, such as Tamil; the JSON then has null for analysisScheme and the
  // plain output adds a note.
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

// The analyses' input scheme: --scheme, else the detected one; only the four analysis schemes.
sanskrit::Scheme analysisScheme(const Options& o, const sanskrit::Engine& engine, std::string_view text) {
  // An explicit --scheme is final: a scheme the analyses cannot take is refused here, with no
  // fallback to detection.
  if (o.has("scheme")) {
    sanskrit::Scheme s = schemeOption(o, "scheme");
    if (!sanskrit::isAnalysisScheme(s))
      throw UsageError("Option --scheme must be Devanagari, Iast, HarvardKyoto or Slp1 for the analyses, got " +
                       std::string(sanskrit::schemeName(s)) + ".");
    return s;
  }
  if (auto s = sanskrit::detectVidyutInputScheme(engine, text)) return *s;
  // Nothing to tell a scheme by: the analyses answer a blank text themselves.
  if (sanskrit::sanitizeTransliteration(text).empty()) return sanskrit::Scheme::Devanagari;
  throw UsageError(
      "The text's scheme could not be told; pass --scheme Devanagari, Iast, HarvardKyoto or Slp1 (or write the "
      "text in one of them).");
}

// An absent --linga means pum, but an unknown word is refused, so a misspelt gender never yields
// the forms of another one.
sanskrit::Linga lingaOption(const Options& o) {
  auto value = o.get("linga");
  if (!value) return sanskrit::Linga::Pum;
  if (auto l = sanskrit::lingaFromName(*value)) return *l;
  throw UsageError("Option --linga must be pum, stri or napumsaka, got " + value->substr(0, 100) + ".");
}

// Writes one line, or two-space indentation when pretty is set. Invalid UTF-8 is replaced rather
// than thrown on, since the results may repeat parts of the user's text.
void printJson(Invocation& inv, const nlohmann::ordered_json& j, bool pretty = false) {
  inv.out << j.dump(pretty ? 2 : -1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
}

// The analyses' shared start: options, the text, the engine, the scheme.
struct AnalysisCall {
  // Owns everything an analysis needs, so the result can be returned by value; the engine is
  // shared and stays loaded for as long as this object lives.
  Options options;
  std::string text;
  std::shared_ptr<const sanskrit::Engine> engine;
  sanskrit::Scheme scheme;
};
// valued tells splitArgs which options take the next argument, and known tells expectOnly which
// are allowed. An option with a value belongs in both lists: left out of valued, its value would
// become part of the text.
AnalysisCall analysisCall(Invocation& inv, std::initializer_list<std::string_view> valued,
                          std::initializer_list<std::string_view> known) {
  Split split = splitArgs(inv.args, valued);
  Options o = Options::parse(split.options);
  o.expectOnly(known);
  std::string text = inputText(split.words);
  // A bound in bytes, set at four for each character because that is the longest UTF-8 sequence; a
  // text above it must hold too many characters. Devanagari letters take three bytes, so a full
  // 16,000 of them come to 48,000 bytes and pass.
  if (text.size() > 4 * sanskrit::kMaxAnalysisTextChars)
    throw UsageError("The text is longer than 16,000 characters; analyse it in parts.");
  auto engine = sanskrit::loadEngine();
  sanskrit::Scheme scheme = analysisScheme(o, *engine, text);
  // The scheme is worked out above, before the moves, because finding it needs the options, the
  // engine and the text.
  return {std::move(o), std::move(text), std::move(engine), scheme};
}

int runMetre(Invocation& inv) {
  AnalysisCall c = analysisCall(inv, {"scheme"}, {"scheme"});
  auto metres = sanskrit::analyseVidyutChandas(*c.engine, c.scheme, c.text);
  // The padas appear in the JSON alone; the plain output lists the metres, and runPadas prints the
  // padas.
  auto padas = sanskrit::classifyVidyutPadas(*c.engine, c.scheme, c.text);
  if (c.options.json()) {
    nlohmann::ordered_json j;
    j["scheme"] = sanskrit::schemeName(c.scheme);
    j["metres"] = nlohmann::ordered_json::array();
    for (const auto& m : metres) j["metres"].push_back(sanskrit::toJson(m));
    j["padas"] = padas;
    printJson(inv, j);
    return 0;
  }
  // An empty result is not a failure: the note is printed, the loop has nothing to do and the exit
  // status is still 0.
  if (metres.empty()) inv.out << "No metre found (a verse needs at least 8 letters).\n";
  for (const auto& m : metres) inv.out << m.matchType << "\t" << m.name << "\t" << m.nameDevanagari << "\n";
  return 0;
}

int runPadas(Invocation& inv) {
  AnalysisCall c = analysisCall(inv, {"scheme"}, {"scheme"});
  auto padas = sanskrit::classifyVidyutPadas(*c.engine, c.scheme, c.text);
  if (c.options.json()) {
    printJson(inv, nlohmann::ordered_json{{"scheme", sanskrit::schemeName(c.scheme)}, {"padas", padas}});
    return 0;
  }
  if (padas.empty()) inv.out << "No padas (a verse needs at least 8 letters).\n";
  for (const auto& p : padas) inv.out << p << "\n";
  return 0;
}

int runSandhi(Invocation& inv) {
  AnalysisCall c = analysisCall(inv, {"scheme"}, {"scheme"});
  auto words = sanskrit::analyseVidyutSandhi(*c.engine, c.scheme, c.text);
  if (c.options.json()) {
    nlohmann::ordered_json j;
    j["scheme"] = sanskrit::schemeName(c.scheme);
    j["wordSplits"] = nlohmann::ordered_json::array();
    for (const auto& w : words) j["wordSplits"].push_back(sanskrit::toJson(w));
    printJson(inv, j);
    return 0;
  }
  for (const auto& w : words) {
    inv.out << w.word << ":";
    if (w.splits.empty()) inv.out << " (no split)";
    // Puts a space before the first split and a comma before each later one, giving lines of the
    // form "word: a + b, c + d".
    for (std::size_t i = 0; i < w.splits.size(); ++i)
      inv.out << (i ? ", " : " ") << w.splits[i].first << " + " << w.splits[i].second;
    inv.out << "\n";
  }
  return 0;
}

int runDecline(Invocation& inv) {
  AnalysisCall c = analysisCall(inv, {"scheme", "linga"}, {"scheme", "linga"});
  sanskrit::Linga linga = lingaOption(c.options);
  // The whole text is passed as one stem, so several words on the command line arrive joined by
  // spaces and are not declined one by one.
  auto forms = sanskrit::deriveVidyutGrammarForms(*c.engine, linga, c.scheme, c.text);
  if (c.options.json()) {
    nlohmann::ordered_json j;
    j["scheme"] = sanskrit::schemeName(c.scheme);
    j["linga"] = sanskrit::lingaName(linga);
    j["forms"] = nlohmann::ordered_json::array();
    for (const auto& f : forms) j["forms"].push_back(sanskrit::toJson(f));
    printJson(inv, j);
    return 0;
  }
  if (forms.empty()) inv.out << "No forms: no paradigm fits this stem in this gender (try another --linga).\n";
  for (const auto& f : forms) inv.out << f.label << "\t" << f.text << "\n";
  return 0;
}

int runOperation(Invocation& inv) {
  AnalysisCall c = analysisCall(inv, {"scheme", "linga", "operation", "to"}, {"scheme", "linga", "operation", "to"});
  std::string name = c.options.require("operation");
  auto op = sanskrit::operationFromName(name);
  if (!op)
    throw UsageError("Option --operation must be transliterate, chandas, sandhi or vyakarana, got " +
                     name.substr(0, 100) + ".");
  // Without --to the output scheme is the input's. --to and --linga are checked whatever the
  // operation is, so a wrong value is refused even where the operation has no use for it.
  sanskrit::VidyutRequest request{c.text, c.scheme, c.options.has("to") ? schemeOption(c.options, "to") : c.scheme, *op,
                                  lingaOption(c.options)};
  // The output is JSON either way; --json just changes it from indented to a single line.
  printJson(inv, sanskrit::runVidyutStudy(request), !c.options.json());
  return 0;
}

// Shared ending of the help of the five commands that start with analysisCall. It restates that
// function's rules on the text and the scheme, so the two have to change together.
constexpr std::string_view kAnalysisText =
    "TEXT is the arguments joined by spaces, or standard input when none are given (at most\n"
    "16,000 characters). Its scheme is --scheme (Devanagari, Iast, HarvardKyoto or Slp1), else\n"
    "the one detected. Put \"--\" before a text that begins with \"--\".\n";

const Registrar metre{{"sanskrit metre", "the metres a verse fits",
                       "Usage: kirav sanskrit metre [--scheme SCHEME] [--json] [TEXT...]\n\n"
                       "Lists the metres TEXT fits, best first: full (every pada present and matching), partial\n"
                       "(every pada present, at least three quarters of the weights matching), prefix (the text\n"
                       "begins the metre, at least one whole pada). Names are in SLP1 and Devanagari. --json prints\n"
                       "{\"scheme\", \"metres\": [{\"matchType\", \"name\", \"nameDevanagari\"}], \"padas\"}.\n",
                       &runMetre, kAnalysisText}};

const Registrar padas{{"sanskrit padas", "a verse divided into its padas",
                       "Usage: kirav sanskrit padas [--scheme SCHEME] [--json] [TEXT...]\n\n"
                       "Prints the padas of TEXT one a line, divided by the best metre it fits (else by its dandas\n"
                       "and line ends). --json prints {\"scheme\", \"padas\"}.\n",
                       &runPadas, kAnalysisText}};

const Registrar sandhi{{"sanskrit sandhi", "the possible sandhi splits of each word",
                        "Usage: kirav sanskrit sandhi [--scheme SCHEME] [--json] [TEXT...]\n\n"
                        "For each word of TEXT, the two-part splits that undo a sandhi rule at one of its sites,\n"
                        "words of the built-in list of indeclinables and pronouns first. --json prints\n"
                        "{\"scheme\", \"wordSplits\": [{\"word\", \"splits\": [{\"first\", \"second\"}]}]}.\n",
                        &runSandhi, kAnalysisText}};

const Registrar decline{
    {"sanskrit decline", "the case forms of a noun stem",
     "Usage: kirav sanskrit decline [--linga pum|stri|napumsaka] [--scheme SCHEME] [--json] STEM\n\n"
     "Prints the first form of each case and number of STEM (at most 200 characters) in the\n"
     "gender --linga (default pum). --json prints {\"scheme\", \"linga\", \"forms\": [{\"label\",\n"
     "\"text\"}]}.\n",
     &runDecline, kAnalysisText}};

// The four names in the synopsis are repeated in the error message of runOperation; a new
// operation needs both.
const Registrar run{{"sanskrit run", "one operation of the assistant's Sanskrit tool",
                     "Usage: kirav sanskrit run --operation transliterate|chandas|sandhi|vyakarana\n"
                     "                          [--scheme SCHEME] [--to SCHEME] [--linga L] [--json] [TEXT...]\n\n"
                     "Runs the operation step by step as the assistant does and prints its result record\n"
                     "(indented; --json on one line). --to is the output scheme (default the input's); --linga\n"
                     "the gender of vyakarana (default pum).\n",
                     &runOperation, kAnalysisText}};

// Does not use kAnalysisText, because the limit here is 1 MiB and the input scheme is never
// detected. The list of schemes is typed out, unlike the one in the error message, so a new scheme
// has to be added by hand.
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

// Like translit it takes up to 1 MiB. It has no options that take a value, which is why runDetect
// gives splitArgs an empty list.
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
