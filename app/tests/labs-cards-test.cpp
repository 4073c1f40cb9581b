// The assistant's Sanskrit cards as views: which heading and data each result shape gives,
// the selected word, stem and gender, the sections' texts and the Dharmamitra card's fallbacks.

#include <gtest/gtest.h>

#include "kirav/app/labs-cards.hpp"

using namespace kirav;
using app::VidyutCardAnalyses;
using app::VidyutCardChoice;
using runtime::Json;
using runtime::Language;

namespace {

// Builds the input record that a result carries. The gender is fixed to `Pum`, so a test that
// wants another one passes it in the card's choice instead.
Json input(std::string text, std::string in = "Devanagari", std::string out = "Devanagari", std::string op = "sandhi") {
  return {{"text", text}, {"inputScheme", in}, {"outputScheme", out}, {"operation", op}, {"linga", "Pum"}};
}

// Finds a section by key. The reference points into `view`, so callers keep the view in a named
// variable while they use it. A missing key gives a static null, which stays valid after the
// return.
const Json& section(const Json& view, std::string_view key) {
  for (const auto& s : view["sections"])
    if (s["key"] == key) return s;
  static const Json none;
  return none;
}

}  // namespace

TEST(VidyutCard, HeadingsFollowTheResultShape) {
  struct Case {
    const char* why;
    Json result;
    Json inputHeading;
    Json output;  // heading or null
    Json error;
  };
  // The output heading depends on what the result holds: a converted text is headed as the
  // transliteration itself, a bare `transliteration` beside metres as the IAST reading, and an
  // error leaves no output at all.
  const Case cases[] = {
      {"transliteration",
       {{"input", input("rAmaH", "Slp1", "Iast", "transliterate")},
        {"operation", "transliterate"},
        {"text", "rāmaḥ"},
        {"transliteration", "rāmaḥ"}},
       "SLP1 input",
       "Transliteration",
       nullptr},
      {"metres only",
       {{"input", input("रामः")}, {"operation", "chandas"}, {"metres", Json::array()}, {"transliteration", "rāmaḥ"}},
       "Sanskrit input",
       "IAST transliteration",
       nullptr},
      {"an error",
       {{"error", "Enter Sanskrit text after normalization."}, {"input", input("  ")}},
       "Sanskrit input",
       nullptr,
       "Enter Sanskrit text after normalization."},
  };
  for (const auto& c : cases) {
    const Json v = app::vidyutChatCardView(c.result, 2000, {}, {}, Language::English);
    EXPECT_EQ(v["title"], "Vidyut") << c.why;
    EXPECT_EQ(v["subtitle"], "Linguistic and grammar analysis") << c.why;
    EXPECT_EQ(v["inputHeading"], c.inputHeading) << c.why;
    // A null output has no heading to read, so null is compared in its place.
    EXPECT_EQ(v["output"].is_null() ? Json(nullptr) : v["output"]["heading"], c.output) << c.why;
    EXPECT_EQ(v["error"], c.error) << c.why;
  }
  // Uses the first case again for its scheme labels: the stored names `Slp1` and `Iast` are shown
  // as SLP1 and IAST.
  const Json converted = app::vidyutChatCardView(cases[0].result, 2000, {}, {}, Language::English);
  EXPECT_EQ(converted["meta"]["schemes"], "SLP1 → IAST");
  EXPECT_EQ(converted["note"],
            "Vidyut computes script conversion and linguistic candidates from the supplied Sanskrit. These results do "
            "not establish a translation or verified textual reading. Word, stem and gender selections stay on this "
            "device.");
}

TEST(VidyutCard, SplitsOfTheSelectedWordAndTheStemThatFollowsIt) {
  const Json result = {
      {"input", input("rAmo vanam rAmo", "HarvardKyoto", "HarvardKyoto")},
      {"operation", "sandhi"},
      {"wordSplits", Json::array({{{"word", "rAmo"}, {"splits", Json::array({{{"first", "rAmaH"}, {"second", "u"}}})}},
                                  {{"word", "vanam"}, {"splits", Json::array()}}})},
  };
  // With no choice given, the first word is selected and its own text serves as the stem, so both
  // the split and the stem below are for rAmo.
  const Json first = app::vidyutChatCardView(result, 2000, {}, {}, Language::English);
  ASSERT_EQ(first["words"].size(), 2u);  // the repeated word once
  EXPECT_EQ(first["words"][0]["label"], "Select word rAmo");
  EXPECT_EQ(first["words"][0]["selected"], true);
  const Json& sandhi = section(first, "sandhi");
  EXPECT_EQ(sandhi["status"], "ready");
  EXPECT_EQ(sandhi["items"][0]["firstLabel"], "Select split rAmaH");
  // The progress text is present although the section is ready, so the view carries it whatever
  // the status is.
  EXPECT_EQ(sandhi["progress"], "Analysing rAmo…");
  EXPECT_EQ(section(first, "vyakarana")["stem"], "rAmo");

  // A chosen part becomes the word and the stem.
  const Json part = app::vidyutChatCardView(result, 2000, {.word = "vanam", .stem = std::nullopt, .linga = "Stri"}, {},
                                            Language::English);
  // The result does hold a record for vanam, with no splits in it. That counts as a finished
  // analysis that found nothing, and the text names the word.
  EXPECT_EQ(section(part, "sandhi")["empty"], "No valid Sandhi split for vanam.");
  EXPECT_TRUE(section(part, "sandhi")["items"].empty());
  EXPECT_EQ(section(part, "vyakarana")["stem"], "vanam");
  // `Stri` from the choice wins over the `Pum` in the result's input, and the second gender is the
  // one marked.
  EXPECT_EQ(section(part, "vyakarana")["genders"][1]["selected"], true);
  EXPECT_EQ(section(part, "vyakarana")["genders"][1]["aria"], "Gender: Feminine");
}

