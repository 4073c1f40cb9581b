#pragma once
// The reader's stored choices: its appearance preferences and modes, the stack of layers
// shown under each verse, and the workspace record of which panels are open. Each record has
// a strict reader (anything that breaks a rule is invalid as a whole) and a store on the core
// executor; a record that cannot be read keeps its defaults with a load error, shown as the
// recovery notice ("Something went wrong", "Try again") whose action is the store's retry().
//
// The transliteration schemes belong to the Sanskrit engine, which this folder may not
// include: the functions that need them take the engine's scheme options as a parameter
// (the application passes kirav::sanskrit::transliterationOptions()).

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "kirav/runtime/executor.hpp"
#include "kirav/runtime/json-text.hpp"
#include "kirav/runtime/key-value-store.hpp"
#include "kirav/runtime/preference-store.hpp"

namespace kirav::literature {

inline constexpr std::string_view READER_PREFERENCES_KEY = "public-reader.preferences.v1";
inline constexpr std::string_view READER_LAYERS_KEY = "public-reader.layers.v1";
inline constexpr std::string_view READER_WORKSPACE_KEY = "public-reader.workspace.v1";
inline constexpr std::string_view BLOG_SCRIPT_KEY = "public-blog.script.v1";

// ---------------------------------------------------------------------------------------------
// Preferences and modes

inline constexpr double MIN_READER_FONT_SIZE = 12;
inline constexpr double MAX_READER_FONT_SIZE = 64;
inline constexpr std::size_t MAX_STORED_SCRIPTS = 64;

struct ReaderPreferences {
  bool focus = false;
  bool monochrome = false;
  double fontSize = 24;                         // MIN_READER_FONT_SIZE..MAX_READER_FONT_SIZE
  std::string translation = "english";          // the stored translation shown under each verse
  std::vector<std::string> scripts = {"slp1"};  // kept only to migrate to layers
  bool operator==(const ReaderPreferences&) const = default;
};

// The stored record: strict, except that a member named "expanded" is dropped (the expanded
// view lasts only for the running session). Missing members take their defaults.
std::optional<ReaderPreferences> readReaderPreferences(const runtime::Json& value);
runtime::Json writeReaderPreferences(const ReaderPreferences& preferences);

struct ReaderModeDefinition {
  std::string_view key;  // "focus", "monochrome", "expanded"
  std::string_view title;
  std::string_view description;
  bool stored;  // false for "expanded", which the controller keeps in memory only
};
extern const std::array<ReaderModeDefinition, 3> READER_MODE_DEFINITIONS;

// The store of "public-reader.preferences.v1".
std::unique_ptr<runtime::PreferenceStore<ReaderPreferences>> createReaderPreferencesStore(
    runtime::Executor& executor, std::shared_ptr<runtime::KeyValueStore> storage);

// The reading script of authored texts under "public-blog.script.v1": a JSON text naming one
// of the transliteration library's reading scripts (the application passes
// kirav::sanskrit::isReadingScript), "hk" by default.
inline constexpr std::string_view DEFAULT_BLOG_SCRIPT = "hk";
std::unique_ptr<runtime::PreferenceStore<std::string>> createBlogScriptStore(
    runtime::Executor& executor, std::shared_ptr<runtime::KeyValueStore> storage,
    std::function<bool(std::string_view)> isReadingScript);

// ---------------------------------------------------------------------------------------------
// Layers

enum class LayerName { Translation, Transliteration, DuzeziriContext, Google, Dharmamitra };

inline constexpr std::size_t READER_LAYER_LIMIT = 4;         // layers a user may add up to
inline constexpr std::size_t MAX_STORED_READER_LAYERS = 13;  // a migrated record may hold more
inline constexpr std::size_t MAX_READER_LAYER_KEY_CHARS = 80;

// "translation", "transliteration", "duzeziriContext", "google", "dharmamitra", and back.
std::string_view layerNameText(LayerName name);
std::optional<LayerName> layerNameFromText(std::string_view text);
// "Translation", "Transliteration", "duzezIRI Context", "Google Translate", "MITRA Translate".
std::string_view layerNameLabel(LayerName name);

// 1 to 80 of letters, digits, "_" and "-".
bool isReaderLayerKey(std::string_view key);

struct ReaderLayer {
  std::string key;  // 1-80 of letters, digits, "_", "-"
  LayerName name = LayerName::Transliteration;
  std::string value;  // an option of the type (below)
  bool enabled = true;
  bool operator==(const ReaderLayer&) const = default;
};

struct ReaderLayerConfig {
  std::string source = "en";  // "en" or "sa": what translation layers translate
  std::vector<ReaderLayer> layers;
  bool operator==(const ReaderLayerConfig&) const = default;
};

struct LayerOption {
  std::string value;
  std::string label;
  bool operator==(const LayerOption&) const = default;
};

// A provider's target language: code, ISO 15924 script code, lower-case name.
struct ProviderTarget {
  std::string_view code;
  std::string_view script;
  std::string_view name;
};
// The Bhashini targets: the common twenty, with "en" for a Sanskrit source (bhashiniEnglish),
// with "sa" for an English source (bhashiniSanskrit), or both (bhashiniFull).
std::vector<ProviderTarget> bhashiniTargets(std::string_view sourceLanguage);
const std::vector<ProviderTarget>& bhashiniFullTargets();
// The Google targets for a source ("en" gives the list led by "sa", "sa" the list led by
// "en", anything else every target).
std::vector<ProviderTarget> googleTargets(std::string_view sourceLanguage);
std::optional<ProviderTarget> findBhashiniTarget(std::string_view code);

// The options of a layer type under the configuration's source, sorted by label;
// `schemes` are the engine's transliteration options (value = scheme name).
std::vector<LayerOption> readerLayerOptions(LayerName name, std::string_view source,
                                            const std::vector<LayerOption>& schemes);

// The stored record, valid as a whole or not at all.
std::optional<ReaderLayerConfig> readReaderLayerConfig(const runtime::Json& value,
                                                       const std::vector<LayerOption>& schemes);
runtime::Json writeReaderLayerConfig(const ReaderLayerConfig& config);

// The layers of older preferences: a Hindi translation as "legacy-translation" (hi), then the
// first 12 stored script names that are known and not repeated as "legacy-<script>"; slp1
// when none are stored. Source "en".
ReaderLayerConfig migrateReaderLayers(const ReaderPreferences& preferences);
ReaderLayerConfig defaultReaderLayers();

struct ReaderLayerPatch {
  std::optional<LayerName> name;
  std::optional<std::string> value;
  std::optional<bool> enabled;
};
// Each returns the new configuration, or the old one when the result would be invalid (or
// nothing changes): merge a patch into a layer; swap a layer with its neighbour (delta -1 or
// +1; nothing at the ends); add an enabled Slp1 transliteration under `key` (refused at
// READER_LAYER_LIMIT layers); remove a layer; change the source.
ReaderLayerConfig changeReaderLayer(const ReaderLayerConfig& config, std::string_view key,
                                    const ReaderLayerPatch& patch, const std::vector<LayerOption>& schemes);
ReaderLayerConfig moveReaderLayer(const ReaderLayerConfig& config, std::string_view key, int delta);
ReaderLayerConfig newReaderLayer(const ReaderLayerConfig& config, std::string_view key,
                                 const std::vector<LayerOption>& schemes);
ReaderLayerConfig removeReaderLayer(const ReaderLayerConfig& config, std::string_view key);
ReaderLayerConfig changeReaderLayerSource(const ReaderLayerConfig& config, std::string_view source,
                                          const std::vector<LayerOption>& schemes);

// The store of "public-reader.layers.v1"; when the key is absent the layers are migrated
// from the stored preferences (defaults when those are invalid too) and saved.
std::unique_ptr<runtime::PreferenceStore<ReaderLayerConfig>> createReaderLayersStore(
    runtime::Executor& executor, std::shared_ptr<runtime::KeyValueStore> storage, std::vector<LayerOption> schemes);

// The message of a layers store's load error.
inline constexpr std::string_view INVALID_READER_LAYERS = "Invalid reader layer preference";

// ---------------------------------------------------------------------------------------------
// Workspace: open panels and the navigation tab

inline constexpr std::size_t MAX_WORKSPACE_DISCLOSURES = 128;
inline constexpr std::size_t MAX_DISCLOSURE_KEY_CHARS = 512;
inline constexpr std::size_t MAX_WORKSPACE_TEXT_CHARS = 100'000;

enum class NavigationTab { Breadcrumbs, Contents };
std::string_view navigationTabText(NavigationTab tab);
std::optional<NavigationTab> navigationTabFromText(std::string_view text);

// A node key ("node:/" then segments of a-z, 0-9 and "-", joined by "/") or one of the
// fixed panel keys ("layers", "settings", "library-refine", ...), at most 512 characters.
bool isWorkspaceDisclosureKey(std::string_view key);

struct ReaderWorkspace {
  std::vector<std::pair<std::string, bool>> disclosures;  // oldest first, keys unique
  NavigationTab navigationTab = NavigationTab::Breadcrumbs;
  bool operator==(const ReaderWorkspace&) const = default;
};
// {"version":1,"disclosures":[[key,open],...],"navigationTab":...}; invalid as a whole.
std::optional<ReaderWorkspace> readReaderWorkspace(const runtime::Json& value);
// The stored text (also checks the 100,000-character bound of a stored value).
std::optional<ReaderWorkspace> readReaderWorkspaceText(std::string_view text);
runtime::Json writeReaderWorkspace(const ReaderWorkspace& workspace);

struct WorkspaceNavigation {
  NavigationTab navigationTab = NavigationTab::Breadcrumbs;
  std::vector<std::string> expandedNodes;  // the open "node:" keys, oldest first
  bool operator==(const WorkspaceNavigation&) const = default;
};

struct WorkspaceSnapshot {
  ReaderWorkspace workspace;
  bool ready = false;
  runtime::PreferenceError error = runtime::PreferenceError::None;
};

// The workspace store. Every call on the executor's thread.
class ReaderWorkspaceStore {
 public:
  using Listener = std::function<void()>;
  ReaderWorkspaceStore(runtime::Executor& executor, std::shared_ptr<runtime::KeyValueStore> storage);

