// The Labs workspace's snapshot, as its commands answer and its event carries it.

#include "kirav/app/labs-store.hpp"
#include "schemas.hpp"

namespace kirav::app {

using namespace runtime::schema;

namespace {

// Describes the full state of the Labs workspace as one strict object. Small builders cover the
// passage, layers, layer outputs and analyses, and labsSnapshotSchema joins them once into a
// static that callers share by reference. Layer settings and layer outputs are separate lists with
// the same maximum length, and the four analyses share one wrapper with their own item shapes.
// Limits named kLabs come from outside these builders, so changing one moves the bounds wherever
// it is used here.
Schema shortText() { return text({.max = 400}); }

// isExample and updatedAt may be missing altogether, unlike the nullable members elsewhere, whose
// keys must be present. History entries repeat these four members and add two more, so a change
// here usually has to be made there as well.
Schema passageSchema() {
  return object({required("text", text({.max = kLabsTextLimit})),
                 required("scheme", oneOf({"Devanagari", "Iast", "HarvardKyoto", "Slp1"})),
                 optional("isExample", boolean()),
                 optional("updatedAt", number({.min = 0, .max = kLabsMaxUpdatedAt}))});
}

// value has no minimum here, while the labs_layer_update command asks for at least 1 when a value
// is given.
Schema layerSchema() {
  return object({required("key", text({.min = 1, .max = 80})),
                 required("name", oneOf({"translation", "transliteration", "google", "dharmamitra"})),
                 required("value", text({.max = 80})), required("enabled", boolean())});
}

// A keyed analysis: {status, data, error}.
Schema resultSchema(Schema item) {
  // item is taken by value and moved into the list, so a caller can hand over a temporary without
  // a copy.
  return object(
      {required("status", oneOf({"idle", "loading", "ready", "error"})),
       required("data", list(std::move(item), {.max = 2048})),
       required("error", nullable(object({required("name", shortText()), required("message", text({.max = 2000}))})))});
}

// The literals pin what does not vary: version 1, translation, source language sa and workspace
// labs. A request with any other value there fails. provider is not simply the layer's name, since
// bhashini is accepted here but is no layer name.
Schema requestSchema() {
  return nullable(object({
      required("version", literal(1)),
      required("provider", oneOf({"bhashini", "google", "dharmamitra"})),
      required("purpose", literal("translation")),
      required("sourceLanguage", literal("sa")),
      required("targetLanguage", text({.max = 16})),
      optional("mode", oneOf({"normal", "explain-grammar"})),
      required("identity", object({required("workspace", literal("labs")), required("layer", text({.max = 80}))})),
      required("source", text({.max = 4000})),
  }));
}

// index counts from 1, so the first output is 1 and 0 is rejected. needsSession is a status that
// the analyses do not have. text, error and request may be absent, and request may also be present
// as null.
Schema outputSchema() {
  return object(
      {required("index", integer(1, kLabsLayerLimit)), required("key", text({.min = 1, .max = 80})),
       required("name", text({.max = 40})), required("label", text({.max = 40})), required("value", text({.max = 80})),
       required("enabled", boolean()), required("caption", text({.max = 200})),
       required("status", oneOf({"idle", "loading", "ready", "error", "needsSession"})),
       optional("text", text({.max = 16000})), optional("error", shortText()), optional("request", requestSchema())});
}

}  // namespace

const Schema& labsSnapshotSchema() {
  static const Schema s = [] {
    // One bound for the words, both halves of a sandhi result and the text of a form.
    const Schema word = text({.max = kLabsTextLimit});
    // Left non-const so that it can be moved into the history list below; moving from a const
    // schema would copy it instead.
    Schema entry =
        object({required("text", text({.max = kLabsTextLimit})),
                required("scheme", oneOf({"Devanagari", "Iast", "HarvardKyoto", "Slp1"})),
                optional("isExample", boolean()), optional("updatedAt", number({.min = 0, .max = kLabsMaxUpdatedAt})),
                required("timestamp", text({.max = 64})), required("current", boolean())});
    // layerLimit is a number reported to the receiver, with its own range of 0 to 16; the lists of
    // layers and outputs are bounded by kLabsLayerLimit, whatever layerLimit says. selectedWord
    // may be null, which keeps no selection distinct from index 0.
    return object({
        required("active", boolean()),
        required("passage", passageSchema()),
        required("inputReady", boolean()),
        required("edited", boolean()),
        required("schemeChosen", boolean()),
        required("schemeLabel", oneOf({"Detected input", "Input script"})),
        required("detectedScheme", nullable(oneOf({"Devanagari", "Iast", "HarvardKyoto", "Slp1"}))),
        required("hint", shortText()),
        required("history", list(std::move(entry), {.max = kLabsHistoryLimit})),
        required("historyError", boolean()),
        required("historyPending", boolean()),
        required("tools", object({required("chandas", boolean()), required("sandhi", boolean()),
                                  required("vyakarana", boolean())})),
        required("toolsReady", boolean()),
        required("toolsError", oneOf({"", "load", "save"})),
        required("layers", object({required("version", literal(1)),
                                   required("layers", list(layerSchema(), {.max = kLabsLayerLimit}))})),
        required("layersReady", boolean()),
        required("layersPending", boolean()),
        required("layersError", oneOf({"", "load", "save"})),
        required("layerLimit", integer(0, 16)),
        required("layerOutputs", list(outputSchema(), {.max = kLabsLayerLimit})),
        required("padaSplit", boolean()),
        required("metres", resultSchema(object({required("matchType", oneOf({"full", "partial", "prefix"})),
                                                required("name", text({.max = 100})),
                                                required("nameDevanagari", text({.max = 100}))}))),
        required("padas", resultSchema(text({.max = 16000}))),
        required("words", list(word, {.max = kLabsTextLimit})),
        required("selectedWord", nullable(integer(0, kLabsTextLimit))),
        required("part", nullable(text({.max = 200}))),
        required("underAnalysis", text({.max = kLabsTextLimit})),
        required("sandhi", resultSchema(object({required("first", word), required("second", word)}))),
        required("stem", text({.max = kLabsTextLimit})),
        required("gender", oneOf({"Pum", "Stri", "Napumsaka"})),
        required("forms", resultSchema(object({required("label", text({.max = 100})), required("text", word)}))),
        required("generation", integer(0, 9'007'199'254'740'991)),
    });
  }();
  return s;
}

}  // namespace kirav::app
