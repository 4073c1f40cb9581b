/*
 * Turns the JSON messages that pass between the engine and its host into typed structs and back.
 * Reading goes in stages: size limit, JSON parse, exact key set for the message's type, then the
 * values; the first failure puts its text in `error` and leaves the message itself unset. Chunk
 * results have a shortcut that skips the JSON tree and gives way to the full reader at the first
 * mismatch. The request writers write what they are given, while the result writer reads its own
 * text back and throws if that fails. The shared data is constant, so calls do not depend on each
 * other.
 */
#include "kirav/reports/engine-protocol.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "kirav/runtime/js-string.hpp"

namespace kirav::reports {

using runtime::Json;

namespace {

// Parallel to kReportEngineFailureCodes: the sentence for a code sits at the code's index. A code
// added, removed or moved there needs the same change here, because the lookup indexes this array
// by the other one's position.
constexpr std::array<std::string_view, 8> kFailureMessages = {
    "PDF generation took too long. Retry generation to resume saved progress.",
    "The saved report could not be read. Reload the page and retry generation.",
    "Report fonts could not be loaded. Retry generation to resume saved progress.",
    "Report artwork could not be loaded. Retry generation to resume saved progress.",
    "The report could not be laid out. Retry generation to resume saved progress.",
    "The PDF could not be saved. Retry generation to resume saved progress.",
    "The PDF could not be prepared. Retry generation to resume saved progress.",
    "PDF generation cancelled."};

// 2^53 - 1. Up to here a double holds every whole number exactly, which lets integerIn and
// isReportEngineGeneration compare in floating point without letting a rounded value through.
constexpr double kMaxSafeInteger = 9007199254740991.0;

// Checks the key set and nothing about the values. Callers run it before they index the object
// with a required key, so after a true result those lookups cannot meet an absent key; an optional
// key still needs its own contains().
bool onlyKeys(const Json& v, std::initializer_list<std::string_view> required,
              std::initializer_list<std::string_view> optional, std::string& error) {
  if (!v.is_object()) {
    error = "not an object";
    return false;
  }
  // Unknown keys are reported before missing ones: an object with a stray "foo" and no
  // "generation" gives "foo: unknown key".
  for (auto it = v.begin(); it != v.end(); ++it) {
    bool known = false;
    for (auto k : required) known = known || k == it.key();
    for (auto k : optional) known = known || k == it.key();
    if (!known) {
      error = it.key() + ": unknown key";
      return false;
    }
  }
  for (auto k : required)
    if (!v.contains(std::string(k))) {
      error = std::string(k) + ": missing";
      return false;
    }
  return true;
}

// An integral JSON number within [min, max].
std::optional<std::int64_t> integerIn(const Json& v, double min, double max) {
  if (!v.is_number()) return std::nullopt;
  // The test is on the value, not the spelling, so 1.0 and 1e3 count as integers while 1.5 does
  // not.
  const double d = v.get<double>();
  if (!std::isfinite(d) || d != std::floor(d) || d < min || d > max) return std::nullopt;
  // The range was tested on the rounded double, which is exact enough for bounds up to 2^53 - 1:
  // 9007199254740993 rounds to 9007199254740992, still above the bound, and is refused.
  if (v.is_number_integer() || v.is_number_unsigned()) return v.get<std::int64_t>();
  return static_cast<std::int64_t>(d);
}

// version, generation and (unless `withId` is false) id, shared by every message.
bool commonFields(const Json& v, std::int64_t& generation, std::string* id, std::string& error) {
  // Indexing is sound only because onlyKeys has already confirmed the keys.
  const auto version = integerIn(v["version"], 1, 1);
  if (!version) {
    error = "version: not 1";
    return false;
  }
  const auto g = integerIn(v["generation"], 1, kMaxSafeInteger);
  if (!g) {
    error = "generation: not a positive safe integer";
    return false;
  }
  generation = *g;
  // A ready result carries no id, so its reader passes null here. On a bad id `generation` has
  // already been stored; callers return without publishing the half-filled message.
  if (id) {
    const Json& i = v["id"];
    if (!i.is_string() || !isReportEngineId(i.get_ref<const std::string&>())) {
      error = "id: not 1 to 80 letters, digits and \"-\"";
      return false;
    }
    *id = i.get<std::string>();
  }
  return true;
}

// A test of length, alphabet and the number of "=" signs, without decoding. The place of the signs
// and a length divisible by four are not part of it, so "A=BC" passes.
bool isBase64Shape(std::string_view text) {
  if (text.size() < 4 || text.size() > kReportEngineBase64Limit) return false;
  std::size_t equals = 0;
  for (char c : text) {
    const bool alphabet =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
    if (c == '=')
      ++equals;
    else if (!alphabet)
      return false;
  }
  return equals <= 2;
}

Json displayJson(const ReportDisplay& d) { return Json{{"sanskrit", d.sanskrit}, {"devanagari", d.devanagari}}; }

// The fields each request opens with. Results are built in writeEngineResult instead, since a
// ready result must not have an id.
Json header(std::int64_t generation, std::string_view id, std::string_view type) {
  return Json{{"version", kReportEngineVersion}, {"generation", generation}, {"id", id}, {"type", type}};
}

}  // namespace

// Progress stages come from the same list as failure codes, so readEngineResult uses this test for
// both `stage` and `code`.
bool isReportEngineFailureCode(std::string_view code) {
  for (auto c : kReportEngineFailureCodes)
    if (c == code) return true;
  return false;
}

std::string_view reportEngineFailureMessage(std::string_view code) {
  for (std::size_t i = 0; i < kReportEngineFailureCodes.size(); ++i)
    if (kReportEngineFailureCodes[i] == code) return kFailureMessages[i];
  // An unknown code gets the general "could not be prepared" sentence, so callers have text to
  // show for whatever code they pass.
  return kFailureMessages[6];
}

// Explicit ranges keep the answer independent of the locale, and bytes of non-ASCII characters
// fail them all. A valid id therefore holds no quote or backslash and reads the same in JSON text
// as in memory, which readCompactChunk relies on.
bool isReportEngineId(std::string_view id) {
  if (id.empty() || id.size() > 80) return false;
  for (char c : id)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  return true;
}

bool isReportEngineGeneration(std::int64_t generation) {
  // The cast may round, but never down into the range: 2^53 + 1 becomes 2^53, which is still above
  // the limit.
  return generation >= 1 && static_cast<double>(generation) <= kMaxSafeInteger;
}

// The returned file name doubles as the pass mark, and nullopt means the facts were refused. A
// "guidebook" job passes with `guidebook` false as well; the flag only narrows the choice.
std::optional<std::string> defaultDocumentFactsTest(const Json& content, bool guidebook) {
  // The shape the layout needs to start: a version 2 record naming its job's kind and a file
  // name the PDF may carry. The full facts test replaces this where the application has it.
  if (!content.is_object()) return std::nullopt;
  const auto version = content.find("version");
  // The content's keys have not been through onlyKeys, so each one is looked up with find and
  // tested before use.
  if (version == content.end() || !integerIn(*version, 2, 2)) return std::nullopt;
  const auto job = content.find("job");
  if (job == content.end() || !job->is_object()) return std::nullopt;
  const auto kind = job->find("kind");
  static constexpr std::string_view kKinds[] = {"guidebook", "d1-phaladesh", "one-page"};
  // The order matters: get_ref throws on a value that is not a string, so the type test has to
  // come first.
  if (kind == job->end() || !kind->is_string() ||
      std::find(std::begin(kKinds), std::end(kKinds), kind->get_ref<const std::string&>()) == std::end(kKinds))
    return std::nullopt;
  if (guidebook && *kind != "guidebook") return std::nullopt;  // "prepare-guidebook" is for guidebook jobs only
  const auto filename = content.find("filename");
  if (filename == content.end() || !filename->is_string() || !isReportFilename(filename->get_ref<const std::string&>()))
    return std::nullopt;
  return filename->get<std::string>();
}

// On success `request` is set; on failure it is empty and `error` says why. `filename` is filled
// before the generation and id are checked, so it may be set on a refused request and is no sign
// of success.
EngineRequestResult readEngineRequest(std::string_view text, const DocumentFactsTest& facts,
                                      std::string_view websiteBaseUrl) {
  EngineRequestResult out;
  // The byte test is first because it needs no pass over the text. The second limit counts UTF-16
  // units, as a JavaScript string's length does: a Devanagari letter is three bytes but one unit.
  if (text.size() > kReportEngineRequestByteLimit || runtime::utf16Length(text) > kReportEngineRequestLimit) {
    out.error = "request longer than 33554432 characters";
    return out;
  }
  auto parsed = runtime::parseJson(text, {.maxBytes = kReportEngineRequestByteLimit, .maxDepth = 64});
  if (!parsed) {
    out.error = parsed.error().text();
    return out;
  }
  const Json& v = parsed.value();
  if (!v.is_object() || !v.contains("type") || !v["type"].is_string()) {
    out.error = "type: not a request type";
    return out;
  }
  const std::string type = v["type"].get<std::string>();
  EngineRequest request;
  if (type == "cancel") {
    if (!onlyKeys(v, {"version", "generation", "id", "type"}, {}, out.error)) return out;
    request.body = CancelRequest{};
  } else if (type == "render") {
    if (!onlyKeys(v, {"version", "generation", "id", "type", "report"}, {}, out.error)) return out;
    auto report = readLaidOutReport(v["report"], websiteBaseUrl);
    if (!report.ok()) {
      // The prefix turns the report reader's own path into one that starts at the request.
      out.error = "report." + report.error;
      return out;
    }
    // The name has to be copied out before the next statement moves the report away.
    out.filename = report.report->filename.value_or("kundali-report.pdf");
    request.body = RenderRequest{std::move(*report.report)};
  } else if (type == "prepare-report" || type == "prepare-guidebook") {
    if (!onlyKeys(v, {"version", "generation", "id", "type", "content", "display"}, {}, out.error)) return out;
    PrepareRequest prepare;
    prepare.guidebook = type == "prepare-guidebook";
    const Json& display = v["display"];
    // The detail about a wrong key stays in this local; the sender gets one message for every
    // fault in `display`. The short circuit below also keeps the flags from being indexed when a
    // key is absent.
    std::string displayError;
    if (!onlyKeys(display, {"sanskrit", "devanagari"}, {}, displayError) || !display["sanskrit"].is_boolean() ||
        !display["devanagari"].is_boolean()) {
      out.error = "display: not two true/false flags";
      return out;
    }
    prepare.display = {display["sanskrit"].get<bool>(), display["devanagari"].get<bool>()};
    // Without a facts test every prepare request is refused, not let through unchecked.
    const auto filename = facts ? facts(v["content"], prepare.guidebook) : std::nullopt;
    if (!filename) {
      out.error = "content: the report facts could not be read";
      return out;
    }
    out.filename = *filename;
    prepare.content = v["content"];
    request.body = std::move(prepare);
  } else {
    out.error = "type: not a request type";
    return out;
  }
  // Checked last, so a request with both a bad report and a bad generation is answered with the
  // report's error. Every branch above has run onlyKeys by now, which this needs.
  if (!commonFields(v, request.generation, &request.id, out.error)) return out;
  out.request = std::move(request);
  return out;
}

// Generation and id are written as given. A caller has to keep to isReportEngineGeneration and
// isReportEngineId, or readEngineRequest will refuse the text.
std::string writeRenderRequest(std::int64_t generation, std::string_view id, const LaidOutReport& report) {
  Json j = header(generation, id, "render");
  j["report"] = laidOutReportJson(report);
  return runtime::writeJson(j);
}

std::string writePrepareRequest(std::int64_t generation, std::string_view id, const PrepareRequest& request) {
  Json j = header(generation, id, request.guidebook ? "prepare-guidebook" : "prepare-report");
  j["content"] = request.content;
  j["display"] = displayJson(request.display);
  return runtime::writeJson(j);
}

std::string writeCancelRequest(std::int64_t generation, std::string_view id) {
  return runtime::writeJson(header(generation, id, "cancel"));
}

namespace {

// A cursor over the exact compact text the engine writes for a chunk.
struct Scan {
  // The unread tail, a view into the caller's text. What plain() returns points there too and must
  // be copied before that text goes.
  std::string_view rest;
  bool literal(std::string_view l) {
    // A mismatch consumes nothing.
    if (!rest.starts_with(l)) return false;
    rest.remove_prefix(l.size());
    return true;
  }
  // A JSON integer without sign, leading zero or fraction, at most `max`.
  std::optional<std::int64_t> whole(std::int64_t max) {
    // Stopping at 17 digits keeps the sum far below the 64-bit limit; an 18th digit is then seen
    // as a leftover and refused. "0" passes, "007" does not, and "12.5" yields 12 and fails at the
    // caller's next literal.
    std::size_t n = 0;
    std::int64_t v = 0;
    while (n < rest.size() && n < 17 && rest[n] >= '0' && rest[n] <= '9') v = v * 10 + (rest[n++] - '0');
    if (n == 0 || (n > 1 && rest[0] == '0') || v > max || (n < rest.size() && rest[n] >= '0' && rest[n] <= '9'))
      return std::nullopt;
    rest.remove_prefix(n);
    return v;
  }
  // Characters up to the next quote, none of them a backslash or a control character.
  std::optional<std::string_view> plain() {
    const auto end = rest.find('"');
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view t = rest.substr(0, end);
    for (char c : t)
      if (c == '\\' || static_cast<unsigned char>(c) < 0x20) return std::nullopt;
    // The closing quote stays unread, which is why the literals that follow a plain() begin with
    // one.
    rest.remove_prefix(end);
    return t;
  }
};

// Chunks are most of the traffic, so their exact compact form is read without building a JSON
// tree. Anything else, or any deviation, goes through the full reader, which accepts the same
// texts with the same meaning.
std::optional<EngineResult> readCompactChunk(std::string_view text) {
  // The literals follow the order in which writeEngineResult sets the keys. A space or another key
  // order is no error here, it only sends the text to the full reader.
  Scan s{text};
  EngineResult r;
  if (!s.literal(R"({"version":1,"generation":)")) return std::nullopt;
  const auto g = s.whole(static_cast<std::int64_t>(kMaxSafeInteger));
  if (!g || *g < 1 || !s.literal(R"(,"id":")")) return std::nullopt;
  const auto id = s.plain();
  if (!id || !isReportEngineId(*id) || !s.literal(R"(","type":"chunk","index":)")) return std::nullopt;
  const auto index = s.whole(static_cast<std::int64_t>(kReportEngineChunkLimit - 1));
  if (!index || !s.literal(R"(,"base64":")")) return std::nullopt;
  const auto b64 = s.plain();
  if (!b64 || !isBase64Shape(*b64) || !s.literal("\"}") || !s.rest.empty()) return std::nullopt;
  // Filled only once the whole text has matched, including that nothing follows the closing brace.
  r.generation = *g;
  r.id = std::string(*id);
  r.body = ChunkResult{static_cast<std::size_t>(*index), std::string(*b64)};
  return r;
}

}  // namespace

EngineResultRead readEngineResult(std::string_view text) {
  EngineResultRead out;
  if (text.size() <= kReportEngineMessageLimit)
    if (auto chunk = readCompactChunk(text)) {
      out.result = std::move(chunk);
      return out;
    }
  // Every valid result is ASCII, so its bytes are its characters.
  if (text.size() > kReportEngineMessageLimit) {
    out.error = "message longer than 34816 characters";
    return out;
  }
  auto parsed = runtime::parseJson(text, {.maxBytes = kReportEngineMessageLimit, .maxDepth = 2});
  if (!parsed) {
    out.error = parsed.error().text();
    return out;
  }
  const Json& v = parsed.value();
  if (!v.is_object() || !v.contains("type") || !v["type"].is_string()) {
    out.error = "type: not a result type";
    return out;
  }
  const std::string type = v["type"].get<std::string>();
  EngineResult result;
  std::string& error = out.error;
  // Names the key in the shared error text on failure, so callers only have to return. The key
  // must be known to exist.
  auto count = [&](const char* key, double min, double max) -> std::optional<std::int64_t> {
    auto n = integerIn(v[key], min, max);
    if (!n) error = std::string(key) + ": out of range";
    return n;
  };
  if (type == "ready") {
    // With no id among the allowed keys, a ready message that carries one is refused as having an
    // unknown key.
    if (!onlyKeys(v, {"version", "generation", "type"}, {}, error) ||
        !commonFields(v, result.generation, nullptr, error))
      return out;
    result.body = ReadyResult{};
  } else if (type == "progress") {
    if (!onlyKeys(v, {"version", "generation", "id", "type", "stage"}, {"completed", "total"}, error) ||
        !commonFields(v, result.generation, &result.id, error))
      return out;
    ProgressResult p;
    if (!v["stage"].is_string() || !isReportEngineFailureCode(v["stage"].get_ref<const std::string&>())) {
      error = "stage: not a failure code";
      return out;
    }
    p.stage = v["stage"].get<std::string>();
    // Either counter may come without the other, and an absent one stays unset, distinct from
    // zero.
    if (v.contains("completed")) {
      auto n = count("completed", 0, kReportEngineProgressLimit);
      if (!n) return out;
      p.completed = static_cast<int>(*n);
    }
    if (v.contains("total")) {
      auto n = count("total", 0, kReportEngineProgressLimit);
      if (!n) return out;
      p.total = static_cast<int>(*n);
    }
    result.body = std::move(p);
  } else if (type == "transfer" || type == "complete") {
    // Both types carry the same two totals and differ only in the struct they become.
    if (!onlyKeys(v, {"version", "generation", "id", "type", "chunks", "bytes"}, {}, error) ||
        !commonFields(v, result.generation, &result.id, error))
      return out;
    auto chunks = count("chunks", 1, kReportEngineChunkLimit);
    if (!chunks) return out;
    auto bytes = count("bytes", 1, kReportEnginePdfLimit);
    if (!bytes) return out;
    if (type == "transfer")
      result.body = TransferResult{static_cast<std::size_t>(*chunks), static_cast<std::size_t>(*bytes)};
    else
      result.body = CompleteResult{static_cast<std::size_t>(*chunks), static_cast<std::size_t>(*bytes)};
  } else if (type == "chunk") {
    if (!onlyKeys(v, {"version", "generation", "id", "type", "index", "base64"}, {}, error) ||
        !commonFields(v, result.generation, &result.id, error))
      return out;
    // The same limits as in readCompactChunk; change them together, or a chunk's spacing would
    // decide whether it is accepted.
    auto index = count("index", 0, kReportEngineChunkLimit - 1);
    if (!index) return out;
    if (!v["base64"].is_string() || !isBase64Shape(v["base64"].get_ref<const std::string&>())) {
      error = "base64: not 4 to 32768 characters of base64";
      return out;
    }
    result.body = ChunkResult{static_cast<std::size_t>(*index), v["base64"].get<std::string>()};
  } else if (type == "error") {
    if (!onlyKeys(v, {"version", "generation", "id", "type", "code"}, {}, error) ||
        !commonFields(v, result.generation, &result.id, error))
      return out;
    if (!v["code"].is_string() || !isReportEngineFailureCode(v["code"].get_ref<const std::string&>())) {
      error = "code: not a failure code";
      return out;
    }
    result.body = ErrorResult{v["code"].get<std::string>()};
  } else {
    error = "type: not a result type";
    return out;
  }
  out.result = std::move(result);
  return out;
}

// Builds the message and proves it by reading it back, so text that readEngineResult would refuse
// is never returned. Throws std::invalid_argument instead, for example on an empty id or a chunk
// index past the limit.
std::string writeEngineResult(const EngineResult& result) {
  Json j = Json::object();
  j["version"] = kReportEngineVersion;
  j["generation"] = result.generation;
  std::visit(
      [&](const auto& body) {
        using T = std::decay_t<decltype(body)>;
        if constexpr (std::is_same_v<T, ReadyResult>) {
          j["type"] = "ready";
          // Any id in the struct is dropped here, because the reader does not allow one on a ready
          // message.
          return;
        } else {
          j["id"] = result.id;
          if constexpr (std::is_same_v<T, ProgressResult>) {
            j["type"] = "progress";
            j["stage"] = body.stage;
            // Unset counters are left out rather than written as null, which integerIn would
            // refuse.
            if (body.completed) j["completed"] = *body.completed;
            if (body.total) j["total"] = *body.total;
          } else if constexpr (std::is_same_v<T, TransferResult>) {
            j["type"] = "transfer";
            j["chunks"] = body.chunks;
            j["bytes"] = body.bytes;
          } else if constexpr (std::is_same_v<T, ChunkResult>) {
            j["type"] = "chunk";
            j["index"] = body.index;
            j["base64"] = body.base64;
          } else if constexpr (std::is_same_v<T, CompleteResult>) {
            j["type"] = "complete";
            j["chunks"] = body.chunks;
            j["bytes"] = body.bytes;
          } else {
            // Takes whatever body type has no branch above, so a new type needs its own branch
            // before this one.
            j["type"] = "error";
            j["code"] = body.code;
          }
        }
      },
      result.body);
  std::string text = runtime::writeJson(j);
  if (!readEngineResult(text).ok()) throw std::invalid_argument("Invalid local PDF message.");
  return text;
}

}  // namespace kirav::reports