  const WorkspaceSnapshot& getSnapshot() const;
  const WorkspaceNavigation& getNavigationSnapshot() const;
  // The stored state of a panel, if it was ever set.
  std::optional<bool> getDisclosure(std::string_view key) const;
  // Any change (the first subscription loads the record).
  std::size_t subscribe(Listener listener);
  // Told only when that key's state changes.
  std::size_t subscribeDisclosure(std::string_view key, Listener listener);
  // Told only when the navigation snapshot changes (a "node:" key or the tab).
  std::size_t subscribeNavigation(Listener listener);
  void unsubscribe(std::size_t id);

  // Reads the record; changes made before are kept (the newest 128) and applied on top, a
  // tab chosen before wins, and the merged record is saved. Invalid: defaults, error Load.
  void load();
  // Ignores keys that are not allowed and changes that change nothing; the key moves to the
  // end and the oldest pairs beyond 128 are dropped; saved in order.
  void setDisclosure(std::string_view key, bool open);
  void setNavigationTab(NavigationTab tab);
  // After a failed load: starts from the defaults (with the changes made since) and saves;
  // after a failed save: saves again.
  void retry();

 private:
  struct Core;
  std::shared_ptr<Core> core_;
};

// A view's disclosure: its stored state or `defaultOpen`, and the toggle that stores the
// other state.
struct Disclosure {
  bool open;
};
Disclosure readerDisclosure(const ReaderWorkspaceStore& store, std::string_view key, bool defaultOpen);
void toggleReaderDisclosure(ReaderWorkspaceStore& store, std::string_view key, bool defaultOpen);

}  // namespace kirav::literature
