// The literature screens' view models. Answers have passed the client's bounds already; every
// text that reaches a view is cut to kMaxViewText again, so a view always fits its schema.

#include "kirav/app/literature-views.hpp"

#include <algorithm>

#include "kirav/literature/documents.hpp"
#include "kirav/literature/index.hpp"
#include "kirav/runtime/card-context.hpp"
#include "kirav/runtime/js-string.hpp"
#include "kirav/runtime/number-text.hpp"
#include "kirav/sanskrit/text.hpp"

namespace kirav::app {

namespace {

using runtime::Json;
namespace lit = literature;

// Looks a key up without ever throwing: a value that is not an object, or lacks the key, gives a
// shared static null. Lookups can therefore be chained through absent levels and checked once at
// the end. Otherwise the reference points into j, so j has to outlive it.
const Json& member(const Json& j, std::string_view key) {
  static const Json kNull;
  if (!j.is_object()) return kNull;
  const auto it = j.find(key);
  return it == j.end() ? kNull : *it;
}
// The first row of a list answer (the service answers `limit: 1` selections as lists).
const Json& first(const Json& j) {
  // An object is returned as it is, so both answer shapes work. An empty list, or any other type,
  // gives the static null, which callers catch with is_object().
  static const Json kNull;
  return j.is_array() && !j.empty() ? j.front() : (j.is_object() ? j : kNull);
}
// Follows the path one key at a time; an absent level turns into null and stays null to the end.
// Text is trimmed before the emptiness test, so a value of spaces alone counts as absent. A
// returned string is thus never empty, and callers can use value_or for their fallbacks.
std::optional<std::string> textAt(const Json& j, std::initializer_list<std::string_view> path) {
  const Json* at = &j;
  for (auto key : path) at = &member(*at, key);
  if (!at->is_string()) return std::nullopt;
  std::string s = runtime::trimText(at->get<std::string>());
  if (s.empty()) return std::nullopt;
  return runtime::truncateUtf16(s, kMaxViewText);
}
// Zero stands for "no number": an absent key, the string "3" and the fraction 3.0 all give 0.
// Callers that need a real number test for a value above zero.
std::int64_t intAt(const Json& j, std::string_view key) {
  const Json& v = member(j, key);
  return v.is_number_integer() ? v.get<std::int64_t>() : 0;
}
Json orNull(const std::optional<std::string>& s) { return s ? Json(*s) : Json(nullptr); }

// Empty segments are dropped, so leading, trailing and doubled slashes make no difference:
// "/a//b/" gives "a" and "b". Nothing is decoded here.
std::vector<std::string> splitLocation(std::string_view location) {
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i < location.size()) {
    if (location[i] == '/') {
      ++i;
      continue;
    }
    // After the last slash find returns npos, and the min turns that into the end of the text, so
    // the last part is kept.
    const std::size_t end = std::min(location.find('/', i), location.size());
    parts.emplace_back(location.substr(i, end - i));
    i = end;
  }
  return parts;
}

// The kind's word in the screen's language ("books", "chapters", "sections").
std::string_view kindWord(lit::IndexKind kind) {
  // These words are also the tails of message keys such as "literature.search-books" and
  // "literature.distribution-books", so changing one changes which texts are looked up. Any kind
  // other than Books and Chapters falls to "sections".
  return kind == lit::IndexKind::Books ? "books" : kind == lit::IndexKind::Chapters ? "chapters" : "sections";
}
// "Chapter 3" and its like; English as packages/literature words it.
std::string numbered(std::string_view id, std::int64_t n, Language language) {
  // The id becomes part of the key: "chapter" with n = 3 asks for "literature.chapter" and fills
  // its {n} with "3".
  return msg(std::string("literature.") + std::string(id), language, {{"n", std::to_string(n)}});
}

// Only the label is cut. The path goes in untouched, so the caller must pass it already encoded.
Json crumb(std::string label, std::string path) {
  return Json{{"label", runtime::truncateUtf16(label, 500)}, {"path", std::move(path)}};
}

// The verse's containers, as ReaderVerseFields gives them.
lit::VerseContainers containersOf(const Json& verse) {
  lit::VerseContainers c;
  c.number = intAt(verse, "number");
  const Json& section = member(verse, "section");
  // A verse in a section reaches its chapter through that section; a verse without one carries the
  // chapter directly. The book, epic and section fields are filled only when a chapter was found,
  // while the hymn name is read in either case.
  const Json& chapter = section.is_object() ? member(section, "chapter") : member(verse, "chapter");
  if (chapter.is_object()) {
    c.chapter = intAt(chapter, "number");
    if (section.is_object()) c.section = intAt(section, "number");
    const Json& book = member(chapter, "book");
    c.bookName = textAt(book, {"book_name"});
    c.epicName = textAt(book, {"epic", "epic_name"});
  }
  c.hymnName = textAt(verse, {"hymn", "hymn_name"});
  return c;
}

}  // namespace

