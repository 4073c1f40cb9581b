// The client against the loopback GraphQL peer: every fixture path walked through the real
// operations, windows and links checked on the answers, favourites owned by the token's user,
// and the client's failures (no token, a refused token, an `errors` answer).

#include <gtest/gtest.h>
#include <openssl/hmac.h>

#include <map>
#include <set>

#include "kirav/literature/favorites.hpp"
#include "kirav/literature/graphql-client.hpp"
#include "kirav/literature/paths.hpp"
#include "kirav/literature/reader.hpp"
#include "kirav/runtime/bytes.hpp"
#include "kirav/runtime/js-string.hpp"
#include "loopback-http.hpp"
#include "peer-process.hpp"

namespace kl = kirav::literature;
namespace klt = kirav::literature::testing;
namespace kr = kirav::runtime;
using kr::Json;

namespace {

// Turns ordinary base64 into the URL form that token segments use: '+' becomes '-', '/' becomes
// '_', and the '=' padding is cut from the end. The single byte 0xFF encodes as "/w==" and leaves
// here as "_w". Empty input stays empty, because the loop checks for that before it calls back().
std::string base64Url(std::string_view bytes) {
  std::string s = kr::base64Encode(bytes);
  for (auto& c : s) c = c == '+' ? '-' : c == '/' ? '_' : c;
  while (!s.empty() && s.back() == '=') s.pop_back();
  return s;
}

// Gives 32 fresh random bytes, as long as a SHA-256 digest. The suite signs with one such key, and
// the failure test draws another that the peer has not been given.
kr::Bytes randomKey() {
  kr::Bytes b(32);
  kr::fillRandomBytes(b);
  return b;
}

// Writes the high four bits first, so 0x0f becomes "0f" and a 32-byte key becomes 64 characters.
// The key reaches the peer through an environment variable, which cannot carry zero bytes, hence
// the text form.
std::string hexOf(const kr::Bytes& b) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s;
  for (auto c : b) (s += kHex[c >> 4]) += kHex[c & 15];
  return s;
}

// Shares one peer process and one signing key between the tests of the suite, so rows written by
// one test are still there for the next. The tests that write favourites therefore use different
// user ids. The peer is started with a lifetime of 120, and the whole suite has to fit inside it.
class PeerTest : public ::testing::Test {
 protected:
  // The key must exist before the peer, which receives it as hex when it starts. An early return
  // leaves both pointers null, and SetUp turns that into a skip rather than a failure.
  static void SetUpTestSuite() {
    const auto node = klt::nodeBinary();
    if (!node || !klt::peerPackagesInstalled()) return;
    key_ = new kr::Bytes(randomKey());
    peer_ = new klt::GraphqlPeer(*node, hexOf(*key_));
  }
  static void TearDownTestSuite() {
    // Deleting the peer sends SIGTERM to the child and waits for it, so no process outlives the
    // suite. Both pointers go back to null, the state from which a repeated run of the suite
    // starts.
    delete peer_;
    peer_ = nullptr;
    delete key_;
    key_ = nullptr;
  }
  void SetUp() override {
    // The null test has to come first, since url() is called through the pointer. An empty url
    // also covers a peer that did not start or whose first line was not a loopback address. A skip
    // here keeps the test body from running, so bodies may use peer_ and key_ unchecked.
    if (!peer_ || peer_->url().empty()) GTEST_SKIP() << "node or the peer's packages are missing";
  }

  // Builds a compact HS256 token: encoded header, encoded claims and encoded MAC, joined by dots.
  // A null `key` means the key the peer was started with; passing another key gives a well-formed
  // token whose signature does not match.
  static std::string sign(const Json& claims, const kr::Bytes* key = nullptr) {
    const kr::Bytes& k = key ? *key : *key_;
    const std::string head = base64Url(R"({"alg":"HS256","typ":"JWT"})");
    const std::string body = base64Url(claims.dump());
    // The MAC covers the encoded text with its dot, not the raw JSON. Signing the JSON itself
    // would give a value that no verifier of such tokens accepts.
    const std::string input = head + "." + body;
    // HMAC writes the digest straight into this buffer, so it must hold the full 32 bytes of
    // SHA-256. The length actually written comes back in `len` and bounds the view that is
    // encoded.
    unsigned char mac[32];
    unsigned int len = 0;
    HMAC(EVP_sha256(), k.data(), static_cast<int>(k.size()), reinterpret_cast<const unsigned char*>(input.data()),
         input.size(), mac, &len);
    return input + "." + base64Url(std::string_view(reinterpret_cast<const char*>(mac), len));
  }

