/*
 * Answers HTTP requests from memory and keeps a record of them. A request enters through open,
 * which sorts it by the end of its URL, writes it down and wraps the chosen answer in a transfer
 * whose body comes as a single piece. The builders at the end nest into each other to give the
 * default table, which a test may alter before the next request. Variables are recorded but play
 * no part in the choice, so an operation gets the same answer for any chapter or range. The lists
 * have no lock.
 */
#pragma once
// A small literature service played in memory, for the literature controller's tests and
// benchmarks: GraphQL answers by operation name (a stand-alone book "gita" with one chapter of
// seven verses), the application API's reading token, and the hosted translation path repeating
// each request with its translation.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kirav/runtime/http.hpp"
#include "kirav/runtime/json-text.hpp"

namespace kirav::app::testing {

using runtime::Json;

// Answers each operation by name from a table; an operation not in it fails with 500.
class GraphqlPeer final : public runtime::HttpClient {
 public:
  std::map<std::string, Json> answers;
  // A name is written down before the lookup, so operations that fail count too; token and
  // translation requests are not listed here.
  std::vector<std::string> asked;           // operation names, in order
  // A request without the header adds nothing, so this list can be shorter than asked and the
  // positions need not match.
  std::vector<std::string> authorizations;  // the Authorization header of each request
  std::vector<Json> variables;

  // The hosted translation path: the request repeated, with its translation.
  std::vector<Json> translationRequests;
  std::vector<std::string> translationAuthorizations;  // "" for a request without one
  std::string translation = "अनुवाद";

  std::unique_ptr<runtime::HttpTransfer> open(runtime::HttpRequest request) override {
    // Parsed before the URL is looked at, so each request needs a body with valid JSON, the token
    // request included.
    const Json body = Json::parse(std::string(request.body->begin(), request.body->end()));
    if (request.url.ends_with("/auth/user"))
      return answerWith(200, R"({"accessToken":"anon-token"})", "application/json");
    if (request.url.ends_with("/reader/translation")) {
      translationRequests.push_back(body);
      std::string authorization;
      for (const auto& h : request.headers)
        if (h.name == "Authorization") authorization = h.value;
      translationAuthorizations.push_back(authorization);
      // The answer keeps the request's other fields, such as the source language, and swaps the
      // source text for the translation.
      Json answer = body;
      answer.erase("source");
      answer["translation"] = translation;
      return answerWith(200, answer.dump(), "application/json");
    }
    // A body without an operationName makes at throw, so the two paths above have to return before
    // this line.
    const std::string name = body.at("operationName").get<std::string>();
    asked.push_back(name);
    variables.push_back(body.value("variables", Json::object()));
    for (const auto& h : request.headers)
      if (h.name == "Authorization") authorizations.push_back(h.value);
    const auto it = answers.find(name);
    if (it == answers.end()) return answerWith(500, "{}", "application/json");
    return answerWith(200, Json{{"data", it->second}}.dump(), "application/json");
  }

 private:
  // Transfer and body keep their own copies of the text, so an answer remains usable after the
  // peer has changed or gone.
  static std::unique_ptr<runtime::HttpTransfer> answerWith(int status, std::string text, std::string type) {
    struct Body final : runtime::HttpBody {
      std::string text;
      bool done = false;
      runtime::HttpBodyPiece read(std::stop_token) override {
        // The whole text goes out with the first read, marked as the end; a further read gives an
        // empty piece.
        if (done) return {{}, true};
        done = true;
        return {runtime::Bytes(text.begin(), text.end()), true};
      }
      void cancel() override {}
    };
    struct Transfer final : runtime::HttpTransfer {
      int status = 200;
      std::string text, type;
      runtime::HttpResponse send(std::stop_token) override {
        runtime::HttpResponse r;
        r.status = status;
        r.headers.push_back({"Content-Type", type});
        auto b = std::make_unique<Body>();
        b->text = text;
        r.body = std::move(b);
        return r;
      }
      void cancel() override {}
    };
    auto t = std::make_unique<Transfer>();
    t->status = status;
    t->text = std::move(text);
    t->type = std::move(type);
    return t;
  }
};

// An empty English text becomes null, so a text can be made without a translation.
inline Json text(std::string original, std::string english = "") {
  Json t = {{"_id", "t"}, {"original", original}, {"original_language", "san"}};
  t["translation"] = {{"_id", "tr"}, {"english", english.empty() ? Json(nullptr) : Json(english)}, {"hindi", nullptr}};
  t["transliteration"] = {{"_id", "tl"}, {"english", nullptr}, {"hindi", nullptr}};
  return t;
}

// One digit completes the last group of the id to twelve characters, so n has to stay between 0
// and 9; with 10 the id would no longer be a UUID.
inline Json verse(int n) {
  return {
      {"_id", "00000000-0000-4000-a000-00000000000" + std::to_string(n)},
      {"number", n},
      {"published", true},
      {"hymn", nullptr},
      {"section", nullptr},
      {"chapter", {{"_id", "c"}, {"number", 1}, {"book", {{"_id", "b"}, {"epic", nullptr}, {"book_name", "gita"}}}}},
      {"description", nullptr},
      {"name", text("धर्मक्षेत्रे " + std::to_string(n), "Verse text " + std::to_string(n))}};
}

// A stand-alone book "gita" with one unsectioned chapter of 7 verses.
inline std::map<std::string, Json> gitaAnswers() {
  Json chapters = Json::array({{{"_id", "c"},
                                {"number", 1},
                                {"total_verses", 7},
                                {"total_sections", 0},
                                {"chapter_type", "unsectioned"},
                                {"published", true},
                                {"sections", Json::array()},
                                {"description", nullptr},
                                {"name", text("अध्यायः", "The Chapter")}}});
  Json verses = Json::array();
  // Five of the seven verses announced above, which leaves a next window for the reader to link
  // to.
  for (int n = 1; n <= 5; ++n) verses.push_back(verse(n));
  // A copy: the verses go into the opened chapter, and the entry in the chapter list stays without
  // them.
  Json chapter = chapters[0];
  chapter["verses"] = verses;
  Json book = {{"_id", "b"},
               {"book_name", "gita"},
               {"name", text("गीता", "The Song")},
               {"description", nullptr},
               {"chapters", chapters},
               {"chapter", Json::array({chapter})}};
  return {
      {"literature_Query", {{"literature", Json::array({{{"_id", "l"}, {"literature_type", "book"}}})}}},
      {"literature_book_chapter_Query", {{"chapter", Json::array({{{"_id", "c"}, {"chapter_type", "unsectioned"}}})}}},
      {"BookReaderChapterVersesQuery", {{"book", Json::array({book})}}},
      {"BookReaderChaptersQuery", {{"book", Json::array({book})}}},
      {"Tabs_Query",
       {{"book", Json::array({{{"_id", "b"},
                               {"book_name", "gita"},
                               {"description", nullptr},
                               {"tags", Json::array()},
                               {"name", text("गीता", "The Bhagavad Gita")}},
                              {{"_id", "y"},
                               {"book_name", "yoga"},
                               {"description", nullptr},
                               {"tags", Json::array()},
                               {"name", text("योग", "The Yoga Sutras")}}})},
        {"epic", Json::array()},
        {"hymn", Json::array()}}},
  };
}

}  // namespace kirav::app::testing
