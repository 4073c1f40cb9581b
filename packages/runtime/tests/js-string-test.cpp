// JavaScript string rules over UTF-8: tables, the ill-formed input rule, and sweeps through
// Node (decoding, length, trim, cutting; and the whole white-space set of trim()).

#include "kirav/runtime/js-string.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "node-oracle.hpp"

namespace kr = kirav::runtime;

namespace {

const std::string kFace = "\xF0\x9F\x98\x80";  // U+1F600, two UTF-16 units
// U+FFFD, the replacement character: three bytes in UTF-8 but one UTF-16 unit.
const std::string kFffd = "\xEF\xBF\xBD";

TEST(JsString, LengthCountsUtf16Units) {
  EXPECT_EQ(kr::utf16Length(""), 0u);
  EXPECT_EQ(kr::utf16Length("abc"), 3u);
  EXPECT_EQ(kr::utf16Length("\xC3\xA9"), 1u);                  // é
  // A letter and the sign joined to it are drawn as one character but are two code points, so the
  // length is 2.
  EXPECT_EQ(kr::utf16Length("\xE0\xA4\x95\xE0\xA5\x8D"), 2u);  // क्
  EXPECT_EQ(kr::utf16Length(kFace), 2u);
  EXPECT_EQ(kr::utf16Length("a" + kFace + "b"), 4u);
}

TEST(JsString, IllFormedBytesReadAsOneReplacementPerMaximalSubpart) {
  // A sequence broken off partway yields one replacement as long as its bytes could still have
  // begun a character. F0 9F 98 could, so three bytes give one. After E0 the byte 80 is not
  // allowed, so E0 80 AF falls apart into three. Some literals are split in two because a hex
  // escape takes in each hex digit that follows: "\xC3A" would be a single escape.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\x80", kFffd},  // a stray continuation byte
      {"\xC3", kFffd},  // a truncated sequence at the end
      {"\xC3"
       "A",
       kFffd + "A"},                            // a truncated sequence before ASCII
      {"\xC0\xAF", kFffd + kFffd},              // an overlong form: two bytes, two replacements
      {"\xE0\x80\xAF", kFffd + kFffd + kFffd},  // an overlong three-byte form
      {"\xED\xA0\x80", kFffd + kFffd + kFffd},  // an encoded surrogate
      {"\xF0\x9F\x98", kFffd},                  // three of four bytes: one subpart
      {"\xF0\x9F\x98"
       "A",
       kFffd + "A"},
      {"\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},  // above U+10FFFF
      {"\xFF\xFE", kFffd + kFffd},
      {kFffd, kFffd},  // a real U+FFFD is kept
      {"caf\xC3\xA9", "caf\xC3\xA9"},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(kr::toWellFormedUtf8(in), out);
    // A text is well formed exactly when the conversion leaves it unchanged, so the same table
    // tests both functions.
    EXPECT_EQ(kr::isWellFormedUtf8(in), in == out);
    // Ill-formed input is measured as if it had been repaired first, so callers get the same
    // length from either text.
    EXPECT_EQ(kr::utf16Length(in), kr::utf16Length(out));
  }
}

TEST(JsString, TruncateNeverSplitsASurrogatePair) {
  EXPECT_EQ(kr::truncateUtf16("abcdef", 3), "abc");
  EXPECT_EQ(kr::truncateUtf16("abc", 10), "abc");
  // The letter takes one unit and the face two, so a limit of 2 falls inside the pair and the face
  // is dropped whole. The result may thus be one unit shorter than the limit.
  EXPECT_EQ(kr::truncateUtf16("a" + kFace + "b", 2), "a");
  EXPECT_EQ(kr::truncateUtf16("a" + kFace + "b", 3), "a" + kFace);
  EXPECT_EQ(kr::truncateUtf16(kFace, 1), "");
  // The limit counts units, not bytes: three units here are four bytes.
  EXPECT_EQ(kr::truncateUtf16("ab\xC3\xA9", 3), "ab\xC3\xA9");
  // The stray byte counts as one unit and comes out repaired, so a cut text is well formed even
  // when its source was not.
  EXPECT_EQ(kr::truncateUtf16("a\x80zz", 2), "a" + kFffd);
  EXPECT_EQ(kr::truncateUtf16("abc", 0), "");
}

TEST(JsString, TrimRemovesExactlyJavaScriptWhiteSpace) {
  EXPECT_EQ(kr::trimText("  a b  "), "a b");
  EXPECT_EQ(kr::trimText("\t\n\v\f\r a"), "a");
  EXPECT_EQ(kr::trimText("\xC2\xA0"
                         "a"
                         "\xE3\x80\x80"),
            "a");  // NBSP, ideographic space
  EXPECT_EQ(kr::trimText("\xEF\xBB\xBF"
                         "a"
                         "\xE2\x80\xA8"),
            "a");  // BOM, LINE SEPARATOR
  EXPECT_EQ(kr::trimText("\xE2\x80\x8B"
                         "a"),
            "\xE2\x80\x8B"
            "a");  // ZERO WIDTH SPACE is not white space
  EXPECT_EQ(kr::trimText("\xE1\xA0\x8E"
                         "a"),
            "\xE1\xA0\x8E"
            "a");  // nor U+180E
  EXPECT_EQ(kr::trimText("\x85"
                         "a"),
            kFffd + "a");  // a lone byte 0x85 is not NEL
  // The broken C3 becomes U+FFFD, which is not white space, while the spaces on both sides are
  // removed.
  EXPECT_EQ(kr::trimText(" \xC3 "), kFffd);
  EXPECT_EQ(kr::trimText("   "), "");
  EXPECT_EQ(kr::trimText(""), "");
  EXPECT_TRUE(kr::isBlank(" \xE2\x80\x89\r\n"));
  EXPECT_FALSE(kr::isBlank(" x "));
  EXPECT_TRUE(kr::isBlank(""));
}

TEST(JsString, Utf16ConversionsRoundTripAndReplaceLoneSurrogates) {
  const std::string text = "a\xC3\xA9" + kFace + "\xE0\xA4\x95";
  const std::u16string units = kr::toUtf16(text);
  EXPECT_EQ(units, (std::u16string{u'a', u'\u00E9', 0xD83D, 0xDE00, u'\u0915'}));
  EXPECT_EQ(kr::fromUtf16(units), text);
  EXPECT_EQ(kr::fromUtf16(std::u16string{u'a', 0xD83D}), "a" + kFffd);
  EXPECT_EQ(kr::fromUtf16(std::u16string{0xDE00, u'b'}), kFffd + "b");
  // Surrogates encoded as UTF-8 are not decoded to D800: the bytes are ill formed, so each one is
  // replaced.
  EXPECT_EQ(kr::toUtf16("\xED\xA0\x80"), (std::u16string{0xFFFD, 0xFFFD, 0xFFFD}));
}

// Two lower-case digits for each byte. Texts contain tabs, newlines and broken bytes, and hex
// keeps these out of the line format shared with the script.
std::string hexOf(const std::string& s) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  // Reading bytes as unsigned matters: with a signed char, a byte from 0x80 up would give a
  // negative index into the digits.
  for (unsigned char c : s) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

TEST(JsString, WhiteSpaceSetEqualsNodesTrimOverEveryCodePoint) {
  const auto node = kr::testing::nodeBinary();
  if (!node) GTEST_SKIP() << "node is not installed";
  // The script answers with one hexadecimal code point on each line. Both lists are compared
  // element by element, so they must be in ascending order.
  std::istringstream answer(kr::testing::runNodeScript(*node, "text-oracle.js", "whitespace\n"));
  std::vector<char32_t> nodeSet;
  std::string line;
  while (std::getline(answer, line))
    if (!line.empty()) nodeSet.push_back(static_cast<char32_t>(std::stoul(line, nullptr, 16)));
  std::vector<char32_t> ours;
  // Surrogates are skipped because they are not characters on their own and have no UTF-8 form.
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp)
    if ((cp < 0xD800 || cp > 0xDFFF) && kr::isJsWhitespace(cp)) ours.push_back(cp);
  EXPECT_EQ(ours, nodeSet);
  // The fixed size also catches a change that affects both lists alike.
  EXPECT_EQ(ours.size(), 25u);
}

