// The Labs controller on a manual clock and a temporary SQLite file: restoring the passage, one
// history entry per pause, detection until a scheme is chosen, the stored records across runs,
// invalid layers with their retry, and the analyses that run only while the view is shown.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "commands/schemas.hpp"
#include "kirav/app/labs-controller.hpp"
#include "kirav/runtime/http.hpp"
#include "kirav/runtime/json-text.hpp"
#include "kirav/storage/storage.hpp"

using namespace kirav;
using runtime::Json;

namespace {

// Owns a database path with a random name, so that tests do not read each other's records. The
// destructor also removes the `-wal` and `-shm` files that SQLite keeps beside a database in
// write-ahead mode. It passes an error code because a file that does not exist must not throw
// there.
struct TempFile {
  std::filesystem::path path;
  TempFile() {
    std::random_device rd;
    path = std::filesystem::temp_directory_path() / ("kirav-labs-" + std::to_string(rd()) + ".sqlite");
  }
  ~TempFile() {
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + suffix, ec);
  }
};

// The hosted API: answers each translation request with its own fields and a translation.
class EchoApi final : public runtime::HttpClient {
 public:
  // Kept in the order of the calls, so tests can both count the requests and inspect what was
  // sent.
  std::vector<runtime::HttpRequest> requests;
  // Copied into each transfer when it is opened, so a change affects later requests only.
  int status = 200;
  std::unique_ptr<runtime::HttpTransfer> open(runtime::HttpRequest request) override {
    requests.push_back(request);
    // Needs a request with a body that holds valid JSON, because neither the body nor the parse
    // result is checked.
    Json asked = runtime::parseJson(std::string(request.body->begin(), request.body->end())).value();
    Json answer = asked;
    // Everything else, such as the identity and the languages, goes back as it was sent, so the
    // answer matches the request it belongs to.
    answer.erase("source");
    answer["translation"] = "Rama, jewel of kings, is ever victorious.";
    // Hands over the whole text in the first read, already marked as the last piece. A further
    // read gives an empty piece with the same mark.
    struct Body final : runtime::HttpBody {
      std::string text;
      bool done = false;
      runtime::HttpBodyPiece read(std::stop_token) override {
        if (done) return {{}, true};
        done = true;
        return {runtime::Bytes(text.begin(), text.end()), true};
      }
      void cancel() override {}
    };
    struct Transfer final : runtime::HttpTransfer {
      std::string text;
      int status = 200;
      runtime::HttpResponse send(std::stop_token) override {
        runtime::HttpResponse r;
        r.status = status;
        r.headers = {{"Content-Type", "application/json"}};
        // Each send makes a new body from a copy of the text, so the transfer keeps its own.
        auto body = std::make_unique<Body>();
        body->text = text;
        r.body = std::move(body);
        return r;
      }
      void cancel() override {}
    };
    auto t = std::make_unique<Transfer>();
    t->text = runtime::writeJson(answer);
    t->status = status;
    return t;
  }
};

struct Fixture {
  // Declared first and so destroyed last: the controller and the store are gone before the files
  // are removed.
  TempFile file;
  std::shared_ptr<runtime::KeyValueStore> store;
  // The clock starts at 1,800,000,000,000 ms, which is 8:00 AM UTC on January 15, 2027. The times
  // expected below count from there.
  runtime::ManualExecutor core{1'800'000'000'000};
  runtime::ManualCalculationPool calc;
  std::unique_ptr<app::LabsController> labs;
  int published = 0;
  std::vector<std::string> faults;  // snapshots the event's schema refused

  std::shared_ptr<EchoApi> api = std::make_shared<EchoApi>();