// Encodes each part on its own and then joins them, so the separating slashes are not encoded
// themselves. No parts at all gives "/", the library's own path.
std::string encodeReaderPath(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) out += "/" + lit::encodeUriComponent(p);
  return out.empty() ? "/" : out;
}

// Takes a plain location, not an encoded one: encoding a path twice would escape its percent signs
// again. Slashes are tidied on the way, and the result always starts with one.
std::string encodeLocationPath(std::string_view location) { return encodeReaderPath(splitLocation(location)); }

std::string sourceLanguageCode(std::string_view value) { return sanskrit::sourceLanguage(value).code; }

// Flattens the three lists of the answer into one, books first, then epics, then hymns, keeping
// the order of rows within each. A kind that is absent or not a list is passed over.
std::vector<lit::LibraryItem> libraryItemsFromAnswer(const Json& data) {
  std::vector<lit::LibraryItem> items;
  const std::pair<std::string_view, std::string_view> kinds[] = {
      {"book", "book_name"}, {"epic", "epic_name"}, {"hymn", "hymn_name"}};
  for (const auto& [kind, nameKey] : kinds) {
    const Json& rows = member(data, kind);
    if (!rows.is_array()) continue;
    for (const Json& row : rows) {
      // The limit is shared by all kinds. The break leaves only the inner loop, but the size stays
      // at the limit, so later kinds stop at their first row too.
      if (items.size() >= lit::MAX_LIBRARY_ITEMS) break;
      lit::LibraryItem item;
      item.kind = std::string(kind);
      item.id = textAt(row, {"_id"}).value_or("");
      item.name = textAt(row, {nameKey}).value_or("");
      // The name is what the item's path is built from, so a row without one could not be opened
      // and is left out. An absent id is tolerated and stays empty.
      if (item.name.empty()) continue;
      item.original = textAt(row, {"name", "original"});
      item.transliteration = textAt(row, {"name", "transliteration", "english"});
      item.translation = textAt(row, {"name", "translation", "english"});
      const Json& tags = member(row, "tags");
      if (tags.is_array())
        for (const Json& link : tags)
          if (auto tag = textAt(link, {"tag", "tag_name"})) item.tags.push_back(*tag);
      items.push_back(std::move(item));
    }
  }
  return items;
}

// Applies the view's own limits on top of the ones used while reading: at most kMaxViewList items,
// 64 tags for each and 200 UTF-16 units for a tag. Absent texts become null, not empty strings.
Json libraryItemsView(const std::vector<lit::LibraryItem>& items) {
  Json out = Json::array();
  for (const auto& item : items) {
    if (out.size() >= kMaxViewList) break;
    Json tags = Json::array();
    for (const auto& t : item.tags)
      if (tags.size() < 64) tags.push_back(runtime::truncateUtf16(t, 200));
    out.push_back({{"kind", item.kind},
                   {"name", item.name},
                   {"path", encodeReaderPath({item.name})},
                   {"original", orNull(item.original)},
                   {"english", orNull(item.translation)},
                   {"transliteration", orNull(item.transliteration)},
                   {"tags", std::move(tags)}});
  }
  return out;
}

// Gives facts only for a verse with an id and a number above zero; an absent number reads as 0 and
// is refused by the same test. The other texts are optional and become empty strings, which
// verseView later turns into null where the view allows it.
std::optional<VerseFacts> verseFacts(const Json& verse) {
  if (!verse.is_object()) return std::nullopt;
  VerseFacts f;
  f.id = textAt(verse, {"_id"}).value_or("");
  f.number = intAt(verse, "number");
  if (f.id.empty() || f.number <= 0) return std::nullopt;
  f.location = lit::verseLocation(containersOf(verse));
  f.original = textAt(verse, {"name", "original"}).value_or("");
  f.originalLanguage = textAt(verse, {"name", "original_language"}).value_or("");
  f.english = textAt(verse, {"name", "translation", "english"}).value_or("");
  f.hindi = textAt(verse, {"name", "translation", "hindi"}).value_or("");
  f.transliteration = textAt(verse, {"name", "transliteration", "english"}).value_or("");
  f.notes = textAt(verse, {"description", "translation", "english"}).value_or("");
  return f;
}

