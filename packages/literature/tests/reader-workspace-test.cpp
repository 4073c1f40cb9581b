/*
 * Checks how reader settings are read, changed and written back: preferences, blog script, layers
 * and workspace state. The pure functions are driven by tables of JSON records that must be
 * accepted or refused whole. The stores run over an in-memory storage and a manual executor, so a
 * test first loads or changes a store, then runs the pending work, and only then looks at what was
 * saved. Failing reads and writes are switched on through a wrapper around the same storage.
 */
#include "kirav/literature/reader-workspace.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kl = kirav::literature;
namespace kr = kirav::runtime;

namespace {

// A few engine schemes stand in for the engine's list.
const std::vector<kl::LayerOption> kSchemes = {
    {"Slp1", "slp1"},     {"Iast", "iast"}, {"HarvardKyoto", "harvardkyoto"}, {"Devanagari", "devanagari"},
    {"Telugu", "telugu"}, {"Odia", "odia"}};

kr::Json parse(const std::string& text) { return kr::parseJson(text).value(); }

// Wraps a memory store and throws on reads or writes while the matching flag is set. `inner` is
// public so that a test can seed and inspect the records past the failures; remove and list do not
// fail.
class FailingStore final : public kr::KeyValueStore {
 public:
  std::optional<std::string> get(std::string_view key) override {
    if (failReads) throw kr::StorageError("read");
    return inner.get(key);
  }
  void set(std::string_view key, std::string_view value) override {
    if (failWrites) throw kr::StorageError("write");
    inner.set(key, value);
  }
  void remove(std::string_view key) override { inner.remove(key); }
  std::vector<std::pair<std::string, std::string>> list(std::string_view p) override { return inner.list(p); }
  kr::MemoryKeyValueStore inner;
  bool failReads = false;
  bool failWrites = false;
};

// Joins the text without escaping, so the arguments must not contain quotes or backslashes. The
// order of the fields matters too, because some tests compare this text exactly with what a store
// has written.
std::string layerJson(const std::string& key, const std::string& name, const std::string& value) {
  return R"({"key":")" + key + R"(","name":")" + name + R"(","value":")" + value + R"(","enabled":true})";
}

std::string configJson(const std::string& source, const std::vector<std::string>& layers) {
  std::string s = R"({"version":1,"source":")" + source + R"(","layers":[)";
  // Puts a comma before each layer except the first; an empty list gives "layers":[].
  for (std::size_t i = 0; i < layers.size(); ++i) s += (i ? "," : "") + layers[i];
  return s + "]}";
}

TEST(ReaderPreferences, ExpandedIsDroppedAndEveryOtherRuleHolds) {
  struct Case {
    const char* stored;
    bool valid;
  };
  const Case cases[] = {
      {R"({"focus":true,"expanded":true})", true},
      {R"({"fontSize":24.5,"translation":"hindi","scripts":["slp1","iast"]})", true},
      {R"({})", true},
      {R"({"fontSize":2})", false},
      {R"({"fontSize":"24"})", false},
      {R"({"scripts":[1]})", false},
      {R"({"translation":""})", false},
      {R"({"unknown":1})", false},
      {R"([])", false},
  };
  for (const auto& c : cases) EXPECT_EQ(kl::readReaderPreferences(parse(c.stored)).has_value(), c.valid) << c.stored;
  auto p = kl::readReaderPreferences(parse(R"({"focus":true,"expanded":true})"));
  ASSERT_TRUE(p);
  // The input held two fields. "expanded" is accepted but not written, and the missing ones come
  // out with their defaults: size 24, "english" and the single script "slp1".
  EXPECT_EQ(kr::writeJson(kl::writeReaderPreferences(*p)),
            R"({"focus":true,"monochrome":false,"fontSize":24,"translation":"english","scripts":["slp1"]})");
  EXPECT_FALSE(kl::READER_MODE_DEFINITIONS[2].stored);
}

TEST(BlogScript, OnlyReadingScriptsAreKept) {
  kr::ManualExecutor executor;
  auto storage = std::make_shared<kr::MemoryKeyValueStore>();
  const auto isReadingScript = [](std::string_view s) { return s == "hk" || s == "iast" || s == "telugu"; };
  // A null first entry stands for no record. The last two are valid JSON of the wrong type, a
  // number and an array, and fall back to "hk" just like an unknown script name.
  const std::pair<const char*, const char*> cases[] = {
      {nullptr, "hk"}, {R"("telugu")", "telugu"}, {R"("klingon")", "hk"}, {"7", "hk"}, {R"(["iast"])", "hk"}};
  for (const auto& [stored, script] : cases) {
    if (stored) {
      storage->set(kl::BLOG_SCRIPT_KEY, stored);
    } else {
      storage->remove(kl::BLOG_SCRIPT_KEY);
    }
    auto store = kl::createBlogScriptStore(executor, storage, isReadingScript);
    store->load();
    EXPECT_EQ(store->getSnapshot().config, script) << (stored ? stored : "absent");
  }
  // The loop's last case left an array in the storage, so this store begins with a record that it
  // cannot use.
  auto store = kl::createBlogScriptStore(executor, storage, isReadingScript);
  store->retry();  // the invalid record above: defaults, written back
  EXPECT_TRUE(store->change([](const std::string&) { return std::string("iast"); }));
  EXPECT_FALSE(store->change([](const std::string&) { return std::string("klingon"); }));
  executor.runPending();
  // The refused change to "klingon" left the accepted "iast" in place. The storage is read after
  // the pending work has run, since saving goes through the executor.
  EXPECT_EQ(storage->get(kl::BLOG_SCRIPT_KEY), R"("iast")");
}

TEST(ReaderLayers, StoredConfigurationsAreValidAsAWholeOrNotAtAll) {
  std::vector<std::string> thirteen, fourteen;
  // Keys k0 to k12 go to the first list and k13 to the second, which then gets the first thirteen
  // put in front. All fourteen keys differ, so the longer list is refused for its length and not
  // for a repeated key.
  for (int i = 0; i < 14; ++i) {
    (i < 13 ? thirteen : fourteen).push_back(layerJson("k" + std::to_string(i), "transliteration", "Iast"));
  }
  fourteen.insert(fourteen.begin(), thirteen.begin(), thirteen.end());
  struct Case {
    std::string stored;
    bool valid;
  };
  // One bad part refuses the whole record: a repeated key, a wrong version, an extra field, or a
  // number where a boolean belongs. The limits are tested on both sides, with 13 and 14 layers and
  // with keys of 80 and 81 characters.
  const Case cases[] = {
      {configJson("en", {layerJson("a", "transliteration", "Slp1")}), true},
      {configJson("en", thirteen), true},
      {configJson("en", fourteen), false},
      {configJson("en", {layerJson("a", "transliteration", "Slp1"), layerJson("a", "transliteration", "Iast")}), false},
      {configJson("en", {layerJson("a", "transliteration", "Klingon")}), false},
      {configJson("en", {layerJson("a", "transliteration", "slp1")}), false},  // values are scheme names
      {configJson("fr", {}), false},
      {configJson("en", {layerJson(std::string(80, 'k'), "transliteration", "Slp1")}), true},
      {configJson("en", {layerJson(std::string(81, 'k'), "transliteration", "Slp1")}), false},
      {configJson("en", {layerJson("a b", "transliteration", "Slp1")}), false},
      // Translation targets follow the source: "sa" is a target only for an English source.
      {configJson("en", {layerJson("t", "translation", "sa")}), true},
      {configJson("sa", {layerJson("t", "translation", "sa")}), false},
      {configJson("sa", {layerJson("t", "translation", "en")}), true},
      {configJson("en", {layerJson("t", "translation", "en")}), false},
      {configJson("en", {layerJson("c", "duzeziriContext", "en")}), true},
      {configJson("en", {layerJson("g", "google", "sa")}), true},
      {configJson("en", {layerJson("g", "google", "en")}), false},
      {configJson("sa", {layerJson("g", "google", "en")}), true},
      {configJson("sa", {layerJson("d", "dharmamitra", "explain-grammar")}), true},
      {configJson("sa", {layerJson("d", "dharmamitra", "en")}), false},
      {configJson("sa", {layerJson("x", "other", "en")}), false},
      {R"({"version":2,"source":"en","layers":[]})", false},
      {R"({"version":1,"source":"en","layers":[],"extra":0})", false},
      {R"({"version":1,"source":"en","layers":[{"key":"a","name":"transliteration","value":"Slp1","enabled":1}]})",
       false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kl::readReaderLayerConfig(parse(c.stored), kSchemes).has_value(), c.valid) << c.stored;
  }
}

TEST(ReaderLayers, OldPreferencesMigrateSkippingRepeatsAndUnknownScripts) {
  struct Case {
    std::string translation;
    std::vector<std::string> scripts;
    std::vector<std::pair<std::string, std::string>> layers;  // key, value
  };
  std::vector<std::string> many;
  for (const char* s : {"slp1", "iast", "hk", "itrans", "devanagari", "bengali", "gujarati", "gurmukhi", "kannada",
                        "malayalam", "oriya", "tamil", "telugu"})
    many.push_back(s);
  // "english" adds no translation layer, since the migrated source is already English. An empty
  // script list still gives one layer, "slp1". Keys keep the old script name while values take the
  // scheme name, so "oriya" becomes the value "Odia".
  const Case cases[] = {
      {"hindi",
       {"slp1", "iast", "slp1"},
       {{"legacy-translation", "hi"}, {"legacy-slp1", "Slp1"}, {"legacy-iast", "Iast"}}},
      {"english", {}, {{"legacy-slp1", "Slp1"}}},
      {"english", {"klingon", "hk"}, {{"legacy-hk", "HarvardKyoto"}}},
      {"english", {"oriya"}, {{"legacy-oriya", "Odia"}}},
  };
  for (const auto& c : cases) {
    kl::ReaderPreferences p;
    p.translation = c.translation;
    p.scripts = c.scripts;
    auto config = kl::migrateReaderLayers(p);
    EXPECT_EQ(config.source, "en");
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& l : config.layers) got.emplace_back(l.key, l.value);
    EXPECT_EQ(got, c.layers) << c.translation;
  }
  // Only the first twelve stored names count: "telugu" is the thirteenth.
  kl::ReaderPreferences p;
  p.translation = "hindi";
  p.scripts = many;
  auto config = kl::migrateReaderLayers(p);
  // One translation layer plus the first twelve scripts makes 13, the largest number of layers a
  // stored configuration may hold.
  EXPECT_EQ(config.layers.size(), 13u);
  EXPECT_EQ(config.layers.back().key, "legacy-tamil");
}

