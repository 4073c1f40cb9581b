/*
 * Holds the GraphQL documents for reading books, epics, hymns, docs and blogs and for keeping a
 * user's favourite verses. Two static tables supply the text: shared fragments, and operations
 * that name the fragments they spread. On first use, build() follows those names through the
 * fragment table and appends each reached fragment to the operation's text, so every finished
 * document carries its own definitions. The result is kept for the life of the process, and
 * lookups return pointers into it.
 */
#include "kirav/literature/operations.hpp"

#include <map>
#include <set>

namespace kirav::literature {

namespace {

// One reusable selection set. The views point at string literals, which live as long as the
// program, so entries can be copied or stored without owning their text.
struct Fragment {
  // Must equal the name after "fragment" in body, because reach() and build() match on this field
  // while the server matches on the text.
  std::string_view name;
  // The complete definition, appended unchanged to a document. A spread inside it is not expanded
  // here; it stays a reference to another definition.
  std::string_view body;
  // Fragments spread directly in body. Indirect ones may be left out because reach() follows them,
  // but a direct spread missing from this list could leave the document with an undefined
  // fragment, which GraphQL rejects.
  std::vector<std::string_view> uses;
};

// Fragments in dependency order; a document lists each one it reaches once.
const std::vector<Fragment>& fragments() {
  // Spreads may overlap with plain fields. ReaderChapterFields takes description { _id original }
  // from ChapterListFields and also selects description { ...TextFields }; GraphQL merges the two
  // into one description holding the fields of both. ReaderChapterNavigationFields builds on that
  // and adds the published sections in number order, so a chapter list has what is needed to link
  // to sections. A change to TextFields reaches nearly every reader document, while BlogListFields
  // spreads nothing and stays small for lists. When adding an entry, place it after the fragments
  // it uses and keep name, body and uses in step.
  static const std::vector<Fragment> table = {
      {"TextFields",
       "fragment TextFields on text { _id original original_language translation { _id english hindi } "
       "transliteration { _id english hindi } }",
       {}},
      {"ReaderVerseFields",
       "fragment ReaderVerseFields on verse { _id number published hymn { _id hymn_name } "
       "section { _id number chapter { _id number book { _id epic { _id epic_name } book_name } } } "
       "chapter { _id number book { _id epic { _id epic_name } book_name } } "
       "description { ...TextFields } name { ...TextFields } }",
       {"TextFields"}},
      {"ChapterListFields",
       "fragment ChapterListFields on chapter { _id description { _id original } number total_verses "
       "total_sections chapter_type name { ...TextFields } }",
       {"TextFields"}},
      {"ReaderChapterFields",
       "fragment ReaderChapterFields on chapter { ...ChapterListFields description { ...TextFields } }",
       {"ChapterListFields", "TextFields"}},
      {"ReaderChapterNavigationFields",
       "fragment ReaderChapterNavigationFields on chapter { ...ReaderChapterFields published "
       "sections(where: {published: {_eq: true}}, order_by: {number: asc}) { _id total_verses number } }",
       {"ReaderChapterFields"}},
      {"SectionListFields",
       "fragment SectionListFields on section { _id description { _id original } number total_verses "
       "name { ...TextFields } }",
       {"TextFields"}},
      {"ReaderSectionFields",
       "fragment ReaderSectionFields on section { _id description { ...TextFields } number total_verses "
       "name { ...TextFields } }",
       {"TextFields"}},
      {"BookFields",
       "fragment BookFields on book { _id publisher_id book_name book_type total_chapters total_verses "
       "chapter_phonetic verse_phonetic primary_language published name { ...TextFields } "
       "description { ...TextFields } }",
       {"TextFields"}},
      {"EpicFields",
       "fragment EpicFields on epic { _id publisher_id epic_name published total_verses total_chapters "
       "total_books primary_language name { ...TextFields } description { ...TextFields } }",
       {"TextFields"}},
      {"HymnFields",
       "fragment HymnFields on hymn { _id publisher_id hymn_name published total_verses primary_language "
       "name { ...TextFields } description { ...TextFields } }",
       {"TextFields"}},
      {"BlogFields",
       "fragment BlogFields on blog { _id blog_name published media created_at updated_at "
       "name { ...TextFields } description { ...TextFields } content { ...TextFields } }",
       {"TextFields"}},
      {"BlogListFields", "fragment BlogListFields on blog { _id blog_name created_at name { _id original } }", {}},
  };
  // The table is const and built once, so views and references taken from it stay valid for later
  // calls.
  return table;
}

// An operation as written by hand, before its fragments are attached. build() turns each one into
// an Operation, so callers outside this namespace never see this form.
struct Source {
  // Lookup key for findOperation(). It repeats the operation name inside body, and the two have to
  // agree for a request that sends this name along with the document.
  std::string_view name;
  // The query or mutation text alone. It cannot be sent as it stands if it spreads fragments,
  // since their definitions are added only in build().
  std::string_view body;
  // Variable names without the "$", in the order body declares them. HymnReader, for instance,
  // declares $hymn_name, $gte and $lte, and lists hymn_name, gte and lte. Nothing checks the two
  // against each other, so edit them together.
  std::vector<std::string_view> variables;
  // Starting points for reach(), with the same rule as in Fragment: list every fragment that body
  // spreads itself. Do not add one that body cannot reach, because GraphQL validation also rejects
  // a document with an unused fragment.
  std::vector<std::string_view> uses;
  // Entries that leave this out are queries. The two operations that write favourites set it to
  // true explicitly.
  bool mutation = false;
};

// Every list reads published rows only, ordered by number (documents by name, blogs newest first).
const std::vector<Source>& sources() {
  // Book queries require epic_id to be null, so a book inside an epic is found only through the
  // epic queries. The alias "chapter: chapters(...)" lets one document select the full chapter
  // list and a single chapter; without it the two selections of chapters would conflict over their
  // arguments. "section: sections(...)" does the same for sections. Verse bounds are inclusive: 6
  // and 10 select verses 6, 7, 8, 9 and 10. The favourites list sorts by created_at and then _id,
  // so rows with equal times keep a fixed order between limit and offset pages.
  static const std::vector<Source> table = {
      {"literature_Query",
       "query literature_Query($literature_name: String!) { literature(where: {literature_name: {_eq: "
       "$literature_name}}, limit: 1) { _id literature_type } }",
       {"literature_name"},
       {}},
      {"literature_book_chapter_Query",
       "query literature_book_chapter_Query($book_name: String!, $number: Int!) { chapter(where: {number: "
       "{_eq: $number}, published: {_eq: true}, book: {book_name: {_eq: $book_name}, epic_id: {_is_null: "
       "true}, published: {_eq: true}}}, limit: 1) { _id chapter_type } }",
       {"book_name", "number"},
       {}},
      {"literature_epic_chapter_Query",
       "query literature_epic_chapter_Query($epic_name: String!, $book_name: String!, $number: Int!) { "
       "chapter(where: {number: {_eq: $number}, published: {_eq: true}, book: {book_name: {_eq: $book_name}, "
       "published: {_eq: true}, epic: {epic_name: {_eq: $epic_name}, published: {_eq: true}}}}, limit: 1) { "
       "_id chapter_type } }",
       {"epic_name", "book_name", "number"},
       {}},
      {"BookReaderChaptersQuery",
       "query BookReaderChaptersQuery($book_name: String!) { book(where: {book_name: {_eq: $book_name}, "
       "epic_id: {_is_null: true}, published: {_eq: true}}, limit: 1) { ...BookFields chapters(where: "
       "{published: {_eq: true}}, order_by: {number: asc}) { ...ReaderChapterNavigationFields } } }",
       {"book_name"},
       {"BookFields", "ReaderChapterNavigationFields"}},
      {"BookReaderChapterSectionsQuery",
       "query BookReaderChapterSectionsQuery($book_name: String!, $chapter_number: Int!) { book(where: "
       "{book_name: {_eq: $book_name}, epic_id: {_is_null: true}, published: {_eq: true}}, limit: 1) { "
       "...BookFields chapter: chapters(where: {number: {_eq: $chapter_number}, published: {_eq: true}}) { "
       "...ReaderChapterFields sections(where: {published: {_eq: true}}, order_by: {number: asc}) { "
       "...ReaderSectionFields published } } } }",
       {"book_name", "chapter_number"},
       {"BookFields", "ReaderChapterFields", "ReaderSectionFields"}},
      {"BookReaderChapterVersesQuery",
       "query BookReaderChapterVersesQuery($book_name: String!, $chapter_number: Int!, $verse_number_gte: "
       "Int!, $verse_number_lte: Int!) { book(where: {book_name: {_eq: $book_name}, epic_id: {_is_null: "
       "true}, published: {_eq: true}}, limit: 1) { ...BookFields chapters(where: {published: {_eq: true}}, "
       "order_by: {number: asc}) { ...ReaderChapterNavigationFields } chapter: chapters(where: {number: {_eq: "
       "$chapter_number}, published: {_eq: true}}) { ...ReaderChapterFields verses(where: {published: {_eq: "
       "true}, number: {_gte: $verse_number_gte, _lte: $verse_number_lte}}, order_by: {number: asc}) { "
       "...ReaderVerseFields } } } }",
       {"book_name", "chapter_number", "verse_number_gte", "verse_number_lte"},
       {"BookFields", "ReaderChapterNavigationFields", "ReaderChapterFields", "ReaderVerseFields"}},
      {"BookReaderChapterSectionVersesQuery",
       "query BookReaderChapterSectionVersesQuery($book_name: String!, $chapter_number: Int!, $section_number: "
       "Int!, $verse_number_gte: Int!, $verse_number_lte: Int!) { book(where: {book_name: {_eq: $book_name}, "
       "epic_id: {_is_null: true}, published: {_eq: true}}, limit: 1) { ...BookFields chapters(where: "
       "{published: {_eq: true}}, order_by: {number: asc}) { ...ReaderChapterNavigationFields } chapter: "
       "chapters(where: {number: {_eq: $chapter_number}, published: {_eq: true}}) { ...ReaderChapterFields "
       "sections(where: {published: {_eq: true}}, order_by: {number: asc}) { ...SectionListFields } section: "
       "sections(where: {number: {_eq: $section_number}, published: {_eq: true}}) { ...ReaderSectionFields "
       "verses(where: {published: {_eq: true}, number: {_gte: $verse_number_gte, _lte: $verse_number_lte}}, "
       "order_by: {number: asc}) { ...ReaderVerseFields } } } } }",
       {"book_name", "chapter_number", "section_number", "verse_number_gte", "verse_number_lte"},
       {"BookFields", "ReaderChapterNavigationFields", "ReaderChapterFields", "SectionListFields",
        "ReaderSectionFields", "ReaderVerseFields"}},
      {"EpicReaderBooksQuery",
       "query EpicReaderBooksQuery($epic_name: String!) { epic(where: {epic_name: {_eq: $epic_name}, "
       "published: {_eq: true}}, limit: 1) { ...EpicFields books(where: {published: {_eq: true}}, order_by: "
       "{number: asc}) { ...BookFields number epic_id } } }",
       {"epic_name"},
       {"EpicFields", "BookFields"}},
      {"EpicReaderBookChaptersQuery",
       "query EpicReaderBookChaptersQuery($epic_name: String!, $book_name: String!) { epic(where: {epic_name: "
       "{_eq: $epic_name}, published: {_eq: true}}, limit: 1) { ...EpicFields book: books(where: {book_name: "
       "{_eq: $book_name}, published: {_eq: true}}) { ...BookFields number chapters(where: {published: {_eq: "
       "true}}, order_by: {number: asc}) { ...ReaderChapterNavigationFields book_id } } } }",
       {"epic_name", "book_name"},
       {"EpicFields", "BookFields", "ReaderChapterNavigationFields"}},
      {"EpicReaderBookChapterSectionsQuery",
       "query EpicReaderBookChapterSectionsQuery($epic_name: String!, $book_name: String!, $chapter_number: "
       "Int!) { epic(where: {epic_name: {_eq: $epic_name}, published: {_eq: true}}, limit: 1) { ...EpicFields "
       "book: books(where: {book_name: {_eq: $book_name}, published: {_eq: true}}) { ...BookFields number "
       "chapter: chapters(where: {number: {_eq: $chapter_number}, published: {_eq: true}}) { "
       "...ReaderChapterFields book_id sections(where: {published: {_eq: true}}, order_by: {number: asc}) { "
       "...ReaderSectionFields published chapter_id } } } } }",
       {"epic_name", "book_name", "chapter_number"},
       {"EpicFields", "BookFields", "ReaderChapterFields", "ReaderSectionFields"}},
      {"EpicReaderBookChapterVersesQuery",
       "query EpicReaderBookChapterVersesQuery($epic_name: String!, $book_name: String!, $chapter_number: "
       "Int!, $verse_number_gte: Int!, $verse_number_lte: Int!) { epic(where: {epic_name: {_eq: $epic_name}, "
       "published: {_eq: true}}, limit: 1) { ...EpicFields book: books(where: {book_name: {_eq: $book_name}, "
       "published: {_eq: true}}) { ...BookFields number chapters(where: {published: {_eq: true}}, order_by: "
       "{number: asc}) { ...ReaderChapterNavigationFields } chapter: chapters(where: {number: {_eq: "
       "$chapter_number}, published: {_eq: true}}) { ...ReaderChapterFields verses(where: {published: {_eq: "
       "true}, number: {_gte: $verse_number_gte, _lte: $verse_number_lte}}, order_by: {number: asc}) { "
       "...ReaderVerseFields chapter_id section_id verse_name } } } } }",
       {"epic_name", "book_name", "chapter_number", "verse_number_gte", "verse_number_lte"},
       {"EpicFields", "BookFields", "ReaderChapterNavigationFields", "ReaderChapterFields", "ReaderVerseFields"}},
      {"EpicReaderBookChapterSectionVersesQuery",
       "query EpicReaderBookChapterSectionVersesQuery($epic_name: String!, $book_name: String!, "
       "$chapter_number: Int!, $section_number: Int!, $verse_number_gte: Int!, $verse_number_lte: Int!) { "
       "epic(where: {epic_name: {_eq: $epic_name}, published: {_eq: true}}, limit: 1) { ...EpicFields book: "
       "books(where: {book_name: {_eq: $book_name}, published: {_eq: true}}) { ...BookFields number "
       "chapters(where: {published: {_eq: true}}, order_by: {number: asc}) { ...ReaderChapterNavigationFields } "
       "chapter: chapters(where: {number: {_eq: $chapter_number}, published: {_eq: true}}) { "
       "...ReaderChapterFields sections(where: {published: {_eq: true}}, order_by: {number: asc}) { "
       "...SectionListFields } section: sections(where: {number: {_eq: $section_number}, published: {_eq: "
       "true}}) { ...ReaderSectionFields verses(where: {published: {_eq: true}, number: {_gte: "
       "$verse_number_gte, _lte: $verse_number_lte}}, order_by: {number: asc}) { ...ReaderVerseFields "
       "chapter_id section_id verse_name } } } } } }",
       {"epic_name", "book_name", "chapter_number", "section_number", "verse_number_gte", "verse_number_lte"},
       {"EpicFields", "BookFields", "ReaderChapterNavigationFields", "ReaderChapterFields", "SectionListFields",
        "ReaderSectionFields", "ReaderVerseFields"}},
      {"HymnReader",
       "query HymnReader($hymn_name: String!, $gte: Int!, $lte: Int!) { hymn(where: {hymn_name: {_eq: "
       "$hymn_name}, published: {_eq: true}}, limit: 1) { ...HymnFields verses(where: {published: {_eq: "
       "true}, number: {_gte: $gte, _lte: $lte}}, order_by: {number: asc}) { _id hymn_id number verse_name "
       "published description { ...TextFields } name { ...TextFields } hymn { _id hymn_name } } } }",
       {"hymn_name", "gte", "lte"},
       {"HymnFields", "TextFields"}},
      {"Tabs_Query",
       "query Tabs_Query { book(where: {epic_id: {_is_null: true}, published: {_eq: true}}, order_by: "
       "{book_name: asc}) { _id book_name description { ...TextFields } tags { _id tag { _id tag_name } } "
       "name { ...TextFields } } epic(where: {published: {_eq: true}}, order_by: {epic_name: asc}) { _id "
       "epic_name description { ...TextFields } tags { _id tag { _id tag_name } } name { ...TextFields } } "
       "hymn(where: {published: {_eq: true}}, order_by: {hymn_name: asc}) { _id hymn_name description { "
       "...TextFields } tags { _id tag { _id tag_name } } name { ...TextFields } } }",
       {},
       {"TextFields"}},
      {"DocDocumentReaderQuery",
       "query DocDocumentReaderQuery($document_name: String!, $chapter_number: Int!) { document(where: "
       "{document_name: {_eq: $document_name}, published: {_eq: true}}, limit: 1) { _id document_name name { "
       "_id original } chapter: chapters(where: {number: {_eq: $chapter_number}, published: {_eq: true}}) { "
       "_id number name { _id original } content { _id original } } chapters(where: {published: {_eq: "
       "true}}, order_by: {number: asc}) { _id number name { _id original } } } }",
       {"document_name", "chapter_number"},
       {}},
      {"DocsDocuments",
       "query DocsDocuments { document(where: {published: {_eq: true}}, order_by: {document_name: asc}) { _id "
       "document_name name { _id original } } }",
       {},
       {}},
      {"ExpoPublishedBlogs",
       "query ExpoPublishedBlogs { blog(where: {published: {_eq: true}}, order_by: {created_at: desc}) { "
       "...BlogFields } }",
       {},
       {"BlogFields"}},
      {"ExpoPublishedBlogReader",
       "query ExpoPublishedBlogReader($blog_name: String!) { blog(where: {blog_name: {_eq: $blog_name}, "
       "published: {_eq: true}}, limit: 1) { _id blog_name name { _id original } content { _id original } } "
       "blogs: blog(where: {published: {_eq: true}}, order_by: {created_at: desc}) { ...BlogListFields } }",
       {"blog_name"},
       {"BlogListFields"}},
      {"profileFavouritesQuery",
       "query profileFavouritesQuery($user_id: uuid!, $limit: Int!, $offset: Int!) { user_fav_verse(where: "
       "{user_id: {_eq: $user_id}}, order_by: [{created_at: desc}, {_id: desc}], limit: $limit, offset: "
       "$offset) { _id created_at verse { ...ReaderVerseFields } } }",
       {"user_id", "limit", "offset"},
       {"ReaderVerseFields"}},
      {"FavoriteVerse",
       "query FavoriteVerse($user_id: uuid!, $verse_id: uuid!) { user_fav_verse(where: {user_id: {_eq: "
       "$user_id}, verse_id: {_eq: $verse_id}}) { _id } }",
       {"user_id", "verse_id"},
       {}},
      {"SaveFavoriteVerse",
       "mutation SaveFavoriteVerse($user_id: uuid!, $verse_id: uuid!) { insert_user_fav_verse_one(object: "
       "{user_id: $user_id, verse_id: $verse_id}) { _id } }",
       {"user_id", "verse_id"},
       {},
       true},
      {"RemoveFavoriteVerse",
       "mutation RemoveFavoriteVerse($user_id: uuid!, $verse_id: uuid!) { delete_user_fav_verse(where: "
       "{user_id: {_eq: $user_id}, verse_id: {_eq: $verse_id}}) { affected_rows } }",
       {"user_id", "verse_id"},
       {},
       true},
  };
  // Table order becomes the order of operations(). Names should stay unique, as findOperation()
  // stops at the first match.
  return table;
}

// Adds name and everything it depends on to seen, depth first. Starting from
// ReaderChapterNavigationFields it adds that name, then ReaderChapterFields, ChapterListFields and
// TextFields; the second mention of TextFields, from ReaderChapterFields itself, returns at once.
// A name with no table entry is put in seen but adds no text to the document, so a misspelt entry
// in uses gives no error here.
void reach(std::string_view name, std::set<std::string_view>& seen) {
  // The insert doubles as the visited check. It keeps shared fragments from being walked again and
  // would also end the recursion if two fragments ever named each other.
  if (!seen.insert(name).second) return;
  for (const auto& f : fragments())
    if (f.name == name)
      for (auto used : f.uses) reach(used, seen);
}

// Assembles the finished documents, one per source and in the same order. BookReaderChaptersQuery
// names two fragments but ends up with five: TextFields, ChapterListFields, ReaderChapterFields,
// ReaderChapterNavigationFields and BookFields.
std::vector<Operation> build() {
  std::vector<Operation> out;
  for (const auto& s : sources()) {
    // A fresh set for each operation, so fragments reached by one document do not leak into the
    // next.
    std::set<std::string_view> seen;
    for (auto used : s.uses) reach(used, seen);
    // The body is copied into an owned string because fragment text is appended to it below; the
    // table itself stays unchanged.
    Operation op{s.name, std::string(s.body), s.variables, s.mutation};
    // Walks the table rather than seen, which is sorted by name. The output therefore follows
    // table order, with dependencies first, and each fragment is written once however many paths
    // led to it. GraphQL would accept the definitions in another order, but this keeps the text
    // the same from run to run.
    for (const auto& f : fragments())
      if (seen.count(f.name)) {
        // The newline separates one definition from the next and leaves the operation itself first
        // in the document.
        op.document += '\n';
        op.document += f.body;
      }
    out.push_back(std::move(op));
  }
  return out;
}

}  // namespace

// Builds the list on the first call and returns the same vector afterwards. C++ runs the
// initialisation of a local static once even when several threads arrive together, and the vector
// is const from then on, so it can be read without a lock.
const std::vector<Operation>& operations() {
  static const std::vector<Operation> all = build();
  return all;
}

// Finds an operation by exact, case-sensitive name, or returns nullptr for an unknown one, which
// callers must check. The pointer refers to an element of the static list, so it stays valid and
// must not be deleted. dispatchReaderRoute() produces names meant for this lookup, so renaming a
// reader operation means changing the strings there too.
const Operation* findOperation(std::string_view name) {
  // A linear scan is enough for a table this short.
  for (const auto& op : operations())
    if (op.name == name) return &op;
  return nullptr;
}

}  // namespace kirav::literature
