#pragma once
// The literature screens' view models, built from the GraphQL answers: the library list, the
// reader's index lists and verse views, documents, blog posts and favourites, and the card in
// which a verse travels to the assistant. Pure functions: the controller gives them the answers.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kirav/app/messages.hpp"
#include "kirav/literature/library.hpp"
#include "kirav/literature/paths.hpp"
#include "kirav/runtime/json-text.hpp"
#include "kirav/runtime/messages.hpp"

namespace kirav::app {

// The literature screens' texts, part of the app's catalogue.
std::span<const runtime::Message> literatureMessages();

// Bounds of what a view carries to the page.
inline constexpr std::size_t kMaxViewText = 24'000;  // UTF-16 units of one text
inline constexpr std::size_t kMaxViewList = 5'000;

// A reader address from its parts, each part percent-encoded ("/back%60tick/1").
std::string encodeReaderPath(const std::vector<std::string>& parts);
// The same for a location path made of raw names ("/bhagavad-gita/2/47").
std::string encodeLocationPath(std::string_view location);

// The library's items from a Tabs_Query answer (books, epics, hymns), in the answer's order.
std::vector<literature::LibraryItem> libraryItemsFromAnswer(const runtime::Json& data);
// [{kind, name, path, original, english, transliteration, tags}] of the items shown.
runtime::Json libraryItemsView(const std::vector<literature::LibraryItem>& items);

// What the reader shows for a route once its query has answered: {kind: "index"|"verses"|
// "not-found", title, heading, english, breadcrumbs[], index?, verses[], navigation?, progress?}.
// `parts` are the route's decoded parts.
runtime::Json readerViewFromAnswer(const literature::ReaderRoute& route, const std::vector<std::string>& parts,
                                   const runtime::Json& data, Language language);

// A verse of a reader answer as the card shows it (also the source of its layers).
struct VerseFacts {
  std::string id;
  std::int64_t number = 0;
  std::string location;  // the raw location path
  std::string original;
  std::string originalLanguage;  // as stored ("san", "sanskrit", "awa", ...)
  std::string english;           // the stored English translation
  std::string hindi;
  std::string transliteration;  // the stored English transliteration (Harvard-Kyoto)
  std::string notes;            // the English description
};
std::optional<VerseFacts> verseFacts(const runtime::Json& verse);

// The code of a stored language ("san" → "sa", "english" → "en"), "und" for anything unknown
// (the Sanskrit engine's table of source languages).
std::string sourceLanguageCode(std::string_view value);

// The card context of a verse: kind "literature", title "Verse <location>", details with the
// original, its sourceLanguage code, the English translation and the location. Valid under the
// card context schema and budget (long texts are shortened to fit).
runtime::Json verseChatCardContext(const VerseFacts& verse);

// What "Share verse" copies: the original, the English translation, the address and the number.
std::string verseShareText(const VerseFacts& verse, std::string_view siteOrigin);

}  // namespace kirav::app
