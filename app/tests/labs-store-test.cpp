// The Labs records' readers and the pure rules over them: the history cut, the timestamps as the
// page's date formatter writes them, layer options, captions and the tool switches.

#include <gtest/gtest.h>

#include "kirav/app/labs-store.hpp"

using namespace kirav;
using app::LabsPassage;
using literature::LayerName;
using runtime::Json;

namespace {

// Builds a stored entry. A null time leaves `updatedAt` out altogether, so the tests cover entries
// without the field as well as those with an invalid one.
Json entry(const std::string& text, const std::string& scheme = "HarvardKyoto", Json updatedAt = nullptr) {
  Json e = {{"text", text}, {"scheme", scheme}};
  if (!updatedAt.is_null()) e["updatedAt"] = updatedAt;
  return e;
}

}  // namespace

TEST(LabsHistory, ReadsTheExampleFirstAndSkipsWhatCannotBeAnEntry) {
  // Of all these, two entries survive, and the reader puts the example in front of them. An
  // unusable entry is skipped by itself and does not spoil the rest.
  const Json stored = Json::array({
      entry("  rAmaH  ", "HarvardKyoto", 1700000000000),
      entry(std::string(app::kLabsExample), "Devanagari"),                           // the example again
      entry("rAmaH", "Slp1"),                                                        // same trimmed text
      entry("   "),                                                                  // blank
      entry("x", "Telugu"),                                                          // not an analysis scheme
      Json{{"text", 3}, {"scheme", "Slp1"}}, "text", entry(std::string(2001, 'a')),  // over 2,000 characters
      entry("kfzRaH", "Slp1", -5),                                                   // invalid time dropped, entry kept
  });
  const auto history = app::readLabsHistory(stored);
  ASSERT_TRUE(history);
  ASSERT_EQ(history->size(), 3u);
  EXPECT_EQ((*history)[0], app::examplePassage());
  // The first of two equal texts wins: the entry keeps Harvard-Kyoto and its time, and the later
  // `Slp1` one is dropped. The text is also stored trimmed.
  EXPECT_EQ((*history)[1], (LabsPassage{"rAmaH", sanskrit::Scheme::HarvardKyoto, false, 1700000000000.0}));
  EXPECT_EQ((*history)[2], (LabsPassage{"kfzRaH", sanskrit::Scheme::Slp1, false, std::nullopt}));
  // A value that is not an array gives no history at all, which callers can tell apart from an
  // empty one.
  EXPECT_FALSE(app::readLabsHistory(Json::object()));
}

TEST(LabsHistory, ThirtyStoredEntriesReadAsTheExampleAndNineteen) {
  Json stored = Json::array();
  // The example is not among the stored entries, yet it takes the first of the twenty places. That
  // leaves nineteen, text 0 to text 18, and the reader stops there.
  for (int i = 0; i < 30; ++i) stored.push_back(entry("text " + std::to_string(i)));
  const auto history = app::readLabsHistory(stored);
  ASSERT_TRUE(history);
  ASSERT_EQ(history->size(), 20u);
  EXPECT_TRUE((*history)[0].isExample);
  EXPECT_EQ((*history)[1].text, "text 0");
  EXPECT_EQ((*history)[19].text, "text 18");
}

TEST(LabsHistory, AppendPutsTheNewEntrySecondAndCutsToTwenty) {
  const LabsPassage example = app::examplePassage();
  // Twenty entries with the example, so the list is already full before anything is appended.
  std::vector<LabsPassage> history{example};
  for (int i = 0; i < 19; ++i)
    history.push_back({"old " + std::to_string(i), sanskrit::Scheme::Iast, false, std::nullopt});
  // The new text is trimmed before it is compared, so it matches old 5. The old entry is removed
  // and the new one takes its place near the front with its own scheme and time, which keeps the
  // count at twenty.
  const auto next = app::appendLabsHistory(history, {" old 5 ", sanskrit::Scheme::Slp1, false, 5.0}, example);
  ASSERT_EQ(next.size(), 20u);
  EXPECT_EQ(next[0], example);
  EXPECT_EQ(next[1], (LabsPassage{"old 5", sanskrit::Scheme::Slp1, false, 5.0}));
  EXPECT_EQ(next[2].text, "old 0");
  EXPECT_EQ(next[19].text, "old 18");  // old 5 moved up, so nothing fell off

  // This text matches nothing, so the list would grow to twenty-one and the last entry is cut.
  const auto pushed = app::appendLabsHistory(next, {"new", sanskrit::Scheme::Slp1, false, 6.0}, example);
  ASSERT_EQ(pushed.size(), 20u);
  EXPECT_EQ(pushed[1].text, "new");
  EXPECT_EQ(pushed[19].text, "old 17");  // the oldest, old 18, is gone
}