  Fixture() { store = storage::openDeviceStorage(file.path); }
  // Builds the controller over the current store and runs what that queued on the core. The
  // publish callback checks each snapshot against the event's schema and keeps the faults for the
  // destructor. It captures `this`, so the controller must not outlive the fixture's members it
  // uses.
  void start() {
    labs = std::make_unique<app::LabsController>(
        app::LabsServices{store, [](const app::VidyutFailure&) {}, api, {"http://127.0.0.1:9", true}},
        app::CoreThreads{&core, &calc, [this](const Json& snapshot, std::uint64_t) {
                           ++published;
                           if (auto fault = app::labsSnapshotSchema().validate(snapshot))
                             faults.push_back(fault->text());
                         }});
    core.runPending();
  }
  // Acts as the next run of the app. The old controller goes first and the store is opened again
  // on the same file, so the new controller knows only what was stored.
  void restart() {
    labs.reset();
    store = storage::openDeviceStorage(file.path);
    start();
  }
  // Runs calculations and core work in turn, because a finished calculation may queue work on the
  // core and that may start another calculation. Eight rounds are the limit, so a longer chain
  // would be left unfinished. It does not advance the clock itself.
  void settle() {
    for (int i = 0; i < 8; ++i) {
      calc.runAll();
      core.runPending();
    }
  }
  Json snap() const { return labs->snapshot(); }
  // Makes the schema check part of each test that uses the fixture, whatever else the test looks
  // at.
  ~Fixture() { EXPECT_EQ(faults, std::vector<std::string>{}); }
  // The key must already be stored, since the optional is read without a check.
  Json stored(std::string_view key) const { return runtime::parseJson(*store->get(key)).value(); }
};

std::vector<std::string> historyTexts(const Json& snapshot) {
  std::vector<std::string> out;
  for (const auto& e : snapshot["history"]) out.push_back(e["text"]);
  return out;
}

}  // namespace

TEST(LabsController, NewUserGetsTheExampleAndOneEntryPerPause) {
  Fixture f;
  f.start();
  EXPECT_EQ(f.snap()["passage"]["text"], std::string(app::kLabsExample));
  EXPECT_EQ(f.snap()["passage"]["isExample"], true);
  EXPECT_EQ(f.snap()["inputReady"], true);
  EXPECT_EQ(f.snap()["history"][0]["timestamp"], "example");

  // The first edit waits 500 ms and is then replaced, so rAmo never becomes an entry. The second
  // needs its own full 800 ms: after 799 there is still only the example, and one more millisecond
  // adds the entry.
  f.labs->changeText("rAmo");
  f.core.advance(500);
  f.labs->changeText("rAmo rAjamaNiH");  // restarts the wait
  f.core.advance(799);
  EXPECT_EQ(historyTexts(f.snap()).size(), 1u);
  f.core.advance(1);
  EXPECT_EQ(historyTexts(f.snap()), (std::vector<std::string>{std::string(app::kLabsExample), "rAmo rAjamaNiH"}));
  // The entry takes the time when the pause ended: 500 + 799 + 1 gives 1,300 ms after the start.
  EXPECT_EQ(f.snap()["history"][1]["updatedAt"], 1'800'000'001'300);
  EXPECT_EQ(f.snap()["history"][1]["timestamp"], "Jan 15, 2027, 8:00 AM");
  EXPECT_EQ(f.snap()["history"][1]["current"], true);

  // The example's text, or a blank one, adds nothing.
  f.labs->changeText(std::string("  ") + std::string(app::kLabsExample));
  // The two leading spaces do not make the example a new text, because texts are compared trimmed.
  f.core.advance(800);
  f.labs->changeText("   ");
  f.core.advance(800);
  EXPECT_EQ(historyTexts(f.snap()).size(), 2u);
}

TEST(LabsController, PassageAndHistoryComeBackOnTheNextRun) {
  Fixture f;
  f.start();
  f.labs->changeText("first");
  f.core.advance(800);
  f.labs->changeText("second");
  f.core.advance(800);
  // The clock is not advanced after this edit. The text is stored as the current passage at once,
  // but its pause never ends, so it is missing from the history after the restart.
  f.labs->changeText("being typed");
  f.core.runPending();
  EXPECT_EQ(f.stored(app::kLabsInputStorageKey)["current"]["text"], "being typed");

  f.restart();
  EXPECT_EQ(f.snap()["passage"]["text"], "being typed");
  EXPECT_EQ(historyTexts(f.snap()), (std::vector<std::string>{std::string(app::kLabsExample), "second", "first"}));

  // Without a current passage the first entry that is not the example comes back.
  f.store->set(app::kLabsInputStorageKey, R"({"current":null})");
  // The records are read when a controller starts, so the changed input record shows only after a
  // restart.
  f.restart();
  EXPECT_EQ(f.snap()["passage"]["text"], "second");

  // Choosing an entry makes it current and adds no entry.
  ASSERT_TRUE(f.labs->chooseHistory(2));
  f.core.advance(2000);
  EXPECT_EQ(f.snap()["passage"]["text"], "first");
  EXPECT_EQ(historyTexts(f.snap()).size(), 3u);
  // Three entries end at index 2, so index 3 is refused.
  EXPECT_FALSE(f.labs->chooseHistory(3));
}

