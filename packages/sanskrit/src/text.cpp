/*
 * Cleans Sanskrit text and converts it between scripts. Small ordered replacement tables feed one
 * rewriting routine, which also settles white space; the functions around it clean the text, hand
 * it to the engine and sometimes tidy the result. A second group maps language names to schemes or
 * scripts and uses them for reader verses, authored text and phonetic labels. Functions that take
 * a stop token look at it before and after loading the engine, not during a conversion. The reader
 * functions report a stop or an unusable script with their own error, while the authored and
 * phonetic ones fall back to the text as given.
 */
#include "kirav/sanskrit/text.hpp"

#include <array>
#include <utility>

#include "kirav/runtime/cancellation.hpp"
#include "utf8.hpp"

namespace kirav::sanskrit {
namespace {

using Rule = std::pair<std::string_view, std::string_view>;

// White space as JavaScript's \s reads it.
bool isSpace(char32_t c) {
  return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// The rules applied left to right at each position (the first that matches wins), then white
// space collapsed to single spaces and trimmed.
template <std::size_t N>
std::string rewrite(std::string_view text, const std::array<Rule, N>& rules) {
  // Replacements go into a new string and are not scanned again, so a rule cannot act on what
  // another rule wrote. The order of a table therefore decides between overlapping patterns, and a
  // longer one must stand before its own prefix.
  std::string replaced;
  replaced.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    bool hit = false;
    for (const auto& [from, to] : rules) {
      if (text.substr(at).starts_with(from)) {
        replaced += to;
        at += from.size();
        hit = true;
        break;
      }
    }
    // Copying a single byte is enough even inside a longer character: the patterns are whole UTF-8
    // characters, so none can match at a continuation byte.
    if (!hit) replaced += text[at++];
  }
  std::string out;
  out.reserve(replaced.size());
  // A run of white space is only remembered, then written as one space when the next visible
  // character arrives and something precedes it. Leading and trailing runs thus vanish without a
  // separate trim.
  bool space = false;
  for (std::size_t at = 0; at < replaced.size();) {
    std::size_t len = 0;
    char32_t c = detail::decodeUtf8(replaced, at, len);
    if (isSpace(c)) {
      space = true;
    } else {
      if (space && !out.empty()) out += ' ';
      space = false;
      // The original bytes are copied, not the decoded value, so a malformed byte passes through
      // unchanged.
      out.append(replaced, at, len);
    }
    at += len;
  }
  return out;
}

constexpr std::array<Rule, 11> kSanitize = {{{"-", " "},
                                             {"\\", " "},
                                             {".", " "},
                                             {"\u0965", " "},
                                             {"II", " "},
                                             {"\u0964", " "},
                                             {"|", " "},
                                             {"[", " "},
                                             {"]", " "},
                                             {"(", " "},
                                             {")", " "}}};

// The double bar stands before the single one, so "||" becomes one double danda; the other way
// round it would end as two single dandas. Three bars give a double danda and a single one.
constexpr std::array<Rule, 4> kSanskrit = {{{"\u0964\u0964", "\u0965"}, {"||", "\u0965"}, {"|", "\u0964"}, {".", "-"}}};

// Single full stops and commas stay, as a translation needs them; only the listed pairs go.
// "a...b" becomes "a .b", because the first two dots make a space and the third has no partner.
constexpr std::array<Rule, 7> kTranslation = {{{",.", " "},
                                               {"..", " "},
                                               {"-:", " "},
                                               {": -", " "},
                                               {"\u0964\u0964", "\u0965"},
                                               {"||", "\u0965"},
                                               {"|", "\u0964"}}};

// The size is 11 rules of kSanitize plus 10 ASCII and 10 Devanagari digits. The loops write by
// index without a check, so a rule added to either source needs the 31 raised here and at
// kTransliteration.
std::array<Rule, 31> transliterationRules() {
  std::array<Rule, 31> rules{};
  std::size_t n = 0;
  for (const Rule& r : kSanitize) rules[n++] = r;
  static constexpr std::string_view kDigits[] = {"0",      "1",      "2",      "3",      "4",      "5",      "6",
                                                 "7",      "8",      "9",      "\u0966", "\u0967", "\u0968", "\u0969",
                                                 "\u096A", "\u096B", "\u096C", "\u096D", "\u096E", "\u096F"};
  for (std::string_view d : kDigits) rules[n++] = {d, " "};
  return rules;
}

const std::array<Rule, 31> kTransliteration = transliterationRules();

std::string trimmed(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e) {
    std::size_t len = 0;
    if (!isSpace(detail::decodeUtf8(s, b, len))) break;
    b += len;
  }
  while (e > b) {
    // Steps back over continuation bytes to the start of the last character, since the decoder
    // reads forwards only.
    std::size_t start = e - 1;
    while (start > b && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    std::size_t len = 0;
    // The character must also end exactly at e. With a space followed by a stray 0x80, the walk
    // back lands on the space, whose length is 1 and not 2, so nothing is cut.
    if (!isSpace(detail::decodeUtf8(s, start, len)) || start + len != e) break;
    e = start;
  }
  return std::string(s.substr(b, e - b));
}

// Only ASCII letters change. The bytes of other scripts pass untouched, which lets the Devanagari
// aliases below be compared as they are.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

std::string sanitize(std::string_view text) { return rewrite(text, kSanitize); }
std::string sanitizeSanskrit(std::string_view text) { return rewrite(text, kSanskrit); }
std::string sanitizeTranslation(std::string_view text) { return rewrite(text, kTranslation); }
std::string sanitizeTransliteration(std::string_view text) { return rewrite(text, kTransliteration); }

// A scheme that the engine recognises but the analysis does not take is reported as no scheme at
// all.
std::optional<Scheme> detectVidyutInputScheme(const Engine& engine, std::string_view text) {
  auto scheme = engine.detect(text);
  if (scheme && isAnalysisScheme(*scheme)) return scheme;
  return std::nullopt;
}

std::vector<std::string> vidyutInputWords(std::string_view text) {
  std::vector<std::string> words;
  // With no rules, rewrite only settles white space, so the loop can split on single spaces.
  std::string cleaned = rewrite(text, std::array<Rule, 0>{});
  std::size_t at = 0;
  while (at <= cleaned.size()) {
    std::size_t end = cleaned.find(' ', at);
    if (end == std::string::npos) end = cleaned.size();
    // Cleaning happens after the split, so a mark inside a word does not make two entries: "a-b"
    // stays one entry, "a b". Pieces made only of marks or digits become empty and are dropped.
    std::string word = sanitizeTransliteration(std::string_view(cleaned).substr(at, end - at));
    if (!word.empty()) words.push_back(std::move(word));
    at = end + 1;
  }
  return words;
}

// Goes through SLP1 in two conversions, after dandas, digits and brackets have been removed, so
// they are lost in the result.
std::string transliterateVidyut(const Engine& engine, Scheme inputScheme, Scheme outputScheme, std::string_view text) {
  std::string slp1 = engine.transliterate(sanitizeTransliteration(text), inputScheme, Scheme::Slp1);
  return engine.transliterate(slp1, Scheme::Slp1, outputScheme);
}

std::string transliterateVidyutReader(const Engine& engine, std::string_view text, Scheme inputScheme,
                                      Scheme outputScheme) {
  std::string source(text);
  // Text in a scheme the analysis does not take is first turned into Devanagari. The scheme must
  // change along with the text, or the next call would read Devanagari under the old scheme.
  if (!isAnalysisScheme(inputScheme)) {
    source = engine.transliterate(text, inputScheme, Scheme::Devanagari);
    inputScheme = Scheme::Devanagari;
  }
  std::string out = transliterateVidyut(engine, inputScheme, outputScheme, source);
  return isAnalysisScheme(outputScheme) ? sanitizeSanskrit(out) : out;
}

std::string transliterateScript(std::string_view text, Scheme from, Scheme to, std::stop_token stop) {
  runtime::checkCancellation(stop);
  auto engine = loadEngine();
  runtime::checkCancellation(stop);
  return engine->transliterate(text, from, to);
}

std::optional<Scheme> detectInputScheme(std::string_view text, std::stop_token stop) {
  runtime::checkCancellation(stop);
  auto engine = loadEngine();
  runtime::checkCancellation(stop);
  return detectVidyutInputScheme(*engine, text);
}

std::string transliterateResearchText(std::string_view text, Scheme from, Scheme to, bool reader,
                                      std::stop_token stop) {
  runtime::checkCancellation(stop);
  auto engine = loadEngine();
  runtime::checkCancellation(stop);
  return reader ? transliterateVidyutReader(*engine, text, from, to) : engine->transliterate(text, from, to);
}

// Looks a language up by code, name or alias, ignoring ASCII case and outer white space. An
// unknown value is not an error: it gives "und" without a scheme, and the reader functions then
// refuse it.
SourceLanguage sourceLanguage(std::string_view value) {
  struct Row {
    std::string_view code, name;
    std::optional<Scheme> scheme;
    std::array<std::string_view, 2> aliases;
  };
  static const Row kRows[] = {
      {"sa", "sanskrit", Scheme::Devanagari, {"san", "\u0938\u0902\u0938\u094D\u0915\u0943\u0924"}},
      {"awa", "awadhi", Scheme::Devanagari, {"\u0905\u0935\u0927\u0940", ""}},
      {"hi", "hindi", Scheme::Devanagari, {"hin", ""}},
      {"en", "english", Scheme::HarvardKyoto, {"eng", ""}},
      {"mr", "marathi", Scheme::Devanagari, {"mar", ""}},
      {"bn", "bengali", Scheme::Bengali, {"ben", ""}},
      {"gu", "gujarati", Scheme::Gujarati, {"guj", ""}},
      {"pa", "punjabi", Scheme::Gurmukhi, {"pan", ""}},
      {"kn", "kannada", Scheme::Kannada, {"kan", ""}},
      {"ml", "malayalam", Scheme::Malayalam, {"mal", ""}},
      {"or", "odia", Scheme::Odia, {"ori", "oriya"}},
      {"te", "telugu", Scheme::Telugu, {"tel", ""}},
      {"ta", "tamil", Scheme::Tamil, {"tam", ""}},
  };
  // The value is cut to 256 bytes before any other work, which bounds the cost of a very long one.
  std::string key = lower(trimmed(value.substr(0, std::min<std::size_t>(value.size(), 256))));
  for (const Row& r : kRows)
    if (key == r.code || key == r.name || (!r.aliases[0].empty() && key == r.aliases[0]) ||
        (!r.aliases[1].empty() && key == r.aliases[1]))
      return {std::string(r.code), std::string(r.name), r.scheme};
  std::optional<Scheme> scheme;
  // These two name a script, not a language, so the scheme is known while the code stays "und".
  if (key == "devnagari" || key == "devanagari") scheme = Scheme::Devanagari;
  return {"und", "original text", scheme};
}

// The scheme follows from the declared language alone; the text itself is not examined.
TransliterationSource readerTransliterationSource(const ReaderVerse& verse) {
  return {trimmed(verse.original), sourceLanguage(verse.language).scheme};
}

namespace {

struct ReaderCall {
  TransliterationSource source;
  Scheme to;
};

// A call that returns has a source scheme, so the callers may dereference it. Cancellation is
// tested first and wins over an unsupported script.
ReaderCall readerCall(const ReaderVerse& verse, std::string_view scheme, const std::stop_token& stop) {
  if (stop.stop_requested()) throw ReaderTransliterationError("Transliteration canceled.");
  ReaderCall call{readerTransliterationSource(verse), Scheme::Devanagari};
  auto to = schemeFromName(scheme);
  if (!to || !call.source.scheme) throw ReaderTransliterationError("Unsupported reader script.");
  call.to = *to;
  return call;
}

std::shared_ptr<const Engine> readerEngine(const std::stop_token& stop) {
  auto engine = loadEngine();
  if (stop.stop_requested()) throw ReaderTransliterationError("Transliteration canceled.");
  return engine;
}

}  // namespace

std::string transliterateReaderLayer(const ReaderVerse& verse, std::string_view scheme, std::stop_token stop) {
  ReaderCall call = readerCall(verse, scheme, stop);
  if (call.source.original.empty()) return {};
  // The temporary shared pointer lives until the end of the full expression, so the engine stays
  // alive during the call.
  return readerEngine(stop)->transliterate(call.source.original, *call.source.scheme, call.to);
}

std::string transliterateReaderDisplay(const ReaderVerse& verse, std::string_view scheme, std::stop_token stop) {
  ReaderCall call = readerCall(verse, scheme, stop);
  if (call.source.original.empty()) return {};
  // Text made only of marks or digits would be cleaned away to nothing, so it is shown as written.
  // Verses in awa skip this test and go on to the conversion.
  if (sourceLanguage(verse.language).code != "awa" && sanitizeTransliteration(call.source.original).empty())
    return call.source.original;
  return transliterateVidyutReader(*readerEngine(stop), call.source.original, *call.source.scheme, call.to);
}

// Any failure gives back the input: a name that is not a reading script, an empty result from the
// engine, or an exception, including one thrown while loading it.
std::string transliterateAuthored(std::string_view text, std::string_view fromScript, std::string_view toScript) {
  if (!isReadingScript(fromScript) || !isReadingScript(toScript)) return std::string(text);
  try {
    auto out = loadEngine()->transliterate(text, fromScript, toScript);
    return out ? *out : std::string(text);
  } catch (const std::exception&) {
    return std::string(text);  // shown as written
  }
}

// The returned view points at a string literal, not at the local key, so it outlives the call.
// Names in kOwn serve as their own script name.
std::optional<std::string_view> languageScript(std::string_view language) {
  static const std::pair<std::string_view, std::string_view> kScripts[] = {
      {"english", "hk"},           {"spanish", "hk"},         {"sanskrit", "devanagari"},
      {"devnagari", "devanagari"}, {"marathi", "devanagari"}, {"japanese", "japanese"},
      {"russian", "cyrillic"},     {"punjabi", "gurmukhi"},   {"odia", "oriya"},
  };
  static const std::string_view kOwn[] = {"bengali", "gujarati", "telugu",   "tamil",  "kannada",  "malayalam",
                                          "urdu",    "arabic",   "persian",  "hebrew", "balinese", "javanese",
                                          "sinhala", "sharada",  "manipuri", "lao",    "thai",     "khmer"};
  std::string key = lower(trimmed(language.substr(0, std::min<std::size_t>(language.size(), 64))));
  for (const auto& [name, script] : kScripts)
    if (key == name) return script;
  for (std::string_view own : kOwn)
    if (key == own) return own;
  return std::nullopt;
}

PhoneticText getPhoneticText(std::string_view phonetic, std::string_view language, int number) {
  std::string word = trimmed(phonetic.substr(0, std::min<std::size_t>(phonetic.size(), 1024)));
  std::string decimal = std::to_string(number);
  // Both fields start as the same label, for example "rAma 3", and only text is replaced when the
  // conversion succeeds. A language without a script returns early and does not load the engine.
  PhoneticText out{word + " " + decimal, word + " " + decimal};
  auto script = languageScript(language);
  if (!script) return out;
  try {
    auto engine = loadEngine();
    if (auto text = engine->transliterate(out.english, "hk", *script)) out.text = *text;
  } catch (const std::exception&) {
    // the Harvard–Kyoto spelling stands in
  }
  return out;
}

}  // namespace kirav::sanskrit