  // Makes a new client for each call, aimed at the shared peer. The default anonymous token is
  // signed when the call is made, after the suite's key exists. Passing nullopt for both arguments
  // gives a client with no token at all.
  std::shared_ptr<kl::GraphqlClient> client(std::optional<std::string> account = std::nullopt,
                                            std::optional<std::string> anonymous = sign({{"role", "anonymous"}})) {
    kl::GraphqlClientOptions o;
    o.http = http_;
    o.endpoint = peer_->url();
    // The client asks for tokens through these functions after this method has returned, so each
    // lambda holds its own copy. A captured reference to the parameter would dangle.
    o.tokens.account = [account] { return account; };
    o.tokens.anonymous = [anonymous] { return anonymous; };
    return std::make_shared<kl::GraphqlClient>(o);
  }

  // GoogleTest builds a new fixture object for each test, so this transport and its count of
  // opened connections start afresh each time, while the static key and peer below live as long as
  // the suite.
  std::shared_ptr<klt::LoopbackHttpClient> http_ = std::make_shared<klt::LoopbackHttpClient>();
  static inline kr::Bytes* key_ = nullptr;
  static inline klt::GraphqlPeer* peer_ = nullptr;
};

// Answers wrap even single rows in lists, and this unwraps them; a non-list or an empty list gives
// a shared null value. The result refers into `list`, so a caller that passes a temporary must
// copy the element within the same expression, as `open` does with `const Json lit`.
const Json& first(const Json& list) {
  static const Json none;
  return list.is_array() && !list.empty() ? list[0] : none;
}

// What a verse view shows, read from its answer.
struct View {
  std::vector<std::string> locations;  // verse_loc of each verse shown
  // Runs parallel to `locations`: the same index means the same verse in both.
  std::vector<std::int64_t> numbers;
  // Holds what verseNavigation needs to compute the links around the shown verses.
  kl::VerseViewPlace place;
};

// Reads a verse row outwards, from its section or chapter to the book and then the epic, into the
// parts a location is made of. A row numbered 3 in chapter 2 of "bhagavad-gita" yields
// "/bhagavad-gita/2/3". Containers the row does not name keep their defaults.
kl::VerseContainers containersOf(const Json& v) {
  kl::VerseContainers c;
  c.number = v["number"].get<std::int64_t>();
  auto bookOf = [&](const Json& chapter) {
    c.chapter = chapter["number"].get<std::int64_t>();
    const Json& book = chapter["book"];
    if (book.is_object()) {
      c.bookName = book["book_name"].get<std::string>();
      if (book["epic"].is_object()) c.epicName = book["epic"]["epic_name"].get<std::string>();
    }
  };
  // A section is tried first because its chapter hangs inside it rather than on the verse. An
  // absent field and a null one are passed over alike, which lets one function serve the answers
  // of differently shaped queries.
  if (v.contains("section") && v["section"].is_object()) {
    c.section = v["section"]["number"].get<std::int64_t>();
    bookOf(v["section"]["chapter"]);
  } else if (v.contains("chapter") && v["chapter"].is_object()) {
    bookOf(v["chapter"]);
  } else if (v.contains("hymn") && v["hymn"].is_object()) {
    c.hymnName = v["hymn"]["hymn_name"].get<std::string>();
  }
  return c;
}

// Keeps the order of the answer, for the chapters and for the section totals inside them. The
// window walk relies on this: it takes index 0 of `sectionVerses` as section 1.
std::vector<kl::ChapterInfo> chaptersOf(const Json& list) {
  std::vector<kl::ChapterInfo> out;
  for (const auto& c : list) {
    kl::ChapterInfo info{
        c["number"].get<std::int64_t>(), c["total_verses"].get<std::int64_t>(), c["chapter_type"] == "sectioned", {}};
    for (const auto& s : c["sections"]) info.sectionVerses.push_back(s["total_verses"].get<std::int64_t>());
    out.push_back(info);
  }
  return out;
}