TEST(LabsController, TwentyEntriesKeepTheNewestAndThirtyStoredReadAsTwenty) {
  Fixture f;
  Json stored = Json::array();
  // None of these is the example, so the reader adds it in front. It takes one of the twenty
  // places and leaves nineteen, entry 0 to entry 18.
  for (int i = 0; i < 30; ++i) stored.push_back({{"text", "entry " + std::to_string(i)}, {"scheme", "Slp1"}});
  f.store->set(app::kLabsHistoryStorageKey, runtime::writeJson(stored));
  f.start();
  ASSERT_EQ(historyTexts(f.snap()).size(), 20u);
  EXPECT_EQ(historyTexts(f.snap())[19], "entry 18");

  f.labs->changeText("newest");
  f.core.advance(800);
  const auto texts = historyTexts(f.snap());
  ASSERT_EQ(texts.size(), 20u);
  // The new entry goes right after the example and pushes out the oldest, entry 18, so entry 17 is
  // now the last.
  EXPECT_EQ(texts[1], "newest");
  EXPECT_EQ(texts[19], "entry 17");
  EXPECT_EQ(f.stored(app::kLabsHistoryStorageKey).size(), 20u);
}

TEST(LabsController, FiveStoredLayersFailWithTheDefaultsAndRetryStoresThem) {
  Fixture f;
  Json layers = Json::array();
  // One layer more than the limit makes the whole record invalid. Each layer is valid by itself,
  // and still none is kept: the two defaults stand in.
  for (int i = 0; i < 5; ++i)
    layers.push_back(
        {{"key", "k" + std::to_string(i)}, {"name", "transliteration"}, {"value", "Iast"}, {"enabled", true}});
  f.store->set(app::kLabsLayersStorageKey, runtime::writeJson(Json{{"version", 1}, {"layers", layers}}));
  f.start();
  EXPECT_EQ(f.snap()["layersError"], "load");
  EXPECT_EQ(f.snap()["layers"]["layers"].size(), 2u);
  EXPECT_FALSE(f.labs->addLayer());  // no change before the retry

  f.labs->retryLayers();
  f.core.runPending();
  EXPECT_EQ(f.snap()["layersError"], "");
  // Reading the store and not the snapshot shows that the retry wrote the defaults over the
  // invalid record.
  const Json saved = f.stored(app::kLabsLayersStorageKey);
  EXPECT_EQ(saved["layers"].size(), 2u);
  EXPECT_EQ(saved["layers"][0]["value"], "explain-grammar");

  // Layer controls: the limit of four and type changes take the type's default.
  EXPECT_TRUE(f.labs->addLayer());
  EXPECT_TRUE(f.labs->addLayer());
  EXPECT_FALSE(f.labs->addLayer());
  // Keys are made by the controller, so the test reads the new layer's key from the snapshot.
  const std::string key = f.snap()["layers"]["layers"][2]["key"];
  // Only the type is given. The old value belongs to another type's options, so it is replaced by
  // `hi`, the default for translation.
  EXPECT_TRUE(f.labs->updateLayer(key, "translation", std::nullopt, std::nullopt));
  EXPECT_EQ(f.snap()["layers"]["layers"][2]["value"], "hi");
  // The value is checked against the options of the layer's present type, and a refused change
  // leaves the layer as it was.
  EXPECT_FALSE(f.labs->updateLayer(key, std::nullopt, "Klingon", std::nullopt));
  EXPECT_TRUE(f.labs->removeLayer(key));
  EXPECT_FALSE(f.labs->removeLayer(key));
}

