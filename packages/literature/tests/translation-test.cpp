/*
 * Checks the translation client without a network or a real clock: which requests are valid, how
 * answers and explanation events are read, what each reader layer asks for, and how a running
 * translation changes state. The request and answer tests start from a valid record made by
 * `bhashini` or `explain` and then alter it. The state test drives a manual pool and a manual
 * executor, where an answer shows in the snapshot only after the pool has run the work and the
 * executor has then delivered it. The last group puts a canned HTTP client under
 * `requestHostedTranslation`, which allows exact body sizes and a look at what was sent.
 */
#include "kirav/literature/translation.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kirav/runtime/bytes.hpp"
#include "kirav/runtime/cancellation.hpp"

namespace kl = kirav::literature;
namespace kr = kirav::runtime;
using kr::Json;

namespace {

// The valid base request, English to Hindi with no mode. Table cases edit a copy of it, so it has
// to stay valid, or the cases that expect a refusal would pass for the wrong reason.
kl::TranslationRequest bhashini(std::string source = "Hear, O king") {
  kl::TranslationRequest r;
  r.provider = kl::TranslationProvider::Bhashini;
  r.sourceLanguage = "en";
  r.targetLanguage = "hi";
  r.identity = {"verse-1", "/bhagavad-gita/1/1", "layer-1", false};
  r.source = std::move(source);
  return r;
}

// The valid base for explanations. It keeps the identity from `bhashini` and changes the provider,
// the languages and the mode together, since Dharmamitra is refused with a target of "hi" or
// without a mode.
kl::TranslationRequest explain() {
  kl::TranslationRequest r = bhashini("dharmakṣetre kurukṣetre");
  r.provider = kl::TranslationProvider::Dharmamitra;
  r.sourceLanguage = "sa";
  r.targetLanguage = "en";
  r.mode = "explain-grammar";
  return r;
}

// Each case is judged twice, by the check and by a round trip through the written record, and both
// must agree. Limits come in pairs around the edge: a source of 4000 characters passes and 4001
// fails, a verse id of 160 passes and 161 fails, a location of 300 passes and 301 fails.
TEST(TranslationRequest, EachProviderKeepsItsRules) {
  struct Case {
    const char* name;
    std::function<void(kl::TranslationRequest&)> edit;
    bool valid;
  };
  const Case cases[] = {
      {"bhashini en->hi", [](auto&) {}, true},
      {"bhashini en->sa", [](auto& r) { r.targetLanguage = "sa"; }, true},
      {"bhashini en->en", [](auto& r) { r.targetLanguage = "en"; }, false},
      {"bhashini sa->en", [](auto& r) { r.sourceLanguage = "sa", r.targetLanguage = "en"; }, true},
      {"bhashini sa->sa", [](auto& r) { r.sourceLanguage = "sa", r.targetLanguage = "sa"; }, false},
      {"bhashini target unknown", [](auto& r) { r.targetLanguage = "xx"; }, false},
      {"bhashini target 9 chars", [](auto& r) { r.targetLanguage = "abcdefghi"; }, false},
      {"bhashini with a mode", [](auto& r) { r.mode = "normal"; }, false},
      {"context from English", [](auto& r) { r.purpose = kl::TranslationPurpose::Context; }, true},
      {"context from Sanskrit",
       [](auto& r) { r.purpose = kl::TranslationPurpose::Context, r.sourceLanguage = "sa", r.targetLanguage = "hi"; },
       false},
      {"dharmamitra", [](auto& r) { r = explain(); }, true},
      {"dharmamitra normal", [](auto& r) { r = explain(), r.mode = "normal"; }, true},
      {"dharmamitra other mode", [](auto& r) { r = explain(), r.mode = "poetry"; }, false},
      {"dharmamitra no mode", [](auto& r) { r = explain(), r.mode.reset(); }, false},
      {"dharmamitra to hindi", [](auto& r) { r = explain(), r.targetLanguage = "hi"; }, false},
      {"google awa->ja",
       [](auto& r) { r.provider = kl::TranslationProvider::Google, r.sourceLanguage = "awa", r.targetLanguage = "ja"; },
       true},
      {"google en->en", [](auto& r) { r.provider = kl::TranslationProvider::Google, r.targetLanguage = "en"; }, false},
      {"google sa->en",
       [](auto& r) { r.provider = kl::TranslationProvider::Google, r.sourceLanguage = "sa", r.targetLanguage = "en"; },
       true},
      {"google hi source",
       [](auto& r) { r.provider = kl::TranslationProvider::Google, r.sourceLanguage = "hi", r.targetLanguage = "en"; },
       false},
      {"source 4000", [](auto& r) { r.source = std::string(4000, 'a'); }, true},
      {"source 4001", [](auto& r) { r.source = std::string(4001, 'a'); }, false},
      {"source untrimmed", [](auto& r) { r.source = " a"; }, false},
      {"source empty", [](auto& r) { r.source = ""; }, false},
      {"verse 160", [](auto& r) { r.identity.verse = std::string(160, 'v'); }, true},
      {"verse 161", [](auto& r) { r.identity.verse = std::string(161, 'v'); }, false},
      {"location 300", [](auto& r) { r.identity.location = std::string(300, 'l'); }, true},
      {"location 301", [](auto& r) { r.identity.location = std::string(301, 'l'); }, false},
      {"bad layer key", [](auto& r) { r.identity.layer = "a b"; }, false},
      {"labs from Sanskrit",
       [](auto& r) {
         // A labs identity leaves verse and location empty and is told apart by its last member.
         // Sanskrit to Hindi is accepted here.
         r.sourceLanguage = "sa", r.targetLanguage = "hi", r.identity = {"", "", "l", true};
       },
       true},
      {"labs from English",
       [](auto& r) {
         // The same identity with the base request's English to Hindi, so the source language
         // alone causes the refusal.
         r.identity = {"", "", "l", true};
       },
       false},
  };
  for (const auto& c : cases) {
    // A fresh base for each case, so edits do not add up.
    kl::TranslationRequest r = bhashini();
    c.edit(r);
    // The check returns the problem, if any; an empty optional means that the request is valid.
    EXPECT_EQ(!kl::checkTranslationRequest(r).has_value(), c.valid) << c.name;
    // The record a peer reads back is the same request, or nothing.
    auto back = kl::readTranslationRequest(kl::writeTranslationRequest(r));
    // The reader has to refuse by the same rules as the check: a broken request that was written
    // out must not come back as a request.
    EXPECT_EQ(back.has_value(), c.valid) << c.name;
    if (back) {
      EXPECT_EQ(*back, r) << c.name;
    }
  }
}

// An answer is the request's own record without `source` and with `translation`. The reader takes
// it only if the rest matches the request and no other member is present, so even a correct
// `source` sent back is a refusal.
TEST(TranslationResponse, MustRepeatTheRequest) {
  const auto request = bhashini();
  Json answer = kl::writeTranslationRequest(request);
  answer.erase("source");
  // The blanks on both sides are there to show that the reader trims the text.
  answer["translation"] = "  सुनो राजन्  ";
  EXPECT_EQ(kl::readTranslationResponse(answer, request), "सुनो राजन्");
  struct Case {
    const char* name;
    std::function<void(Json&)> edit;
  };
  const Case broken[] = {
      {"other verse", [](Json& a) { a["identity"]["verse"] = "verse-2"; }},
      {"other target", [](Json& a) { a["targetLanguage"] = "te"; }},
      {"other provider", [](Json& a) { a["provider"] = "google"; }},
      {"version 2", [](Json& a) { a["version"] = 2; }},
      {"blank", [](Json& a) { a["translation"] = "   "; }},
      {"24001 chars", [](Json& a) { a["translation"] = std::string(24001, 't'); }},
      {"extra member", [](Json& a) { a["extra"] = true; }},
      {"source repeated", [](Json& a) { a["source"] = "Hear, O king"; }},
  };
  for (const auto& c : broken) {
    // A copy, so that each case breaks the good answer in one way only.
    Json a = answer;
    c.edit(a);
    EXPECT_FALSE(kl::readTranslationResponse(a, request)) << c.name;
  }
  // The longest text that is accepted; the table above has the refusal at 24001.
  answer["translation"] = std::string(24000, 't');
  EXPECT_TRUE(kl::readTranslationResponse(answer, request));
}

// A stream is one start event that repeats the request's identity, then deltas, then one complete
// event. The reader is fed event by event and its text is the deltas joined, so "a " and "b" give
// "a b".
TEST(ExplanationReader, EventsFollowTheirOrderAndBounds) {
  const auto request = explain();
  // The start event is the request's record without `source` and with a `type`, the same shape as
  // a JSON answer before its translation is added.
  Json start = kl::writeTranslationRequest(request);
  start.erase("source");
  start["type"] = "start";
  const Json delta = {{"type", "delta"}, {"text", "a "}};
  const Json complete = {{"type", "complete"}};
  Json otherStart = start;
  otherStart["identity"]["layer"] = "other";
  struct Case {
    const char* name;
    std::vector<Json> events;
    std::string outcome;  // the text, or the failure
  };
  // Counts up to the event limit: 1 start, 4096 deltas and 1 complete make 4098 events, which
  // pass.
  std::vector<Json> full{start};
  for (int i = 0; i < 4096; ++i) full.push_back({{"type", "delta"}, {"text", "x"}});
  // Copied before `complete` is added to `full`, so that the extra delta comes ahead of the end: 1
  // + 4096 + 1 + 1 = 4099 events. The text is only 4098 characters, well under 24000, so the count
  // is what fails.
  std::vector<Json> tooMany = full;
  tooMany.push_back(delta);
  full.push_back(complete);
  tooMany.push_back(complete);
  // The text limit applies to the sum of the deltas: 24000 characters in one delta pass, and a
  // further delta of one character fails although it is small itself.
  const Case cases[] = {
      {"whole", {start, delta, {{"type", "delta"}, {"text", "b"}}, complete}, "a b"},
      {"delta first", {delta, complete}, std::string(kl::MISSING_EXPLANATION_IDENTITY)},
      {"other identity", {otherStart, delta, complete}, std::string(kl::EXPLANATION_IDENTITY_UNAVAILABLE)},
      {"error event", {start, delta, {{"type", "error"}}}, std::string(kl::EXPLANATION_UNAVAILABLE)},
      {"after complete", {start, delta, complete, delta}, std::string(kl::EXPLANATION_UNAVAILABLE)},
      {"no complete", {start, delta}, std::string(kl::INCOMPLETE_EXPLANATION)},
      {"blank", {start, {{"type", "delta"}, {"text", "  "}}, complete}, std::string(kl::EMPTY_EXPLANATION)},
      {"24000 chars",
       {start, {{"type", "delta"}, {"text", std::string(24000, 'x')}}, complete},
       std::string(24000, 'x')},
      {"24001 chars",
       {start, {{"type", "delta"}, {"text", std::string(24000, 'x')}}, {{"type", "delta"}, {"text", "y"}}, complete},
       std::string(kl::EXPLANATION_TOO_LARGE)},
      {"4098 events", full, std::string(4096, 'x')},
      {"4099 events", tooMany, std::string(kl::EXPLANATION_UNAVAILABLE)},
  };
  for (const auto& c : cases) {
    // The reader remembers what it has taken, so each case needs a new one.
    kl::ExplanationReader reader(request);
    std::string outcome;
    try {
      // A failure may come from an event or from `finish`, and both end in the same catch. "no
      // complete" can only show at `finish`, since its events are in good order up to there.
      for (const auto& e : c.events) reader.take(e);
      outcome = reader.finish();
    } catch (const kl::TranslationError& e) {
      outcome = e.what();
    }
    EXPECT_EQ(outcome, c.outcome) << c.name;
  }
}

// A plan is either a request to send or a reason not to send one. The reader's configured language
// chooses the English or the Sanskrit text for the Translation and Google layers, while
// Dharmamitra takes the Sanskrit and the context layer takes the description whatever is
// configured.
TEST(TranslationPlan, LayersAskForWhatTheirProviderTakes) {
  kl::ReaderLayerConfig en{"en", {}};
  kl::ReaderLayerConfig sa{"sa", {}};
  // The three texts differ on purpose: the expected outcome includes the source, so it shows which
  // of them the plan picked.
  kl::TranslationVerse verse{
      "verse-1", "/bhagavad-gita/1/1", "sa", true, "धर्मक्षेत्रे कुरुक्षेत्रे", "On the field of dharma", "The blind king asks."};
  // This verse and those below are copies with one member changed, so a different outcome comes
  // from that member.
  kl::TranslationVerse awadhi = verse;
  awadhi.languageCode = "awa";
  kl::TranslationVerse noId = verse;
  noId.id.clear();
  kl::TranslationVerse longEnglish = verse;
  longEnglish.english = std::string(4001, 'e');
  kl::TranslationVerse unknown = verse;
  unknown.languageCode = "und";
  kl::TranslationVerse noScheme = verse;
  noScheme.hasScheme = false;
  const kl::TranslationSession none{};
  const kl::TranslationSession signedIn{"token-1", true};
  // Holds a token but with the flag off, and must be treated like no sign-in at all.
  const kl::TranslationSession otherProfile{"token-1", false};
  using L = kl::LayerName;
  struct Case {
    const char* name;
    kl::ReaderLayer layer;
    // This and the next two members refer to the locals above, which must therefore be declared
    // before the table and stay unchanged while it is used.
    const kl::ReaderLayerConfig& config;
    const kl::TranslationVerse& verse;
    const kl::TranslationSession& session;
    std::variant<std::string, kl::LayerSkip> outcome;  // source language + ">" + target + ":" + source, or the skip
  };
  // The third member of a layer is a target language for most layers but a mode for Dharmamitra,
  // whose target is English. Bhashini from Sanskrit into Sanskrit is hidden, while the same target
  // from the English text is planned as "en>sa". A context layer in English needs no translation
  // and no session: it shows the description as it is.
  const Case cases[] = {
      {"english source, no sign-in",
       {"t", L::Translation, "hi", true},
       en,
       verse,
       none,
       std::string("en>hi:On the field of dharma")},
      {"sanskrit source needs the session",
       {"t", L::Translation, "en", true},
       sa,
       verse,
       none,
       kl::LayerSkip::SignInRequired},
      {"token of another profile",
       {"t", L::Translation, "en", true},
       sa,
       verse,
       otherProfile,
       kl::LayerSkip::SignInRequired},
      {"sanskrit source", {"t", L::Translation, "en", true}, sa, verse, signedIn, std::string("sa>en:धर्मक्षेत्रे कुरुक्षेत्रे")},
      {"target equals source",
       {"t", L::Translation, "sa", true},
       en,
       verse,
       signedIn,
       std::string("en>sa:On the field of dharma")},
      {"bhashini into sa from sa", {"t", L::Translation, "sa", true}, sa, verse, signedIn, kl::LayerSkip::Hidden},
      {"awadhi on bhashini", {"t", L::Translation, "hi", true}, sa, awadhi, signedIn, kl::LayerSkip::Hidden},
      {"awadhi on google", {"g", L::Google, "ja", true}, sa, awadhi, signedIn, std::string("awa>ja:धर्मक्षेत्रे कुरुक्षेत्रे")},
      {"google needs the session", {"g", L::Google, "ja", true}, en, verse, none, kl::LayerSkip::SignInRequired},
      {"dharmamitra", {"d", L::Dharmamitra, "normal", true}, en, verse, signedIn, std::string("sa>en:धर्मक्षेत्रे कुरुक्षेत्रे")},
      {"dharmamitra on awadhi", {"d", L::Dharmamitra, "normal", true}, en, awadhi, signedIn, kl::LayerSkip::Hidden},
      {"context",
       {"c", L::DuzeziriContext, "hi", true},
       sa,
       verse,
       signedIn,
       std::string("en>hi:The blind king asks.")},
      {"context in english", {"c", L::DuzeziriContext, "en", true}, sa, verse, none, kl::LayerSkip::ShowDescription},
      {"no verse id", {"t", L::Translation, "hi", true}, en, noId, none, kl::LayerSkip::MissingIdentity},
      {"too long", {"t", L::Translation, "hi", true}, en, longEnglish, none, kl::LayerSkip::SourceTooLong},
      {"unknown language", {"t", L::Translation, "en", true}, sa, unknown, signedIn, kl::LayerSkip::NoScheme},
      {"sanskrit without a scheme", {"t", L::Translation, "en", true}, sa, noScheme, signedIn, kl::LayerSkip::NoScheme},
      {"transliteration", {"x", L::Transliteration, "Iast", true}, en, verse, none, kl::LayerSkip::Hidden},
  };
  using Outcome = std::variant<std::string, kl::LayerSkip>;
  for (const auto& c : cases) {
    auto plan = kl::planReaderTranslation(c.layer, c.config, c.verse, c.session);
    if (auto* p = std::get_if<kl::PlannedTranslation>(&plan)) {
      const auto& r = p->request;
      // Both branches wrap their result in the same variant, so a plan where a skip was expected,
      // or the reverse, fails as a plain mismatch.
      EXPECT_EQ(Outcome(r.sourceLanguage + ">" + r.targetLanguage + ":" + r.source), c.outcome) << c.name;
      // A planned request must also pass the rules for sending, or the layer would ask for
      // something the client then refuses.
      EXPECT_FALSE(kl::checkTranslationRequest(r)) << c.name;
    } else {
      EXPECT_EQ(Outcome(std::get<kl::LayerSkip>(plan)), c.outcome) << c.name;
    }
  }
}

// The third member of a layer is read by the layer's kind. "hi" or "ja" names the target language,
// while Dharmamitra's "normal" and "explain-grammar" choose between "translation" and
// "explanation" with English as the target.
TEST(TranslationCaption, NamesTargetAndProvider) {
  using L = kl::LayerName;
  const std::pair<kl::ReaderLayer, std::string> cases[] = {
      {{"a", L::Translation, "hi", true}, "hindi translation by bhashini"},
      {{"a", L::Google, "ja", true}, "japanese translation by google translate"},
      {{"a", L::Dharmamitra, "normal", true}, "english translation by dharmamitra"},
      {{"a", L::Dharmamitra, "explain-grammar", true}, "english explanation by dharmamitra"},
      {{"a", L::DuzeziriContext, "ta", true}, "tamil description by kiravgpt"},
  };
  for (const auto& [layer, caption] : cases) EXPECT_EQ(kl::translationCaption(layer), caption);
}

// One result object is started again and again, so each part also shows that a new start clears
// what the last one left: ready, failed, timed out, then cancelled.
TEST(TranslationResult, StatesFollowTheLoadAndTheTimeOut) {
  kr::ManualExecutor executor;
  kr::ManualCalculationPool pool;
  kl::TranslationResult result(executor, pool, "bhashini");
  int told = 0;
  result.subscribe([&] { ++told; });

  result.start([](std::stop_token, const kl::TranslationResult::Progress& progress) {
    // Partial text goes out before the final answer; the snapshot must end with "whole", not with
    // "part".
    progress("part");
    return std::string("whole");
  });
  EXPECT_EQ(result.snapshot().status, kl::TranslationStatus::Loading);
  // Runs the work, but the state changes only when the executor has run the posted answer on the
  // next line.
  pool.runAll();
  executor.runPending();
  EXPECT_EQ(result.snapshot().status, kl::TranslationStatus::Ready);
  EXPECT_EQ(result.snapshot().text, "whole");
  // The time-out's timer must be gone once the answer is in, or it could still fire and turn a
  // ready result into an error.
  EXPECT_EQ(executor.pendingTimers(), 0u);

  // A blank result and a failure are errors; retry repeats the load.
  int calls = 0;
  result.start([&](std::stop_token, const kl::TranslationResult::Progress&) -> std::string {
    // The first run fails with an exception. The retry calls the same function again, which then
    // returns a single blank, and that too must count as an error.
    if (++calls == 1) throw kl::TranslationError(kl::TRANSLATION_UNAVAILABLE, 502);
    return " ";
  });
  pool.runAll();
  executor.runPending();
  EXPECT_EQ(result.snapshot().status, kl::TranslationStatus::Error);
  EXPECT_EQ(result.snapshot().error, kl::TRANSLATION_UNAVAILABLE);
  result.retry();
  pool.runAll();
  executor.runPending();
  EXPECT_EQ(result.snapshot().status, kl::TranslationStatus::Error);

  // The time-out stops the load; its late answer is dropped.
  bool stopped = false;
  result.start([&](std::stop_token stop, const kl::TranslationResult::Progress&) {
    // Read when the work finally runs. The pool is not run until after the time-out, so the stop
    // has been requested by then.
    stopped = stop.stop_requested();
    return std::string("late");
  });
  // One millisecond short of the limit: 44,999 is still loading, and one more makes 45,000 and
  // ends it.
  executor.advance(44'999);
  EXPECT_EQ(result.snapshot().status, kl::TranslationStatus::Loading);
  executor.advance(1);
  EXPECT_EQ(result.snapshot().status, kl::TranslationStatus::Error);
  EXPECT_EQ(result.snapshot().error, "TimeoutError");
  // The time-out asks for a stop but does not take the work out of the pool. It still runs here
  // and returns "late", which must not replace the error.
  pool.runAll();
  executor.runPending();
  EXPECT_TRUE(stopped);
  EXPECT_EQ(result.snapshot().error, "TimeoutError");

  // Cancel: the state says so and the work's answer is dropped.
  result.start([](std::stop_token, const kl::TranslationResult::Progress&) { return std::string("ignored"); });
  result.cancel();
  EXPECT_EQ(result.snapshot().status, kl::TranslationStatus::Cancelled);
  // Looked at while the work still waits in the pool: cancelling has to reach the work's stop
  // token as well as the shown state.
  EXPECT_TRUE(pool.stopRequested(0));
  pool.runAll();
  executor.runPending();
  EXPECT_EQ(result.snapshot().status, kl::TranslationStatus::Cancelled);
  // Only tells that subscribers are called; the number of calls is left open.
  EXPECT_GT(told, 0);
}

}  // namespace

namespace {

// Answers every request with one canned response, and keeps what was sent.
class CannedHttp final : public kr::HttpClient {
 public:
  CannedHttp(int status, kr::HttpHeaders headers, std::string body)
      : status_(status), headers_(std::move(headers)), body_(std::move(body)) {}
  // The request is recorded before anything is answered, so tests can inspect it even when the
  // caller then throws. The transfer refers back to this object, which must outlive it.
  std::unique_ptr<kr::HttpTransfer> open(kr::HttpRequest request) override {
    sent.push_back(std::move(request));
    return std::make_unique<Transfer>(*this);
  }
  std::vector<kr::HttpRequest> sent;