// Opens a reader path the way the reader does: the literature, then the chapter's type, then the view.
std::optional<View> open(kl::GraphqlClient& client, const std::string& path) {
  const auto parts = kl::splitReaderPath(path);
  // An empty optional from this function means that the path leads to no verse view. That differs
  // from a View with no verses, which means that the container was found but the asked range held
  // nothing.
  if (parts.empty()) return std::nullopt;
  const Json lit = first(client.request("literature_Query", {{"literature_name", parts[0]}})["literature"]);
  if (!lit.is_object()) return std::nullopt;
  const auto type = kl::literatureTypeFromName(lit["literature_type"].get<std::string>());
  auto route = kl::dispatchReaderRoute(parts, type);
  // The path alone may not settle the view, since a number after the chapter can be a section or a
  // verse. The first route then carries a query for the chapter, and the dispatch runs again with
  // the answer's type.
  if (route.view == kl::ReaderView::NeedsChapterType) {
    const Json chapter = first(client.request(route.operation, kl::readerQueryVariables(route))["chapter"]);
    if (!chapter.is_object()) return std::nullopt;
    route = kl::dispatchReaderRoute(parts, type, chapter["chapter_type"] == "sectioned");
  }
  // Lets through the three views that show verses. The range in `route.verses` is dereferenced
  // below without a check, so other views have to leave here.
  if (route.view != kl::ReaderView::ChapterVerses && route.view != kl::ReaderView::SectionVerses &&
      route.view != kl::ReaderView::HymnVerses)
    return std::nullopt;
  // Kept in a named value because `hymn`, `book`, `chapter` and `section` below are references
  // into it.
  const Json data = client.request(route.operation, kl::readerQueryVariables(route));
  View view;
  view.place.verses = *route.verses;
  Json verses;
  if (route.view == kl::ReaderView::HymnVerses) {
    const Json& hymn = first(data["hymn"]);
    verses = hymn["verses"];
    // A hymn has no chapters, so its verse links hang directly on its name and the hymn itself is
    // the container whose total counts.
    view.place.chapterBase = "/" + parts[0];
    view.place.containerTotal = hymn["total_verses"].get<std::int64_t>();
  } else {
    // An epic answer has one more level, epic then book then chapter, and its base takes two path
    // parts: "/ramayana/bala-kanda" against "/yoga-sutra" for a plain book.
    const bool epic = *type == kl::LiteratureType::Epic;
    const Json& book = epic ? first(first(data["epic"])["book"]) : first(data["book"]);
    const Json& chapter = first(book["chapter"]);
    view.place.chapterBase = epic ? "/" + parts[0] + "/" + parts[1] : "/" + parts[0];
    view.place.chapter = route.chapter;
    // `chapters` describes the book's chapters and `chapter` is the one opened. Navigation needs
    // the neighbours' totals too, because going back over a chapter's start must land on the last
    // verse of the chapter before.
    view.place.chapters = chaptersOf(book["chapters"]);
    if (route.view == kl::ReaderView::SectionVerses) {
      const Json& section = first(chapter["section"]);
      if (!section.is_object()) return std::nullopt;
      verses = section["verses"];
      view.place.section = route.section;
      // The total is that of the section, not of its chapter, since verse numbers and windows are
      // counted within the innermost container.
      view.place.containerTotal = section["total_verses"].get<std::int64_t>();
    } else {
      verses = chapter["verses"];
      view.place.containerTotal = chapter["total_verses"].get<std::int64_t>();
    }
  }
  for (const auto& v : verses) {
    // The location is rebuilt from the containers named in the row, not copied from the requested
    // path. This gives the tests an independent value to compare with the path they opened.
    view.locations.push_back(kl::verseLocation(containersOf(v)));
    view.numbers.push_back(v["number"].get<std::int64_t>());
  }
  return view;
}