TEST(LabsController, DetectsTheScriptUntilOneIsChosenByHand) {
  Fixture f;
  f.start();
  f.labs->setActive(true);
  f.labs->changeText("rAmo rAjamaNiH sadA vijayate");
  EXPECT_EQ(f.snap()["passage"]["scheme"], "HarvardKyoto");
  EXPECT_EQ(f.snap()["schemeLabel"], "Detected input");

  ASSERT_TRUE(f.labs->changeScheme("Slp1"));
  EXPECT_FALSE(f.labs->changeScheme("Tamil"));
  // The diacritics would point to IAST, so a scheme that stays `Slp1` shows that the choice by
  // hand holds for later text too.
  f.labs->changeText("rāmo rājamaṇiḥ");
  EXPECT_EQ(f.snap()["passage"]["scheme"], "Slp1");  // detection has stopped
  EXPECT_EQ(f.snap()["schemeLabel"], "Input script");

  // The entry scheduled for this text takes the chosen scheme.
  ASSERT_TRUE(f.labs->changeScheme("Iast"));
  f.core.advance(800);
  EXPECT_EQ(f.snap()["history"][1]["scheme"], "Iast");
}

TEST(LabsController, AnalysesRunOnlyWhileShownAndWithTheirToolsOn) {
  Fixture f;
  f.start();
  f.labs->changeText("rAmo rAjamaNiH sadA vijayate");
  f.settle();
  // Settling gives the analyses a chance to run, so idle with nothing pending means that none was
  // even queued.
  EXPECT_EQ(f.snap()["metres"]["status"], "idle");  // not shown yet
  EXPECT_EQ(f.calc.pending(), 0u);

  f.labs->setActive(true);
  // Showing the view starts the analysis within the call itself: loading is visible before any
  // calculation has run.
  EXPECT_EQ(f.snap()["metres"]["status"], "loading");
  EXPECT_EQ(f.snap()["hint"], "updating layers…");
  f.settle();
  EXPECT_EQ(f.snap()["metres"]["status"], "ready");
  EXPECT_EQ(f.snap()["hint"], "layers update as you type.");
  EXPECT_EQ(f.snap()["sandhi"]["status"], "idle");  // sandhi is off by default

  // Transliteration layers work while enabled; a disabled one does nothing.
  const Json outputs = f.snap()["layerOutputs"];
  ASSERT_EQ(outputs.size(), 2u);
  EXPECT_EQ(outputs[1]["status"], "ready");
  // Harvard-Kyoto writes the retroflex nasal as N and SLP1 writes it as R, so rAjamaNiH becomes
  // rAjamaRiH while the other letters stay.
  EXPECT_EQ(outputs[1]["text"], "rAmo rAjamaRiH sadA vijayate");
  // This layer is not run by the controller. It reports that a session is needed and offers the
  // request to be sent through one.
  EXPECT_EQ(outputs[0]["status"], "needsSession");
  EXPECT_EQ(outputs[0]["request"]["identity"]["workspace"], "labs");
  EXPECT_TRUE(f.labs->updateLayer(outputs[1]["key"].get<std::string>(), std::nullopt, std::nullopt, false));
  EXPECT_EQ(f.snap()["layerOutputs"][1]["status"], "idle");

  // Words: a repeated word is offered once; the stem follows the word until edited.
  ASSERT_TRUE(f.labs->setTool("sandhi", true));
  ASSERT_TRUE(f.labs->setTool("vyakarana", true));
  f.labs->changeText("rAma rAma vanam");
  f.settle();
  EXPECT_EQ(f.snap()["words"], (Json::array({"rAma", "vanam"})));
  EXPECT_EQ(f.snap()["stem"], "rAma");
  EXPECT_EQ(f.snap()["forms"]["status"], "ready");
  EXPECT_FALSE(f.snap()["forms"]["data"].empty());
  // An edited stem survives choosing the word that is already selected. Choosing a different word
  // drops the edit, and the stem follows the word again.
  f.labs->setStem("vana");
  f.labs->selectWord(0);
  EXPECT_EQ(f.snap()["stem"], "vana");
  f.labs->selectWord(1);
  EXPECT_EQ(f.snap()["stem"], "vanam");

  // Leaving the view stops what runs.
  f.labs->changeText("devo devAnAm");
  f.labs->setActive(false);
  f.settle();
  EXPECT_NE(f.snap()["sandhi"]["status"], "loading");
}

