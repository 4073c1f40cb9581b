/*
 * Checks folding, search, the packed format and the place-table reader on small hand-made data.
 * record makes one place and fixture packs six, then loads them through Gazetteer::fromBytes, so
 * the Search tests cover the writer and the reader together. The Format tests work on altered
 * bytes and input lines and look for a refusal. The expected orders rest on the populations given
 * to record.
 */
#include "kirav/gazetteer/gazetteer.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kirav/gazetteer/fold.hpp"
#include "kirav/gazetteer/pack.hpp"
#include "kirav/runtime/js-string.hpp"

namespace kirav::gazetteer {
namespace {

using runtime::Language;

// Each row is an input and its wanted form. A hyphen acts as a space while an apostrophe vanishes,
// and outer spaces go, so "  Sao-Paulo  " matches "São Paulo" and "N'Djamena" becomes one word.
TEST(Fold, CaseDiacriticsAndPunctuationFoldAlike) {
  const struct {
    const char* text;
    const char* form;
  } cases[] = {
      {"Zürich", "zurich"},
      {"ZURICH", "zurich"},
      {"São Paulo", "sao paulo"},
      {"  Sao-Paulo  ", "sao paulo"},
      {"Kraków", "krakow"},
      {"Łódź", "lodz"},
      {"Malmö", "malmo"},
      {"Tromsø", "tromso"},
      {"Straße", "strasse"},
      {"İstanbul", "istanbul"},
      {"Hà Nội", "ha noi"},
      {"N'Djamena", "ndjamena"},
      {"St. Louis", "st louis"},
      {"Gəncə", "gence"},
      {"Ｔｏｋｙｏ", "tokyo"},  // full-width forms
      {"वाराणसी", "वाराणसी"},   // vowel signs are letters here
      {"क़ादियान", "कादियान"},   // the nukta falls away
      {"", ""},
      {" - ' ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(foldForSearch(c.text), c.form) << c.text;
}

TEST(Fold, AnyBytesGiveValidText) {
  // Bytes that can't start a character, an embedded NUL, an encoded surrogate and a cut-off
  // sequence. The NUL text needs its length of 3, or the string would end after "a".
  for (const std::string& s :
       {std::string("\xff\xfe"), std::string("a\0b", 3), std::string("\xed\xa0\x80"), std::string("\xe0\xa4")}) {
    const std::string form = foldForSearch(s);
    EXPECT_EQ(runtime::truncateUtf16(form, 1000), form);  // nothing to repair
  }
}

PlaceRecord record(std::string name, std::uint32_t population, std::vector<std::string> other = {},
                   std::string country = "IN", std::string state = "Uttar Pradesh") {
  PlaceRecord r;
  r.name = name;
  // Name and ASCII name fold alike, so they give one key.
  r.asciiName = name;
  r.otherNames = std::move(other);
  r.countryCode = country;
  r.countryEnglish = country == "IN" ? "India" : "Elsewhere";
  // Without a Hindi name the packer falls back to the English one, which the "Elsewhere" check
  // relies on.
  r.countryHindi = country == "IN" ? "भारत" : "";
  r.state = std::move(state);
  r.latitude = 25.31668;
  // Negative, so the sign must survive the integer form in the packed table.
  r.longitude = -83.01041;
  r.population = population;
  r.zone = "Asia/Kolkata";
  return r;
}

std::shared_ptr<const Gazetteer> fixture() {
  return Gazetteer::fromBytes(packGazetteer({
      record("Vārānasi", 1164404, {"वाराणसी", "Benares", "Kashi", "Varanasi City"}),
      record("Varanasi Small", 2000),
      record("Varkala", 40000, {}, "IN", "Kerala"),
      record("Mexico City", 12000000, {}, "MX", "Mexico City"),
      record("Mexico", 150000, {}, "PH", "Central Luzon"),
      record("Mexico", 11000, {}, "US", "Missouri"),
  }));
}

TEST(Search, PrefixDiacriticsAndScriptFindThePlace) {
  const auto g = fixture();
  ASSERT_TRUE(g);
  const struct {
    const char* query;
    const char* label;
  } cases[] = {
      {"var", "Vārānasi"},     {"VARANASI", "Vārānasi"},
      {"vārā", "Vārānasi"},    {"varanasi s", "Varanasi Small"},
      {"benares", "Vārānasi"}, {"वारा", "वाराणसी"},
      {"varka", "Varkala"},    {"mexico", "Mexico City"},  // a whole-name match is not enough
  };
  for (const auto& c : cases) {
    const auto found = g->search(c.query, 5);
    // Stops before found[0] is read from an empty result.
    ASSERT_FALSE(found.empty()) << c.query;
    EXPECT_EQ(found[0].label, c.label) << c.query;
  }
}

TEST(Search, EachPlaceOnceBestFirstWithinTheLimit) {
  const auto g = fixture();
  const auto found = g->search("va", 5);
  ASSERT_EQ(found.size(), 3u);  // Vārānasi matches through two keys, listed once
  // The order follows population: 1164404, then 40000, then 2000.
  EXPECT_EQ(found[0].name, "Vārānasi");
  EXPECT_EQ(found[1].name, "Varkala");
  EXPECT_EQ(found[2].name, "Varanasi Small");
  EXPECT_EQ(g->search("mexico", 2).size(), 2u);
  EXPECT_EQ(g->search("mexico", 0).size(), 0u);
  EXPECT_LE(g->search("", 5000).size(), kMaxResults);
}

TEST(Search, ResultsCarryTheirFacts) {
  const auto g = fixture();
  const auto en = g->search("varanasi", 1).at(0);
  EXPECT_EQ(en.detail(), "Uttar Pradesh, India");
  // The coordinates went through rounded integers, yet must come back within a few units in the
  // last place of a double.
  EXPECT_DOUBLE_EQ(en.latitude, 25.31668);
  EXPECT_DOUBLE_EQ(en.longitude, -83.01041);
  EXPECT_EQ(en.population, 1164404u);
  EXPECT_EQ(en.timezone, "Asia/Kolkata");
  EXPECT_EQ(en.countryCode, "IN");
  EXPECT_EQ(g->search("वाराणसी", 1, Language::Hindi).at(0).detail(), "Uttar Pradesh, भारत");
  // A country without a Hindi name reads in English; a state equal to the name is not repeated.
  const auto city = g->search("mexico city", 1, Language::Hindi).at(0);
  EXPECT_EQ(city.detail(), "Elsewhere");
}

TEST(Search, QueriesThatFindNothing) {
  const auto g = fixture();
  for (const std::string& q : {std::string(""), std::string("   "), std::string("zz"), std::string("\xff\xfe"),
                               std::string("'-'"), std::string(100000, 'v')})
    EXPECT_TRUE(g->search(q, 5).empty()) << q.substr(0, 20);
  // Cut to 100 UTF-16 units before folding: a long query of "v"s then "a" never reaches "a".
  EXPECT_TRUE(g->search(std::string(100, 'v') + "a", 5).empty());
}

TEST(Format, MalformedTablesAreRefused) {
  const std::string good = packGazetteer({record("Agra", 1000)});
  ASSERT_TRUE(Gazetteer::fromBytes(good));
  EXPECT_FALSE(Gazetteer::fromBytes(""));
  // One byte too few and one too many must both fail, so the length has to be exact.
  EXPECT_FALSE(Gazetteer::fromBytes(good.substr(0, good.size() - 1)));
  EXPECT_FALSE(Gazetteer::fromBytes(good + "x"));
  std::string badMagic = good;
  badMagic[0] = 'X';
  EXPECT_FALSE(Gazetteer::fromBytes(badMagic));
  std::string hugeCount = good;
  // Bytes 8 to 11 hold the place count, after 4 bytes of magic and 4 of version.
  hugeCount[8] = hugeCount[9] = hugeCount[10] = hugeCount[11] = '\xff';
  EXPECT_FALSE(Gazetteer::fromBytes(hugeCount));
  // Every single-byte change either is refused or still searches without fault.
  for (std::size_t i = 0; i < good.size(); ++i) {
    std::string bent = good;
    // XOR with a nonzero value changes the byte in every round. Nothing is expected of the search
    // result; the loop passes when no call crashes.
    bent[i] = static_cast<char>(bent[i] ^ 0x5A);
    if (const auto g = Gazetteer::fromBytes(bent)) (void)g->search("a", 5);
  }
}

TEST(Format, ThePlaceTableReadsOrNamesItsBadLine) {
  std::istringstream good(
      "Vārānasi\tVaranasi\tवाराणसी\x1f"
      "Kashi\tIN\tIndia\tभारत\tUttar Pradesh\t25.31668\t83.01041\t1164404\tAsia/Kolkata\n");
  const auto records = readPlaceTable(good);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].otherNames, (std::vector<std::string>{"वाराणसी", "Kashi"}));
  for (const char* line : {"a\tb\n", "A\tA\t\tIN\tIndia\tभारत\t\t95\t0\t1\tAsia/Kolkata\n",
                           "A\tA\t\tIN\tIndia\tभारत\t\tx\t0\t1\tAsia/Kolkata\n"}) {
    // The leading newline makes the bad line number 2, which shows that blank lines are counted.
    // The three lines fail on field count, on latitude 95 and on a latitude that is no number.
    std::istringstream bad(std::string("\n") + line);
    try {
      readPlaceTable(bad);
      // Reached only when no exception came.
      ADD_FAILURE() << line;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "place table line 2 is malformed");
    }
  }
}

}  // namespace
}  // namespace kirav::gazetteer