// Every verse location of the fixture, read through the list and index queries.
std::vector<std::string> firstVersePaths(kl::GraphqlClient& client) {
  // Collects one root for each book, epic book and hymn, such as "/yoga-sutra" or
  // "/ramayana/bala-kanda". Chapter, section and verse numbers are added by the caller.
  std::vector<std::string> out;
  const Json tabs = client.request("Tabs_Query", Json::object());
  for (const auto& b : tabs["book"]) out.push_back("/" + b["book_name"].get<std::string>());
  for (const auto& e : tabs["epic"]) {
    // The tabs answer is used for the epics' names alone, so each epic costs a further query for
    // its books.
    const Json epic = first(client.request("EpicReaderBooksQuery", {{"epic_name", e["epic_name"]}})["epic"]);
    for (const auto& b : epic["books"])
      out.push_back("/" + e["epic_name"].get<std::string>() + "/" + b["book_name"].get<std::string>());
  }
  for (const auto& h : tabs["hymn"]) out.push_back("/" + h["hymn_name"].get<std::string>());
  return out;
}

}  // namespace

// Walks each root three ways: along the next links, back along the previous links, and window by
// window. The three walks must meet the same verses, so a link that skips, repeats or leaves the
// container wrongly shows up as a difference between them.
TEST_F(PeerTest, EveryFixtureVerseIsVisitedOnceEachWayAndEveryWindowHoldsItsVerses) {
  auto c = client();
  std::size_t verses = 0;
  for (const auto& root : firstVersePaths(*c)) {
    // The first verse: the first chapter (and section) in single view.
    const auto parts = kl::splitReaderPath(root);
    std::string start = root;
    // A one-part path does not tell a hymn from a book, so the fixture's hymns are listed by name.
    // A hymn added to the fixture has to be added here as well, or it would be queried as a book.
    const bool hymn = root == "/rigveda-1-1" || root == "/hanuman-chalisa";
    std::vector<kl::ChapterInfo> chapters;
    if (!hymn) {
      const Json data =
          parts.size() == 2
              ? first(first(c->request("EpicReaderBookChaptersQuery",
                                       {{"epic_name", parts[0]}, {"book_name", parts[1]}})["epic"])["book"])
              : first(c->request("BookReaderChaptersQuery", {{"book_name", parts[0]}})["book"]);
      chapters = chaptersOf(data["chapters"]);
      ASSERT_FALSE(chapters.empty()) << root;
      // A sectioned chapter needs a section number before the verse. For an unsectioned first
      // chapter numbered 1, "/yoga-sutra" grows to "/yoga-sutra/1", and the walk then starts at
      // "/yoga-sutra/1/1".
      start += "/" + std::to_string(chapters[0].number) + (chapters[0].sectioned ? "/1" : "");
    }
    // Forward by single verses, then back, each visit once.
    std::vector<std::string> forward;
    std::string at = start + "/1";
    // The bound ends the walk if the links form a circle. The repeated paths would then fail the
    // uniqueness check further down instead of hanging the test.
    for (int guard = 0; guard < 1000; ++guard) {
      const auto view = open(*c, at);
      ASSERT_TRUE(view) << at;
      ASSERT_EQ(view->locations.size(), 1u) << at;
      EXPECT_EQ(view->locations[0], at);
      forward.push_back(at);
      const auto nav = kl::verseNavigation(view->place);
      // The nearest link wins: the next verse in the same container, then the next section, then
      // the next chapter. Trying the chapter first could jump over verses that are still to come.
      const auto next = nav.next ? nav.next : nav.nextSection ? nav.nextSection : nav.nextChapter;
      if (!next) break;
      at = *next;
    }
    std::vector<std::string> backward;
    // `at` still holds the last verse reached, so the way back starts at the end. The links to a
    // previous section or chapter must lead to its last verse, or this list would come out shorter
    // than the forward one.
    for (int guard = 0; guard < 1000; ++guard) {
      const auto view = open(*c, at);
      ASSERT_TRUE(view) << at;
      backward.push_back(at);
      const auto nav = kl::verseNavigation(view->place);
      const auto prev = nav.previous ? nav.previous : nav.previousSection ? nav.previousSection : nav.previousChapter;
      if (!prev) break;
      at = *prev;
    }
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(forward, backward) << root;
    // A set drops repeats, so equal sizes mean that no path was visited twice.
    EXPECT_EQ(std::set<std::string>(forward.begin(), forward.end()).size(), forward.size()) << root;
    verses += forward.size();

    // Each window of each container holds exactly its verses, and every verse falls in one window.
    std::set<std::string> inWindows;
    std::vector<std::string> containers;
    if (hymn) {
      containers.push_back(root);
    } else {
      for (const auto& ch : chapters) {
        if (!ch.sectioned) containers.push_back(root + "/" + std::to_string(ch.number));
        // A sectioned chapter contributes its sections as containers instead of itself. Their
        // numbers are taken from the position plus one, which expects sections numbered from 1
        // without gaps.
        for (std::size_t s = 0; s < ch.sectionVerses.size(); ++s)
          containers.push_back(root + "/" + std::to_string(ch.number) + "/" + std::to_string(s + 1));
      }
    }
    for (const auto& container : containers) {
      // Opened just to learn `containerTotal`, which counts the whole container even though a
      // single verse is shown.
      const auto whole = open(*c, container + "/1");
      ASSERT_TRUE(whole) << container;
      for (const auto& window : kl::verseSlices(whole->place.containerTotal)) {
        const auto view = open(*c, container + "/" + window);
        ASSERT_TRUE(view) << container << "/" << window;
        const auto seg = *kl::parseVerseSegment(window);
        ASSERT_FALSE(view->numbers.empty()) << container << "/" << window;
        for (auto n : view->numbers) {
          EXPECT_GE(n, seg.first);
          EXPECT_LE(n, seg.last);
          // verseWindow is given the number and no total, so the label of a window has to follow
          // from the verse number alone and agree with the slice it was found in.
          EXPECT_EQ(kl::verseWindow(n), window);
        }
        // insert reports false for a location that is already present, which catches a verse shown
        // in two windows. A verse missing from all windows is caught by the comparison with the
        // forward walk below.
        for (const auto& loc : view->locations) EXPECT_TRUE(inWindows.insert(loc).second) << loc;
      }
    }
    EXPECT_EQ(inWindows, std::set<std::string>(forward.begin(), forward.end())) << root;
  }
  // 6 + 7 Gita, 4 + 6 + 1 + 2 Yoga Sutra, 3 hostile, 1 backtick, 3 + 2 Ramayana, 9 + 3 hymns.
  EXPECT_EQ(verses, 47u);
}