// Random texts built from pieces that matter: ASCII, white space of every kind, two-, three-
// and four-byte characters, and ill-formed bytes.
std::string randomText(std::mt19937& rng) {
  // Pieces are joined without separators, so fragments can combine: F0 9F 98 followed by 80
  // becomes a whole U+1F600, and C3 followed by 80 becomes U+00C0. This tests sequences that cross
  // piece borders.
  static const std::vector<std::string> pieces = {"a",
                                                  "Z",
                                                  "0",
                                                  " ",
                                                  "\t",
                                                  "\n",
                                                  "\r",
                                                  "\v",
                                                  "\f",
                                                  "\xC2\xA0",
                                                  "\xE1\x9A\x80",
                                                  "\xE2\x80\x80",
                                                  "\xE2\x80\x8A",
                                                  "\xE2\x80\xAF",
                                                  "\xE2\x81\x9F",
                                                  "\xE3\x80\x80",
                                                  "\xEF\xBB\xBF",
                                                  "\xE2\x80\xA8",
                                                  "\xE2\x80\xA9",
                                                  "\xE2\x80\x8B",
                                                  "\xC3\xA9",
                                                  "\xE0\xA4\x95",
                                                  "\xE0\xA5\x8D",
                                                  kFace,
                                                  "\xF4\x8F\xBF\xBF",
                                                  kFffd,
                                                  "\x80",
                                                  "\xC3",
                                                  "\xE0\xA4",
                                                  "\xF0\x9F\x98",
                                                  "\xC0\xAF",
                                                  "\xED\xA0\x80",
                                                  "\xF5",
                                                  "\xFF",
                                                  "\xF4\x90\x80\x80",
                                                  "\xE0\x9F\x80"};
  std::string s;
  // Between 0 and 11 pieces, so empty texts occur as well.
  const int n = static_cast<int>(rng() % 12);
  for (int i = 0; i < n; ++i) s += pieces[rng() % pieces.size()];
  return s;
}