TEST(LabsHistory, InputIsNullOrAPassage) {
  // A null current passage is a valid record and reads as an empty input. The refusals below give
  // no input at all.
  EXPECT_EQ(app::readLabsInput(Json{{"current", nullptr}}), app::LabsInput{});
  EXPECT_EQ(app::readLabsInput(Json{{"current", entry("rAma")}})->current->text, "rAma");
  // One passage is all the record has, so a bad scheme refuses it whole, where the history would
  // only skip the entry.
  EXPECT_FALSE(app::readLabsInput(Json{{"current", entry("rAma", "Tamil")}}));
  EXPECT_FALSE(app::readLabsInput(Json::object()));
  EXPECT_FALSE(app::readLabsInput(Json::array()));
}

TEST(LabsHistory, TimestampsMatchTheEnglishDateFormatterInUtc) {
  struct Case {
    std::optional<double> ms;
    const char* text;
  };
  // The time 946,684,800,000 is midnight UTC on January 1, 2000; twelve hours more is 12 PM and
  // thirteen hours five minutes is 1:05 PM. One millisecond before eight still shows 7:59, so
  // minutes are cut and not rounded. The largest time a JavaScript date can hold is 8.64e15, and
  // one more gives an empty text, as do zero, negative and absent times.
  const Case cases[] = {
      {1.0, "Jan 1, 1970, 12:00 AM"},
      {1799999999999.0, "Jan 15, 2027, 7:59 AM"},
      {946684800000.0 + 12 * 3600e3, "Jan 1, 2000, 12:00 PM"},
      {946684800000.0 + 13 * 3600e3 + 5 * 60e3, "Jan 1, 2000, 1:05 PM"},
      {8.64e15, "Sep 13, 275760, 12:00 AM"},
      {8.64e15 + 1, ""},
      {0.0, ""},
      {-1.0, ""},
      {std::nullopt, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(app::labsHistoryTimestamp(c.ms), c.text) << c.text;
}

TEST(LabsLayers, ConfigurationIsValidAsAWholeOrNotAtAll) {
  // Makes an enabled layer, so that a test names only the parts it varies.
  auto layer = [](std::string key, std::string name, std::string value) {
    return Json{{"key", key}, {"name", name}, {"value", value}, {"enabled", true}};
  };
  // Four layers are the most allowed, so this is also the upper edge. The keys show that letters,
  // digits, a hyphen and an underscore are accepted.
  const Json good = {{"version", 1},
                     {"layers", Json::array({layer("a", "transliteration", "Slp1"), layer("b-1", "google", "hi"),
                                             layer("c_2", "dharmamitra", "normal"), layer("d", "translation", "hi")})}};
  ASSERT_TRUE(app::readLabsLayerConfig(good));
  // Writing and reading again must give an equal configuration, so that saving loses nothing.
  EXPECT_EQ(app::readLabsLayerConfig(app::writeLabsLayerConfig(*app::readLabsLayerConfig(good))),
            app::readLabsLayerConfig(good));

  struct Case {
    const char* why;
    Json value;
  };
  // Each bad value is a copy of the good one with a single change, so a refusal can come only from
  // the rule its case names.
  Json five = good;
  // This layer is valid and its key is new, so only the count is wrong.
  five["layers"].push_back(layer("e", "transliteration", "Iast"));
  Json dupKey = good;
  dupKey["layers"][1]["key"] = "a";
  Json badValue = good;
  badValue["layers"][0]["value"] = "Klingon";
  Json context = good;
  context["layers"][0] = layer("a", "duzeziriContext", "hi");
  Json badKey = good;
  badKey["layers"][0]["key"] = "a b";
  Json version = good;
  version["version"] = 2;
  Json enabled = good;
  enabled["layers"][0]["enabled"] = "yes";
  const Case bad[] = {{"five layers", five},           {"repeated key", dupKey},     {"unknown option", badValue},
                      {"reader-only type", context},   {"key with a space", badKey}, {"version", version},
                      {"enabled not boolean", enabled}};
  for (const auto& c : bad) EXPECT_FALSE(app::readLabsLayerConfig(c.value)) << c.why;
}

TEST(LabsLayers, DefaultsOptionsAndCaptions) {
  const auto config = app::defaultLabsLayerConfig();
  ASSERT_EQ(config.layers.size(), 2u);
  EXPECT_EQ(config.layers[0].name, LayerName::Dharmamitra);
  EXPECT_EQ(config.layers[0].value, "explain-grammar");
  EXPECT_EQ(config.layers[1].value, "Slp1");
  // Equal keys would make the defaults fail the reader's own check, and a layer could not be found
  // by its key.
  EXPECT_NE(config.layers[0].key, config.layers[1].key);
  EXPECT_TRUE(app::readLabsLayerConfig(app::writeLabsLayerConfig(config)));

  const auto schemes = app::labsLayerOptions(LayerName::Transliteration);
  EXPECT_EQ(schemes.size(), sanskrit::kSchemeCount);
  for (const auto& o : schemes) {
    // Two schemes are shown in capitals, and each other one is labelled with its stored value.
    const std::string want = o.value == "Iast" ? "IAST" : o.value == "Slp1" ? "SLP1" : o.value;
    EXPECT_EQ(o.label, want);
  }
  EXPECT_FALSE(app::labsLayerOptions(LayerName::Translation).empty());
  // Changing a layer's type gives it the type's default, which must be one of its options.
  for (LayerName name : {LayerName::Translation, LayerName::Transliteration, LayerName::Google, LayerName::Dharmamitra})
    EXPECT_TRUE(app::isLabsLayer({"k", name, app::labsLayerDefault(name), true})) << app::labsLayerDefault(name);

  struct Case {
    LayerName name;
    const char* value;
    const char* caption;
  };
  // Translation and Google name only the provider. Dharmamitra's caption depends on the mode.
  // Transliteration writes the scheme in lower case, and a value that is no scheme becomes the
  // word selected, so the caption still reads as a phrase.
  const Case cases[] = {
      {LayerName::Translation, "hi", "translation by bhashini"},
      {LayerName::Google, "hi", "translation by google translate"},
      {LayerName::Dharmamitra, "normal", "english translation by dharmamitra"},
      {LayerName::Dharmamitra, "explain-grammar", "english explanation by dharmamitra"},
      {LayerName::Transliteration, "Iast", "iast transliteration by vidyut"},
      {LayerName::Transliteration, "HarvardKyoto", "harvardkyoto transliteration by vidyut"},
      {LayerName::Transliteration, "Nothing", "selected transliteration by vidyut"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(app::labsLayerProviderLabel({"k", c.name, c.value, true}), c.caption) << c.caption;
  EXPECT_EQ(app::labsLayerDefault(LayerName::Transliteration), "Iast");
  EXPECT_EQ(app::labsLayerDefault(LayerName::Translation), "hi");
}

TEST(LabsTools, StoredSwitchesNeedBooleansAndChandasMayBeAbsent) {
  // Without a `chandas` field the switch reads as on, so a record that has only the other two is
  // still accepted.
  EXPECT_EQ(app::readVidyutToolSettings(Json{{"sandhi", true}, {"vyakarana", false}}),
            (app::VidyutToolSettings{true, true, false}));
  // A stored false is kept, so the default applies only when the field is absent.
  EXPECT_EQ(app::readVidyutToolSettings(Json{{"chandas", false}, {"sandhi", false}, {"vyakarana", true}}),
            (app::VidyutToolSettings{false, false, true}));
  // The number 1 is not taken for true. One field of the wrong type refuses the whole record,
  // though the field may be left out.
  EXPECT_FALSE(app::readVidyutToolSettings(Json{{"chandas", 1}, {"sandhi", false}, {"vyakarana", true}}));
  EXPECT_FALSE(app::readVidyutToolSettings(Json{{"sandhi", false}}));
  // An unknown tool name gives no settings and not unchanged ones, so the caller can report the
  // refusal.
  EXPECT_FALSE(app::withVidyutTool({}, "nyaya", true));
  EXPECT_TRUE(app::withVidyutTool({}, "vyakarana", true)->vyakarana);
}