TEST(ReaderLayers, EditsKeepTheOldConfigurationWhenTheResultIsInvalid) {
  kl::ReaderLayerConfig c = kl::defaultReaderLayers();
  ASSERT_EQ(c.layers.size(), 1u);
  // The default layer plus these three makes four, where adding stops. That is lower than the 13
  // layers accepted from storage, so a migrated configuration may be longer than one built by
  // hand.
  for (const char* key : {"b", "c", "d"}) c = kl::newReaderLayer(c, key, kSchemes);
  ASSERT_EQ(c.layers.size(), 4u);
  EXPECT_EQ(kl::newReaderLayer(c, "e", kSchemes), c);  // the limit
  // The first layer cannot move up nor the last one down; both calls return the configuration
  // unchanged instead of failing.
  EXPECT_EQ(kl::moveReaderLayer(c, "legacy-slp1", -1), c);
  EXPECT_EQ(kl::moveReaderLayer(c, "d", 1), c);
  EXPECT_EQ(kl::moveReaderLayer(c, "b", -1).layers.front().key, "b");
  // Switching to Google without naming a target gives an invalid layer and is refused. The same
  // switch with the target "sa" is accepted just below and keeps the layer's position.
  EXPECT_EQ(kl::changeReaderLayer(c, "b", {kl::LayerName::Google, std::nullopt, std::nullopt}, kSchemes), c);
  auto google = kl::changeReaderLayer(c, "b", {kl::LayerName::Google, "sa", std::nullopt}, kSchemes);
  EXPECT_EQ(google.layers[1].name, kl::LayerName::Google);
  // A translation layer into Sanskrit cannot stay when the source becomes Sanskrit.
  auto intoSanskrit = kl::changeReaderLayer(c, "b", {kl::LayerName::Translation, "sa", std::nullopt}, kSchemes);
  EXPECT_EQ(intoSanskrit.layers[1].name, kl::LayerName::Translation);
  EXPECT_EQ(kl::changeReaderLayerSource(intoSanskrit, "sa", kSchemes), intoSanskrit);
  // The same target "sa" does not stop the change of source when the layer is a Google one; the
  // refusal above belongs to the translation kind.
  EXPECT_EQ(kl::changeReaderLayerSource(google, "sa", kSchemes).source, "sa");
  EXPECT_EQ(kl::removeReaderLayer(c, "c").layers.size(), 3u);
  EXPECT_EQ(kl::newReaderLayer(kl::removeReaderLayer(c, "c"), "d", kSchemes).layers.size(), 3u);  // key in use
}