TEST_F(PeerTest, OnlyPublishedRowsAreServed) {
  auto c = client();
  EXPECT_TRUE(c->request("literature_Query", {{"literature_name", "unpublished-book"}})["literature"].empty());
  const auto hidden = open(*c, "/hostile-rows/1/4");  // an empty range: the reader's not-found notice
  ASSERT_TRUE(hidden);
  // The chapter exists, so a view comes back, but with no verses in it. The next path, into
  // chapter 2, gives no view at all.
  EXPECT_TRUE(hidden->numbers.empty());
  EXPECT_FALSE(open(*c, "/hostile-rows/2/1"));
  const auto view = open(*c, "/hostile-rows/1/1-5");
  ASSERT_TRUE(view);
  // The window asks for numbers 1 to 5 and gets three rows, which agrees with the empty answer for
  // verse 4 above.
  EXPECT_EQ(view->numbers, (std::vector<std::int64_t>{1, 2, 3}));
  const Json blogs = c->request("ExpoPublishedBlogs", Json::object())["blog"];
  ASSERT_EQ(blogs.size(), 3u);
  EXPECT_EQ(blogs[0]["blog_name"], "windows-of-five");  // newest first
  const Json docs = c->request("DocsDocuments", Json::object())["document"];
  ASSERT_EQ(docs.size(), 3u);
  // Checking a name at a fixed index pins the order of the list as well as its content.
  EXPECT_EQ(docs[1]["document_name"], "about");
}

