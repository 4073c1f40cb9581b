/*
 * Reads, checks and writes the reader's settings as JSON: preferences, blog script, translation
 * layers, and the workspace of open panels and chosen tab. A record is accepted whole or refused
 * whole, so one unknown key or bad value discards all of it. Layer edits that could break a rule
 * are tried on a copy, and the original comes back if the copy fails the check that loading also
 * applies. The workspace store shows a change at once, holds it aside until the stored record has
 * been read, merges it over that record, and posts later saves to the executor.
 */
#include "kirav/literature/reader-workspace.hpp"

#include <algorithm>
#include <cmath>

#include "kirav/runtime/js-string.hpp"

namespace kirav::literature {

using runtime::Json;

namespace {

constexpr std::size_t kMaxPreferenceTextChars = 64;

// Length is counted in UTF-16 units, not bytes. The type test comes first because get_ref throws
// on a value that is not a string.
bool isShortText(const Json& v, std::size_t maxChars) {
  return v.is_string() && runtime::utf16Length(v.get_ref<const std::string&>()) <= maxChars;
}

bool onlyKeys(const Json& value, std::initializer_list<std::string_view> keys) {
  for (const auto& [k, v] : value.items()) {
    if (std::find(keys.begin(), keys.end(), k) == keys.end()) return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Preferences

std::optional<ReaderPreferences> readReaderPreferences(const Json& value) {
  // Absent keys keep the defaults of ReaderPreferences, so an empty object is a valid record.
  if (!value.is_object()) return std::nullopt;
  // The key "expanded" is listed although its value is ignored; without it here, a record holding
  // that key would be refused as a whole.
  if (!onlyKeys(value, {"focus", "monochrome", "fontSize", "translation", "scripts", "expanded"})) return std::nullopt;
  ReaderPreferences p;
  for (const auto& [k, v] : value.items()) {
    if (k == "focus" || k == "monochrome") {
      if (!v.is_boolean()) return std::nullopt;
      (k == "focus" ? p.focus : p.monochrome) = v.get<bool>();
    } else if (k == "fontSize") {
      if (!v.is_number()) return std::nullopt;
      const double size = v.get<double>();
      // Both limits are inclusive. A size out of range refuses the record instead of being
      // clamped.
      if (!std::isfinite(size) || size < MIN_READER_FONT_SIZE || size > MAX_READER_FONT_SIZE) return std::nullopt;
      p.fontSize = size;
    } else if (k == "translation") {
      if (!isShortText(v, kMaxPreferenceTextChars) || v.get_ref<const std::string&>().empty()) return std::nullopt;
      p.translation = v.get<std::string>();
    } else if (k == "scripts") {
      if (!v.is_array() || v.size() > MAX_STORED_SCRIPTS) return std::nullopt;
      // The stored list replaces the default scripts; without the clear it would be appended to
      // them.
      p.scripts.clear();
      for (const auto& s : v) {
        if (!isShortText(s, kMaxPreferenceTextChars)) return std::nullopt;
        p.scripts.push_back(s.get<std::string>());
      }
    }
    // "expanded": dropped.
  }
  return p;
}

Json writeReaderPreferences(const ReaderPreferences& p) {
  Json scripts = Json::array();
  for (const auto& s : p.scripts) scripts.push_back(s);
  return Json{{"focus", p.focus},
              {"monochrome", p.monochrome},
              {"fontSize", p.fontSize},
              {"translation", p.translation},
              {"scripts", scripts}};
}

const std::array<ReaderModeDefinition, 3> READER_MODE_DEFINITIONS{{
    {"focus", "Focus mode", "Dim the interface to enhance focus.", true},
    {"monochrome", "Monochrome mode", "Change the reader theme to monochrome.", true},
    {"expanded", "Expanded view", "Increase the reader area by removing the left sidebar.", false},
}};

std::unique_ptr<runtime::PreferenceStore<ReaderPreferences>> createReaderPreferencesStore(
    runtime::Executor& executor, std::shared_ptr<runtime::KeyValueStore> storage) {
  // Values are given by position and must stay in the order PreferenceStoreOptions expects.
  runtime::PreferenceStoreOptions<ReaderPreferences> options{std::string(READER_PREFERENCES_KEY),
                                                             ReaderPreferences{},
                                                             readReaderPreferences,
                                                             writeReaderPreferences,
                                                             nullptr,
                                                             false};
  return runtime::createPreferenceStore(executor, std::move(storage), std::move(options));
}

std::unique_ptr<runtime::PreferenceStore<std::string>> createBlogScriptStore(
    runtime::Executor& executor, std::shared_ptr<runtime::KeyValueStore> storage,
    std::function<bool(std::string_view)> isReadingScript) {
  runtime::PreferenceStoreOptions<std::string> options;
  options.key = std::string(BLOG_SCRIPT_KEY);
  options.defaults = std::string(DEFAULT_BLOG_SCRIPT);
  options.read = [isReadingScript = std::move(isReadingScript)](const Json& v) -> std::optional<std::string> {
    // The length test also proves that the value is a string, so it has to run before get_ref
    // hands the text to the predicate.
    if (!isShortText(v, kMaxPreferenceTextChars) || !isReadingScript(v.get_ref<const std::string&>())) {
      return std::nullopt;
    }
    return v.get<std::string>();
  };
  options.write = [](const std::string& script) { return Json(script); };
  return runtime::createPreferenceStore(executor, std::move(storage), std::move(options));
}

// ---------------------------------------------------------------------------------------------
// Layer types and provider targets

namespace {

// The text column is what layer records store and what layerNameFromText looks up, so changing it
// makes records with the old word unreadable. The label column can change freely as far as stored
// data goes.
struct NameRow {
  LayerName name;
  std::string_view text;
  std::string_view label;
};
constexpr NameRow kNames[] = {
    {LayerName::Translation, "translation", "Translation"},
    {LayerName::Transliteration, "transliteration", "Transliteration"},
    {LayerName::DuzeziriContext, "duzeziriContext", "duzezIRI Context"},
    {LayerName::Google, "google", "Google Translate"},
    {LayerName::Dharmamitra, "dharmamitra", "MITRA Translate"},
};

// English and Sanskrit are kept out of this table because whether they are offered depends on the
// source language; the functions below add them in front.
constexpr ProviderTarget kBhashiniCommon[] = {
    {"hi", "Deva", "hindi"},    {"te", "Telu", "telugu"},    {"mni", "Mtei", "manipuri"}, {"as", "Beng", "assamese"},
    {"bn", "Beng", "bengali"},  {"doi", "Deva", "dogri"},    {"gu", "Gujr", "gujarati"},  {"kn", "Knda", "kannada"},
    {"ks", "Aran", "kashmiri"}, {"mai", "Deva", "maithili"}, {"ml", "Mlym", "malayalam"}, {"mr", "Deva", "marathi"},
    {"ne", "Deva", "nepali"},   {"or", "Orya", "oriya"},     {"pa", "Guru", "punjabi"},   {"sd", "Aran", "sindhi"},
    {"ta", "Taml", "tamil"},    {"ur", "Aran", "urdu"},      {"gom", "Deva", "konkani"},  {"sat", "Olck", "santali"},
};
constexpr ProviderTarget kBhashiniEnglish{"en", "Latn", "english"};
constexpr ProviderTarget kBhashiniSanskrit{"sa", "Deva", "sanskrit"};

// Google's codes with the language (or, for sinh and shrd, script) names they stand for.
constexpr ProviderTarget kGoogleCommon[] = {
    {"es", "Latn", "spanish"},   {"de", "Latn", "german"},    {"fr", "Latn", "french"},    {"it", "Latn", "italian"},
    {"ko", "Kore", "korean"},    {"ja", "Jpan", "japanese"},  {"zh", "Hans", "chinese"},   {"ru", "Cyrl", "russian"},
    {"ur", "Aran", "urdu"},      {"ar", "Arab", "arabic"},    {"fa", "Arab", "persian"},   {"he", "Hebr", "hebrew"},
    {"ban", "Bali", "balinese"}, {"sinh", "Sinh", "sinhala"}, {"th", "Thai", "thai"},      {"km", "Khmr", "khmer"},
    {"hi", "Deva", "hindi"},     {"pa", "Guru", "punjabi"},   {"bn", "Beng", "bengali"},   {"mr", "Deva", "marathi"},
    {"gu", "Gujr", "gujarati"},  {"te", "Telu", "telugu"},    {"ta", "Taml", "tamil"},     {"kn", "Knda", "kannada"},
    {"ml", "Mlym", "malayalam"}, {"or", "Orya", "odia"},      {"shrd", "Shrd", "sharada"}, {"mni", "Mtei", "manipuri"},
};
constexpr ProviderTarget kGoogleEnglish{"en", "Latn", "english"};
constexpr ProviderTarget kGoogleSanskrit{"sa", "Deva", "sanskrit"};

// The provider code becomes the option's value and the name its label. Sorting compares labels
// byte by byte, which is alphabetical here because the names are all lower case.
std::vector<LayerOption> sortedOptions(const std::vector<ProviderTarget>& targets) {
  std::vector<LayerOption> out;
  for (const auto& t : targets) out.push_back({std::string(t.code), std::string(t.name)});
  std::stable_sort(out.begin(), out.end(),
                   [](const LayerOption& a, const LayerOption& b) { return a.label < b.label; });
  return out;
}

}  // namespace

std::string_view layerNameText(LayerName name) {
  // An enumerator without a row gives an empty string, so a new LayerName needs a row here before
  // it can be written and read back.
  for (const auto& row : kNames)
    if (row.name == name) return row.text;
  return "";
}

std::optional<LayerName> layerNameFromText(std::string_view text) {
  for (const auto& row : kNames)
    if (row.text == text) return row.name;
  return std::nullopt;
}

std::string_view layerNameLabel(LayerName name) {
  for (const auto& row : kNames)
    if (row.name == name) return row.label;
  return "";
}

std::vector<ProviderTarget> bhashiniTargets(std::string_view sourceLanguage) {
  // The source language itself is left out: "sa" gives English plus the 20 common targets, "en"
  // gives Sanskrit plus the same 20, and another source gives just the 20.
  std::vector<ProviderTarget> out;
  if (sourceLanguage == "sa") out.push_back(kBhashiniEnglish);
  if (sourceLanguage == "en") out.push_back(kBhashiniSanskrit);
  out.insert(out.end(), std::begin(kBhashiniCommon), std::end(kBhashiniCommon));
  return out;
}

const std::vector<ProviderTarget>& bhashiniFullTargets() {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid. It holds both English and Sanskrit, 22 targets in all.
  static const std::vector<ProviderTarget> all = [] {
    std::vector<ProviderTarget> v{kBhashiniEnglish, kBhashiniSanskrit};
    v.insert(v.end(), std::begin(kBhashiniCommon), std::end(kBhashiniCommon));
    return v;
  }();
  return all;
}

std::optional<ProviderTarget> findBhashiniTarget(std::string_view code) {
  // Searches the full list, so a code is found whatever the source language is.
  for (const auto& t : bhashiniFullTargets())
    if (t.code == code) return t;
  return std::nullopt;
}

std::vector<ProviderTarget> googleTargets(std::string_view sourceLanguage) {
  std::vector<ProviderTarget> out;
  // A source that is neither English nor Sanskrit gets both as targets, 30 with the 28 common
  // ones; the other two cases give 29.
  if (sourceLanguage == "en") {
    out.push_back(kGoogleSanskrit);
  } else if (sourceLanguage == "sa") {
    out.push_back(kGoogleEnglish);
  } else {
    out.push_back(kGoogleEnglish);
    out.push_back(kGoogleSanskrit);
  }
  out.insert(out.end(), std::begin(kGoogleCommon), std::end(kGoogleCommon));
  return out;
}

// These lists are more than menu content: isOption accepts a layer's value only if it appears
// here, so removing an option makes stored layers that use it invalid.
std::vector<LayerOption> readerLayerOptions(LayerName name, std::string_view source,
                                            const std::vector<LayerOption>& schemes) {
  switch (name) {
    case LayerName::Transliteration: {
      // Sorted on a copy, since the caller's list of schemes is const and shared between calls.
      std::vector<LayerOption> out = schemes;
      std::stable_sort(out.begin(), out.end(),
                       [](const LayerOption& a, const LayerOption& b) { return a.label < b.label; });
      return out;
    }
    case LayerName::Dharmamitra:
      return {{"normal", "translation"}, {"explain-grammar", "explanation"}};
    case LayerName::Google:
      return sortedOptions(googleTargets(source == "en" ? "en" : ""));
    case LayerName::DuzeziriContext:
      // The list does not depend on the source, so a layer of this kind stays valid when the
      // source changes.
      return sortedOptions(bhashiniTargets("sa"));
    case LayerName::Translation:
      // The two sources differ by one option each: "en" can be chosen only with source "sa", and
      // "sa" only with source "en". This is what can make a change of source fail.
      return sortedOptions(bhashiniTargets(source == "sa" ? "sa" : "en"));
  }
  // Reached only for a value outside the enumerators handled above.
  return {};
}

// ---------------------------------------------------------------------------------------------
// Layer configuration

bool isReaderLayerKey(std::string_view key) {
  // The limit is in bytes, which equals characters here because only ASCII letters, digits,
  // underscore and hyphen pass.
  if (key.empty() || key.size() > MAX_READER_LAYER_KEY_CHARS) return false;
  for (char c : key) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

namespace {

bool isOption(LayerName name, std::string_view source, std::string_view value,
              const std::vector<LayerOption>& schemes) {
  for (const auto& o : readerLayerOptions(name, source, schemes))
    if (o.value == value) return true;
  return false;
}

// Holds the rules for a whole configuration: a known source, a bounded number of layers,
// well-formed unique keys, and values on offer for the layer's name and source. Loading and the
// edits that could break a rule both go through it. An empty list of layers is valid.
bool validConfig(const ReaderLayerConfig& config, const std::vector<LayerOption>& schemes) {
  if (config.source != "en" && config.source != "sa") return false;
  if (config.layers.size() > MAX_STORED_READER_LAYERS) return false;
  // The views point into the keys of config, which outlives the set and is not changed here.
  std::set<std::string_view> keys;
  for (const auto& layer : config.layers) {
    // The insert reports false for a key already seen, which refuses duplicates; lookups by key
    // rely on there being one match at most.
    if (!isReaderLayerKey(layer.key) || !keys.insert(layer.key).second) return false;
    if (!isOption(layer.name, config.source, layer.value, schemes)) return false;
  }
  return true;
}

const ReaderLayer* findLayer(const ReaderLayerConfig& config, std::string_view key) {
  for (const auto& layer : config.layers)
    if (layer.key == key) return &layer;
  return nullptr;
}

// Maps a script name from the preferences record to the scheme value a transliteration layer uses.
// The two can differ in more than case, as with "hk" and "HarvardKyoto" or "oriya" and "Odia".
struct ScriptRow {
  std::string_view stored;
  std::string_view scheme;
};
constexpr ScriptRow kLegacyScripts[] = {
    {"slp1", "Slp1"},
    {"iast", "Iast"},
    {"hk", "HarvardKyoto"},
    {"itrans", "Itrans"},
    {"devanagari", "Devanagari"},
    {"bengali", "Bengali"},
    {"gujarati", "Gujarati"},
    {"gurmukhi", "Gurmukhi"},
    {"kannada", "Kannada"},
    {"malayalam", "Malayalam"},
    {"oriya", "Odia"},
    {"tamil", "Tamil"},
    {"telugu", "Telugu"},
};

}  // namespace

std::optional<ReaderLayerConfig> readReaderLayerConfig(const Json& value, const std::vector<LayerOption>& schemes) {
  if (!value.is_object() || !onlyKeys(value, {"version", "source", "layers"})) return std::nullopt;
  // Compared as a double, so 1 and 1.0 are both accepted as the version.
  if (!value.contains("version") || !value["version"].is_number() || value["version"].get<double>() != 1) {
    return std::nullopt;
  }
  if (!value.contains("source") || !value["source"].is_string()) return std::nullopt;
  if (!value.contains("layers") || !value["layers"].is_array()) return std::nullopt;
  ReaderLayerConfig config;
  config.source = value["source"].get<std::string>();
  // validConfig repeats this test, but here it stops an oversized list before its entries are
  // copied.
  if (value["layers"].size() > MAX_STORED_READER_LAYERS) return std::nullopt;
  for (const auto& entry : value["layers"]) {
    if (!entry.is_object() || !onlyKeys(entry, {"key", "name", "value", "enabled"})) return std::nullopt;
    // With no foreign keys and a size of four, all four keys must be present. The lookups below
    // depend on this, because indexing a const object with a missing key is undefined.
    if (entry.size() != 4) return std::nullopt;
    if (!entry["key"].is_string() || !entry["name"].is_string() || !entry["value"].is_string() ||
        !entry["enabled"].is_boolean()) {
      return std::nullopt;
    }
    auto name = layerNameFromText(entry["name"].get_ref<const std::string&>());
    if (!name) return std::nullopt;
    config.layers.push_back(
        {entry["key"].get<std::string>(), *name, entry["value"].get<std::string>(), entry["enabled"].get<bool>()});
  }
  // The loop checks only shape and types; duplicate keys, the source and the option values are
  // judged here, once the whole configuration is known.
  if (!validConfig(config, schemes)) return std::nullopt;
  return config;
}

Json writeReaderLayerConfig(const ReaderLayerConfig& config) {
  Json layers = Json::array();
  for (const auto& l : config.layers) {
    layers.push_back(Json{{"key", l.key}, {"name", layerNameText(l.name)}, {"value", l.value}, {"enabled", l.enabled}});
  }
  return Json{{"version", 1}, {"source", config.source}, {"layers", layers}};
}

// Builds layers from the older style of settings. With translation "hindi" and scripts "iast",
// "iast", "foo" the result is legacy-translation with value "hi" and then legacy-iast with value
// "Iast": the repeat and the unknown script add nothing.
ReaderLayerConfig migrateReaderLayers(const ReaderPreferences& preferences) {
  ReaderLayerConfig config;
  config.source = "en";
  if (preferences.translation == "hindi") {
    config.layers.push_back({"legacy-translation", LayerName::Translation, "hi", true});
  }
  std::vector<std::string> scripts = preferences.scripts;
  // Only an empty list falls back to "slp1". A list made up entirely of unknown names is not
  // empty, so it yields no transliteration layer.
  if (scripts.empty()) scripts = {"slp1"};
  // The cut comes before duplicates and unknown names are dropped, so those count towards the
  // twelve.
  if (scripts.size() > 12) scripts.resize(12);
  std::set<std::string> seen;
  for (const auto& s : scripts) {
    for (const auto& row : kLegacyScripts) {
      if (row.stored != s) continue;
      // Keys are formed from the script name, so a repeated script would produce a duplicate key,
      // which validConfig refuses.
      if (seen.insert(s).second) {
        config.layers.push_back({"legacy-" + s, LayerName::Transliteration, std::string(row.scheme), true});
      }
      break;
    }
  }
  return config;
}

// Defaults pass through the same conversion, so a reader with nothing stored gets the same layers
// as one with untouched preferences.
ReaderLayerConfig defaultReaderLayers() { return migrateReaderLayers(ReaderPreferences{}); }

// All parts of the patch are applied before the check, so a new name and a value that fits it can
// go in together. Sending the name alone works only if the old value is also on offer for it: "hi"
// survives a change from Translation to Google, but not one to Dharmamitra.
ReaderLayerConfig changeReaderLayer(const ReaderLayerConfig& config, std::string_view key,
                                    const ReaderLayerPatch& patch, const std::vector<LayerOption>& schemes) {
  ReaderLayerConfig next = config;
  for (auto& layer : next.layers) {
    if (layer.key != key) continue;
    if (patch.name) layer.name = *patch.name;
    if (patch.value) layer.value = *patch.value;
    if (patch.enabled) layer.enabled = *patch.enabled;
    // An unacceptable result returns the original, so the caller sees a refusal only as an
    // unchanged configuration.
    return validConfig(next, schemes) ? next : config;
  }
  return config;
}

ReaderLayerConfig moveReaderLayer(const ReaderLayerConfig& config, std::string_view key, int delta) {
  if (delta != 1 && delta != -1) return config;
  ReaderLayerConfig next = config;
  for (std::size_t i = 0; i < next.layers.size(); ++i) {
    if (next.layers[i].key != key) continue;
    // The first layer cannot move up nor the last one down. This test also keeps the index in the
    // swap below within the list.
    if ((delta < 0 && i == 0) || (delta > 0 && i + 1 == next.layers.size())) return config;
    std::swap(next.layers[i], next.layers[delta < 0 ? i - 1 : i + 1]);
    return next;
  }
  return config;
}

ReaderLayerConfig newReaderLayer(const ReaderLayerConfig& config, std::string_view key,
                                 const std::vector<LayerOption>& schemes) {
  // READER_LAYER_LIMIT governs adding a layer, while validConfig applies the separate limit for
  // stored records.
  if (config.layers.size() >= READER_LAYER_LIMIT || findLayer(config, key)) return config;
  ReaderLayerConfig next = config;
  // The starting value must be among the given schemes, or the check below refuses the new layer
  // and returns the old configuration.
  next.layers.push_back({std::string(key), LayerName::Transliteration, "Slp1", true});
  return validConfig(next, schemes) ? next : config;
}

ReaderLayerConfig removeReaderLayer(const ReaderLayerConfig& config, std::string_view key) {
  ReaderLayerConfig next = config;
  // No check follows, since taking a layer away from a valid configuration cannot break a rule. An
  // unknown key leaves the list as it was.
  std::erase_if(next.layers, [&](const ReaderLayer& l) { return l.key == key; });
  return next;
}

ReaderLayerConfig changeReaderLayerSource(const ReaderLayerConfig& config, std::string_view source,
                                          const std::vector<LayerOption>& schemes) {
  ReaderLayerConfig next = config;
  next.source = std::string(source);
  // One layer can block the switch: a Translation layer with value "en" is valid under source "sa"
  // but not under "en", so changing to "en" returns the old configuration.
  return validConfig(next, schemes) ? next : config;
}

std::unique_ptr<runtime::PreferenceStore<ReaderLayerConfig>> createReaderLayersStore(
    runtime::Executor& executor, std::shared_ptr<runtime::KeyValueStore> storage, std::vector<LayerOption> schemes) {
  // Shared so that copies of the read callback use one list instead of each holding their own.
  auto shared = std::make_shared<const std::vector<LayerOption>>(std::move(schemes));
  runtime::PreferenceStoreOptions<ReaderLayerConfig> options;
  options.key = std::string(READER_LAYERS_KEY);
  options.defaults = defaultReaderLayers();
  options.read = [shared](const Json& v) { return readReaderLayerConfig(v, *shared); };
  options.write = writeReaderLayerConfig;
  // Taken before storage is moved away below. Being weak, it lets the callback use the storage
  // without prolonging its life.
  std::weak_ptr<runtime::KeyValueStore> weak = storage;
  // Rebuilds the layers from the reader preferences record. If that record gives no value, default
  // preferences are converted instead; nothing is returned only when the storage object is gone.
  options.restore = [weak]() -> std::optional<ReaderLayerConfig> {
    auto store = weak.lock();
    if (!store) return std::nullopt;
    const runtime::StoredSchema<ReaderPreferences> schema = [](const nlohmann::json& v) {
      return readReaderPreferences(Json(v));
    };
    auto preferences = runtime::readStoredValue(*store, READER_PREFERENCES_KEY, schema);
    return migrateReaderLayers(preferences.value_or(ReaderPreferences{}));
  };
  return runtime::createPreferenceStore(executor, std::move(storage), std::move(options));
}

// ---------------------------------------------------------------------------------------------
// Workspace

namespace {

// The fixed panel names a workspace record may hold. Removing or renaming one has a cost: a stored
// record that still contains the old name is refused whole by readReaderWorkspace, together with
// its other entries.
constexpr std::string_view kPanelKeys[] = {
    "duzeziri-search-references",
    "layers",
    "vidyut",
    "settings",
    "navigation",
    "chapters",
    "hymn-verses",
    "authored-contents",
    "authored-language",
    "authored-navigation",
    "verse-sandhi",
    "verse-vyakarana",
    "labs-sandhi",
    "labs-vyakarana",
    "labs-history",
    "duzeziri-usage",
    "duzeziri-history",
    "duzeziri-tools",
    "library-refine",
    "library-tools",
    "jyotish-divisional-charts",
    "jyotish-language-controls",
    "jyotish-comparison-chart",
    "jyotish-partner-vara-chart",
    "jyotish-partner-vadhu-chart",
};

bool isNodeKey(std::string_view key) { return key.starts_with("node:/"); }

}  // namespace

std::string_view navigationTabText(NavigationTab tab) {
  return tab == NavigationTab::Contents ? "contents" : "breadcrumbs";
}

std::optional<NavigationTab> navigationTabFromText(std::string_view text) {
  if (text == "breadcrumbs") return NavigationTab::Breadcrumbs;
  if (text == "contents") return NavigationTab::Contents;
  return std::nullopt;
}

// Accepts a listed panel name or "node:" followed by a path whose segments use lower-case letters,
// digits and hyphens. "node:/a/b-1" passes, while "node:/" and "node:/a/" fail because their last
// segment is empty.
bool isWorkspaceDisclosureKey(std::string_view key) {
  if (key.size() > MAX_DISCLOSURE_KEY_CHARS) return false;
  if (std::find(std::begin(kPanelKeys), std::end(kPanelKeys), key) != std::end(kPanelKeys)) return true;
  if (!isNodeKey(key)) return false;
  // Five characters are dropped, not six, so the slash stays and every segment, the first
  // included, begins with one.
  std::string_view rest = key.substr(5);  // "/a/b"
  while (!rest.empty()) {
    if (rest.front() != '/') return false;
    rest.remove_prefix(1);
    std::size_t n = 0;
    while (n < rest.size() && rest[n] != '/') {
      const char c = rest[n];
      if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
      ++n;
    }
    if (n == 0) return false;
    rest.remove_prefix(n);
  }
  return true;
}

std::optional<ReaderWorkspace> readReaderWorkspace(const Json& value) {
  if (!value.is_object() || !onlyKeys(value, {"version", "disclosures", "navigationTab"})) return std::nullopt;
  // The version is required, while the tab and the disclosures may be absent and then keep their
  // defaults.
  if (!value.contains("version") || !value["version"].is_number() || value["version"].get<double>() != 1) {
    return std::nullopt;
  }
  ReaderWorkspace w;
  if (value.contains("navigationTab")) {
    if (!value["navigationTab"].is_string()) return std::nullopt;
    auto tab = navigationTabFromText(value["navigationTab"].get_ref<const std::string&>());
    if (!tab) return std::nullopt;
    w.navigationTab = *tab;
  }
  if (value.contains("disclosures")) {
    const Json& list = value["disclosures"];
    if (!list.is_array() || list.size() > MAX_WORKSPACE_DISCLOSURES) return std::nullopt;
    std::set<std::string> keys;
    for (const auto& pair : list) {
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_boolean()) return std::nullopt;
      const std::string& key = pair[0].get_ref<const std::string&>();
      // Insertion fails for a repeated key, so a loaded record holds each key once, as apply also
      // ensures for later changes.
      if (!isWorkspaceDisclosureKey(key) || !keys.insert(key).second) return std::nullopt;
      w.disclosures.emplace_back(key, pair[1].get<bool>());
    }
  }
  return w;
}

std::optional<ReaderWorkspace> readReaderWorkspaceText(std::string_view text) {
  // Checked before parsing, so overlong text never reaches the parser.
  if (runtime::utf16Length(text) > MAX_WORKSPACE_TEXT_CHARS) return std::nullopt;
  runtime::JsonResult parsed = runtime::parseJson(text, runtime::JsonLimits{text.size() + 1, 8});
  if (!parsed) return std::nullopt;
  return readReaderWorkspace(parsed.value());
}

Json writeReaderWorkspace(const ReaderWorkspace& w) {
  Json list = Json::array();
  // The list keeps its order, oldest change first, because apply trims from the front. Sorting it
  // here would alter which entries are dropped after a reload.
  for (const auto& [k, open] : w.disclosures) list.push_back(Json::array({k, open}));
  return Json{{"version", 1}, {"disclosures", list}, {"navigationTab", navigationTabText(w.navigationTab)}};
}

// The store's state, held by shared pointer so that a posted save can keep a weak reference and
// notice when the store has gone.
struct ReaderWorkspaceStore::Core : std::enable_shared_from_this<ReaderWorkspaceStore::Core> {
  Core(runtime::Executor& e, std::shared_ptr<runtime::KeyValueStore> s) : executor(e), storage(std::move(s)) {}

  struct Watch {
    Listener listener;
    enum { Any, Key, Navigation } kind;
    // Filled only for the Key kind; the other kinds leave it empty.
    std::string key;
  };

  runtime::Executor& executor;
  std::shared_ptr<runtime::KeyValueStore> storage;
  WorkspaceSnapshot snapshot;
  // Derived from the snapshot and kept beside it, so that a change can be detected by comparison.
  WorkspaceNavigation navigation;
  std::map<std::size_t, Watch> watches;
  std::size_t nextWatch = 1;
  bool loadStarted = false;
  // Changes made while the record is not (or could not be) read, applied over it later.
  std::vector<std::pair<std::string, bool>> pendingDisclosures;
  std::optional<NavigationTab> pendingTab;
  // Number of the newest save requested. A finished save compares its own number with this to see
  // whether it still counts.
  std::uint64_t lastSave = 0;

  // Watchers of kind Any are called every time, even when no key changed, which is how they learn
  // of a new error or ready state. The other kinds hear only of changes that concern them.
  void tell(const std::set<std::string>& changedKeys, bool navigationChanged) {
    // Listeners are copied out before the first call, because a listener may subscribe or
    // unsubscribe and so alter the map during the loop. One removed by an earlier listener in the
    // same round is still called.
    std::vector<Listener> due;
    for (const auto& [id, w] : watches) {
      if (w.kind == Watch::Any || (w.kind == Watch::Key && changedKeys.count(w.key)) ||
          (w.kind == Watch::Navigation && navigationChanged)) {
        due.push_back(w.listener);
      }
    }
    for (auto& l : due) l();
  }

  // The old entry is removed and the new one appended, which keeps the list in order of last
  // change. Trimming from the front therefore forgets the keys left untouched longest.
  static void apply(ReaderWorkspace& w, const std::string& key, bool open) {
    std::erase_if(w.disclosures, [&](const auto& p) { return p.first == key; });
    w.disclosures.emplace_back(key, open);
    if (w.disclosures.size() > MAX_WORKSPACE_DISCLOSURES) {
      w.disclosures.erase(
          w.disclosures.begin(),
          w.disclosures.begin() + static_cast<std::ptrdiff_t>(w.disclosures.size() - MAX_WORKSPACE_DISCLOSURES));
    }
  }

  // Recomputes the navigation snapshot; true when it changed.
  bool refreshNavigation() {
    WorkspaceNavigation next;
    next.navigationTab = snapshot.workspace.navigationTab;
    // Only open nodes count, so toggling a panel leaves this snapshot equal, unless trimming drops
    // an open node. The order follows the disclosures, and a different order counts as a change.
    for (const auto& [k, open] : snapshot.workspace.disclosures)
      if (open && isNodeKey(k)) next.expandedNodes.push_back(k);
    if (next == navigation) return false;
    navigation = std::move(next);
    return true;
  }

  // Replaces the record and tells whoever watches what changed.
  void replace(ReaderWorkspace next) {
    // Compared as maps, so an entry that only moved within the list is not reported as changed.
    // Keys that vanished count as changed too, which covers those dropped by trimming.
    std::map<std::string, bool> before(snapshot.workspace.disclosures.begin(), snapshot.workspace.disclosures.end());
    std::map<std::string, bool> after(next.disclosures.begin(), next.disclosures.end());
    std::set<std::string> changed;
    for (const auto& [k, v] : before) {
      auto it = after.find(k);
      if (it == after.end() || it->second != v) changed.insert(k);
    }
    for (const auto& [k, v] : after)
      if (!before.count(k)) changed.insert(k);
    snapshot.workspace = std::move(next);
    // Both snapshots are brought up to date before anyone is told, so a listener that reads them
    // back sees the new state.
    const bool nav = refreshNavigation();
    tell(changed, nav);
  }

  // An unreadable or invalid record stops the load when fallback is false, leaving the pending
  // changes in place for a retry. With fallback true an empty workspace takes its place and is
  // saved over the record.
  void load(bool fallback) {
    // Set before any listener can run, so one that subscribes from inside its callback does not
    // start another load.
    loadStarted = true;
    std::optional<std::string> text;
    bool unreadable = false;
    try {
      text = storage->get(READER_WORKSPACE_KEY);
    } catch (const runtime::StorageError&) {
      unreadable = true;
    }
    std::optional<ReaderWorkspace> stored;
    if (!unreadable && text) stored = readReaderWorkspaceText(*text);
    // Having no record at all is not an error; it simply loads as an empty workspace.
    const bool invalid = unreadable || (text && !stored);
    if (invalid && !fallback) {
      snapshot.ready = false;
      snapshot.error = runtime::PreferenceError::Load;
      tell({}, false);
      return;
    }
    ReaderWorkspace merged = stored.value_or(ReaderWorkspace{});
    // Replayed in the order they were made, over the stored values, so what the user did before
    // the load wins.
    for (const auto& [k, open] : pendingDisclosures) apply(merged, k, open);
    if (pendingTab) merged.navigationTab = *pendingTab;
    // Worked out before the pending changes are cleared. A record that was read without trouble
    // and had nothing merged into it is not written back.
    const bool save = invalid || !pendingDisclosures.empty() || pendingTab.has_value();
    pendingDisclosures.clear();
    pendingTab.reset();
    // Set before replace tells the listeners, so a change made from inside a callback takes the
    // saving path instead of being held as pending.
    snapshot.ready = true;
    snapshot.error = runtime::PreferenceError::None;
    replace(std::move(merged));
    if (save) enqueueSave();
  }

  void enqueueSave() {
    const std::uint64_t seq = ++lastSave;
    // The text is fixed now, not when the task runs, so each save writes the state as it was when
    // requested.
    std::string text = runtime::writeJson(writeReaderWorkspace(snapshot.workspace));
    // A weak reference keeps the task from extending the store's life; if the store is gone when
    // the task runs, nothing is written.
    executor.post([weak = weak_from_this(), seq, text = std::move(text)] {
      auto self = weak.lock();
      if (!self) return;
      bool failed = false;
      try {
        self->storage->set(READER_WORKSPACE_KEY, text);
      } catch (const runtime::StorageError&) {
        failed = true;
      }
      // Only the newest save may set the error state. If saves 1 and 2 are queued, the outcome of
      // 1 is ignored because 2 is still to come with later content.
      if (seq != self->lastSave) return;
      const auto error = failed ? runtime::PreferenceError::Save : runtime::PreferenceError::None;
      // Listeners hear only about a change of outcome, so a run of successful saves stays quiet.
      if (error == self->snapshot.error) return;
      self->snapshot.error = error;
      self->tell({}, false);
    });
  }

  // Keeps one entry per key, the latest, under the same limit as the record, so changes made while
  // nothing can be loaded do not pile up.
  void remember(const std::string& key, bool open) {
    std::erase_if(pendingDisclosures, [&](const auto& p) { return p.first == key; });
    pendingDisclosures.emplace_back(key, open);
    if (pendingDisclosures.size() > MAX_WORKSPACE_DISCLOSURES) pendingDisclosures.erase(pendingDisclosures.begin());
  }
};

ReaderWorkspaceStore::ReaderWorkspaceStore(runtime::Executor& executor, std::shared_ptr<runtime::KeyValueStore> storage)
    : core_(std::make_shared<Core>(executor, std::move(storage))) {}

const WorkspaceSnapshot& ReaderWorkspaceStore::getSnapshot() const { return core_->snapshot; }
const WorkspaceNavigation& ReaderWorkspaceStore::getNavigationSnapshot() const { return core_->navigation; }

// An empty result means that the key has no recorded state, which differs from a recorded false;
// callers supply their own default for it.
std::optional<bool> ReaderWorkspaceStore::getDisclosure(std::string_view key) const {
  for (const auto& [k, open] : core_->snapshot.workspace.disclosures)
    if (k == key) return open;
  return std::nullopt;
}

std::size_t ReaderWorkspaceStore::subscribe(Listener listener) {
  const std::size_t id = core_->nextWatch++;
  core_->watches.emplace(id, Core::Watch{std::move(listener), Core::Watch::Any, {}});
  // The first subscription triggers the load. The listener is already registered, so it is called
  // with the outcome before this function returns its id.
  if (!core_->loadStarted) load();
  return id;
}

std::size_t ReaderWorkspaceStore::subscribeDisclosure(std::string_view key, Listener listener) {
  const std::size_t id = core_->nextWatch++;
  core_->watches.emplace(id, Core::Watch{std::move(listener), Core::Watch::Key, std::string(key)});
  // This listener hears of the load only if its key changed; a failed load is reported to
  // listeners added with subscribe alone.
  if (!core_->loadStarted) load();
  return id;
}

std::size_t ReaderWorkspaceStore::subscribeNavigation(Listener listener) {
  const std::size_t id = core_->nextWatch++;
  core_->watches.emplace(id, Core::Watch{std::move(listener), Core::Watch::Navigation, {}});
  if (!core_->loadStarted) load();
  return id;
}

void ReaderWorkspaceStore::unsubscribe(std::size_t id) { core_->watches.erase(id); }

void ReaderWorkspaceStore::load() { core_->load(false); }

void ReaderWorkspaceStore::setDisclosure(std::string_view key, bool open) {
  // An unacceptable key is dropped silently. Saving it would make the whole record fail its check
  // at the next load.
  if (!isWorkspaceDisclosureKey(key)) return;
  // A key with no recorded state equals neither true nor false, so closing a panel that is open by
  // default is still recorded.
  if (getDisclosure(key) == open) return;
  const std::string k(key);
  ReaderWorkspace next = core_->snapshot.workspace;
  Core::apply(next, k, open);
  // Shown at once, whether or not the record has been loaded.
  core_->replace(std::move(next));
  if (core_->snapshot.ready) {
    core_->enqueueSave();
  } else {
    // Saving now would overwrite a record not yet read, so the change waits for load to merge it.
    core_->remember(k, open);
  }
}

void ReaderWorkspaceStore::setNavigationTab(NavigationTab tab) {
  if (core_->snapshot.workspace.navigationTab == tab) return;
  ReaderWorkspace next = core_->snapshot.workspace;
  next.navigationTab = tab;
  core_->replace(std::move(next));
  if (core_->snapshot.ready) {
    core_->enqueueSave();
  } else {
    // One value is enough, since a later choice of tab replaces the earlier one.
    core_->pendingTab = tab;
  }
}

void ReaderWorkspaceStore::retry() {
  // Once ready, the failure can only have been in saving, so the current state is written again.
  // Otherwise the record is read once more, and if it still cannot be used, a fresh one with the
  // pending changes replaces it.
  if (core_->snapshot.ready) {
    core_->enqueueSave();
  } else {
    core_->load(true);
  }
}

Disclosure readerDisclosure(const ReaderWorkspaceStore& store, std::string_view key, bool defaultOpen) {
  // The default is the caller's and is not stored, so an untouched panel follows whatever default
  // is passed.
  return {store.getDisclosure(key).value_or(defaultOpen)};
}

void toggleReaderDisclosure(ReaderWorkspaceStore& store, std::string_view key, bool defaultOpen) {
  // Flips the state as shown, default included: an untouched panel that is open by default is
  // recorded as false.
  store.setDisclosure(key, !readerDisclosure(store, key, defaultOpen).open);
}

}  // namespace kirav::literature