TEST(ReaderLayers, OptionsAreSortedByLabel) {
  auto translit = kl::readerLayerOptions(kl::LayerName::Transliteration, "en", kSchemes);
  // "devanagari" is fourth in the scheme list and comes first here, so the order is that of the
  // labels and not of the list passed in.
  EXPECT_EQ(translit.front().label, "devanagari");
  auto bhashini = kl::readerLayerOptions(kl::LayerName::Translation, "sa", kSchemes);
  EXPECT_EQ(bhashini.size(), 21u);
  EXPECT_EQ(bhashini.front().label, "assamese");
  EXPECT_EQ(kl::readerLayerOptions(kl::LayerName::Google, "sa", kSchemes).size(), 30u);
  // One option fewer than for Sanskrit, in line with the stored configurations above, where "en"
  // is a Google target for a Sanskrit source and not for an English one.
  EXPECT_EQ(kl::readerLayerOptions(kl::LayerName::Google, "en", kSchemes).size(), 29u);
}

TEST(ReaderLayersStore, AbsentLayersMigrateFromPreferencesAndInvalidOnesFailTheLoad) {
  kr::ManualExecutor executor;
  auto storage = std::make_shared<kr::MemoryKeyValueStore>();
  storage->set(kl::READER_PREFERENCES_KEY, R"({"translation":"hindi","scripts":["iast"]})");
  auto store = kl::createReaderLayersStore(executor, storage, kSchemes);
  store->subscribe([] {});
  executor.runPending();
  EXPECT_EQ(store->getSnapshot().config.layers.size(), 2u);
  // The migrated layers are also saved under their own key, translation first and then the script.
  EXPECT_EQ(storage->get(kl::READER_LAYERS_KEY),
            configJson("en", {layerJson("legacy-translation", "translation", "hi"),
                              layerJson("legacy-iast", "transliteration", "Iast")}));

  storage->set(kl::READER_LAYERS_KEY, configJson("en", {layerJson("a", "transliteration", "Klingon")}));
  auto broken = kl::createReaderLayersStore(executor, storage, kSchemes);
  broken->subscribe([] {});
  // The error is there as soon as the store has loaded, and the defaults are shown in the
  // meantime. The broken record is replaced once retry has been called and the pending work has
  // run.
  EXPECT_EQ(broken->getSnapshot().error, kr::PreferenceError::Load);
  EXPECT_EQ(broken->getSnapshot().config, kl::defaultReaderLayers());
  broken->retry();
  executor.runPending();
  EXPECT_EQ(storage->get(kl::READER_LAYERS_KEY), kr::writeJson(kl::writeReaderLayerConfig(kl::defaultReaderLayers())));
}