TEST(LabsController, BhashiniLayersAskTheHostedApiWithoutAToken) {
  Fixture f;
  f.start();
  f.labs->setActive(true);
  // The two default layers come first, so the added one is at index 2 throughout this test.
  ASSERT_TRUE(f.labs->addLayer());
  const std::string key = f.snap()["layers"]["layers"][2]["key"];
  ASSERT_TRUE(f.labs->updateLayer(key, "translation", std::nullopt, std::nullopt));
  EXPECT_EQ(f.snap()["layerOutputs"][2]["status"], "loading");
  f.settle();
  const Json out = f.snap()["layerOutputs"][2];
  EXPECT_EQ(out["status"], "ready");
  EXPECT_EQ(out["text"], "Rama, jewel of kings, is ever victorious.");
  EXPECT_EQ(out["caption"], "translation by bhashini");
  // One request for one passage, although settling ran several rounds.
  ASSERT_EQ(f.api->requests.size(), 1u);
  const auto& sent = f.api->requests[0];
  EXPECT_EQ(sent.url, "http://127.0.0.1:9/labs/translation");
  EXPECT_FALSE(runtime::findHeader(sent.headers, "Authorization"));
  const Json body = runtime::parseJson(std::string(sent.body->begin(), sent.body->end())).value();
  EXPECT_EQ(body["identity"], (Json{{"workspace", "labs"}, {"layer", key}}));
  // The source language is Sanskrit and the target is the layer's value, here the default `hi` it
  // got with its new type.
  EXPECT_EQ(body["sourceLanguage"], "sa");
  EXPECT_EQ(body["targetLanguage"], "hi");
  EXPECT_EQ(body["source"], std::string(app::kLabsExample));

  // The same passage is not asked again; a disabled layer asks nothing.
  f.labs->setPadaSplit(true);
  f.settle();
  EXPECT_EQ(f.api->requests.size(), 1u);
  ASSERT_TRUE(f.labs->updateLayer(key, std::nullopt, std::nullopt, false));
  // The passage changes while the layer is off. The count stays at one, and the new text is asked
  // for only once the layer is on again.
  f.labs->changeText("rAmaH");
  f.settle();
  EXPECT_EQ(f.api->requests.size(), 1u);

  // A failure shows its text; retrying the layers asks again.
  f.api->status = 500;
  ASSERT_TRUE(f.labs->updateLayer(key, std::nullopt, std::nullopt, true));
  f.settle();
  EXPECT_EQ(f.snap()["layerOutputs"][2]["status"], "error");
  f.api->status = 200;
  f.labs->retryLayers();
  f.settle();
  EXPECT_EQ(f.snap()["layerOutputs"][2]["status"], "ready");
  // One answered request for the example, one that failed for rAmaH and one from the retry.
  EXPECT_EQ(f.api->requests.size(), 3u);
}

