/*
 * Carries a verse search from page address to checked hits. Form pairs and interface state are
 * both reduced to raw JSON and pass through readSearchRoute, so the same limits hold whichever way
 * a search arrives. SearchClient posts the body from multiSearchBody, and readSearchAnswer checks
 * the reply and builds a SearchPage, which SearchHits can join to neighbouring pages.
 * SearchRouting holds the current state and, once start has run, writes its address after a
 * debounce. The last part turns reference output into notes and hits, using the same hit filter as
 * live search.
 */
#include "kirav/literature/search.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>

#include "kirav/literature/graphql-client.hpp"
#include "kirav/literature/paths.hpp"
#include "kirav/runtime/api-response.hpp"
#include "kirav/runtime/cancellation.hpp"
#include "kirav/runtime/js-string.hpp"
#include "kirav/runtime/json-schema.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::literature {

using runtime::Json;

namespace {

constexpr std::string_view kQueryParam = "verse[query]";
constexpr std::string_view kPageParam = "verse[page]";
// Left open at the index: searchRouteParams appends a number and a closing bracket, and
// searchRouteFromParams strips the same two parts. The first name travels under
// verse[refinementList][literature_name][0].
constexpr std::string_view kLiteraturePrefix = "verse[refinementList][literature_name][";
constexpr std::size_t kMaxAnswerHits = 250;
constexpr std::size_t kMaxFacetCounts = 1000;
// When a ninth key arrives, SearchHits::add drops the one that was added to longest ago.
constexpr std::size_t kMaxKeptSearches = 8;
constexpr std::size_t kMaxSourceNames = 256;

// Empty text does not count as digits, so a caller that also bounds the length can hand the text
// to stoi.
bool isDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Compares UTF-16 code units, as JavaScript's default sort does. This differs from byte order
// above U+FFFF: U+1F600 starts with the unit D83D and so sorts before U+FFFD, while its UTF-8
// bytes sort after.
bool lessUtf16(const std::string& a, const std::string& b) { return runtime::toUtf16(a) < runtime::toUtf16(b); }

// A missing key, a value of another type and a holder that is not an object all give the fallback,
// so unchecked JSON can be read without a throw.
std::string textOr(const Json& object, std::string_view key, std::string fallback = {}) {
  if (!object.is_object()) return fallback;
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return fallback;
  return it->get<std::string>();
}

// Unlike textOr, this keeps an absent field apart from one that holds an empty string.
std::optional<std::string> optionalText(const Json& object, std::string_view key) {
  if (!object.is_object()) return std::nullopt;
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Takes the page as a number or as address text. Whatever is not a whole number from 1 to
// MAX_SEARCH_PAGE becomes page 1, for example 2.5, 0 or the text -3.
int readPage(const Json& value) {
  if (value.is_number()) {
    const double d = value.get<double>();
    if (std::isfinite(d) && d == std::floor(d) && d >= 1 && d <= MAX_SEARCH_PAGE) return static_cast<int>(d);
    return 1;
  }
  if (value.is_string()) {
    const auto& s = value.get_ref<const std::string&>();
    // The limit of six digits keeps stoi from overflowing; the range check follows on the parsed
    // number.
    if (s.size() >= 1 && s.size() <= 6 && isDigits(s)) {
      const int n = std::stoi(s);
      if (n >= 1 && n <= MAX_SEARCH_PAGE) return n;
    }
  }
  return 1;
}

// Keeps the first MAX_LITERATURE_FILTER distinct usable names in input order and sorts them
// afterwards. Skipped entries do not use up the limit. Sorting makes the same choice of names give
// the same address, whatever order they were picked in.
std::vector<std::string> readLiterature(const Json& value) {
  std::vector<std::string> out;
  if (!value.is_array()) return out;
  std::set<std::string> seen;
  for (const auto& item : value) {
    if (out.size() >= MAX_LITERATURE_FILTER) break;
    if (!item.is_string()) continue;
    const auto& name = item.get_ref<const std::string&>();
    if (name.empty() || runtime::utf16Length(name) > MAX_LITERATURE_NAME_LENGTH) continue;
    if (seen.insert(name).second) out.push_back(name);
  }
  std::sort(out.begin(), out.end(), lessUtf16);
  return out;
}

std::vector<HighlightPiece> plainPieces(const std::string& text) {
  if (text.empty()) return {};
  return {{text, false}};
}

// The highlighted form of a field: the full `value`, else the `snippet`, from either layout the
// service answers with.
std::optional<std::string> highlighted(const Json& hit, std::string_view field) {
  // The object layout is tried first. If it has no usable text for this field, the array layout is
  // still searched.
  if (const auto it = hit.find("highlight"); it != hit.end() && it->is_object()) {
    if (const auto f = it->find(field); f != it->end() && f->is_object()) {
      if (auto v = optionalText(*f, "value")) return v;
      if (auto v = optionalText(*f, "snippet")) return v;
    }
  }
  if (const auto it = hit.find("highlights"); it != hit.end() && it->is_array()) {
    for (const auto& h : *it) {
      if (textOr(h, "field") != field) continue;
      if (auto v = optionalText(h, "value")) return v;
      if (auto v = optionalText(h, "snippet")) return v;
    }
  }
  return std::nullopt;
}

// Blank and non-string entries are skipped without counting towards kMaxSourceNames. Repeated
// names stay, and overlong ones are cut instead of dropped.
std::vector<std::string> nameList(const Json& value) {
  std::vector<std::string> out;
  if (!value.is_array()) return out;
  for (const auto& v : value) {
    if (out.size() >= kMaxSourceNames) break;
    if (v.is_string() && !runtime::isBlank(v.get_ref<const std::string&>()))
      out.push_back(runtime::truncateUtf16(v.get<std::string>(), MAX_LITERATURE_NAME_LENGTH));
  }
  return out;
}

std::string join(const std::vector<std::string>& names, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) out += sep;
    out += names[i];
  }
  return out;
}