TEST_F(PeerTest, TheTokenOrderAndTheClientsFailures) {
  // No token at all.
  auto none = client(std::nullopt, std::nullopt);
  try {
    none->request("DocsDocuments", Json::object());
    // Reached when the request did not throw. FAIL ends the test at once, so a missing error
    // cannot pass unnoticed; the two similar blocks below work the same way.
    FAIL();
  } catch (const kl::GraphqlError& e) {
    EXPECT_EQ(e.code(), kl::GraphqlErrorCode::Unavailable);
    EXPECT_STREQ(e.what(), "Reader access is unavailable.");
  }
  // Shows that the client gave up before it opened a connection. The check depends on its place:
  // the transport is new for this test, and no request that could connect has been made yet.
  EXPECT_EQ(http_->opened, 0u);
  // A token of another key is refused by the service.
  const kr::Bytes other = randomKey();
  // The claims are the same as in the default anonymous token; the signing key alone differs, so
  // the refusal can be put down to the signature.
  auto forged = client(std::nullopt, sign({{"role", "anonymous"}}, &other));
  try {
    forged->request("DocsDocuments", Json::object());
    FAIL();
  } catch (const kl::GraphqlError& e) {
    EXPECT_EQ(e.code(), kl::GraphqlErrorCode::Status);
  }
  // The account's token goes first: with a forged anonymous token the account still reads.
  auto account = client(sign({{"sub", "11111111-1111-4111-8111-111111111111"}}), sign({{"x", 1}}, &other));
  // The forged anonymous token would be refused, as shown above, so getting the three documents
  // proves that the account's token was the one sent.
  EXPECT_EQ(account->request("DocsDocuments", Json::object())["document"].size(), 3u);
  // An answer with `errors` is a failure: favourites need the user claim.
  auto anonymous = client();
  try {
    anonymous->request("FavoriteVerse", {{"user_id", "11111111-1111-4111-8111-111111111111"},
                                         {"verse_id", "11111111-1111-4111-8111-111111111111"}});
    FAIL();
  } catch (const kl::GraphqlError& e) {
    // This token is accepted, unlike the forged one, and the failure sits in the body of the
    // answer. That is why the code is Answer here and Status there.
    EXPECT_EQ(e.code(), kl::GraphqlErrorCode::Answer);
  }
}

// Follows one favourite through its life: loaded, added, hidden from another user, listed,
// removed. Both clients talk to the same peer, so what separates Alice from Bob is the `sub` claim
// in their tokens.
TEST_F(PeerTest, FavouritesBelongToTheTokensUser) {
  const std::string alice = "aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa";
  const std::string bob = "bbbbbbbb-bbbb-4bbb-8bbb-bbbbbbbbbbbb";
  auto aliceClient = client(sign({{"sub", alice}}));
  auto bobClient = client(sign({{"sub", bob}}));
  // A range from 3 to 3 selects one verse, and the nested calls unwrap book, chapter and verse in
  // turn. The id is read from the peer, so the test does not depend on how the fixture assigns
  // ids.
  const Json verse = first(first(first(
      aliceClient->request("BookReaderChapterVersesQuery", {{"book_name", "bhagavad-gita"},
                                                            {"chapter_number", 2},
                                                            {"verse_number_gte", 3},
                                                            {"verse_number_lte", 3}})["book"])["chapter"])["verses"]);
  const std::string verseId = verse["_id"].get<std::string>();

  std::vector<kl::FavoriteNotice> notices;
  kl::FavoriteStore store(aliceClient, alice, [&](kl::FavoriteNotice n) { notices.push_back(n); });
  int changes = 0;
  store.subscribeVerse(verseId, [&] { ++changes; });
  store.toggle(verseId);  // not loaded yet: loads instead
  EXPECT_TRUE(store.get(verseId).loaded);
  EXPECT_FALSE(store.get(verseId).saved);
  store.toggle(verseId);
  EXPECT_TRUE(store.get(verseId).saved);
  // Exactly one notice after two toggles: the first one loaded the state and saved nothing, so it
  // announced nothing.
  EXPECT_EQ(notices, (std::vector<kl::FavoriteNotice>{kl::FavoriteNotice::Added}));
  // Only that the listener was told matters here; the number of calls is left open.
  EXPECT_GT(changes, 0);

  // Bob sees none of Alice's rows, cannot delete them, and cannot insert in her name.
  EXPECT_TRUE(bobClient
                  ->request("FavoriteVerse", {{"user_id", alice}, {"verse_id", verseId}},
                            kl::FetchPolicy::NetworkOnly)["user_fav_verse"]
                  .empty());
  // Deleting another user's row is not an error: the peer answers normally with zero rows
  // affected. Inserting in another user's name, just below, does raise one.
  EXPECT_EQ(bobClient->request("RemoveFavoriteVerse",
                               {{"user_id", alice}, {"verse_id", verseId}})["delete_user_fav_verse"]["affected_rows"],
            0);
  EXPECT_THROW(bobClient->request("SaveFavoriteVerse", {{"user_id", alice}, {"verse_id", verseId}}), kl::GraphqlError);

  // Alice's list pages by offset and limit and merges the pages in the cache.
  const Json page = aliceClient->request("profileFavouritesQuery", {{"user_id", alice}, {"limit", 4}, {"offset", 0}});
  ASSERT_EQ(page["user_fav_verse"].size(), 1u);
  EXPECT_EQ(kl::verseLocation(containersOf(page["user_fav_verse"][0]["verse"])), "/bhagavad-gita/2/3");
  // Offset 4 was not requested in this test, yet the cache answers for it, because pages that
  // differ in offset share one merged entry.
  EXPECT_TRUE(aliceClient->cached("profileFavouritesQuery", {{"user_id", alice}, {"limit", 4}, {"offset", 4}}));

  // Removing drops every cached favourite answer.
  store.toggle(verseId);
  // The same call that added the favourite now removes it, since toggle acts on the current saved
  // state.
  EXPECT_FALSE(store.get(verseId).saved);
  EXPECT_EQ(notices.back(), kl::FavoriteNotice::Removed);
  EXPECT_FALSE(aliceClient->cached("profileFavouritesQuery", {{"user_id", alice}, {"limit", 4}, {"offset", 0}}));
  store.load(verseId, true);
  EXPECT_FALSE(store.get(verseId).saved);
}

