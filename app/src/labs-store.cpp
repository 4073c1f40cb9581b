#include "kirav/app/labs-store.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "kirav/runtime/bytes.hpp"
#include "kirav/runtime/civil-date.hpp"
#include "kirav/runtime/js-string.hpp"

namespace kirav::app {

using literature::LayerName;
using literature::LayerOption;
using runtime::Json;
using sanskrit::Scheme;

LabsPassage examplePassage() { return {std::string(kLabsExample), Scheme::Devanagari, true, std::nullopt}; }

std::optional<Scheme> labsSchemeFromName(std::string_view name) {
  for (Scheme s : sanskrit::kAnalysisSchemes)
    if (sanskrit::schemeName(s) == name) return s;
  return std::nullopt;
}

bool isValidUpdatedAt(const Json& value) {
  if (!value.is_number()) return false;
  const double ms = value.get<double>();
  return std::isfinite(ms) && ms > 0 && ms <= kLabsMaxUpdatedAt;
}

std::optional<LabsPassage> readLabsPassage(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  auto text = value.find("text");
  auto scheme = value.find("scheme");
  if (text == value.end() || !text->is_string() || scheme == value.end() || !scheme->is_string()) return std::nullopt;
  const auto& t = text->get_ref<const std::string&>();
  if (!runtime::isWellFormedUtf8(t) || runtime::utf16Length(t) > kLabsTextLimit) return std::nullopt;
  auto s = labsSchemeFromName(scheme->get_ref<const std::string&>());
  if (!s) return std::nullopt;
  LabsPassage p{t, *s, false, std::nullopt};
  auto example = value.find("isExample");
  if (example != value.end() && example->is_boolean()) p.isExample = example->get<bool>();
  auto at = value.find("updatedAt");
  if (at != value.end() && isValidUpdatedAt(*at)) p.updatedAt = at->get<double>();
  return p;
}

std::optional<std::vector<LabsPassage>> readLabsHistory(const Json& value) {
  if (!value.is_array()) return std::nullopt;
  std::vector<LabsPassage> out{examplePassage()};
  std::set<std::string> taken{std::string(kLabsExample)};
  for (const Json& item : value) {
    if (out.size() >= kLabsHistoryLimit) break;
    auto p = readLabsPassage(item);
    if (!p) continue;
    std::string trimmed = runtime::trimText(p->text);
    if (trimmed.empty() || !taken.insert(trimmed).second) continue;
    out.push_back({std::move(trimmed), p->scheme, false, p->updatedAt});
  }
  return out;
}

std::optional<LabsInput> readLabsInput(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  auto current = value.find("current");
  if (current == value.end()) return std::nullopt;
  if (current->is_null()) return LabsInput{};
  auto p = readLabsPassage(*current);
  if (!p) return std::nullopt;
  return LabsInput{std::move(*p)};
}

Json writeLabsPassage(const LabsPassage& passage) {
  Json out = {{"text", passage.text}, {"scheme", std::string(sanskrit::schemeName(passage.scheme))}};
  if (passage.isExample) out["isExample"] = true;
  if (passage.updatedAt) {
    // Times from the clock are whole milliseconds; keep them integers in the stored text.
    const double ms = *passage.updatedAt;
    if (std::floor(ms) == ms)
      out["updatedAt"] = static_cast<std::int64_t>(ms);
    else
      out["updatedAt"] = ms;
  }
  return out;
}

Json writeLabsHistory(const std::vector<LabsPassage>& history) {
  Json out = Json::array();
  for (const auto& p : history) out.push_back(writeLabsPassage(p));
  return out;
}

Json writeLabsInput(const LabsInput& input) {
  return {{"current", input.current ? writeLabsPassage(*input.current) : Json(nullptr)}};
}

std::vector<LabsPassage> appendLabsHistory(const std::vector<LabsPassage>& history, const LabsPassage& entry,
                                           const LabsPassage& example) {
  LabsPassage first = entry;
  first.text = runtime::trimText(entry.text);
  first.isExample = false;
  std::vector<LabsPassage> out{example, first};
  for (const auto& p : history) {
    if (out.size() >= kLabsHistoryLimit) break;
    if (p.isExample || p.text == example.text || p.text == first.text) continue;
    out.push_back(p);
  }
  return out;
}

std::string labsHistoryTimestamp(std::optional<double> updatedAt) {
  if (!updatedAt || !std::isfinite(*updatedAt) || *updatedAt <= 0 || *updatedAt > kLabsMaxUpdatedAt) return {};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const auto ms = static_cast<std::int64_t>(std::floor(*updatedAt));
  constexpr std::int64_t kDay = 86'400'000;
  const std::int64_t days = ms / kDay;  // ms > 0
  const std::int64_t inDay = ms % kDay;
  const runtime::CivilDate date = runtime::civilFromDays(days);
  const int hour = static_cast<int>(inDay / 3'600'000);
  const int minute = static_cast<int>(inDay / 60'000 % 60);
  const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
  std::string out = kMonths[date.month - 1];
  out += ' ' + std::to_string(date.day) + ", " + std::to_string(date.year) + ", " + std::to_string(hour12) + ':';
  if (minute < 10) out += '0';
  out += std::to_string(minute) + (hour < 12 ? " AM" : " PM");
  return out;
}

// --- Layers ----------------------------------------------------------------------------------

bool isLabsLayerName(LayerName name) {
  return name == LayerName::Translation || name == LayerName::Transliteration || name == LayerName::Google ||
         name == LayerName::Dharmamitra;
}

std::optional<LayerName> labsLayerNameFromText(std::string_view text) {
  auto name = literature::layerNameFromText(text);
  if (!name || !isLabsLayerName(*name)) return std::nullopt;
  return name;
}

std::vector<LayerOption> labsLayerOptions(LayerName name) {
  switch (name) {
    case LayerName::Transliteration: {
      std::vector<LayerOption> out;
      for (Scheme s : sanskrit::allSchemes()) {
        std::string value(sanskrit::schemeName(s));
        std::string label = s == Scheme::Iast ? "IAST" : s == Scheme::Slp1 ? "SLP1" : value;
        out.push_back({std::move(value), std::move(label)});
      }
      return out;
    }
    case LayerName::Dharmamitra:
      return literature::readerLayerOptions(name, "en", {});
    case LayerName::Google: {
      // Labs translates from Sanskrit: the targets for a Sanskrit source, led by English, so
      // that the type's default ("en") is one of them.
      std::vector<LayerOption> out;
      for (const auto& t : literature::googleTargets("sa")) out.push_back({std::string(t.code), std::string(t.name)});
      std::stable_sort(out.begin(), out.end(),
                       [](const LayerOption& a, const LayerOption& b) { return a.label < b.label; });
      return out;
    }
    case LayerName::Translation:
      return literature::readerLayerOptions(name, "sa", {});
    case LayerName::DuzeziriContext:
      break;
  }
  return {};
}

std::string labsLayerDefault(LayerName name) {
  switch (name) {
    case LayerName::Transliteration:
      return "Iast";
    case LayerName::Dharmamitra:
      return "normal";
    case LayerName::Google:
      return "en";
    case LayerName::Translation:
      return "hi";
    case LayerName::DuzeziriContext:
      break;
  }
  return {};
}

namespace {

const LayerOption* findOption(const std::vector<LayerOption>& options, std::string_view value) {
  for (const auto& o : options)
    if (o.value == value) return &o;
  return nullptr;
}

std::string lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

bool isLabsLayer(const LabsLayer& layer) {
  if (!literature::isReaderLayerKey(layer.key) || !isLabsLayerName(layer.name)) return false;
  return findOption(labsLayerOptions(layer.name), layer.value) != nullptr;
}

std::optional<LabsLayerConfig> readLabsLayerConfig(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  auto version = value.find("version");
  auto layers = value.find("layers");
  if (version == value.end() || !version->is_number_integer() || version->get<std::int64_t>() != 1) return std::nullopt;
  if (layers == value.end() || !layers->is_array() || layers->size() > kLabsLayerLimit) return std::nullopt;
  LabsLayerConfig out;
  std::set<std::string> keys;
  for (const Json& item : *layers) {
    if (!item.is_object()) return std::nullopt;
    auto key = item.find("key");
    auto name = item.find("name");
    auto val = item.find("value");
    auto enabled = item.find("enabled");
    if (key == item.end() || !key->is_string() || name == item.end() || !name->is_string() || val == item.end() ||
        !val->is_string() || enabled == item.end() || !enabled->is_boolean())
      return std::nullopt;
    auto layerName = labsLayerNameFromText(name->get_ref<const std::string&>());
    if (!layerName) return std::nullopt;
    LabsLayer layer{key->get<std::string>(), *layerName, val->get<std::string>(), enabled->get<bool>()};
    if (!isLabsLayer(layer) || !keys.insert(layer.key).second) return std::nullopt;
    out.layers.push_back(std::move(layer));
  }
  return out;
}

Json labsLayerJson(const LabsLayer& layer) {
  return {{"key", layer.key},
          {"name", std::string(literature::layerNameText(layer.name))},
          {"value", layer.value},
          {"enabled", layer.enabled}};
}

Json writeLabsLayerConfig(const LabsLayerConfig& config) {
  Json layers = Json::array();
  for (const auto& l : config.layers) layers.push_back(labsLayerJson(l));
  return {{"version", 1}, {"layers", std::move(layers)}};
}

LabsLayerConfig defaultLabsLayerConfig() {
  return {1,
          {{runtime::randomUuid(), LayerName::Dharmamitra, "explain-grammar", true},
           {runtime::randomUuid(), LayerName::Transliteration, "Slp1", true}}};
}

LabsLayer newLabsLayer() { return {runtime::randomUuid(), LayerName::Transliteration, "Slp1", true}; }

std::string labsLayerProviderLabel(const LabsLayer& layer) {
  switch (layer.name) {
    case LayerName::Translation:
      return "translation by bhashini";
    case LayerName::Google:
      return "translation by google translate";
    case LayerName::Dharmamitra:
      return layer.value == "normal" ? "english translation by dharmamitra" : "english explanation by dharmamitra";
    case LayerName::Transliteration: {
      const auto options = labsLayerOptions(layer.name);
      const LayerOption* o = findOption(options, layer.value);
      return lower(o ? o->label : "selected") + " transliteration by vidyut";
    }
    case LayerName::DuzeziriContext:
      break;
  }
  return {};
}

// --- Tool switches ---------------------------------------------------------------------------

std::optional<VidyutToolSettings> readVidyutToolSettings(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  auto sandhi = value.find("sandhi");
  auto vyakarana = value.find("vyakarana");
  auto chandas = value.find("chandas");
  if (sandhi == value.end() || !sandhi->is_boolean() || vyakarana == value.end() || !vyakarana->is_boolean())
    return std::nullopt;
  VidyutToolSettings out;
  if (chandas != value.end()) {
    if (!chandas->is_boolean()) return std::nullopt;
    out.chandas = chandas->get<bool>();
  }
  out.sandhi = sandhi->get<bool>();
  out.vyakarana = vyakarana->get<bool>();
  return out;
}

Json writeVidyutToolSettings(const VidyutToolSettings& s) {
  return {{"chandas", s.chandas}, {"sandhi", s.sandhi}, {"vyakarana", s.vyakarana}};
}

std::optional<VidyutToolSettings> withVidyutTool(VidyutToolSettings settings, std::string_view key, bool on) {
  if (key == "chandas")
    settings.chandas = on;
  else if (key == "sandhi")
    settings.sandhi = on;
  else if (key == "vyakarana")
    settings.vyakarana = on;
  else
    return std::nullopt;
  return settings;
}

// --- Stores ----------------------------------------------------------------------------------

LabsHistoryStores createLabsHistoryStores(runtime::Executor& executor,
                                          std::shared_ptr<runtime::KeyValueStore> storage) {
  LabsHistoryStores out;
  out.history = runtime::createPreferenceStore<std::vector<LabsPassage>>(
      executor, storage,
      {.key = std::string(kLabsHistoryStorageKey),
       .defaults = {examplePassage()},
       .read = [](const Json& v) { return readLabsHistory(v); },
       .write = [](const std::vector<LabsPassage>& h) { return writeLabsHistory(h); },
       .restore = {}});
  out.input = runtime::createPreferenceStore<LabsInput>(executor, std::move(storage),
                                                        {.key = std::string(kLabsInputStorageKey),
                                                         .defaults = {},
                                                         .read = [](const Json& v) { return readLabsInput(v); },
                                                         .write = [](const LabsInput& i) { return writeLabsInput(i); },
                                                         .restore = {}});
  return out;
}

std::unique_ptr<LabsLayersStore> createLabsLayersStore(runtime::Executor& executor,
                                                       std::shared_ptr<runtime::KeyValueStore> storage) {
  return runtime::createPreferenceStore<LabsLayerConfig>(
      executor, std::move(storage),
      {.key = std::string(kLabsLayersStorageKey),
       .defaults = defaultLabsLayerConfig(),
       .read = [](const Json& v) { return readLabsLayerConfig(v); },
       .write = [](const LabsLayerConfig& c) { return writeLabsLayerConfig(c); },
       .restore = {},
       .trackPending = true});
}

namespace {
std::unique_ptr<VidyutToolStore> vidyutStore(runtime::Executor& executor,
                                             std::shared_ptr<runtime::KeyValueStore> storage, std::string_view key) {
  return runtime::createPreferenceStore<VidyutToolSettings>(
      executor, std::move(storage),
      {.key = std::string(key),
       .defaults = {},
       .read = [](const Json& v) { return readVidyutToolSettings(v); },
       .write = [](const VidyutToolSettings& s) { return writeVidyutToolSettings(s); },
       .restore = {}});
}
}  // namespace

std::unique_ptr<VidyutToolStore> createLabsVidyutStore(runtime::Executor& executor,
                                                       std::shared_ptr<runtime::KeyValueStore> storage) {
  return vidyutStore(executor, std::move(storage), kLabsVidyutStorageKey);
}
std::unique_ptr<VidyutToolStore> createReaderVidyutStore(runtime::Executor& executor,
                                                         std::shared_ptr<runtime::KeyValueStore> storage) {
  return vidyutStore(executor, std::move(storage), kReaderVidyutStorageKey);
}

}  // namespace kirav::app
