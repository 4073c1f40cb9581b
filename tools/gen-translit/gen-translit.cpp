// Writes packages/sanskrit/src/scheme-data.cpp from the TOML scheme maps of npm
// @indic-transliteration/common_maps (tools/gen-translit/package-lock.json pins the version):
//   kirav_gen_translit <common_maps folder> <output .cpp>
// Every map of brahmic/ and roman/ becomes one scheme, its entries sorted so that the output
// depends only on the maps' contents. A test runs this again and compares byte for byte.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <toml++/toml.h>

namespace fs = std::filesystem;

namespace {

struct Entry {
  int category;
  int use;  // 0 primary, 1 alternate, 2 approximate
  std::string devanagari, text;
  bool operator<(const Entry& o) const {
    return std::tie(category, devanagari, use, text) < std::tie(o.category, o.devanagari, o.use, o.text);
  }
  bool operator==(const Entry& o) const = default;
};

const char* const kCategoryNames[] = {"Vowel",  "Mark",   "Yogavaha", "Virama", "Consonant", "Symbol",
                                      "Accent", "Candra", "Zwj",      "Zwnj",   "Skip",      "Shortcut"};
const char* const kUseNames[] = {"Primary", "Alternate", "Approximate"};

int categoryOf(std::string_view section) {
  static const std::map<std::string_view, int> kSections = {{"vowels", 0},
                                                            {"vowel_marks", 1},
                                                            {"yogavaahas", 2},
                                                            {"virama", 3},
                                                            {"consonants", 4},
                                                            {"extra_consonants", 4},
                                                            {"symbols", 5},
                                                            {"accents", 6},
                                                            {"candra", 7},
                                                            {"zwj", 8},
                                                            {"zwnj", 9},
                                                            {"skip", 10},
                                                            {"shortcuts", 11},
                                                            {"approximate_consonants", 4},
                                                            {"approximate_symbols", 5}};
  auto it = kSections.find(section);
  return it == kSections.end() ? -1 : it->second;
}

// A C++ string literal; invisible and control characters are escaped so that diffs stay readable.
std::string literal(std::string_view s) {
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else if (c == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(s[i + 2]) & 0xF0) == 0x80 && static_cast<unsigned char>(s[i + 2]) <= 0x8F) {
      // U+2000..U+200F: the spaces and joiners
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u20%02x", static_cast<unsigned char>(s[i + 2]) - 0x80);
      out += buf;
      i += 2;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::vector<Entry> readScheme(const fs::path& file) {
  toml::table doc = toml::parse_file(file.string());
  std::vector<Entry> entries;
  for (auto&& [section, node] : doc) {
    std::string_view name = section.str();
    // Top-level keys that are no table are the maps' own notes ("_vowel_comment").
    if (!node.is_table() || name == "alternates" || name == "accented_vowel_alternates") continue;
    int category = categoryOf(name);
    if (category < 0) throw std::runtime_error(file.string() + ": unknown section [" + std::string(name) + "]");
    int use = name.starts_with("approximate") ? 2 : 0;
    for (auto&& [key, value] : *node.as_table()) {
      auto text = value.value<std::string>();
      if (!text)
        throw std::runtime_error(file.string() + ": [" + std::string(name) + "] " + std::string(key.str()) +
                                 " is no text");
      entries.push_back({category, use, std::string(key.str()), *text});
    }
  }
  // Alternates are keyed by the scheme's own primary spelling: they read as that entry does.
  for (std::string_view name : {"alternates", "accented_vowel_alternates"}) {
    const toml::table* alternates = doc[name].as_table();
    if (!alternates) continue;
    for (auto&& [key, value] : *alternates) {
      std::vector<Entry> owners;
      for (const Entry& e : entries)
        if (e.use == 0 && e.category != 11 && e.text == key.str()) owners.push_back(e);
      const toml::array* list = value.as_array();
      if (!list) throw std::runtime_error(file.string() + ": alternates of " + std::string(key.str()) + " are no list");
      for (const Entry& owner : owners)
        for (auto&& alt : *list)
          if (auto text = alt.value<std::string>(); text && *text != owner.text)
            entries.push_back({owner.category, 1, owner.devanagari, *text});
    }
  }
  std::sort(entries.begin(), entries.end());
  entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
  return entries;
}

std::string identifier(std::string name) {
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: kirav_gen_translit <common_maps folder> <output .cpp>\n";
    return 64;
  }
  try {
    fs::path root = argv[1];
    std::vector<std::pair<std::string, bool>> schemes;  // name, roman
    for (const char* kind : {"brahmic", "roman"})
      for (const auto& f : fs::directory_iterator(root / kind))
        if (f.path().extension() == ".toml") schemes.emplace_back(f.path().stem().string(), kind[0] == 'r');
    std::sort(schemes.begin(), schemes.end());
    if (schemes.empty()) throw std::runtime_error("no scheme maps under " + root.string());

    std::ostringstream out;
    out << "// Written by tools/gen-translit/gen-translit.cpp from npm @indic-transliteration/common_maps;\n"
           "// do not edit (a test regenerates it and fails on any difference).\n"
           "// clang-format off\n"
           "#include <iterator>\n\n#include \"scheme-data.hpp\"\n\n"
           "namespace kirav::sanskrit::detail {\nnamespace {\n\n";
    for (const auto& [name, roman] : schemes) {
      auto entries = readScheme(root / (roman ? "roman" : "brahmic") / (name + ".toml"));
      out << "const Entry k_" << identifier(name) << "[] = {\n";
      for (const Entry& e : entries)
        out << "  {Category::" << kCategoryNames[e.category] << ", Use::" << kUseNames[e.use] << ", "
            << literal(e.devanagari) << ", " << literal(e.text) << "},\n";
      out << "};\n\n";
    }
    out << "}  // namespace\n\nconst SchemeSource kSchemeSources[] = {\n";
    for (const auto& [name, roman] : schemes)
      out << "  {\"" << name << "\", " << (roman ? "true" : "false") << ", k_" << identifier(name) << ", std::size(k_"
          << identifier(name) << ")},\n";
    out << "};\nconst std::size_t kSchemeSourceCount = std::size(kSchemeSources);\n\n"
           "const VowelMark kVowelMarks[] = {\n";
    toml::table marks = toml::parse_file((root / "_devanagari_vowel_to_marks.toml").string());
    for (auto&& [vowel, mark] : marks)
      out << "  {" << literal(vowel.str()) << ", " << literal(mark.value<std::string>().value_or("")) << "},\n";
    out << "};\nconst std::size_t kVowelMarkCount = std::size(kVowelMarks);\n\n"
           "}  // namespace kirav::sanskrit::detail\n";

    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file << out.str();
    if (!file.flush()) throw std::runtime_error(std::string("cannot write ") + argv[2]);
  } catch (const std::exception& e) {
    std::cerr << "kirav_gen_translit: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
