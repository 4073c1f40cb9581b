#pragma once
// The engine's and the reader's text operations over the transliteration: the sanitisers, the
// analysis schemes' conversions through SLP1, detection limited to the analysis schemes, the
// reader's layer and display conversions, and chapter names spelt in a book's script.

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "kirav/sanskrit/schemes.hpp"
#include "kirav/sanskrit/transliterate.hpp"

namespace kirav::sanskrit {

// Search and provider input: "-", "\", ".", "॥", "II", "।", "|", "[", "]", "(", ")" become
// spaces; white space collapsed, trimmed.
std::string sanitize(std::string_view text);
// "।।" and "||" become "॥", "|" becomes "।", "." becomes "-"; white space collapsed, trimmed.
std::string sanitizeSanskrit(std::string_view text);
// ",.", "..", "-:", ": -" become spaces; "।।" and "||" become "॥", "|" becomes "।"; collapsed, trimmed.
std::string sanitizeTranslation(std::string_view text);
// As sanitize, and the digits 0-9 and ०-९ become spaces too.
std::string sanitizeTransliteration(std::string_view text);

// The detected scheme when it is one of the analysis schemes; nullopt for blank text.
std::optional<Scheme> detectVidyutInputScheme(const Engine& engine, std::string_view text);
// The whitespace-separated words, each sanitised for transliteration, empty ones dropped.
std::vector<std::string> vidyutInputWords(std::string_view text);
// The sanitised text to SLP1, and from SLP1 to the output scheme.
std::string transliterateVidyut(const Engine& engine, Scheme inputScheme, Scheme outputScheme, std::string_view text);
// The reader's variant: a text in a scheme other than the analysis schemes is first made
// Devanagari; an analysis-scheme result passes through sanitizeSanskrit.
std::string transliterateVidyutReader(const Engine& engine, std::string_view text, Scheme inputScheme,
                                      Scheme outputScheme);

// Loaded and checked against `stop` (AbortError): `transliterateScript`, `detectInputScheme`,
// and `transliterateResearchText` (reader flag: the reader's variant, else the plain conversion).
std::string transliterateScript(std::string_view text, Scheme from, Scheme to, std::stop_token stop = {});
std::optional<Scheme> detectInputScheme(std::string_view text, std::stop_token stop = {});
std::string transliterateResearchText(std::string_view text, Scheme from, Scheme to, bool reader,
                                      std::stop_token stop = {});

// A verse's original language (code, name or alias, any case, trimmed) and its script's scheme.
struct SourceLanguage {
  std::string code;  // "sa", ..., "und"
  std::string name;  // "sanskrit", ..., "original text"
  std::optional<Scheme> scheme;
};
SourceLanguage sourceLanguage(std::string_view value);

struct ReaderVerse {
  std::string original;
  std::string language;  // the verse's original language, as stored
};
struct TransliterationSource {
  std::string original;  // trimmed
  std::optional<Scheme> scheme;
};
TransliterationSource readerTransliterationSource(const ReaderVerse& verse);

// Why a reader transliteration failed: "Unsupported reader script." or the cancellation.
struct ReaderTransliterationError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// A layer: the plain conversion of the verse's original into `scheme` (a scheme name).
// Cancelled: "Transliteration canceled.".
std::string transliterateReaderLayer(const ReaderVerse& verse, std::string_view scheme, std::stop_token stop = {});
// The verse's main text: the reader's variant; an original with nothing left after sanitising
// (Awadhi aside) is shown as it is.
std::string transliterateReaderDisplay(const ReaderVerse& verse, std::string_view scheme, std::stop_token stop = {});

// An authored text's `devanagari` tag in the reader's reading script; the text as written when
// either script is unknown.
std::string transliterateAuthored(std::string_view text, std::string_view fromScript, std::string_view toScript);

// A chapter without a name of its own: the book's phonetic word (Harvard–Kyoto) and the number
// in the script of the book's primary language; `english` is the word in Harvard–Kyoto and the
// decimal number.
struct PhoneticText {
  std::string text, english;
};
PhoneticText getPhoneticText(std::string_view phonetic, std::string_view language, int number);
// The reading script of a language name ("english" -> "hk", "odia" -> "oriya"), if it has one.
std::optional<std::string_view> languageScript(std::string_view language);

}  // namespace kirav::sanskrit