TEST(VidyutCard, SectionsWithoutResultDataShowThePagesAnalyses) {
  // This result has neither metres nor word splits of its own, so those sections must take their
  // state from the analyses passed in beside it.
  const Json result = {{"input", input("रामो राजमणिः सदा विजयते", "Devanagari", "Devanagari", "transliterate")},
                       {"operation", "transliterate"},
                       {"text", "रामो राजमणिः सदा विजयते"}};
  VidyutCardAnalyses analyses;
  analyses.chandas = {{"status", "loading"}, {"data", Json::array()}, {"error", nullptr}};
  analyses.sandhi = {{"status", "error"}, {"data", Json::array()}, {"error", {{"name", "Error"}, {"message", "x"}}}};
  const Json v = app::vidyutChatCardView(result, 2000, {}, analyses, Language::English);
  EXPECT_EQ(section(v, "chandas")["status"], "loading");
  EXPECT_EQ(section(v, "chandas")["progress"], "Analysing metre…");
  EXPECT_EQ(section(v, "sandhi")["status"], "error");
  EXPECT_EQ(section(v, "sandhi")["retry"], "Retry Sandhi analysis");
  // Neither the result nor the page supplies forms here, so the section asks for a stem and a
  // gender and its derivation is null.
  EXPECT_EQ(section(v, "vyakarana")["empty"], "Select a stem and gender to derive its forms.");
  EXPECT_TRUE(section(v, "vyakarana")["derivation"].is_null());

  // Too few letters for a metre: nothing to run, no metre.
  const Json short_ = app::vidyutChatCardView({{"input", input("रामः")}, {"operation", "transliterate"}}, 2000, {},
                                              analyses, Language::English);
  // The page's metre analysis still says loading, but the short text overrides it. Without that
  // rule the card would show progress for a metre that is never computed.
  EXPECT_EQ(section(short_, "chandas")["status"], "ready");
  EXPECT_TRUE(section(short_, "chandas")["items"].empty());
}

TEST(VidyutCard, TheResultsOwnDerivationIsLabelledByHowManyFormsItHas) {
  struct Case {
    Json forms;
    std::vector<std::string> labels;
  };
  // A single form is named by its case and number. Two or more are numbered from 1, as in form 1
  // and form 2, and an empty list gives no labels while the rest of the derivation is still
  // present.
  const Case cases[] = {{Json::array({"रामः"}), {"nominative singular"}},
                        {Json::array({"a", "b"}), {"form 1", "form 2"}},
                        {Json::array(), {}}};
  for (const auto& c : cases) {
    const Json v = app::vidyutChatCardView(
        {{"input", input("राम", "Devanagari", "Iast", "vyakarana")}, {"operation", "vyakarana"}, {"forms", c.forms}},
        2000, {}, {}, Language::English);
    // The derivation is there even when `forms` is empty, which lets the card show its text for no
    // returned form. Its scheme is the output scheme, `Iast`, and not the Devanagari of the input.
    const Json& d = section(v, "vyakarana")["derivation"];
    EXPECT_EQ(d["heading"], "Selected derivation");
    EXPECT_EQ(d["scheme"], "IAST");
    EXPECT_EQ(d["basis"], "nominative singular; provide a stem rather than a full sentence");
    EXPECT_EQ(d["none"], "No derived form returned.");
    std::vector<std::string> labels;
    for (const auto& f : d["forms"]) labels.push_back(f["label"]);
    EXPECT_EQ(labels, c.labels);
  }
}

TEST(DharmamitraCard, EmptySourceShowsADashAndTheErrorUnderTheHeading) {
  // The source is present but empty, and there is no translation. The dash stands in for the
  // input, while the markdown and the companion stay null.
  const Json v = app::dharmamitraChatCardView({{"mode", "normal"}, {"source", ""}, {"error", "The service failed."}},
                                              {}, {}, Language::English);
  EXPECT_EQ(v["subtitle"], "English translation");
  EXPECT_EQ(v["inputText"], "—");
  EXPECT_EQ(v["resultHeading"], "Translation");
  EXPECT_EQ(v["error"], "The service failed.");
  EXPECT_TRUE(v["markdown"].is_null());
  EXPECT_TRUE(v["companion"].is_null());
  EXPECT_EQ(v["link"]["aria"], "About Dharmamitra");

  // Another mode and another language change the heading, and a companion result is turned into a
  // nested card. Its 3,000 characters lie between the 2,000 passed to the Vidyut cards above and
  // the companion's 4,000, so a card built with the smaller limit would fail here.
  const Json explained = app::dharmamitraChatCardView(
      {{"mode", "explain-grammar"},
       {"source", "रामः"},
       {"translation", "**Rama** (nominative)."},
       {"companion", {{"input", input(std::string(3000, 'a'), "Slp1")}, {"operation", "sandhi"}}}},
      {}, {}, Language::Hindi);
  EXPECT_EQ(explained["resultHeading"], "व्याख्या");
  // The translation goes through with its markdown marks intact.
  EXPECT_EQ(explained["markdown"], "**Rama** (nominative).");
  EXPECT_EQ(explained["companion"]["inputText"].get<std::string>().size(), 3000u);  // the companion's limit is 4,000
  // The larger limit must reach the sections as well as the input text, here as the longest stem
  // the third section accepts.
  EXPECT_EQ(explained["companion"]["sections"][2]["stemLimit"], 4000);
}