Json verseChatCardContext(const VerseFacts& verse) {
  const auto& limits = runtime::duzezIRICardContextLimits;
  // The original and the translation share what the budget leaves; each keeps a fair half.
  const std::size_t each = std::min<std::size_t>(limits.stringCharacters, (limits.characters - 2'000) / 2);
  Json details = Json::object();
  details["original"] = runtime::truncateUtf16(verse.original, each);
  details["sourceLanguage"] = sourceLanguageCode(verse.originalLanguage);
  details["translation"] = runtime::truncateUtf16(verse.english, each);
  details["location"] = runtime::truncateUtf16(verse.location, 300);
  Json context = Json::object();
  context["kind"] = "literature";
  context["title"] = runtime::truncateUtf16("Verse " + verse.location, 500);
  context["details"] = std::move(details);
  // The finished object is checked as a whole, since limits on single fields do not prove that the
  // sum fits. On a fault the result is null, and verseView passes that null on as "chatContext".
  if (runtime::cardContextFault(context)) return nullptr;
  return context;
}

// Joins the original, the English if there is any, the link and the verse number.
// encodeLocationPath starts with a slash, so siteOrigin must come without one at its end. The
// whole is cut again because the original and the English may each already be as long as
// kMaxViewText.
std::string verseShareText(const VerseFacts& verse, std::string_view siteOrigin) {
  std::string out = verse.original;
  if (!verse.english.empty()) out += "\n\n" + verse.english;
  out += "\n\n" + std::string(siteOrigin) + encodeLocationPath(verse.location);
  out += "\n" + std::string("Verse ") + std::to_string(verse.number);
  return runtime::truncateUtf16(out, kMaxViewText);
}

namespace {

// The original name and the English one of a container's `name` text.
struct Names {
  // Values come from textAt, so one that is set always holds some text.
  std::optional<std::string> original, english, transliteration;
};
Names namesOf(const Json& row) {
  return {textAt(row, {"name", "original"}), textAt(row, {"name", "translation", "english"}),
          textAt(row, {"name", "transliteration", "english"})};
}

// Returns null when verseFacts refuses the verse, and the caller drops such cards. "original" may
// be an empty string, while language, English, Hindi, transliteration and notes become null when
// empty. "layers" starts as an empty list.
Json verseView(const Json& verse) {
  const auto facts = verseFacts(verse);
  if (!facts) return nullptr;
  Json v = Json::object();
  v["id"] = facts->id;
  v["number"] = facts->number;
  v["location"] = facts->location;
  v["path"] = encodeLocationPath(facts->location);
  v["original"] = facts->original;
  v["language"] = facts->originalLanguage.empty() ? Json(nullptr) : Json(facts->originalLanguage);
  v["sourceLanguage"] = sourceLanguageCode(facts->originalLanguage);
  v["english"] = facts->english.empty() ? Json(nullptr) : Json(facts->english);
  v["hindi"] = facts->hindi.empty() ? Json(nullptr) : Json(facts->hindi);
  v["transliteration"] = facts->transliteration.empty() ? Json(nullptr) : Json(facts->transliteration);
  v["notes"] = facts->notes.empty() ? Json(nullptr) : Json(facts->notes);
  v["share"] = verseShareText(*facts, "https://kirav.sh");
  v["chatContext"] = verseChatCardContext(*facts);
  v["layers"] = Json::array();
  return v;
}

// Fills two lists side by side: items, which the literature helpers use for counts and the
// distribution, and list, the JSON rows shown. Rows are skipped before either push, so the two
// stay in step. base must already be encoded, because links are made by appending to it.
Json indexView(lit::IndexKind kind, const Json& container, const Json& rows, const std::string& base,
               Language language) {
  const bool english = language == Language::English;
  const Names names = namesOf(container);
  std::vector<lit::IndexItem> items;
  Json list = Json::array();
  if (rows.is_array())
    for (const Json& row : rows) {
      if (items.size() >= kMaxViewList) break;
      lit::IndexItem item;
      item.number = intAt(row, "number");
      const Names n = namesOf(row);
      item.original = n.original;
      item.english = n.english;
      item.transliteration = n.transliteration;
      // A chapter without a name of its own is named from its book's phonetic word.
      if (kind == lit::IndexKind::Chapters && !item.original) {
        // The upper bound on the number keeps the cast to int below in range. Numbers of zero or
        // less may still pass here; the check further down drops those rows.
        if (const auto phonetic = textAt(container, {"chapter_phonetic"}); phonetic && item.number <= 1'000'000) {
          const auto named = sanskrit::getPhoneticText(*phonetic, textAt(container, {"primary_language"}).value_or(""),
                                                       static_cast<int>(item.number));
          if (!named.text.empty()) item.original = runtime::truncateUtf16(named.text, kMaxViewText);
          // A transliteration from the row itself wins over the generated one.
          if (!named.english.empty() && !item.transliteration)
            item.transliteration = runtime::truncateUtf16(named.english, kMaxViewText);
        }
      }
      // Books are linked by name and chapters and sections by number, so each row must have the
      // one its link needs. A book without book_name, or a chapter or section numbered zero or
      // less, is skipped.
      if (kind == lit::IndexKind::Books) {
        item.bookName = textAt(row, {"book_name"});
        item.total = intAt(row, "total_chapters");
        if (!item.bookName) continue;
      } else {
        item.total = intAt(row, "total_verses");
        if (item.number <= 0) continue;
      }
      items.push_back(item);
      // The label is the original name or, failing that, the numbered wording; the English name is
      // not used for it. A section 3 that has only an English name is labelled by its number and
      // shows that name as "secondary".
      const std::string label = item.original ? *item.original
                                              : numbered(kind == lit::IndexKind::Books      ? "book"
                                                         : kind == lit::IndexKind::Chapters ? "chapter"
                                                                                            : "section",
                                                         item.number, language);
      // Avoids showing the same text twice. With original "A", English "A" and transliteration "B"
      // the second line is "B"; if the transliteration were "A" too, the comparison in the row
      // below would make it null.
      const auto secondary = item.english && item.english != item.original ? item.english : item.transliteration;
      std::string link = kind == lit::IndexKind::Books ? base + "/" + lit::encodeUriComponent(*item.bookName)
                                                       : base + "/" + std::to_string(item.number);
      list.push_back({{"number", item.number},
                      {"label", label},
                      {"secondary", secondary && secondary != item.original ? Json(*secondary) : Json(nullptr)},
                      {"count", english ? lit::indexItemCount(kind, item)
                                        : numbered(kind == lit::IndexKind::Books ? "count-chapters" : "count-verses",
                                                   item.total, language)},
                      {"path", link},
                      {"filterText",
                       runtime::truncateUtf16(std::to_string(item.number) + " " + item.original.value_or("") + " " +
                                                  item.english.value_or("") + " " + item.transliteration.value_or(""),
                                              kMaxViewText)}});
    }
  // Computed from the kept items, so skipped rows and those past the limit do not count in it.
  const auto distribution = lit::literatureDistribution(kind, items);
  Json points = Json::array();
  for (const auto& [n, c] : distribution.points)
    if (points.size() < kMaxViewList) points.push_back(Json::array({n, c}));
  // The title comes from msg only when the container has no name at all and the language is not
  // English; otherwise indexTitle words it.
  return Json{{"kind", kind == lit::IndexKind::Books      ? "books"
                       : kind == lit::IndexKind::Chapters ? "chapters"
                                                          : "sections"},
              {"title", names.english || names.original || english
                            ? lit::indexTitle(kind, names.english, names.original)
                            : msg("literature." + std::string(kindWord(kind)), language)},
              {"heading", orNull(names.original)},
              {"english", names.english && names.english != names.original ? Json(*names.english) : Json(nullptr)},
              {"description", orNull(textAt(container, {"description", "translation", "english"}))},
              {"placeholder", english ? std::string(lit::indexFilterPlaceholder(kind))
                                      : msg("literature.search-" + std::string(kindWord(kind)), language)},
              {"items", std::move(list)},
              {"distribution",
               {{"title", english ? distribution.title
                                  : msg("literature.distribution-" + std::string(kindWord(kind)), language)},
                {"points", std::move(points)}}}};
}

// Makes one entry for each row, with 0 for absent numbers, and keeps the order. sectionVerses is
// filled by position in the same way, so a section without a total still holds its place.
std::vector<lit::ChapterInfo> chapterInfos(const Json& chapters) {
  std::vector<lit::ChapterInfo> out;
  if (!chapters.is_array()) return out;
  for (const Json& c : chapters) {
    lit::ChapterInfo info;
    info.number = intAt(c, "number");
    info.totalVerses = intAt(c, "total_verses");
    // Only the exact word "sectioned" counts; an absent or different chapter_type gives false.
    info.sectioned = textAt(c, {"chapter_type"}) == std::optional<std::string>("sectioned");
    const Json& sections = member(c, "sections");
    if (sections.is_array())
      for (const Json& s : sections) info.sectionVerses.push_back(intAt(s, "total_verses"));
    out.push_back(std::move(info));
  }
  return out;
}

// Navigation paths are built from unencoded parts, so this is where they get encoded.
Json linkOrNull(const std::optional<std::string>& path) {
  if (!path) return nullptr;
  return encodeLocationPath(*path);
}

}  // namespace

// Starts from a complete "not-found" view and changes "kind" only once the needed data is there,
// so every early return is a usable answer. Titles and breadcrumbs found before such a return are
// kept. The route and parts must agree: chapter views need route.chapter, section views
// route.section, and verses of an epic need both the epic and the book in parts, since these are
// read without a check.
Json readerViewFromAnswer(const lit::ReaderRoute& route, const std::vector<std::string>& parts, const Json& data,
                          Language language) {
  Json view = Json::object();
  view["kind"] = "not-found";
  view["title"] = "";
  view["heading"] = nullptr;
  view["english"] = nullptr;
  view["breadcrumbs"] = Json::array({crumb(msg("literature.library", language), "/")});
  view["index"] = nullptr;
  view["verses"] = Json::array();
  view["navigation"] = nullptr;
  view["progress"] = nullptr;
  view["windows"] = Json::array();
  // rfind with position 0 can match only at the start, so this tests for the prefix "Epic".
  const bool epic = route.operation.rfind("Epic", 0) == 0;
  const Json* literatureRow = nullptr;  // the book, epic or hymn row
  // Stays a null pointer for hymns, which have no chapters, so the hymn branches below must not
  // touch it. For books and epics it points at a row or at a JSON null, and is_object() tells
  // which.
  const Json* root = nullptr;           // the book holding the chapters
  if (route.view == lit::ReaderView::HymnVerses) {
    literatureRow = &first(member(data, "hymn"));
  } else if (epic) {
    literatureRow = &first(member(data, "epic"));
    root = &first(member(*literatureRow, "book"));
  } else {
    literatureRow = &first(member(data, "book"));
    root = literatureRow;
  }
  if (!literatureRow->is_object()) return view;
  const Names litNames = namesOf(*literatureRow);
  const std::string litBase = encodeReaderPath({parts.at(0)});
  view["breadcrumbs"].push_back(crumb(litNames.english.value_or(litNames.original.value_or(parts[0])), litBase));
  // Chapter links hang from this path. For a plain book it equals litBase; for an epic with parts
  // "E" and "B" litBase is "/E" and bookBase becomes "/E/B". The path is set even when the book
  // row is absent, but the crumb is then left out.
  std::string bookBase = litBase;
  if (epic && parts.size() > 1) {
    bookBase = encodeReaderPath({parts[0], parts[1]});
    if (root->is_object()) {
      const Names b = namesOf(*root);
      view["breadcrumbs"].push_back(crumb(b.english.value_or(b.original.value_or(parts[1])), bookBase));
    }
  }
  view["title"] = litNames.english.value_or(litNames.original.value_or(parts[0]));
  view["heading"] = orNull(litNames.original);

  switch (route.view) {
    case lit::ReaderView::EpicBooks:
      view["kind"] = "index";
      view["index"] =
          indexView(lit::IndexKind::Books, *literatureRow, member(*literatureRow, "books"), litBase, language);
      return view;
    case lit::ReaderView::BookChapters:
      if (!root->is_object()) return view;
      view["kind"] = "index";
      view["index"] = indexView(lit::IndexKind::Chapters, *root, member(*root, "chapters"), bookBase, language);
      return view;
    case lit::ReaderView::ChapterSections: {
      // No check on root is needed first: member gives null for a root that is not an object, and
      // the next line catches it.
      const Json& chapter = first(member(*root, "chapter"));
      if (!chapter.is_object()) return view;
      const std::string base = bookBase + "/" + std::to_string(*route.chapter);
      const Names c = namesOf(chapter);
      view["breadcrumbs"].push_back(
          crumb(c.english.value_or(c.original.value_or(numbered("chapter", *route.chapter, language))), base));
      view["kind"] = "index";
      view["index"] = indexView(lit::IndexKind::Sections, chapter, member(chapter, "sections"), base, language);
      return view;
    }
    case lit::ReaderView::HymnVerses:
    case lit::ReaderView::ChapterVerses:
    case lit::ReaderView::SectionVerses:
      break;
    default:
      return view;
  }

  lit::VerseViewPlace place;
  // A route without a verse range uses the default VerseSegment.
  place.verses = route.verses.value_or(lit::VerseSegment{});
  const Json* verses = nullptr;
  if (route.view == lit::ReaderView::HymnVerses) {
    // The part is left unencoded on purpose, here and in the branch for chapters, because
    // linkOrNull and encodeLocationPath encode the finished paths.
    place.chapterBase = "/" + parts[0];
    place.containerTotal = intAt(*literatureRow, "total_verses");
    verses = &member(*literatureRow, "verses");
  } else {
    if (!root->is_object()) return view;
    const Json& chapter = first(member(*root, "chapter"));
    if (!chapter.is_object()) return view;
    place.chapterBase = epic ? "/" + parts[0] + "/" + parts[1] : "/" + parts[0];
    place.chapter = route.chapter;
    // The whole chapter list goes into place, not just the open chapter, because verseNavigation
    // and readingProgress work from it.
    place.chapters = chapterInfos(member(*root, "chapters"));
    const Names c = namesOf(chapter);
    const std::string chapterPath = bookBase + "/" + std::to_string(*route.chapter);
    const std::string chapterTitle =
        c.english.value_or(c.original.value_or(numbered("chapter", *route.chapter, language)));
    view["breadcrumbs"].push_back(crumb(chapterTitle, chapterPath));
    // The chapter's title and heading replace those of the book or epic. A section adds a
    // breadcrumb but leaves the chapter's title standing.
    view["title"] = chapterTitle;
    view["heading"] = orNull(c.original);
    if (route.view == lit::ReaderView::SectionVerses) {
      const Json& section = first(member(chapter, "section"));
      if (!section.is_object()) return view;
      place.section = route.section;
      place.containerTotal = intAt(section, "total_verses");
      verses = &member(section, "verses");
      const Names s = namesOf(section);
      view["breadcrumbs"].push_back(
          crumb(s.english.value_or(s.original.value_or(numbered("section", *route.section, language))),
                chapterPath + "/" + std::to_string(*route.section)));
    } else {
      place.containerTotal = intAt(chapter, "total_verses");
      verses = &member(chapter, "verses");
    }
  }
  if (!verses->is_array() || verses->empty()) return view;  // an empty verse range is not found
  // Verses without an id or a valid number give a null card and are dropped, and at most 64 cards
  // are kept. If none is left, the view remains "not-found".
  for (const Json& v : *verses)
    if (Json card = verseView(v); !card.is_null() && view["verses"].size() < 64)
      view["verses"].push_back(std::move(card));
  if (view["verses"].empty()) return view;
  view["kind"] = "verses";
  const auto nav = lit::verseNavigation(place);
  view["navigation"] = {{"current", nav.current},
                        {"previous", linkOrNull(nav.previous)},
                        {"next", linkOrNull(nav.next)},
                        {"previousChapter", linkOrNull(nav.previousChapter)},
                        {"nextChapter", linkOrNull(nav.nextChapter)},
                        {"previousSection", linkOrNull(nav.previousSection)},
                        {"nextSection", linkOrNull(nav.nextSection)}};
  view["single"] = place.verses.single;
  // A hymn has no chapters, so its share comes from the first verse shown and the hymn's total;
  // the other views use the whole place.
  const double progress = route.view == lit::ReaderView::HymnVerses
                              ? lit::hymnProgress(place.verses.first, place.containerTotal)
                              : lit::readingProgress(place);
  // Totals the service understates would put the reader past the end: the share stays within 0-100.
  view["progress"] = std::clamp(progress, 0.0, 100.0);
  // The windows of the container, for the window picker.
  std::string containerPath = place.chapterBase;
  // Appends chapter and then section, whichever are set, so chapter 3, section 2 of "/B" gives
  // "/B/3/2". The window's text becomes the last segment, and only then is the path encoded.
  if (place.chapter) containerPath += "/" + std::to_string(*place.chapter);
  if (place.section) containerPath += "/" + std::to_string(*place.section);
  // The total is capped at 2,500 verses to bound the list: 6,000 is sliced as 2,500, while 700
  // goes through unchanged. Each slice serves both as the label and as the end of the path.
  for (const auto& w : lit::verseSlices(std::min<std::int64_t>(place.containerTotal, 5 * 500)))
    view["windows"].push_back({{"label", w}, {"path", encodeLocationPath(containerPath + "/" + w)}});
  return view;
}

}  // namespace kirav::app
