/*
 * Turns a tool result held as JSON into the JSON view a chat card is drawn from, with captions in
 * the requested language. The Vidyut builder reads the result's input, works out the selected word
 * and fills three sections in turn: metres, splits of the word and forms of a stem. The first two
 * take their data from the result when it carries some, otherwise from the page's own analyses.
 * The Dharmamitra builder makes a smaller card and embeds a whole Vidyut card when a grammar
 * explanation brings a companion result. Nothing is kept between calls.
 */
#include "kirav/app/labs-cards.hpp"

#include <set>
#include <string_view>
#include <vector>

#include "kirav/app/messages.hpp"
#include "kirav/runtime/js-string.hpp"
#include "kirav/sanskrit/analysis.hpp"
#include "kirav/sanskrit/schemes.hpp"
#include "kirav/sanskrit/text.hpp"

namespace kirav::app {

using runtime::Json;

namespace {

// The captions credit the engine by name but point at our own page about it.
constexpr std::string_view kEngineAboutPath = "/profile/about";

// A value that is not an object, a missing key and a value of another type give an empty string,
// so callers test empty() for "absent" without checking the shape first.
std::string textOf(const Json& v, std::string_view key) {
  if (!v.is_object()) return {};
  auto it = v.find(std::string(key));
  return it != v.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Null means the key is absent or not an array, while an empty array comes back as it is. The
// sections rely on the difference: an empty list is the result's own answer, null sends them to
// the page's analysis.
Json arrayOf(const Json& v, std::string_view key) {
  if (!v.is_object()) return nullptr;
  auto it = v.find(std::string(key));
  return it != v.end() && it->is_array() ? *it : Json(nullptr);
}

// A keyed result's state, or a settled one made of the result's own data.
Json sectionState(const Json& analysis) {
  // Anything without a status becomes idle with an empty list, so the section builders find a
  // status to copy and data to walk.
  if (analysis.is_object() && analysis.contains("status")) return analysis;
  return {{"status", "idle"}, {"data", Json::array()}, {"error", nullptr}};
}

Json readyState(Json data) { return {{"status", "ready"}, {"data", std::move(data)}, {"error", nullptr}}; }

std::string schemeLabelOf(const std::string& name) { return sanskrit::vidyutSchemeLabel(name); }

}  // namespace

Json vidyutChatCardView(const Json& result, std::size_t sourceLimit, const VidyutCardChoice& choice,
                        const VidyutCardAnalyses& analyses, runtime::Language language) {
  const Json input = result.is_object() && result.contains("input") ? result["input"] : Json::object();
  // An empty scheme name counts as missing. Input falls back to Devanagari and output to the input
  // scheme, which leaves a single label without an arrow in the meta line.
  const std::string inScheme = textOf(input, "inputScheme").empty() ? "Devanagari" : textOf(input, "inputScheme");
  const std::string outScheme = textOf(input, "outputScheme").empty() ? inScheme : textOf(input, "outputScheme");
  const std::string operation = textOf(result, "operation");
  // Cut before anything is derived from it, so the word list and the metre test see just the text
  // the card shows.
  const std::string source = runtime::truncateUtf16(textOf(input, "text"), sourceLimit);
  const auto m = [&](std::string_view id) { return msg(id, language); };

  Json view = {{"title", "Vidyut"}, {"subtitle", m("vidyut-card.subtitle")}};
  std::string schemes = schemeLabelOf(inScheme);
  if (outScheme != inScheme) schemes += " → " + schemeLabelOf(outScheme);
  view["meta"] = {{"provider", "vidyut"}, {"schemes", schemes}, {"href", kEngineAboutPath}};
  view["inputHeading"] = inScheme == "Devanagari"
                             ? m("vidyut-card.sanskrit-input")
                             : msg("vidyut-card.scheme-input", language, {{"scheme", schemeLabelOf(inScheme)}});
  view["inputText"] = source;
  view["error"] = textOf(result, "error").empty() ? Json(nullptr) : Json(textOf(result, "error"));
  view["output"] = nullptr;
  // A non-empty text wins over the IAST transliteration when both are present. An error suppresses
  // both, so the card shows a failure or an output but not the two together.
  if (view["error"].is_null()) {
    if (!textOf(result, "text").empty())
      view["output"] = {{"heading", m("vidyut-card.transliteration")}, {"text", textOf(result, "text")}};
    else if (!textOf(result, "transliteration").empty())
      view["output"] = {{"heading", m("vidyut-card.iast-transliteration")},
                        {"text", textOf(result, "transliteration")}};
  }

  // Words of the input, once each; the first is selected until the user picks another.
  std::vector<std::string> words;
  // The set spots repeats while the vector keeps the order of the text: words a, b, a give a, b.
  // The insert copies w, which is why it can still be moved afterwards.
  std::set<std::string> seen;
  for (auto& w : sanskrit::vidyutInputWords(source))
    if (seen.insert(w).second) words.push_back(std::move(w));
  // A picked word is taken as given, even if it is not in the list; then no entry is marked
  // selected, yet the splits and the default stem still follow it. With neither a pick nor words
  // it is empty.
  std::string selected = choice.word.value_or(words.empty() ? std::string() : words.front());
  view["wordsLabel"] = m("vidyut-card.select-word");
  Json wordList = Json::array();
  for (const auto& w : words)
    wordList.push_back({{"word", w},
                        {"label", msg("vidyut-card.select-word-named", language, {{"word", w}})},
                        {"selected", w == selected}});
  view["words"] = std::move(wordList);
  view["selectedWord"] = selected;

  Json sections = Json::array();
  // Metres: the result's own, or the page's analysis of the input when it has none.
  {
    const Json own = arrayOf(result, "metres");
    // An empty metres array in the result still counts as its own and shows as ready without
    // items. When there is none and the text does not qualify for metre analysis, the section also
    // settles as empty instead of waiting on the page.
    Json state = !own.is_null()                            ? readyState(own)
                 : sanskrit::hasVidyutChandasInput(source) ? sectionState(analyses.chandas)
                                                           : readyState(Json::array());
    Json items = Json::array();
    for (const auto& metre : state["data"])
      items.push_back({{"nameDevanagari", textOf(metre, "nameDevanagari")},
                       {"name", textOf(metre, "name")},
                       {"matchType", msg("page.labs-match-type", language, {{"type", textOf(metre, "matchType")}})}});
    // The source field tells the page where the data came from: "result" for the tool's own list,
    // "study" for the page's analysis.
    sections.push_back({{"key", "chandas"},
                        {"title", "chandas"},
                        {"source", own.is_null() ? "study" : "result"},
                        {"status", state["status"]},
                        {"progress", m("vidyut-card.chandas-progress")},
                        {"failure", m("vidyut-card.chandas-failure")},
                        {"retry", m("vidyut-card.chandas-retry")},
                        {"empty", m("vidyut-card.chandas-empty")},
                        {"items", std::move(items)}});
  }
  // Splits of the selected word: from the result's word splits, else the page's analysis.
  {
    const Json own = arrayOf(result, "wordSplits");
    Json state;
    if (!own.is_null()) {
      // The first entry for the selected word supplies the splits. If none matches, the section is
      // ready without items; the page's analysis is not consulted, since the result brought a
      // split list of its own.
      Json splits = Json::array();
      for (const auto& w : own)
        if (textOf(w, "word") == selected && w.contains("splits")) {
          splits = w["splits"];
          break;
        }
      state = readyState(std::move(splits));
    } else {
      state = sectionState(analyses.sandhi);
    }
    Json items = Json::array();
    // A split is a repeat only when both parts match: a+b listed twice gives one item, a+b and a+c
    // give two.
    std::set<std::pair<std::string, std::string>> shown;
    for (const auto& s : state["data"]) {
      const std::string first = textOf(s, "first"), second = textOf(s, "second");
      if (!shown.insert({first, second}).second) continue;
      items.push_back({{"first", first},
                       {"second", second},
                       {"firstLabel", msg("vidyut-card.select-split", language, {{"part", first}})},
                       {"secondLabel", msg("vidyut-card.select-split", language, {{"part", second}})}});
    }
    sections.push_back({{"key", "sandhi"},
                        {"title", "sandhi"},
                        {"source", own.is_null() ? "study" : "result"},
                        {"status", state["status"]},
                        {"progress", msg("vidyut-card.sandhi-progress", language, {{"word", selected}})},
                        {"failure", m("vidyut-card.sandhi-failure")},
                        {"retry", m("vidyut-card.sandhi-retry")},
                        {"empty", msg("vidyut-card.sandhi-empty", language, {{"word", selected}})},
                        {"items", std::move(items)}});
  }
  // Forms: the result's own derivation first, then those of the stem field.
  {
    const std::string resultLinga = textOf(input, "linga");
    // The user's choice wins, then the gender in the result's input, then Pum. A name outside the
    // three listed below leaves no gender marked as selected.
    const std::string linga = choice.linga.value_or(resultLinga.empty() ? "Pum" : resultLinga);
    // The stem follows the selected word until a choice replaces it, and is cut at the same limit
    // that goes out as stemLimit.
    const std::string stem = runtime::truncateUtf16(choice.stem.value_or(selected), sourceLimit);
    Json derivation = nullptr;
    // For other operations the derivation stays null, which differs from a derivation whose forms
    // list is empty.
    if (operation == "vyakarana") {
      const Json own = arrayOf(result, "forms");
      Json forms = Json::array();
      if (!own.is_null()) {
        std::size_t n = 0;
        for (const auto& f : own) {
          ++n;
          // A lone form is labelled nominative singular; several are numbered from 1, so three
          // forms get 1, 2 and 3. An entry that is not a string keeps its number and has empty
          // text.
          const std::string label = own.size() == 1 ? m("vidyut-card.nominative-singular")
                                                    : msg("vidyut-card.form-n", language, {{"n", std::to_string(n)}});
          forms.push_back({{"label", label}, {"text", f.is_string() ? f.get<std::string>() : std::string()}});
        }
      }
      derivation = {{"heading", m("vidyut-card.selected-derivation")},
                    {"scheme", schemeLabelOf(outScheme)},
                    {"basis", sanskrit::kVyakaranaBasis},
                    {"forms", std::move(forms)},
                    {"none", m("vidyut-card.no-derived-form")}};
    }
    // A blank stem overrides whatever the page's analysis holds, so forms of an earlier stem do
    // not appear under an empty field.
    const Json state = runtime::isBlank(stem) ? readyState(Json::array()) : sectionState(analyses.grammar);
    Json genders = Json::array();
    for (auto [value, id] : {std::pair{"Pum", "vidyut-card.masculine"}, std::pair{"Stri", "vidyut-card.feminine"},
                             std::pair{"Napumsaka", "vidyut-card.neuter"}}) {
      const std::string label = m(id);
      genders.push_back({{"value", value},
                         {"label", label},
                         {"aria", msg("vidyut-card.gender", language, {{"label", label}})},
                         {"selected", linga == value}});
    }
    Json forms = Json::array();
    for (const auto& f : state["data"]) forms.push_back({{"label", textOf(f, "label")}, {"text", textOf(f, "text")}});
    sections.push_back({{"key", "vyakarana"},
                        {"title", "vyākaraṇa"},
                        {"source", "study"},
                        {"status", state["status"]},
                        {"progress", m("vidyut-card.grammar-progress")},
                        {"failure", m("vidyut-card.grammar-failure")},
                        {"retry", m("vidyut-card.grammar-retry")},
                        {"empty", m("vidyut-card.grammar-empty")},
                        {"derivation", std::move(derivation)},
                        {"stemLabel", m("vidyut-card.stem")},
                        {"stemPlaceholder", m("vidyut-card.stem-placeholder")},
                        {"stemLimit", sourceLimit},
                        {"stem", stem},
                        {"linga", linga},
                        {"genders", std::move(genders)},
                        {"items", std::move(forms)}});
  }
  view["sections"] = std::move(sections);
  view["note"] = m("vidyut-card.note");
  return view;
}

Json dharmamitraChatCardView(const Json& result, const VidyutCardChoice& choice, const VidyutCardAnalyses& analyses,
                             runtime::Language language) {
  const bool explain = textOf(result, "mode") == "explain-grammar";
  const auto m = [&](std::string_view id) { return msg(id, language); };
  // This is the limit the companion card receives too, so both cards cut their source at the same
  // length.
  const std::string source = runtime::truncateUtf16(textOf(result, "source"), kDharmamitraCompanionSourceLimit);
  Json view = {{"title", "Dharmamitra"},
               {"subtitle", m(explain ? "dharmamitra-card.explanation-line" : "dharmamitra-card.translation-line")},
               {"link", {{"label", "dharmamitra"}, {"aria", m("dharmamitra-card.about")}, {"href", kEngineAboutPath}}},
               {"inputHeading", m("vidyut-card.sanskrit-input")},
               {"inputText", runtime::isBlank(source) ? std::string("—") : source},
               {"resultHeading", m(explain ? "dharmamitra-card.explanation" : "dharmamitra-card.translation")}};
  const std::string error = textOf(result, "error");
  // Exactly one of markdown and error is non-null. A result with neither a translation nor an
  // error gives empty markdown.
  view["markdown"] = error.empty() ? Json(textOf(result, "translation")) : Json(nullptr);
  view["error"] = error.empty() ? Json(nullptr) : Json(error);
  // A companion is used only for grammar explanations, even if another mode's result carries one.
  // The choice and the analyses matter to this embedded card alone.
  view["companion"] =
      explain && result.contains("companion")
          ? vidyutChatCardView(result["companion"], kDharmamitraCompanionSourceLimit, choice, analyses, language)
          : Json(nullptr);
  return view;
}

}  // namespace kirav::app