// A verse document as the index holds it: the fields the client relies on, each bounded, and
// nothing else (verse_meta and its embedding are excluded from the answer).
const runtime::schema::Schema& verseDocumentSchema() {
  using namespace runtime::schema;
  // Built once, on the first call, and shared after that. A field may be absent, but one with the
  // wrong type or size makes readSearchAnswer refuse the whole answer. The integer form of
  // document_id stops at 2^53 - 1 because kiravLiteratureHits converts it through a double, which
  // is exact up to there.
  static const Schema schema = [] {
    const Schema verseText = text({.max = MAX_ANSWER_TEXT_BYTES});
    const Schema shortText = text({.max = 8192});
    return object({
        optional("id", shortText),
        optional("loc", shortText),
        optional("literature_name", text({.max = MAX_LITERATURE_NAME_LENGTH})),
        optional("literature_eng", shortText),
        optional("name_original", verseText),
        optional("name_original_language", text({.max = 32})),
        optional("name_transliteration", verseText),
        optional("name_translation", verseText),
        optional("description", nullable(verseText)),
        optional("document_id", anyOf({text({.max = 256}), integer(0, 9'007'199'254'740'991)})),
        optional("__typename", text({.max = 64})),
    });
  }();
  return schema;
}

// Gives null for a missing key and for a holder that is not an object, so calls can be nested
// without checks between them. The result is a copy, independent of the source object.
Json member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? Json(nullptr) : *it;
}

}  // namespace

std::string_view searchScriptName(SearchScript script) {
  return script == SearchScript::Devanagari ? "devanagari" : "hk";
}

std::optional<double> readSearchTuning(const Json& value) {
  double v = 0;
  if (value.is_number()) {
    v = value.get<double>();
  } else if (value.is_string()) {
    const auto& s = value.get_ref<const std::string&>();
    // Only plain decimals such as 0.7, 1 or 1.00 pass. The check comes before strtod because
    // strtod would also take 1e-1, or a number followed by other text.
    const bool zeroForm = s.size() >= 3 && s[0] == '0' && s[1] == '.' && isDigits(std::string_view(s).substr(2));
    bool oneForm = s == "1";
    if (!oneForm && s.size() >= 3 && s[0] == '1' && s[1] == '.')
      oneForm = std::all_of(s.begin() + 2, s.end(), [](char c) { return c == '0'; });
    if (!zeroForm && !oneForm) return std::nullopt;
    v = std::strtod(s.c_str(), nullptr);
  } else {
    return std::nullopt;
  }
  // The range is checked before rounding, so 0.09 is refused and not raised to 0.1, while 0.96
  // passes and becomes 1.
  if (!std::isfinite(v) || v < 0.1 || v > 1) return std::nullopt;
  return runtime::mathRound(v * 10) / 10;
}

// Each field falls back on its own, so one bad value does not discard the rest of the search. An
// overlong query becomes empty and is not cut, and a script other than the exact word devanagari
// means Hk.
SearchRouteState readSearchRoute(const Json& raw) {
  SearchRouteState state;
  const Json query = member(raw, "query");
  if (query.is_string() && runtime::utf16Length(query.get_ref<const std::string&>()) <= maxSearchQueryLength)
    state.query = query.get<std::string>();
  state.page = readPage(member(raw, "page"));
  state.literature = readLiterature(member(raw, "literature"));
  state.controls.alpha = readSearchTuning(member(raw, "alpha")).value_or(DEFAULT_SEARCH_ALPHA);
  state.controls.similarity = readSearchTuning(member(raw, "similarity")).value_or(DEFAULT_SEARCH_SIMILARITY);
  state.controls.script = member(raw, "script") == "devanagari" ? SearchScript::Devanagari : SearchScript::Hk;
  return state;
}

// Leaves out whatever equals its default, so a plain search has no parameters and a second page
// adds just verse[page]=2. readSearchRoute fills the gaps from the same constants; the two must
// change together or old addresses change meaning.
runtime::FormPairs searchRouteParams(const SearchRouteState& state) {
  runtime::FormPairs pairs;
  if (!state.query.empty()) pairs.emplace_back(kQueryParam, state.query);
  if (state.page > 1) pairs.emplace_back(kPageParam, std::to_string(state.page));
  for (std::size_t i = 0; i < state.literature.size(); ++i)
    pairs.emplace_back(std::string(kLiteraturePrefix) + std::to_string(i) + "]", state.literature[i]);
  if (state.controls.alpha != DEFAULT_SEARCH_ALPHA)
    pairs.emplace_back("alpha", runtime::numberToString(state.controls.alpha));
  if (state.controls.similarity != DEFAULT_SEARCH_SIMILARITY)
    pairs.emplace_back("similarity", runtime::numberToString(state.controls.similarity));
  if (state.controls.script != SearchScript::Hk) pairs.emplace_back("script", searchScriptName(state.controls.script));
  return pairs;
}

std::string searchRouteURL(const SearchRouteState& state) {
  const auto pairs = searchRouteParams(state);
  if (pairs.empty()) return std::string(SEARCH_ROUTE_PATH);
  return std::string(SEARCH_ROUTE_PATH) + "?" + runtime::serializeForm(pairs);
}

// Covers every name that begins with verse[, including ones searchRouteFromParams ignores, so that
// replaceSearchParams leaves no stale filter index behind.
bool isSearchParam(std::string_view name) {
  return name.starts_with("verse[") || name == "alpha" || name == "similarity" || name == "script";
}

// Gathers the parameters as raw text and leaves checking the values to readSearchRoute. Unknown
// names are ignored.
SearchRouteState searchRouteFromParams(const runtime::FormPairs& params) {
  Json raw = Json::object();
  std::map<int, std::string> literature;
  for (const auto& [name, value] : params) {
    if (name == kQueryParam || name == kPageParam || name == "alpha" || name == "similarity" || name == "script") {
      const std::string key = name == kQueryParam ? "query" : name == kPageParam ? "page" : name;
      // The first of several equal parameters wins, even when its value later turns out to be
      // unusable.
      if (!raw.contains(key)) raw[key] = value;
      continue;
    }
    // A name that consists of the prefix alone ends in an opening bracket and is dropped here.
    // What remains is at least one character longer than the prefix, so the length computed below
    // cannot wrap around.
    if (!name.starts_with(kLiteraturePrefix) || name.back() != ']') continue;
    const auto index =
        std::string_view(name).substr(kLiteraturePrefix.size(), name.size() - kLiteraturePrefix.size() - 1);
    // An index has one accepted spelling: 0 and 12 pass, while 07 and an empty index do not. Three
    // digits at most also keep stoi in range.
    if (!isDigits(index) || index.size() > 3 || (index.size() > 1 && index[0] == '0')) continue;
    const int i = std::stoi(std::string(index));
    // For a repeated index, emplace keeps the first value.
    if (i < static_cast<int>(MAX_LITERATURE_FILTER)) literature.emplace(i, value);
  }
  Json names = Json::array();
  for (const auto& [i, name] : literature) names.push_back(name);
  raw["literature"] = std::move(names);
  return readSearchRoute(raw);
}

std::optional<SearchRouteState> searchRouteFromAddress(std::string_view address) {
  // The base lets a relative address be resolved. Only the path is compared afterwards, not the
  // host, so a full address on another host with the same path is read too.
  const auto base = runtime::parseUrl("https://kirav.invalid/");
  const auto url = runtime::parseUrl(address, &*base);
  if (!url || url->opaque || url->pathname() != SEARCH_ROUTE_PATH) return std::nullopt;
  return searchRouteFromParams(runtime::parseForm(url->query.value_or("")));
}

// Keeps unrelated parameters in their order and puts the search ones after them. The old search
// parameters are removed as a group, because a default value has no new pair that could overwrite
// the old one.
runtime::FormPairs replaceSearchParams(const runtime::FormPairs& current, const SearchRouteState& state) {
  runtime::FormPairs out;
  for (const auto& pair : current)
    if (!isSearchParam(pair.first)) out.push_back(pair);
  for (auto& pair : searchRouteParams(state)) out.push_back(std::move(pair));
  return out;
}

// The tuning controls have no place in this shape, which is why searchStateFromInterface takes
// them as a separate argument.
Json searchInterfaceState(const SearchRouteState& state) {
  Json names = Json::array();
  for (const auto& n : state.literature) names.push_back(n);
  Json verse = Json::object();
  verse["query"] = state.query;
  verse["page"] = state.page;
  verse["refinementList"] = Json{{"literature_name", names}};
  return Json{{"verse", verse}};
}

// Interface values go through readSearchRoute just like address values, so page, names and query
// length are limited again here.
SearchRouteState searchStateFromInterface(const Json& ui, const SearchControls& controls) {
  const Json verse = member(ui, "verse");
  Json raw = Json::object();
  raw["query"] = member(verse, "query");
  raw["page"] = member(verse, "page");
  raw["literature"] = member(member(verse, "refinementList"), "literature_name");
  raw["alpha"] = controls.alpha;
  raw["similarity"] = controls.similarity;
  raw["script"] = searchScriptName(controls.script);
  return readSearchRoute(raw);
}

// Similarity and distance run in opposite directions: a similarity of 0.7 gives a distance of 0.3.
// Rounding removes the binary residue of 1 - 0.7, which would otherwise show up as
// 0.30000000000000004 in the vector query.
double searchDistanceThreshold(double similarity) { return runtime::mathRound((1 - similarity) * 10) / 10; }

// Alpha and threshold matter for the verse collection alone. A name that is neither verse nor book
// gets the last field list.
Json collectionSearchParameters(std::string_view collection, double alpha, std::optional<double> threshold) {
  Json p = Json::object();
  if (collection == "verse") {
    // query_by, its weights and the prefix flags are matched by position, so a field added to one
    // list needs an entry in the other two. Prefix matching is off for the embedding, the fifth
    // entry.
    p["query_by"] = "literature_eng, name_original, name_transliteration, name_translation, verse_meta_embedding";
    p["query_by_weights"] = "4, 1, 1, 2, 1";
    p["prefix"] = "true, true, true, true, false";
    p["exclude_fields"] = "verse_meta, verse_meta_embedding";
    // The brackets stay empty because no vector is sent from here. With alpha 0.5 and no threshold
    // the text reads verse_meta_embedding:([], distance_threshold:0.6, alpha:0.5).
    p["vector_query"] = "verse_meta_embedding:([], distance_threshold:" +
                        (threshold ? runtime::numberToString(*threshold) : std::string("0.6")) +
                        ", alpha:" + runtime::numberToString(alpha) + ")";
  } else if (collection == "book") {
    p["query_by"] =
        "book_name, name_original, name_transliteration, name_translation, content_original, "
        "content_transliteration, content_translation";
  } else {
    p["query_by"] =
        "name_original, name_transliteration, name_translation, content_original, content_transliteration, "
        "content_translation";
  }
  return p;
}

// Two names A and B give literature_name:=[A,B] with each name in backticks, so commas and
// brackets inside a name do not split it. If no name is usable the result is empty, which the
// callers treat as an unfiltered search.
std::string literatureFilter(const std::vector<std::string>& literature) {
  std::string values;
  for (const auto& name : literature) {
    // Inside backticks nothing can be escaped, so such a name would end the quote early.
    if (name.empty() || name.find('`') != std::string::npos) continue;
    if (!values.empty()) values += ',';
    values += '`' + name + '`';
  }
  if (values.empty()) return {};
  return "literature_name:=[" + values + "]";
}

// Builds one search for an unfiltered request and two for a filtered one. readSearchAnswer relies
// on that number and on the order, with the page of hits first.
Json multiSearchBody(const SearchRequest& request) {
  const Json params = collectionSearchParameters("verse", request.alpha, request.threshold);
  // An empty query becomes the wildcard that matches all documents.
  const std::string q = request.query.empty() ? "*" : request.query;
  const std::string filter = literatureFilter(request.literature);
  Json page = params;
  page["collection"] = "verse";
  page["q"] = q;
  page["facet_by"] = "literature_name";
  if (!filter.empty()) page["filter_by"] = filter;
  page["max_facet_values"] = SEARCH_FACET_VALUES;
  page["page"] = std::clamp(request.page, 1, MAX_SEARCH_PAGE);
  page["per_page"] = SEARCH_HITS_PER_PAGE;
  Json searches = Json::array({page});
  // The facet counts of the filtered search cover only documents that pass the filter. This second
  // search repeats the query without it, so the other names keep their counts and can still be
  // offered.
  if (!filter.empty()) {
    Json counts = params;
    counts["collection"] = "verse";
    counts["q"] = q;
    counts["facet_by"] = "literature_name";
    counts["max_facet_values"] = SEARCH_FACET_VALUES;
    counts["page"] = 1;
    // Only the counts are wanted, so no hits are requested.
    counts["per_page"] = 0;
    searches.push_back(std::move(counts));
  }
  return Json{{"searches", searches}};
}

// Splits text at the mark tags into marked and unmarked runs. Both tags act as switches, so
// unbalanced ones do no harm to the text, and other tags stay as literal characters. For example,
// a<mark>b</mark><mark>c</mark> gives a unmarked and bc marked.
std::vector<HighlightPiece> highlightPieces(std::string_view text) {
  static constexpr std::string_view kOpen = "<mark>", kClose = "</mark>";
  std::vector<HighlightPiece> out;
  bool marked = false;
  std::string run;
  auto emit = [&] {
    if (run.empty()) return;
    // Neighbouring runs with the same marking are joined, so the pieces alternate between marked
    // and unmarked.
    if (!out.empty() && out.back().marked == marked)
      out.back().text += run;
    else
      out.push_back({run, marked});
    run.clear();
  };
  std::size_t i = 0;
  while (i < text.size()) {
    if (text.substr(i, kOpen.size()) == kOpen) {
      emit();
      marked = true;
      i += kOpen.size();
    } else if (text.substr(i, kClose.size()) == kClose) {
      emit();
      marked = false;
      i += kClose.size();
    } else {
      run += text[i++];
    }
  }
  emit();
  // Done after joining, when a piece has all its bytes. Repairing each run earlier could damage a
  // character whose bytes were split between two runs.
  for (auto& p : out) p.text = runtime::toWellFormedUtf8(p.text);
  return out;
}

// Turns records into hits and silently drops those without verse text or without a location that
// resolves to a reader path. Live answers and reference output both come through here. A value
// that is not an array gives an empty list.
std::vector<VerseHit> kiravLiteratureHits(const Json& hits, const SiteIdentity& site) {
  std::vector<VerseHit> out;
  if (!hits.is_array()) return out;
  std::set<std::string> seen;
  for (const auto& record : hits) {
    if (out.size() >= MAX_HELD_HITS) break;
    if (!record.is_object()) continue;
    VerseHit hit;
    hit.nameOriginal = textOr(record, "name_original");
    hit.nameTransliteration = textOr(record, "name_transliteration");
    hit.nameTranslation = textOr(record, "name_translation");
    if (!hasKiravVerseText(hit.nameOriginal, hit.nameTransliteration, hit.nameTranslation)) continue;
    const auto loc = kiravLiteratureLocation(textOr(record, "loc"), site);
    if (!loc) continue;
    const auto parts = readerPathParts(*loc);
    if (!parts || parts->empty()) continue;
    // Checked after the other tests, so a refused record does not claim its location and a later
    // usable record can still take it.
    if (!seen.insert(*loc).second) continue;
    hit.loc = *loc;
    hit.literatureName = runtime::truncateUtf16(textOr(record, "literature_name"), MAX_LITERATURE_NAME_LENGTH);
    hit.nameOriginalLanguage = optionalText(record, "name_original_language");
    // An overlong language value is dropped, not cut.
    if (hit.nameOriginalLanguage && hit.nameOriginalLanguage->size() > 32) hit.nameOriginalLanguage.reset();
    if (auto d = optionalText(record, "description"); d && !runtime::isBlank(*d))
      hit.description = runtime::trimText(*d);
    // The id may arrive as text or as an integer; both end up as text.
    if (auto id = optionalText(record, "document_id"))
      hit.documentId = runtime::truncateUtf16(*id, 256);
    else if (const Json n = member(record, "document_id"); n.is_number_integer())
      hit.documentId = runtime::numberToString(n.get<double>());
    // These unmarked pieces are the default. readSearchAnswer replaces them where the service sent
    // a highlight.
    hit.original = plainPieces(hit.nameOriginal);
    hit.transliteration = plainPieces(hit.nameTransliteration);
    hit.translation = plainPieces(hit.nameTranslation);
    out.push_back(std::move(hit));
  }
  return out;
}

// An absent description is written as null, while an absent language or document id leaves its key
// out. Readers of this JSON must handle both forms.
Json verseHitJson(const VerseHit& hit) {
  auto pieces = [](const std::vector<HighlightPiece>& ps) {
    Json a = Json::array();
    for (const auto& p : ps) a.push_back(Json{{"text", p.text}, {"marked", p.marked}});
    return a;
  };
  Json j = Json::object();
  j["loc"] = hit.loc;
  j["literature_name"] = hit.literatureName;
  j["name_original"] = hit.nameOriginal;
  if (hit.nameOriginalLanguage) j["name_original_language"] = *hit.nameOriginalLanguage;
  j["name_transliteration"] = hit.nameTransliteration;
  j["name_translation"] = hit.nameTranslation;
  j["description"] = hit.description ? Json(*hit.description) : Json(nullptr);
  if (hit.documentId) j["document_id"] = *hit.documentId;
  j["original"] = pieces(hit.original);
  j["transliteration"] = pieces(hit.transliteration);
  j["translation"] = pieces(hit.translation);
  return j;
}

// Checks an answer and turns it into a page. A structural fault refuses the whole answer with
// Invalid, while a well-formed document that is unfit for display is merely left out. The filtered
// flag must say whether the request carried a filter, since it decides how many results are
// expected.
SearchPage readSearchAnswer(const Json& answer, const SiteIdentity& site, bool filtered) {
  const auto invalid = [] { return SearchError(SearchErrorCode::Invalid, std::string(SEARCH_UNAVAILABLE)); };
  if (!answer.is_object() || !answerWithinBounds(answer)) throw invalid();
  const Json results = member(answer, "results");
  if (!results.is_array() || results.size() != (filtered ? 2u : 1u)) throw invalid();
  // In a multi-search, one search can fail while the HTTP status still reports success, so each
  // result is checked for its own error.
  for (const auto& r : results)
    if (!r.is_object() || r.contains("error")) throw invalid();
  const Json& main = results[0];
  SearchPage page;
  const Json found = member(main, "found");
  if (!found.is_number_integer() || found.get<std::int64_t>() < 0) throw invalid();
  page.found = found.get<std::int64_t>();
  // An absent or unusable page number is read as page 1.
  page.page = readPage(member(main, "page"));
  const Json hits = member(main, "hits");
  if (!hits.is_array() || hits.size() > kMaxAnswerHits) throw invalid();
  Json documents = Json::array();
  for (const auto& h : hits) {
    const Json doc = member(h, "document");
    // The validator's result is truthy when it has found a problem.
    if (!doc.is_object() || verseDocumentSchema().validate(doc)) throw invalid();
    documents.push_back(doc);
  }
  page.hits = kiravLiteratureHits(documents, site);
  // Highlights by location: the normalised list dropped some documents. The first document
  // of each location is the one kept.
  std::map<std::string, std::size_t, std::less<>> first;
  // The loop above has already made sure that each hit has a document object, so direct indexing
  // is fine here.
  for (std::size_t i = 0; i < hits.size(); ++i)
    if (auto loc = kiravLiteratureLocation(textOr(hits[i]["document"], "loc"), site)) first.emplace(*loc, i);
  for (auto& hit : page.hits) {
    const auto at = first.find(hit.loc);
    if (at == first.end()) continue;
    const Json& h = hits[at->second];
    if (auto v = highlighted(h, "name_original")) hit.original = highlightPieces(*v);
    if (auto v = highlighted(h, "name_transliteration")) hit.transliteration = highlightPieces(*v);
    if (auto v = highlighted(h, "name_translation")) hit.translation = highlightPieces(*v);
  }
  // With a filter, the counts come from the second, unfiltered search.
  const Json& countsFrom = results[filtered ? 1 : 0];
  const Json facets = member(countsFrom, "facet_counts");
  if (!facets.is_null() && !facets.is_array()) throw invalid();
  if (facets.is_array()) {
    for (const auto& f : facets) {
      if (textOr(f, "field_name") != "literature_name") continue;
      const Json counts = member(f, "counts");
      if (!counts.is_array() || counts.size() > kMaxFacetCounts) throw invalid();
      for (const auto& c : counts) {
        const auto value = optionalText(c, "value");
        const Json n = member(c, "count");
        if (!value || !n.is_number_integer() || n.get<std::int64_t>() < 0) throw invalid();
        // An empty or overlong name could not be used as a filter, since readLiterature would drop
        // it. It is skipped without refusing the answer.
        if (value->empty() || runtime::utf16Length(*value) > MAX_LITERATURE_NAME_LENGTH) continue;
        page.literatureCounts.push_back({*value, n.get<std::int64_t>()});
      }
    }
  }
  return page;
}

// ---- client ----

SearchClient::SearchClient(SearchClientOptions options) : options_(std::move(options)) {
  // Gives a default wait when the caller supplied none; a supplied one must likewise return false
  // to end the search as cancelled.
  if (!options_.wait) {
    options_.wait = [](std::chrono::milliseconds d, std::stop_token stop) {
      std::mutex m;
      std::condition_variable_any cv;
      std::unique_lock lock(m);
      // The predicate stays false, so the wait ends by timeout or by a stop request and not by a
      // spurious wake-up.
      cv.wait_for(lock, stop, d, [] { return false; });
      return !stop.stop_requested();
    };
  }
}

// Sends the request at most twice. A status of 500 or above, a network error and a timeout lead to
// the second attempt; other failures end the search at once. If both attempts fail this way, the
// caller gets Network, even when the server did answer with a 500.
SearchPage SearchClient::search(const std::string& query, int page, const std::vector<std::string>& literature,
                                std::stop_token stop) {
  const auto fail = [](SearchErrorCode code) { return SearchError(code, std::string(SEARCH_UNAVAILABLE)); };
  // Incomplete settings are refused before anything is sent. The key and the user id become header
  // values, so both must be valid as such.
  if (!options_.http || options_.node.empty() || options_.apiKey.empty() ||
      !runtime::isHttpFieldValue(options_.apiKey) || !runtime::isHttpFieldValue(options_.userId))
    throw fail(SearchErrorCode::Refused);
  SearchRequest request{query, page, literature, options_.alpha, options_.threshold};
  // Taken from the filter text and not from the list, because a list with no usable name sends no
  // filter. The flag then agrees with the number of searches in the body.
  const bool filtered = !literatureFilter(literature).empty();
  const std::string body = runtime::writeJson(multiSearchBody(request));
  for (int attempt = 0;; ++attempt) {
    if (stop.stop_requested()) throw fail(SearchErrorCode::Cancelled);
    const bool last = attempt >= 1;
    // Built anew for each attempt, because open takes the request by move. The body text is shared
    // by both attempts.
    runtime::HttpRequest http;
    http.method = "POST";
    http.url = options_.node + "/multi_search";
    http.headers = {{"Content-Type", "application/json"},
                    {"Accept", "application/json"},
                    {"X-TYPESENSE-API-KEY", options_.apiKey},
                    {"x-typesense-user-id", options_.userId}};
    http.body = runtime::bytesOf(body);
    http.maxBodyBytes = MAX_SEARCH_ANSWER_BYTES;
    // Counts attempts, so a retried search adds two.
    ++sent_;
    bool retry = false;
    try {
      auto transfer = options_.http->open(std::move(http));
      auto response = transfer->send(stop);
      if (response.status >= 500) {
        retry = true;
      } else if (response.status < 200 || response.status > 299) {
        throw fail(SearchErrorCode::Status);
      } else {
        const Json answer = runtime::readBoundedJson(response, MAX_SEARCH_ANSWER_BYTES, stop);
        return readSearchAnswer(answer, options_.site, filtered);
      }
    } catch (const runtime::HttpError& e) {
      // The stop token is checked as well, so that a transport error during cancellation is
      // reported as Cancelled and not retried.
      if (e.code() == runtime::HttpErrorCode::Cancelled || stop.stop_requested())
        throw fail(SearchErrorCode::Cancelled);
      if (e.code() == runtime::HttpErrorCode::Refused || e.code() == runtime::HttpErrorCode::InvalidRequest)
        throw fail(SearchErrorCode::Refused);
      if (e.code() != runtime::HttpErrorCode::Network && e.code() != runtime::HttpErrorCode::Timeout)
        throw fail(SearchErrorCode::Invalid);
      retry = true;
    } catch (const runtime::AbortError&) {
      throw fail(SearchErrorCode::Cancelled);
    } catch (const runtime::ApiRequestError&) {
      throw fail(SearchErrorCode::Invalid);
    }
    if (!retry) throw fail(SearchErrorCode::Invalid);
    if (last) throw fail(SearchErrorCode::Network);
    // A stop request during the pause ends the search without a second attempt.
    if (!options_.wait(options_.retryInterval, stop)) throw fail(SearchErrorCode::Cancelled);
  }
}

// ---- hits and sessions ----

std::string SearchHits::key(std::string_view query, const std::vector<std::string>& literature) {
  // Names are added in the given order, so the same names in another order make a different key.
  // The sorted list from readLiterature avoids this.
  std::string k(query);
  for (const auto& n : literature) {
    k += '\n';
    k += n;
  }
  return k;
}

// The pointer is valid only as long as the window is kept; add may evict it when a new key
// arrives.
const SearchHits::Window* SearchHits::find(const std::string& key) const {
  const auto it = windows_.find(key);
  return it == windows_.end() ? nullptr : &it->second;
}

std::size_t SearchHits::held(const std::string& key) const {
  const auto* w = find(key);
  return w ? w->hits.size() : 0;
}

// Keeps one unbroken run of pages for each search. A page next to the run extends it, a page
// inside it changes no hits, and a distant page starts a new run. pageSizes has one entry for each
// page from firstPage to lastPage, and its sum must equal the number of hits, since range and the
// trimming below depend on it.
void SearchHits::add(const std::string& key, const SearchPage& page) {
  auto it = windows_.find(key);
  if (it == windows_.end()) {
    // Eviction happens only for a new key, and order_ has the key that was added to longest ago in
    // front.
    if (windows_.size() >= kMaxKeptSearches && !order_.empty()) {
      windows_.erase(order_.front());
      order_.erase(order_.begin());
    }
    it = windows_.emplace(key, Window{}).first;
  }
  // Moves the key to the back. Only adding does this; looking a search up with find does not keep
  // it from eviction.
  order_.erase(std::remove(order_.begin(), order_.end(), key), order_.end());
  order_.push_back(key);
  Window& w = it->second;
  w.found = page.found;
  // A page without counts does not wipe the counts already held. A last page below the first page
  // marks an empty window.
  if (!page.literatureCounts.empty() || w.lastPage < w.firstPage) w.literatureCounts = page.literatureCounts;
  const bool empty = w.lastPage < w.firstPage;
  const bool after = !empty && page.page == w.lastPage + 1;
  const bool before = !empty && page.page == w.firstPage - 1;
  if (!empty && !after && !before) {
    if (page.page >= w.firstPage && page.page <= w.lastPage) return;  // already held
    w = Window{};
  }
  std::set<std::string> locs;
  for (const auto& h : w.hits) locs.insert(h.loc);
  std::vector<VerseHit> fresh;
  // Results can shift between requests, so a verse may turn up again on the next page. It stays
  // where it was first stored, and the page size recorded below counts only the new hits.
  for (const auto& h : page.hits)
    if (locs.insert(h.loc).second) fresh.push_back(h);
  if (w.lastPage < w.firstPage) {
    w.firstPage = w.lastPage = page.page;
    w.hits = std::move(fresh);
    w.pageSizes = {w.hits.size()};
  } else if (after) {
    w.lastPage = page.page;
    w.pageSizes.push_back(fresh.size());
    w.hits.insert(w.hits.end(), fresh.begin(), fresh.end());
    // Too many: the oldest pages go; "previous" brings them back.
    while (w.hits.size() > MAX_HELD_HITS && w.firstPage < w.lastPage) {
      // Whole pages are removed so that pageSizes stays in step. If the limit were 50, pages 1 to
      // 3 with 20 hits each would make 60; dropping page 1 leaves 40 hits and firstPage 2.
      w.hits.erase(w.hits.begin(), w.hits.begin() + static_cast<std::ptrdiff_t>(w.pageSizes.front()));
      w.pageSizes.erase(w.pageSizes.begin());
      ++w.firstPage;
    }
  } else {
    w.firstPage = page.page;
    w.pageSizes.insert(w.pageSizes.begin(), fresh.size());
    w.hits.insert(w.hits.begin(), fresh.begin(), fresh.end());
    // When pages are added in front, trimming takes them from the back, so the page just fetched
    // is kept. Stopping at one page leaves the window non-empty.
    while (w.hits.size() > MAX_HELD_HITS && w.firstPage < w.lastPage) {
      w.hits.resize(w.hits.size() - w.pageSizes.back());
      w.pageSizes.pop_back();
      --w.lastPage;
    }
  }
  if (w.hits.size() > MAX_HELD_HITS) {  // one page larger than the whole limit
    w.hits.resize(MAX_HELD_HITS);
    w.pageSizes.back() = MAX_HELD_HITS;
  }
}

// Gives the half-open range of hit positions for the pages first to last, cut to what is held.
// With firstPage 2 and page sizes 20, 15 and 20, asking for pages 3 to 3 gives 20 to 35.
std::pair<std::size_t, std::size_t> SearchHits::Window::range(int first, int last) const {
  first = std::max(first, firstPage);
  last = std::min(last, lastPage);
  std::size_t begin = 0, end = 0;
  for (int p = firstPage; p <= lastPage; ++p) {
    const std::size_t n = pageSizes[static_cast<std::size_t>(p - firstPage)];
    if (p < first) begin += n;
    if (p <= last) end += n;
  }
  // No requested page is held, so the range is empty, with both ends at the same position.
  if (last < first) return {begin, begin};
  return {begin, end};
}

std::shared_ptr<SearchSession> SearchSessions::select(double alpha, double threshold,
                                                      const std::optional<std::string>& account,
                                                      const std::optional<std::string>& sessionUser) {
  // A client is made for one alpha and one threshold, so a change discards both sessions. Callers
  // that still hold a shared pointer keep their old session alive.
  if (alpha != alpha_ || threshold != threshold_) {
    anonymous_.reset();
    account_.reset();
    alpha_ = alpha;
    threshold_ = threshold;
  }
  // An account session ends as soon as the signed-in user is gone or is someone else, even when
  // this call asks for no account. The inner account is set whenever account_ is, so it can be
  // dereferenced.
  if (account_ && (!sessionUser || *sessionUser != *account_->account)) account_.reset();
  // The account session is used only when the requested account is also the signed-in user.
  // Otherwise the call falls through to the anonymous session, and a still matching account
  // session is kept for later.
  if (account && sessionUser && *account == *sessionUser) {
    if (account_ && account_->account != account) account_.reset();
    if (!account_) {
      account_ = std::make_shared<SearchSession>();
      account_->client = factory_(alpha, threshold, account);
      account_->account = account;
    }
    return account_;
  }
  if (!anonymous_) {
    anonymous_ = std::make_shared<SearchSession>();
    anonymous_->client = factory_(alpha, threshold, std::nullopt);
  }
  return anonymous_;
}

// ---- routing ----

SearchRouting::SearchRouting(runtime::Executor& timers, SearchRouteState initial, SearchRoutingHooks hooks)
    : timers_(timers),
      hooks_(std::move(hooks)),
      state_(std::move(initial)),
      initialUrl_(searchRouteURL(state_)),
      alive_(std::make_shared<bool>(true)) {}

// Cancels a pending write, since its callback uses this object.
SearchRouting::~SearchRouting() { cancel(); }

void SearchRouting::start() {
  started_ = true;
  ready_ = true;
}

void SearchRouting::cancel() {
  if (timer_) timers_.cancelTimer(*timer_);
  timer_.reset();
}

// The interface state does not own the tuning controls, so the current ones are kept over whatever
// the incoming state carries.
void SearchRouting::interfaceChanged(const SearchRouteState& state) {
  const SearchControls controls = state_.controls;
  state_ = state;
  state_.controls = controls;
  schedule();
}

void SearchRouting::setControls(const SearchControls& controls) {
  state_.controls = controls;
  schedule();
}

// Each change restarts the delay, so a burst of typing leads to one write. Before start, or
// without focus, nothing is scheduled, but the changed state is kept for a later write.
void SearchRouting::schedule() {
  if (!started_ || (hooks_.isFocused && !hooks_.isFocused())) return;
  cancel();
  // The callback holds only a weak reference, so it can tell that the object is gone before
  // touching any member.
  std::weak_ptr<bool> alive = alive_;
  timer_ = timers_.postDelayed(DEBOUNCE_MS, [this, alive] {
    if (alive.expired()) return;
    timer_.reset();
    write();
  });
}

// Commits the address only if it differs from the last one written, or from the initial one when
// none has been written yet. Focus is checked again because it may have been lost during the
// delay.
void SearchRouting::write() {
  if (!started_ || (hooks_.isFocused && !hooks_.isFocused())) return;
  const std::string url = searchRouteURL(state_);
  if (lastWritten_ ? url == *lastWritten_ : url == initialUrl_) return;
  // Recorded before commit, so a hook that leads back here with the same state finds nothing to
  // write.
  lastWritten_ = url;
  if (hooks_.commit) hooks_.commit(url);
}

// Writes now instead of waiting for the delay. The anchor is remembered even if write then finds
// nothing to commit, and a call without a location keeps the previous anchor.
void SearchRouting::flush(const std::optional<std::string>& verseLocation) {
  if (verseLocation) anchor_ = verseLocation;
  cancel();
  write();
}

// Applies a state that came from outside, such as from an address, and hands it to the interface.
// Unless forced, an address equal to the last one written is ignored, which keeps our own writes
// from coming back as a restore.
void SearchRouting::restore(const SearchRouteState& state, bool force) {
  const std::string url = searchRouteURL(state);
  // Before start the state is applied even if the address looks unchanged.
  if (!ready_) force = true;
  if (!force && lastWritten_ && url == *lastWritten_) return;
  // Drops a pending write, which belonged to the state being replaced.
  cancel();
  if (state.controls != state_.controls && hooks_.restoreControls) hooks_.restoreControls(state.controls);
  state_ = state;
  // Marks the restored address as written before the interface is told. The change this may report
  // back then produces the same address, and write ignores it.
  if (ready_) lastWritten_ = url;
  if (hooks_.pushInterface) hooks_.pushInterface(state);
}

// Carries highlighting over to another text by whole words: words found in marked pieces are
// marked wherever they occur in the plain text. With rama marked, the text rama sita rama gives
// rama marked, sita with its two spaces unmarked, and rama marked. Only spaces separate words, so
// attached punctuation prevents a match.
std::vector<HighlightPiece> remark(std::string_view plain, const std::vector<HighlightPiece>& highlighted) {
  std::set<std::string> words;
  for (const auto& p : highlighted) {
    if (!p.marked) continue;
    std::size_t at = 0;
    while (at < p.text.size()) {
      // find returns npos for the last word, and the minimum turns that into the end of the text.
      const auto end = std::min(p.text.find(' ', at), p.text.size());
      if (end > at) words.insert(p.text.substr(at, end - at));
      at = end + 1;
    }
  }
  std::vector<HighlightPiece> out;
  auto add = [&](std::string_view text, bool marked) {
    if (text.empty()) return;
    if (!out.empty() && out.back().marked == marked)
      out.back().text += text;
    else
      out.push_back({std::string(text), marked});
  };
  std::size_t at = 0;
  while (at < plain.size()) {
    const auto end = std::min(plain.find(' ', at), plain.size());
    const auto word = plain.substr(at, end - at);
    add(word, words.count(std::string(word)) > 0);
    // The space goes in unmarked, so two marked neighbours stay separate pieces and the original
    // spacing is preserved.
    if (end < plain.size()) add(" ", false);
    at = end + 1;
  }
  return out;
}

// ---- search box ----

std::optional<std::string> searchBoxQuery(std::string_view typed, SearchScript script, bool composing,
                                          const std::function<std::string(std::string_view)>& hkToDevanagari) {
  // While an input method is still composing, the text is unfinished, so no query is given. This
  // differs from an empty string, which is a real, empty query.
  if (composing) return std::nullopt;
  std::string text = runtime::truncateUtf16(runtime::toWellFormedUtf8(typed), maxSearchQueryLength);
  // Cut a second time, because conversion can change the length and readSearchRoute would drop an
  // overlong query entirely. Without a converter the typed text is used as it is.
  if (script == SearchScript::Devanagari && hkToDevanagari)
    text = runtime::truncateUtf16(hkToDevanagari(text), maxSearchQueryLength);
  return text;
}

// ---- stored choices ----

std::string searchDisclosureKey(std::string_view panel) {
  // A panel called filters is stored under public-search.disclosure.filters.v1. Changing any part
  // of the key makes earlier choices unreadable.
  std::string key = "public-search.disclosure.";
  key += panel;
  key += ".v1";
  return key;
}

namespace {
// Only the exact words true and false count. An absent value, other text and a storage error all
// give the fallback.
bool readFlag(runtime::KeyValueStore& store, const std::string& key, bool fallback) {
  try {
    const auto v = store.get(key);
    if (v == "true") return true;
    if (v == "false") return false;
  } catch (const runtime::StorageError&) {
  }
  return fallback;
}

void writeFlag(runtime::KeyValueStore& store, const std::string& key, bool value) {
  try {
    store.set(key, value ? "true" : "false");
  } catch (const runtime::StorageError&) {
    // The choice stays for this run only; the next start shows the default.
  }
}
}  // namespace

// Panels are open until the user closes them.
bool readSearchDisclosure(runtime::KeyValueStore& store, std::string_view panel) {
  return readFlag(store, searchDisclosureKey(panel), true);
}
void writeSearchDisclosure(runtime::KeyValueStore& store, std::string_view panel, bool open) {
  writeFlag(store, searchDisclosureKey(panel), open);
}
// References stay hidden until the user shows them.
bool readReferenceVisibility(runtime::KeyValueStore& store) {
  return readFlag(store, std::string(REFERENCE_VISIBILITY_KEY), false);
}
void writeReferenceVisibility(runtime::KeyValueStore& store, bool visible) {
  writeFlag(store, std::string(REFERENCE_VISIBILITY_KEY), visible);
}

// ---- references ----

bool isKiravLiteratureStatus(std::string_view status) {
  return status == "complete" || status == "partial" || status == "rejected" || status == "unavailable" ||
         status == "none";
}

namespace {
// An unknown strategy gives no note, so a new one can appear in the output without breaking the
// view.
std::optional<std::string_view> strategyNote(std::string_view strategy) {
  if (strategy == "broad-semantic") return "Website-default retrieval had no hit; showing broader related material.";
  if (strategy == "site-hybrid") return "Showing related material from the standard site search.";
  if (strategy == "rejected") return "Use a specific calculated proposition, not a chart or method label.";
  if (strategy == "unavailable")
    return "kiravSearch is temporarily unavailable. Retry this focused search before drawing a textual conclusion.";
  if (strategy == "none") return "No sufficiently relevant literature found.";
  return std::nullopt;
}
}  // namespace

// Builds the hits and then the notes in a fixed order: sources searched, partial failures, source
// map, strategy. Missing parts are read as null and simply add no note.
ReferenceView kiravLiteratureReferenceView(const Json& output, const SiteIdentity& site) {
  ReferenceView view;
  view.hits = kiravLiteratureHits(member(output, "hits"), site);
  const Json expansion = member(output, "expansion");
  const Json completed = member(expansion, "completedSources");
  // completedSources takes precedence whenever it is an array, even an empty one. Otherwise the
  // literatures list is used.
  const auto sources = nameList(completed.is_array() ? completed : member(output, "literatures"));
  if (!sources.empty()) view.notes.push_back("Sources searched: " + join(sources, ", "));
  // Failed sources are named only when the status is partial.
  if (member(output, "status") == "partial") {
    const auto failed = nameList(member(expansion, "failedSources"));
    if (!failed.empty()) view.notes.push_back("Partial retrieval: " + join(failed, ", ") + " could not be searched.");
  }
  const Json matches = member(member(output, "discovery"), "literatureMatches");
  if (matches.is_array() && !matches.empty())
    view.notes.push_back("Full-corpus source map: " + std::to_string(matches.size()) +
                         " literatures at the relevance threshold.");
  if (const Json strategy = member(output, "strategy"); strategy.is_string())
    if (auto note = strategyNote(strategy.get_ref<const std::string&>())) view.notes.emplace_back(*note);
  return view;
}

ReferenceView referencePanelBody(std::string_view inputQuery, const std::optional<Json>& output, bool running,
                                 const SiteIdentity& site);

std::string referenceHitLabel(std::string_view location) { return "Open source verse " + std::string(location); }

ReferenceView kiravReferencePanel(std::string_view inputQuery, const std::optional<Json>& output, bool running,
                                  const SiteIdentity& site) {
  // The query line is added after the body, so it appears in each of the panel's states, running
  // ones included.
  ReferenceView view = referencePanelBody(inputQuery, output, running, site);
  view.queryLine = "query: " + runtime::truncateUtf16(inputQuery, maxSearchQueryLength);
  return view;
}

// Shows the output only if it belongs to this query and has a known status. Otherwise the panel is
// either running, with no hits or notes, or finished, with the notice that search is unavailable.
ReferenceView referencePanelBody(std::string_view inputQuery, const std::optional<Json>& output, bool running,
                                 const SiteIdentity& site) {
  const bool hasQuery = !runtime::isBlank(inputQuery);
  bool trusted = false;
  std::string status;
  if (output && output->is_object()) {
    status = textOr(*output, "status");
    // The query is compared as exact text, so output left over from an earlier query is not shown
    // under the new one.
    trusted = textOr(*output, "query") == inputQuery && isKiravLiteratureStatus(status);
  }
  if (trusted) {
    ReferenceView view = kiravLiteratureReferenceView(*output, site);
    // Asking again is offered only where another try could add something, and only with a query to
    // send.
    view.askAction = hasQuery && (status == "partial" || status == "unavailable");
    return view;
  }
  ReferenceView view;
  // A minimal output with just this strategy reuses the normal path, which yields no hits and the
  // one matching note.
  if (!running) view = kiravLiteratureReferenceView(Json{{"strategy", "unavailable"}}, site);
  view.running = running;
  view.askAction = hasQuery;
  return view;
}

}  // namespace kirav::literature