TEST(LabsController, VerseAnalysisOnlyForSanskritWithTheReadersChandaOn) {
  Fixture f;
  f.start();
  const std::string sloka =
      "karmaNy evAdhikAras te mA phaleSu kadAcana | mA karmaphalahetur bhUr mA te saGgo 'stv akarmaNi ||";
  struct Case {
    const char* why;
    app::LabsController::VerseRequest request;
    const char* status;
    bool caption;
  };
  // The same sloka is used with one thing changed at a time. Focus mode drops the caption but
  // still finds the metre. Another language or an empty transliteration leaves the analysis idle
  // and keeps the caption.
  const Case cases[] = {
      {"a Sanskrit verse", {"v1", sloka, "sa", false, true, {}, {}, {}, {}, {}}, "ready", true},
      {"in focus mode", {"v1", sloka, "sa", true, true, {}, {}, {}, {}, {}}, "ready", false},
      {"an Awadhi verse", {"v2", sloka, "awa", false, true, {}, {}, {}, {}, {}}, "idle", true},
      {"no transliteration", {"v3", "", "sa", false, true, {}, {}, {}, {}, {}}, "idle", true},
  };
  for (const auto& c : cases) {
    Json got;
    // `got` holds the latest answer, so if an earlier state is reported first it is overwritten by
    // the time the calls settle.
    f.labs->verseAnalysis(c.request, [&](const Json& v) { got = v; });
    f.settle();
    ASSERT_TRUE(got.is_object()) << c.why;
    EXPECT_EQ(got["metres"]["status"], c.status) << c.why;
    EXPECT_EQ(got["caption"].is_string(), c.caption) << c.why;
    // Only a ready analysis has a first metre to read. The name is in SLP1 and stands for
    // anuṣṭubh, the metre of four quarters with eight syllables each.
    if (std::string(c.status) == "ready") {
      EXPECT_EQ(got["metres"]["data"][0]["name"], "anuzwuB") << c.why;
    }
  }
  // The reader's switch is its own: turning chanda off there leaves Labs as it was.
  ASSERT_TRUE(f.labs->setReaderTool("chandas", false));
  Json got;
  f.labs->verseAnalysis({"v1", sloka, "sa", false, true, {}, {}, {}, {}, {}}, [&](const Json& v) { got = v; });
  f.settle();
  EXPECT_EQ(got["metres"]["status"], "idle");
  EXPECT_EQ(f.snap()["tools"]["chandas"], true);
  EXPECT_EQ(f.stored(app::kReaderVidyutStorageKey)["chandas"], false);
}

TEST(LabsController, VerseWordAnalysisFollowsTheChosenWordAndPart) {
  Fixture f;
  f.start();
  ASSERT_TRUE(f.labs->setReaderTool("sandhi", true));
  ASSERT_TRUE(f.labs->setReaderTool("vyakarana", true));
  // The words come from the Devanagari text and not from the transliteration before it. The
  // repeated रामो is offered once, as in Labs.
  app::LabsController::VerseRequest r{"v1", "rAmo vanam", "sa", false, true, "रामो वनम् रामो", {}, {}, {}, {}};
  Json got;
  // Asks again with whatever `r` holds at that moment, since it is captured by reference. `got` is
  // cleared first so that an old answer cannot pass for a new one. A failed ASSERT leaves only
  // this lambda, not the test.
  auto ask = [&] {
    got = nullptr;
    f.labs->verseAnalysis(r, [&](const Json& v) { got = v; });
    f.settle();
    ASSERT_TRUE(got.is_object());
  };
  ask();
  EXPECT_EQ(got["words"], (Json::array({"रामो", "वनम्"})));
  EXPECT_EQ(got["word"], "रामो");
  EXPECT_EQ(got["sandhi"]["status"], "ready");
  EXPECT_EQ(got["forms"]["status"], "ready");
  EXPECT_EQ(got["stem"], "रामो");

  r.word = "वनम्";
  // The part takes over as the text under analysis and as the stem, while the chosen word stays
  // वनम्.
  r.part = "राम";
  ask();
  EXPECT_EQ(got["word"], "वनम्");
  EXPECT_EQ(got["underAnalysis"], "राम");
  EXPECT_EQ(got["stem"], "राम");
  // The form रामेण is the instrumental singular of the masculine राम. Finding it shows that the
  // forms were derived from the part and not from the word.
  bool instrumental = false;
  for (const auto& form : got["forms"]["data"]) instrumental = instrumental || form["text"] == "रामेण";
  EXPECT_TRUE(instrumental) << got["forms"].dump();

  // A word that is not in the verse falls back to the first.
  r.word = "कृष्णः";
  // The part has to go as well, so that this request tests only the fallback for an unknown word.
  r.part.reset();
  ask();
  EXPECT_EQ(got["word"], "रामो");
}