// Runs a table holding a set of variables for each client operation and checks that every
// top-level field of the answers is non-null. The user id differs from those of the favourites
// test, because rows stay in the shared peer between tests.
TEST_F(PeerTest, EveryOperationRunsOnThePeer) {
  const std::string user = "cccccccc-cccc-4ccc-8ccc-cccccccccccc";
  auto c = client(sign({{"sub", user}}));
  const Json verse = first(
      first(first(c->request("BookReaderChapterVersesQuery", {{"book_name", "bhagavad-gita"},
                                                              {"chapter_number", 1},
                                                              {"verse_number_gte", 1},
                                                              {"verse_number_lte", 1}})["book"])["chapter"])["verses"]);
  const std::string verseId = verse["_id"].get<std::string>();
  const Json book = {{"book_name", "yoga-sutra"}};
  // The order of the favourite rows matters: the verse is saved first, then listed and looked up,
  // and removed last, so the user is left without that favourite.
  const std::vector<std::pair<std::string, Json>> runs = {
      {"literature_Query", {{"literature_name", "ramayana"}}},
      {"literature_book_chapter_Query", {{"book_name", "yoga-sutra"}, {"number", 2}}},
      {"literature_epic_chapter_Query", {{"epic_name", "ramayana"}, {"book_name", "bala-kanda"}, {"number", 1}}},
      {"BookReaderChaptersQuery", book},
      {"BookReaderChapterSectionsQuery", {{"book_name", "yoga-sutra"}, {"chapter_number", 2}}},
      {"BookReaderChapterVersesQuery",
       {{"book_name", "yoga-sutra"}, {"chapter_number", 1}, {"verse_number_gte", 1}, {"verse_number_lte", 5}}},
      {"BookReaderChapterSectionVersesQuery",
       {{"book_name", "yoga-sutra"},
        {"chapter_number", 2},
        {"section_number", 3},
        {"verse_number_gte", 1},
        {"verse_number_lte", 5}}},
      {"EpicReaderBooksQuery", {{"epic_name", "ramayana"}}},
      {"EpicReaderBookChaptersQuery", {{"epic_name", "ramayana"}, {"book_name", "ayodhya-kanda"}}},
      {"EpicReaderBookChapterSectionsQuery",
       {{"epic_name", "ramayana"}, {"book_name", "bala-kanda"}, {"chapter_number", 1}}},
      {"EpicReaderBookChapterVersesQuery",
       {{"epic_name", "ramayana"},
        {"book_name", "bala-kanda"},
        {"chapter_number", 1},
        {"verse_number_gte", 1},
        {"verse_number_lte", 5}}},
      {"EpicReaderBookChapterSectionVersesQuery",
       {{"epic_name", "ramayana"},
        {"book_name", "bala-kanda"},
        {"chapter_number", 1},
        {"section_number", 1},
        {"verse_number_gte", 1},
        {"verse_number_lte", 5}}},
      {"HymnReader", {{"hymn_name", "hanuman-chalisa"}, {"gte", 1}, {"lte", 5}}},
      {"Tabs_Query", Json::object()},
      {"DocDocumentReaderQuery", {{"document_name", "reading-guide"}, {"chapter_number", 2}}},
      {"DocsDocuments", Json::object()},
      {"ExpoPublishedBlogs", Json::object()},
      {"ExpoPublishedBlogReader", {{"blog_name", "agni-hymn"}}},
      {"SaveFavoriteVerse", {{"user_id", user}, {"verse_id", verseId}}},
      {"profileFavouritesQuery", {{"user_id", user}, {"limit", 4}, {"offset", 0}}},
      {"FavoriteVerse", {{"user_id", user}, {"verse_id", verseId}}},
      {"RemoveFavoriteVerse", {{"user_id", user}, {"verse_id", verseId}}},
  };
  // Ties the table to the client's list of operations: adding an operation there without a row
  // here fails at this point.
  ASSERT_EQ(runs.size(), kl::operations().size());
  for (const auto& [name, vars] : runs) {
    Json data;
    // NetworkOnly makes each operation reach the peer instead of being answered from the cache.
    // `data` is declared outside because a variable declared inside the macro's statement would
    // not be visible afterwards.
    ASSERT_NO_THROW(data = c->request(name, vars, kl::FetchPolicy::NetworkOnly)) << name;
    ASSERT_TRUE(data.is_object()) << name;
    EXPECT_FALSE(data.empty()) << name;
    // Every top-level field answered something (the epic's chapter has no sections: an empty list).
    for (const auto& [field, value] : data.items()) EXPECT_FALSE(value.is_null()) << name << "." << field;
  }
  const Json sections =
      c->request("BookReaderChapterSectionsQuery", {{"book_name", "yoga-sutra"}, {"chapter_number", 2}});
  EXPECT_EQ(first(first(sections["book"])["chapter"])["sections"].size(), 3u);
  const Json doc = c->request("DocDocumentReaderQuery", {{"document_name", "reading-guide"}, {"chapter_number", 2}});
  EXPECT_EQ(first(first(doc["document"])["chapter"])["name"]["original"], "Windows");
  const Json blog = c->request("ExpoPublishedBlogReader", {{"blog_name", "agni-hymn"}});
  EXPECT_EQ(blog["blogs"].size(), 3u);
  // The image tag has to arrive unexpanded inside the original text, so the peer and the client
  // pass blog markup through as it is.
  EXPECT_NE(first(blog["blog"])["content"]["original"].get<std::string>().find("{% image"), std::string::npos);
}

