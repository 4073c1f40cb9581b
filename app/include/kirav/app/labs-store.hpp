#pragma once
// The Labs workspace's stored records: the passage history, the passage being edited, the
// layer stack and the tool switches, each a preference store with a strict reader, and the
// pure rules the passage controller applies to them (the history cut, timestamps, layer
// options and captions).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kirav/literature/reader-workspace.hpp"
#include "kirav/runtime/json-text.hpp"
#include "kirav/runtime/preference-store.hpp"
#include "kirav/sanskrit/schemes.hpp"

namespace kirav::app {

inline constexpr std::size_t kLabsTextLimit = 2000;  // UTF-16 code units
inline constexpr std::size_t kLabsHistoryLimit = 20;
inline constexpr std::size_t kLabsLayerLimit = 4;
inline constexpr double kLabsHistoryDelayMs = 800;
inline constexpr double kLabsMaxUpdatedAt = 8.64e15;  // the largest time a JavaScript Date holds

inline constexpr std::string_view kLabsHistoryStorageKey = "labs.history.v1";
inline constexpr std::string_view kLabsInputStorageKey = "labs.input.v1";
inline constexpr std::string_view kLabsLayersStorageKey = "labs.layers.v1";
inline constexpr std::string_view kLabsVidyutStorageKey = "labs.vidyut-tools.v1";
inline constexpr std::string_view kReaderVidyutStorageKey = "public-reader.vidyut-tools.v1";

inline constexpr std::string_view kLabsExample = "रामो राजमणिः सदा विजयते";

struct LabsPassage {
  std::string text;
  sanskrit::Scheme scheme = sanskrit::Scheme::Devanagari;
  bool isExample = false;
  std::optional<double> updatedAt;  // ms since the epoch, only when valid
  bool operator==(const LabsPassage&) const = default;
};
LabsPassage examplePassage();

struct LabsInput {
  std::optional<LabsPassage> current;
  bool operator==(const LabsInput&) const = default;
};

// One of the four analysis schemes, by its stored name ("Devanagari", "Iast", "HarvardKyoto",
// "Slp1").
std::optional<sanskrit::Scheme> labsSchemeFromName(std::string_view name);
bool isValidUpdatedAt(const runtime::Json& value);

// A record with a text of at most 2,000 characters and an analysis scheme; `updatedAt` kept
// only when valid.
std::optional<LabsPassage> readLabsPassage(const runtime::Json& value);
// A list, read as the example first, then each readable passage with a trimmed, non-blank
// text that is neither the example's nor one already taken, up to 20 entries.
std::optional<std::vector<LabsPassage>> readLabsHistory(const runtime::Json& value);
std::optional<LabsInput> readLabsInput(const runtime::Json& value);
runtime::Json writeLabsPassage(const LabsPassage& passage);
runtime::Json writeLabsHistory(const std::vector<LabsPassage>& history);
runtime::Json writeLabsInput(const LabsInput& input);

// The example, the new entry (trimmed), then the earlier entries other than the example and
// any with the same text, cut to 20.
std::vector<LabsPassage> appendLabsHistory(const std::vector<LabsPassage>& history, const LabsPassage& entry,
                                           const LabsPassage& example);
// "Jan 4, 2027, 3:10 AM" (English, medium date, short time, UTC); "" when missing or invalid.
std::string labsHistoryTimestamp(std::optional<double> updatedAt);

// --- Layers ----------------------------------------------------------------------------------

// The Labs layer types: translation (Bhashini), transliteration, google, dharmamitra.
bool isLabsLayerName(literature::LayerName name);
std::optional<literature::LayerName> labsLayerNameFromText(std::string_view text);

struct LabsLayer {
  std::string key;
  literature::LayerName name = literature::LayerName::Transliteration;
  std::string value;
  bool enabled = true;
  bool operator==(const LabsLayer&) const = default;
};
struct LabsLayerConfig {
  int version = 1;
  std::vector<LabsLayer> layers;
  bool operator==(const LabsLayerConfig&) const = default;
};

std::vector<literature::LayerOption> labsLayerOptions(literature::LayerName name);
std::string labsLayerDefault(literature::LayerName name);
bool isLabsLayer(const LabsLayer& layer);
std::optional<LabsLayerConfig> readLabsLayerConfig(const runtime::Json& value);
runtime::Json writeLabsLayerConfig(const LabsLayerConfig& config);
LabsLayerConfig defaultLabsLayerConfig();  // fresh keys on every call
LabsLayer newLabsLayer();                  // "create layer": enabled, transliteration, Slp1
std::string labsLayerProviderLabel(const LabsLayer& layer);
runtime::Json labsLayerJson(const LabsLayer& layer);

// --- Tool switches ---------------------------------------------------------------------------

struct VidyutToolSettings {
  bool chandas = true;
  bool sandhi = false;
  bool vyakarana = false;
  bool operator==(const VidyutToolSettings&) const = default;
};
// Accepted when `sandhi` and `vyakarana` are booleans and `chandas` a boolean or absent (true).
std::optional<VidyutToolSettings> readVidyutToolSettings(const runtime::Json& value);
runtime::Json writeVidyutToolSettings(const VidyutToolSettings& settings);
// The settings with one tool ("chandas", "sandhi", "vyakarana") set; nothing for another key.
std::optional<VidyutToolSettings> withVidyutTool(VidyutToolSettings settings, std::string_view key, bool on);

// --- Stores ----------------------------------------------------------------------------------

using LabsHistoryStore = runtime::PreferenceStore<std::vector<LabsPassage>>;
using LabsInputStore = runtime::PreferenceStore<LabsInput>;
using LabsLayersStore = runtime::PreferenceStore<LabsLayerConfig>;
using VidyutToolStore = runtime::PreferenceStore<VidyutToolSettings>;

struct LabsHistoryStores {
  std::unique_ptr<LabsHistoryStore> history;
  std::unique_ptr<LabsInputStore> input;
};
LabsHistoryStores createLabsHistoryStores(runtime::Executor& executor, std::shared_ptr<runtime::KeyValueStore> storage);
std::unique_ptr<LabsLayersStore> createLabsLayersStore(runtime::Executor& executor,
                                                       std::shared_ptr<runtime::KeyValueStore> storage);
// The Labs copy ("labs.vidyut-tools.v1") or the reader's ("public-reader.vidyut-tools.v1").
std::unique_ptr<VidyutToolStore> createLabsVidyutStore(runtime::Executor& executor,
                                                       std::shared_ptr<runtime::KeyValueStore> storage);
std::unique_ptr<VidyutToolStore> createReaderVidyutStore(runtime::Executor& executor,
                                                         std::shared_ptr<runtime::KeyValueStore> storage);

}  // namespace kirav::app