TEST(JsString, AgreesWithNodeOnRandomTexts) {
  const auto node = kr::testing::nodeBinary();
  if (!node) GTEST_SKIP() << "node is not installed";
  // With a fixed seed each run draws the same texts, so a mismatch can be reproduced. The
  // remainder operator is used because the standard distributions may give different numbers on
  // different libraries.
  std::mt19937 rng(7);
  std::vector<std::pair<std::string, std::size_t>> cases;
  for (int i = 0; i < 20000; ++i) {
    // The text is drawn before the limit in a separate statement, which keeps the order of draws
    // from the generator fixed.
    std::string s = randomText(rng);
    cases.emplace_back(s, rng() % 16);
  }
  std::string input;
  // One line for each case: the text in hex, a space and the cutting limit from 0 to 15. All cases
  // go to the script in a single run.
  for (const auto& [s, units] : cases) input += (s.empty() ? "" : hexOf(s)) + " " + std::to_string(units) + "\n";
  // An empty text would make an empty first field; node reads it as "" all the same.
  std::istringstream answers(kr::testing::runNodeScript(*node, "text-oracle.js", input));
  std::size_t mismatches = 0;
  std::string line;
  for (const auto& [s, units] : cases) {
    // Answers are matched to cases by position, so the test stops if they run out; going on would
    // compare against an old line.
    ASSERT_TRUE(std::getline(answers, line));
    std::vector<std::string> fields;
    // getline gives no field after a final tab. For the text "a" cut to 0 units the line ends in
    // an empty fourth field and only three are read, so the list is filled up to four.
    std::istringstream in(line);
    std::string f;
    while (std::getline(in, f, '\t')) fields.push_back(f);
    while (fields.size() < 4) fields.emplace_back();
    const std::vector<std::string> ours = {hexOf(kr::toWellFormedUtf8(s)), std::to_string(kr::utf16Length(s)),
                                           hexOf(kr::trimText(s)), hexOf(kr::truncateUtf16(s, units))};
    // The counter grows only when a field differs, and it goes on past ten while the reports stop
    // there. The total stays exact without flooding the output.
    for (std::size_t k = 0; k < ours.size(); ++k)
      if (ours[k] != fields[k] && ++mismatches <= 10)
        ADD_FAILURE() << "text " << hexOf(s) << " units " << units << " field " << k << ": ours " << ours[k]
                      << ", node " << fields[k];
  }
  EXPECT_EQ(mismatches, 0u);
  std::printf("js strings vs node: %zu texts, %zu mismatches\n", cases.size(), mismatches);
}

}  // namespace