TEST_F(PeerTest, HostileRowsArriveAsPlainDataWithinBounds) {
  auto c = client();
  const Json data = c->request(
      "BookReaderChapterVersesQuery",
      {{"book_name", "hostile-rows"}, {"chapter_number", 1}, {"verse_number_gte", 1}, {"verse_number_lte", 5}});
  const Json verses = first(first(data["book"])["chapter"])["verses"];
  ASSERT_EQ(verses.size(), 3u);
  // The length is counted in UTF-16 units, not bytes. Finding all 5000 shows that the long name
  // was not shortened on the way.
  EXPECT_EQ(kr::utf16Length(verses[1]["name"]["original"].get<std::string>()), 5000u);
  // Markup and links stay text: what they become is the view's business, never the client's.
  EXPECT_EQ(verses[0]["name"]["translation"]["english"],
            "<img src=x onerror=\"alert(1)\">Markup in a translation</img>");
  EXPECT_EQ(verses[2]["name"]["translation"]["english"], "[a link](javascript:alert(1))");
  // A name with a backtick reads like any other.
  const auto view = open(*c, "/back%60tick/1/1");
  EXPECT_FALSE(view);  // the address is decoded by the router, not here
  // Unlike `open`, which takes the path literally, readerPathParts decodes "%60" to a backtick.
  // The decoded name then travels as a query variable.
  const auto decoded = kl::readerPathParts("/back%60tick/1/1");
  ASSERT_TRUE(decoded);
  const Json lit = first(c->request("literature_Query", {{"literature_name", (*decoded)[0]}})["literature"]);
  EXPECT_EQ(lit["literature_type"], "book");
}