TEST(ReaderWorkspace, KeysAndStoredRecordsFollowTheRules) {
  struct Case {
    std::string key;
    bool allowed;
  };
  const Case keys[] = {
      {"layers", true},
      {"library-refine", true},
      {"node:/bhagavad-gita", true},
      {"node:/bhagavad-gita/1/2", true},
      {"node:/Bhagavad-gita", false},
      {"node:/", false},
      {"node:/a//b", false},
      {"node:/a/", false},
      {"node:", false},
      {"unknown-panel", false},
      {"node:/" + std::string(506, 'a'), true},  // 512 characters
      {"node:/" + std::string(507, 'a'), false},
  };
  // A "node:" key needs a path of non-empty lower-case segments: a double slash, a trailing slash
  // or a capital letter refuses it. The prefix "node:/" takes 6 characters, so 506 more reach the
  // limit of 512.
  for (const auto& c : keys) EXPECT_EQ(kl::isWorkspaceDisclosureKey(c.key), c.allowed) << c.key;

  EXPECT_TRUE(
      kl::readReaderWorkspaceText(R"({"version":1,"disclosures":[["layers",true]],"navigationTab":"contents"})"));
  EXPECT_FALSE(kl::readReaderWorkspaceText(R"({"version":1,"disclosures":[["layers",true],["layers",false]]})"));
  EXPECT_FALSE(kl::readReaderWorkspaceText(R"({"version":1,"navigationTab":"other"})"));
  EXPECT_FALSE(kl::readReaderWorkspaceText(R"({"version":1,"disclosures":[["node:/A",true]]})"));
  std::string padded = R"({"version":1})";
  // Spaces after the opening brace leave the JSON valid, so length is the one thing being tested.
  // The text is filled to exactly 100,000 characters and accepted; one more space refuses it.
  padded.insert(1, std::string(100'000 - padded.size(), ' '));
  EXPECT_TRUE(kl::readReaderWorkspaceText(padded));
  padded.insert(1, " ");
  EXPECT_FALSE(kl::readReaderWorkspaceText(padded));
}

TEST(ReaderWorkspace, ChangesBeforeTheLoadAreKeptAndListenersHearOnlyTheirKey) {
  kr::ManualExecutor executor;
  auto storage = std::make_shared<kr::MemoryKeyValueStore>();
  storage->set(kl::READER_WORKSPACE_KEY,
               R"({"version":1,"disclosures":[["layers",false],["settings",true]],"navigationTab":"breadcrumbs"})");
  kl::ReaderWorkspaceStore store(executor, storage);
  // Made before the stored record is read. When the load comes, this value must win over the
  // stored false, while "settings", which was not touched, takes its stored value.
  store.setDisclosure("layers", true);
  store.setNavigationTab(kl::NavigationTab::Contents);
  int layersTold = 0, settingsTold = 0, navigationTold = 0;
  store.subscribeDisclosure("layers", [&] { ++layersTold; });  // loads
  store.subscribeDisclosure("settings", [&] { ++settingsTold; });
  store.subscribeNavigation([&] { ++navigationTold; });
  EXPECT_EQ(store.getDisclosure("layers"), true);
  EXPECT_EQ(store.getDisclosure("settings"), true);
  EXPECT_EQ(store.getNavigationSnapshot().navigationTab, kl::NavigationTab::Contents);
  executor.runPending();
  // "layers" was first in the stored record and is now last: a changed key moves to the end, which
  // later decides which pairs count as newest.
  EXPECT_EQ(storage->get(kl::READER_WORKSPACE_KEY),
            R"({"version":1,"disclosures":[["settings",true],["layers",true]],"navigationTab":"contents"})");

  store.setDisclosure("layers", true);   // no change
  store.setDisclosure("Layers", false);  // not a key
  EXPECT_EQ(layersTold, 0);
  store.setDisclosure("layers", false);
  EXPECT_EQ(layersTold, 1);
  EXPECT_EQ(settingsTold, 0);
  // "layers" is not a node key, so navigation listeners stay silent. The "node:" key set next does
  // reach them and appears among the expanded nodes.
  EXPECT_EQ(navigationTold, 0);
  store.setDisclosure("node:/bhagavad-gita", true);
  EXPECT_EQ(navigationTold, 1);
  EXPECT_EQ(store.getNavigationSnapshot().expandedNodes, std::vector<std::string>{"node:/bhagavad-gita"});
  EXPECT_EQ(kl::readerDisclosure(store, "chapters", true).open, true);
  // Nothing is stored for "chapters" yet, so the toggle starts from the given default, true, and
  // stores false.
  kl::toggleReaderDisclosure(store, "chapters", true);
  EXPECT_EQ(store.getDisclosure("chapters"), false);

  // The newest 128 pairs are kept.
  for (int i = 0; i < 200; ++i) store.setDisclosure("node:/n" + std::to_string(i), true);
  EXPECT_EQ(store.getSnapshot().workspace.disclosures.size(), 128u);
  // Of the 200 new pairs, n0 to n199, the last 128 stay, so the first one kept is 200 - 128 = 72.
  // The older pairs, such as "layers" and "settings", have been pushed out as well.
  EXPECT_EQ(store.getSnapshot().workspace.disclosures.front().first, "node:/n72");
  executor.runPending();
  auto saved = kl::readReaderWorkspaceText(*storage->get(kl::READER_WORKSPACE_KEY));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->disclosures.size(), 128u);
}

TEST(ReaderWorkspace, AFailingStoreShowsTheErrorAndRetryRecovers) {
  kr::ManualExecutor executor;
  auto storage = std::make_shared<FailingStore>();
  // The space makes the key invalid, so the read itself succeeds and the content causes the load
  // error. Failing reads are tried at the end of the test.
  storage->inner.set(kl::READER_WORKSPACE_KEY, R"({"version":1,"disclosures":[["bad key",true]]})");
  kl::ReaderWorkspaceStore store(executor, storage);
  store.subscribe([] {});
  EXPECT_EQ(store.getSnapshot().error, kr::PreferenceError::Load);
  store.setDisclosure("layers", true);  // kept while the record cannot be read
  EXPECT_EQ(store.getDisclosure("layers"), true);
  store.retry();
  executor.runPending();
  EXPECT_EQ(store.getSnapshot().error, kr::PreferenceError::None);
  // Retry replaces the unusable record with the defaults plus the change made in the meantime, so
  // "layers" is kept and the tab is the default "breadcrumbs".
  EXPECT_EQ(storage->inner.get(kl::READER_WORKSPACE_KEY),
            R"({"version":1,"disclosures":[["layers",true]],"navigationTab":"breadcrumbs"})");

  storage->failWrites = true;
  store.setDisclosure("settings", true);
  executor.runPending();
  EXPECT_EQ(store.getSnapshot().error, kr::PreferenceError::Save);
  // A failed write is reported in the snapshot but does not undo the change in memory.
  EXPECT_EQ(store.getDisclosure("settings"), true);
  storage->failWrites = false;
  store.setDisclosure("vidyut", true);
  executor.runPending();
  // The next change that is written successfully clears the save error without a call to retry.
  EXPECT_EQ(store.getSnapshot().error, kr::PreferenceError::None);

  storage->failReads = true;
  kl::ReaderWorkspaceStore unreadable(executor, storage);
  // The exception thrown by the storage does not leave load; it shows up as the Load error in the
  // snapshot.
  unreadable.load();
  EXPECT_EQ(unreadable.getSnapshot().error, kr::PreferenceError::Load);
}

}  // namespace
