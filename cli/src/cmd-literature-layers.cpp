// kirav literature layers: the layer stack the reader shows under each verse, read from a
// stored record (or migrated from older preferences), and the options of each layer type.

#include <string>
#include <vector>

#include "command.hpp"
#include "kirav/literature/reader-workspace.hpp"
#include "kirav/literature/translation.hpp"
#include "kirav/runtime/json-text.hpp"
#include "kirav/sanskrit/schemes.hpp"

namespace kirav::cli {
namespace {

namespace kl = literature;
using Json = nlohmann::ordered_json;

// Prints either the options of one layer type or a whole reader layer configuration. runLayers
// takes that configuration from a stored record, from older preferences that it migrates, or from
// the defaults. Both kinds of JSON input go through recordOption, which bounds and parses the text
// before the literature code judges its content. Text that is not JSON ends in a UsageError, while
// JSON that is refused still prints a usable configuration and shows in the exit code. The schemes
// from engineSchemes serve both the option list and the reading of stored records.
constexpr std::size_t kMaxRecordBytes = 100'000;
// Each spelling here must also be known to layerNameFromText, because runLayers dereferences its
// result at once.
constexpr std::string_view kTypes[] = {"translation", "transliteration", "duzeziriContext", "google", "dharmamitra"};
constexpr std::string_view kSources[] = {"en", "sa"};

// Copies the engine's value and label pairs into LayerOption, so the literature functions receive
// the schemes as an argument.
std::vector<kl::LayerOption> engineSchemes() {
  std::vector<kl::LayerOption> out;
  for (const auto& o : sanskrit::transliterationOptions()) out.push_back({o.value, o.label});
  return out;
}

runtime::Json recordOption(const Options& o, std::string_view name) {
  const std::string text = o.require(name);
  if (text.size() > kMaxRecordBytes) {
    // The limit is spelled out in the message, so it has to change together with kMaxRecordBytes.
    // A text of exactly 100000 bytes still passes.
    throw UsageError("Option --" + std::string(name) + " is longer than 100000 bytes.");
  }
  runtime::JsonResult parsed = runtime::parseJson(text, {kMaxRecordBytes, 32});
  if (!parsed) throw UsageError("Option --" + std::string(name) + " must be one JSON value.");
  return parsed.value();
}

int runLayers(Invocation& inv) {
  const Options o = Options::parse(inv.args);
  o.expectOnly({"stored", "preferences", "options", "source"});
  const auto schemes = engineSchemes();
  // The translation source decides the options of translation types; the records carry their own.
  const auto source = choiceOption(o, "source", kSources, "source").value_or("en");
  // This branch returns before --stored and --preferences are looked at, so they have no effect
  // beside --options.
  if (auto type = choiceOption(o, "options", kTypes, "layer type")) {
    const auto options = kl::readerLayerOptions(*kl::layerNameFromText(*type), source, schemes);
    if (o.json()) {
      Json list = Json::array();
      for (const auto& opt : options) list.push_back({{"value", opt.value}, {"label", opt.label}});
      printJson(inv.out, list);
    } else {
      for (const auto& opt : options) inv.out << opt.value << "\t" << opt.label << "\n";
    }
    return 0;
  }
  if (o.has("stored") && o.has("preferences")) throw UsageError("Give at most one of --stored and --preferences.");

  std::string origin = "defaults";
  kl::ReaderLayerConfig config = kl::defaultReaderLayers();
  // Stays true when neither record option is given, so printing the plain defaults exits 0.
  bool valid = true;
  if (o.has("stored")) {
    auto read = kl::readReaderLayerConfig(recordOption(o, "stored"), schemes);
    valid = read.has_value();
    // A refused record leaves config at the defaults set above, which is why origin goes back to
    // "defaults" as well.
    if (read) config = *read;
    origin = valid ? "stored" : "defaults";
  } else if (o.has("preferences")) {
    auto preferences = kl::readReaderPreferences(recordOption(o, "preferences"));
    valid = preferences.has_value();
    // Refused preferences are replaced by a default ReaderPreferences and still migrated, so
    // origin reads "migrated" even when valid is false.
    config = kl::migrateReaderLayers(preferences.value_or(kl::ReaderPreferences{}));
    origin = "migrated";
  }
  if (o.json()) {
    Json j = {{"valid", valid}, {"origin", origin}, {"record", kl::writeReaderLayerConfig(config)}};
    Json captions = Json::object();
    for (const auto& l : config.layers) {
      // Transliteration layers get no caption, here and in the text output, so a JSON consumer
      // must expect their keys to be absent.
      if (l.name != kl::LayerName::Transliteration) captions[l.key] = kl::translationCaption(l);
    }
    j["captions"] = captions;
    printJson(inv.out, j);
  } else {
    if (!valid) inv.out << kl::INVALID_READER_LAYERS << ": the defaults apply\n";
    inv.out << "source " << config.source << " (" << origin << ")\n";
    for (const auto& l : config.layers) {
      inv.out << (l.enabled ? "  on   " : "  off  ") << l.key << "  " << kl::layerNameLabel(l.name) << "  " << l.value;
      if (l.name != kl::LayerName::Transliteration) inv.out << "  (" << kl::translationCaption(l) << ")";
      inv.out << "\n";
    }
  }
  return valid ? 0 : 1;
}

const Registrar kLayers{{"literature layers", "the reader's layer stack and layer options",
                         "Usage: kirav literature layers [--stored JSON | --preferences JSON] [--json]\n"
                         "       kirav literature layers --options TYPE [--source en|sa] [--json]\n\n"
                         "Prints the layers the reader shows under each verse: those of a stored\n"
                         "layer record (exit 1 and the defaults when it breaks a rule), those\n"
                         "migrated from older reader preferences, or the defaults. With --options,\n"
                         "lists the choices of a layer type (translation, transliteration,\n"
                         "duzeziriContext, google, dharmamitra) for the translation source.\n",
                         &runLayers}};

}  // namespace
}  // namespace kirav::cli
