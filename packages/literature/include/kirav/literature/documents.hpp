#pragma once
// Documents and blog posts: their routes, canonical paths, neighbours and the blog dates; the
// library home's view.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kirav::literature {

struct DocumentRoute {
  std::string name;
  std::optional<std::int64_t> chapter;
};
// A document name that is non-empty, trimmed, without "/", "\", "?", "#" or control characters
// and not "." or ".." (whose address would collapse); a chapter that is a reader ordinal.
std::optional<DocumentRoute> parseDocumentRoute(std::string_view doc, std::optional<std::string_view> chapter = {});
// A blog name under the same rules (DEL refused too), as one segment or a one-element list.
std::optional<std::string> parseBlogRoute(std::string_view name);
std::optional<std::string> parseBlogRoute(const std::vector<std::string>& parts);

// encodeURIComponent of a UTF-8 text.
std::string encodeUriComponent(std::string_view text);
std::string publicDocumentPath(std::string_view name, std::optional<std::int64_t> chapter = {});
std::string blogPath(std::string_view name);
// "/profile" + the public path of a one- or two-part document address (chapter 1 by default).
std::optional<std::string> canonicalDocumentTarget(const std::vector<std::string>& parts);

struct DocumentChapterEntry {
  std::int64_t number = 0;
  std::optional<std::string> title;
};
struct Neighbours {
  std::optional<std::size_t> previous;  // index into the list given
  std::optional<std::size_t> next;
};
// The chapters numbered n − 1 and n + 1.
Neighbours documentNeighbors(const std::vector<DocumentChapterEntry>& chapters, std::int64_t number);
// The adjacent entries of the newest-first list: previous is the newer post, next the older.
Neighbours blogNeighbors(const std::vector<std::string>& blogNamesNewestFirst, std::string_view name);

// A date-time text in the ECMAScript format ("2026-11-03T09:15:00Z"; no offset means UTC here,
// as the page runs the reader in UTC) as milliseconds since 1970, or nothing when invalid.
std::optional<std::int64_t> parseIsoInstant(std::string_view iso);
// "Tuesday, November 3rd, 2026" (UTC); the empty text when invalid.
std::string blogPublicationDate(std::string_view iso);
// "Nov 3, 2026" (UTC); the empty text when invalid.
std::string blogNavigationDate(std::string_view iso);

enum class LibraryView { Library, Blog, Labs };
// The first "view" value of a query string ("?view=blog&…"); `library` by default.
LibraryView libraryView(std::string_view search);

}  // namespace kirav::literature