 private:
  // Gives the whole body as one piece already marked as the last.
  class Body final : public kr::HttpBody {
   public:
    explicit Body(std::string b) : bytes_(kr::bytesOf(b)) {}
    kr::HttpBodyPiece read(std::stop_token) override {
      // A read after the end or after `cancel` gives an empty last piece. This guard is also why
      // the bytes can be moved out below.
      if (done_) return {{}, true};
      done_ = true;
      return {std::move(bytes_), true};
    }
    void cancel() override { done_ = true; }

   private:
    kr::Bytes bytes_;
    bool done_ = false;
  };
  class Transfer final : public kr::HttpTransfer {
   public:
    explicit Transfer(CannedHttp& owner) : owner_(owner) {}
    kr::HttpResponse send(std::stop_token) override {
      kr::HttpResponse r;
      r.status = owner_.status_;
      r.headers = owner_.headers_;
      // Matches the real body size, so a body over the limit is announced as such. The client may
      // refuse it by this header or by counting the bytes, and the tests accept either.
      r.headers.push_back({"Content-Length", std::to_string(owner_.body_.size())});
      // A new body over a copy of the text, so one canned client can answer more than once.
      r.body = std::make_unique<Body>(owner_.body_);
      return r;
    }
    void cancel() override {}

   private:
    CannedHttp& owner_;
  };
  int status_;
  kr::HttpHeaders headers_;
  std::string body_;
};

// A JSON answer to `request` padded with spaces to exactly `bytes`.
std::string answerOfSize(const kl::TranslationRequest& request, std::size_t bytes) {
  Json a = kl::writeTranslationRequest(request);
  a.erase("source");
  a["translation"] = "done";
  std::string text = kr::writeJson(a);
  // Blanks after a JSON value do not change its meaning, so only the byte count grows. `bytes`
  // must not be below the record's own length, because the unsigned subtraction would wrap.
  text.append(bytes - text.size(), ' ');
  return text;
}

// An explanation stream of exactly `bytes`: start, deltas, complete, then blank lines.
std::string streamOfSize(const kl::TranslationRequest& request, std::size_t bytes) {
  Json start = kl::writeTranslationRequest(request);
  start.erase("source");
  start["type"] = "start";
  // The three events come first and the rest is filler. It is cut into lines of 999 blanks and a
  // newline, which keeps each line far below the frame limit, so that only the total size is
  // tested.
  std::string text =
      kr::writeJson(start) + "\n" + R"({"type":"delta","text":"gloss"})" + "\n" + R"({"type":"complete"})" + "\n";
  while (text.size() + 1000 < bytes) text += std::string(999, ' ') + "\n";
  // Fills the rest, at most 1000 bytes, as a last line without a newline. From 300 bytes towards
  // 2500, the loop adds two lines to reach 2300 and this adds 200.
  text.append(bytes - text.size(), ' ');
  return text;
}

// Each size limit is tried at its value and one byte beyond, with content that is good in both
// cases, so the size alone decides.
TEST(HostedTranslation, AnswerLimitsHoldAtTheirValueAndFailOneBeyond) {
  const kl::TranslationEndpoint endpoint{"https://api.kirav.example", false};
  const auto json = bhashini();
  const auto stream = explain();
  const kr::HttpHeaders jsonType{{"Content-Type", "application/json"}};
  // The charset parameter is there to show that the content type is recognised with something
  // after it.
  const kr::HttpHeaders streamType{{"Content-Type", "application/x-ndjson; charset=utf-8"}};
  struct Case {
    const char* name;
    kl::TranslationRequest request;
    int status;
    kr::HttpHeaders headers;
    std::string body;
    std::string outcome;
  };
  // The frame case is one line of 96,001 blanks, far below the stream's total limit, so it meets
  // the frame limit alone. The plain JSON case holds a well-formed answer, but an explanation must
  // arrive as a stream.
  const Case cases[] = {
      {"json at 96000", json, 200, jsonType, answerOfSize(json, kl::READER_TRANSLATION_RESPONSE_BYTES), "done"},
      {"json at 96001", json, 200, jsonType, answerOfSize(json, kl::READER_TRANSLATION_RESPONSE_BYTES + 1),
       std::string(kl::TRANSLATION_UNAVAILABLE)},
      {"stream at 256000", stream, 200, streamType, streamOfSize(stream, kl::READER_EXPLANATION_STREAM_BYTES), "gloss"},
      {"stream at 256001", stream, 200, streamType, streamOfSize(stream, kl::READER_EXPLANATION_STREAM_BYTES + 1),
       std::string(kl::TRANSLATION_UNAVAILABLE)},
      {"not found", json, 404, jsonType, "{}", std::string(kl::TRANSLATION_UNAVAILABLE)},
      {"explanation as plain JSON", stream, 200, jsonType, answerOfSize(stream, 400),
       std::string(kl::EXPLANATION_STREAM_UNAVAILABLE)},
      {"frame over 96000", stream, 200, streamType, std::string(96'001, ' ') + "\n",
       std::string(kl::EXPLANATION_FRAME_TOO_LARGE)},
      {"not JSON", json, 200, jsonType, "<html>", std::string(kl::TRANSLATION_UNAVAILABLE)},
  };
  for (const auto& c : cases) {
    CannedHttp http(c.status, c.headers, c.body);
    std::string outcome;
    try {
      outcome = kl::requestHostedTranslation(http, endpoint, c.request, "token-1");
    } catch (const kl::TranslationError& e) {
      outcome = e.what();
    }
    EXPECT_EQ(outcome, c.outcome) << c.name;
    // One request per case also means that no failure was retried. This is an ASSERT because the
    // next lines index the first request.
    ASSERT_EQ(http.sent.size(), 1u) << c.name;
    EXPECT_EQ(http.sent[0].url, "https://api.kirav.example/reader/translation");
    EXPECT_EQ(kr::findHeader(http.sent[0].headers, "authorization"), "Bearer token-1");
  }
  // Labs and Google have their own paths; Google's body is its own.
  CannedHttp google(200, jsonType, R"({"translation":" 聞け "})");
  auto g = bhashini();
  g.provider = kl::TranslationProvider::Google;
  g.targetLanguage = "ja";
  EXPECT_EQ(kl::requestHostedTranslation(google, endpoint, g, "t"), "聞け");
  EXPECT_EQ(google.sent[0].url, "https://api.kirav.example/auth/google/translate");
  // Compared as text, so the order of the members and the lack of spaces count too.
  EXPECT_EQ(kr::textOf(*google.sent[0].body),
            R"({"text":"Hear, O king","requested_language":{"to":"ja","from":"en"}})");
  CannedHttp labs(200, jsonType, "{}");
  auto l = explain();
  l.mode = "normal";
  l.identity = {"", "", "labs-1", true};
  // The empty object is no valid answer, so the call throws. The request was recorded before that,
  // and its path is what matters here.
  EXPECT_THROW(kl::requestHostedTranslation(labs, endpoint, l, "t"), kl::TranslationError);
  EXPECT_EQ(labs.sent[0].url, "https://api.kirav.example/labs/translation");
  // An invalid request is never sent.
  CannedHttp unused(200, jsonType, "{}");
  // An empty source breaks the request rules. The empty `sent` below shows that the check runs
  // before a transfer is opened.
  auto bad = bhashini("");
  EXPECT_THROW(kl::requestHostedTranslation(unused, endpoint, bad, std::nullopt), kl::TranslationError);
  EXPECT_TRUE(unused.sent.empty());
}

}  // namespace
