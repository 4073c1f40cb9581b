/*
 * Plans, sends and checks translation requests, and keeps the state of a running translation for
 * its listeners. A reader layer and a verse become either a request that passes
 * checkTranslationRequest or a reason to skip. The request then goes to the hosted API, or to a
 * provider in that provider's own format. Hosted non-Google replies must repeat the request's
 * fields, so an answer to another request is refused. TranslationResult runs such a load on a
 * pool, and posts progress and the outcome back through an executor. A generation counter there
 * drops whatever arrives from a run that was replaced, cancelled or timed out.
 */
#include "kirav/literature/translation.hpp"

#include <algorithm>
#include <map>

#include "kirav/runtime/api-response.hpp"
#include "kirav/runtime/cancellation.hpp"
#include "kirav/runtime/diagnostics.hpp"
#include "kirav/runtime/js-string.hpp"
#include "kirav/runtime/ndjson.hpp"
#include "kirav/runtime/service-policy.hpp"
#include "kirav/runtime/sse.hpp"

namespace kirav::literature {

using runtime::Json;

namespace {

// Length limits count UTF-16 units, not bytes, so one character outside the basic plane counts as
// 2 although it takes 4 bytes in UTF-8.
std::size_t chars(std::string_view text) { return runtime::utf16Length(text); }

bool hasCode(const std::vector<ProviderTarget>& targets, std::string_view code) {
  return std::any_of(targets.begin(), targets.end(), [&](const ProviderTarget& t) { return t.code == code; });
}

std::string_view purposeText(TranslationPurpose purpose) {
  return purpose == TranslationPurpose::Context ? "context" : "translation";
}

std::optional<TranslationProvider> providerFromText(std::string_view text) {
  if (text == "bhashini") return TranslationProvider::Bhashini;
  if (text == "dharmamitra") return TranslationProvider::Dharmamitra;
  if (text == "google") return TranslationProvider::Google;
  return std::nullopt;
}

// The two shapes have different key sets, and readIdentity tells them apart by the presence of
// "workspace". A labs identity is written without its verse and location, so
// checkTranslationRequest insists that both are empty there.
Json identityJson(const TranslationIdentity& identity) {
  if (identity.labs) return Json{{"workspace", "labs"}, {"layer", identity.layer}};
  return Json{{"verse", identity.verse}, {"location", identity.location}, {"layer", identity.layer}};
}

// Accepts exactly the two shapes identityJson writes, and any extra key fails the size test. Only
// shape is judged here: the layer key and the lengths are left to checkTranslationRequest, or to
// the comparison with the request in repeatsRequest.
std::optional<TranslationIdentity> readIdentity(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  TranslationIdentity id;
  if (value.contains("workspace")) {
    if (value.size() != 2 || value["workspace"] != "labs" || !value.contains("layer") || !value["layer"].is_string()) {
      return std::nullopt;
    }
    id.labs = true;
    id.layer = value["layer"].get<std::string>();
    return id;
  }
  if (value.size() != 3) return std::nullopt;
  for (const char* k : {"verse", "location", "layer"}) {
    if (!value.contains(k) || !value[k].is_string()) return std::nullopt;
  }
  id.verse = value["verse"].get<std::string>();
  id.location = value["location"].get<std::string>();
  id.layer = value["layer"].get<std::string>();
  return id;
}

// Equal size plus every listed key present means there are no extra keys, as long as the list has
// no duplicates. Callers also rely on this before indexing a const value, because indexing a
// missing key of a const JSON object is not allowed.
bool exactKeys(const Json& value, std::initializer_list<std::string_view> keys) {
  if (!value.is_object() || value.size() != keys.size()) return false;
  for (auto k : keys)
    if (!value.contains(k)) return false;
  return true;
}

// The request's fields a response or a stream's start event must repeat.
bool repeatsRequest(const Json& value, const TranslationRequest& request) {
  // Call this only after exactKeys has passed, since the fields are indexed without a presence
  // test. The mode is compared only when the request has one. A malformed identity reads as
  // nullopt, which never equals the request's identity, so it fails here too.
  return value["version"].is_number() && value["version"].get<double>() == 1 &&
         value["provider"] == providerText(request.provider) && value["purpose"] == purposeText(request.purpose) &&
         value["sourceLanguage"] == request.sourceLanguage && value["targetLanguage"] == request.targetLanguage &&
         (!request.mode || value["mode"] == *request.mode) && readIdentity(value["identity"]) == request.identity;
}

// Reduces a header such as "Application/JSON; charset=utf-8" to "application/json". A missing
// header gives an empty string, and a value without a semicolon is kept whole because substr
// accepts npos as the length.
std::string mediaType(const runtime::HttpHeaders& headers) {
  std::string type = runtime::findHeader(headers, "content-type").value_or("");
  type = type.substr(0, type.find(';'));
  type = runtime::trimText(type);
  std::transform(type.begin(), type.end(), type.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return type;
}

bool okStatus(int status) { return status >= 200 && status <= 299; }

// Sends a POST, mapping transport failures to `failure` (AbortError when stopped).
runtime::HttpResponse post(runtime::HttpClient& http, const std::string& url, runtime::HttpHeaders headers,
                           const std::string& body, std::uint64_t maxBodyBytes, std::stop_token stop,
                           std::string_view failure) {
  runtime::HttpRequest request;
  request.method = "POST";
  request.url = url;
  request.headers = std::move(headers);
  request.body = runtime::bytesOf(body);
  request.maxBodyBytes = maxBodyBytes;
  try {
    auto transfer = http.open(std::move(request));
    return transfer->send(stop);
  } catch (const runtime::HttpError&) {
    // A stopped transfer also surfaces as an HttpError, so the token decides which error the
    // caller sees. TranslationResult ignores AbortError but shows a TranslationError, so mixing
    // them up would report a cancelled request as a failure.
    if (stop.stop_requested()) throw runtime::AbortError();
    throw TranslationError(failure);
  }
}

}  // namespace

// These names go on the wire, where providerFromText reads them back and repeatsRequest compares
// them, so a change must be made in both directions.
std::string_view providerText(TranslationProvider provider) {
  switch (provider) {
    case TranslationProvider::Dharmamitra:
      return "dharmamitra";
    case TranslationProvider::Google:
      return "google";
    case TranslationProvider::Bhashini:
      break;
  }
  return "bhashini";
}

// Codes are matched exactly, so "SA" or "en-US" is not supported. The planner uses this to hide a
// layer early, before it looks at the verse text.
bool supportsSource(TranslationProvider provider, std::string_view code) {
  switch (provider) {
    case TranslationProvider::Dharmamitra:
      return code == "sa";
    case TranslationProvider::Bhashini:
      return code == "sa" || code == "en";
    case TranslationProvider::Google:
      return code == "sa" || code == "en" || code == "awa";
  }
  return false;
}

// Returns the name of the first field that breaks a rule, or nullopt when the request is valid. A
// true result in a condition therefore means "invalid". Readers, the planner and the hosted client
// all go through here, so a rule added here applies to both incoming and outgoing requests.
std::optional<std::string> checkTranslationRequest(const TranslationRequest& r) {
  // The source must arrive already trimmed: "abc " is refused rather than repaired.
  // planReaderTranslation trims before it calls this.
  if (r.source.empty() || r.source != runtime::trimText(r.source) || chars(r.source) > MAX_TRANSLATION_SOURCE_CHARS) {
    return "source";
  }
  const auto& id = r.identity;
  if (!isReaderLayerKey(id.layer)) return "identity.layer";
  if (id.labs) {
    // identityJson drops these two fields for labs, so a value here would be lost on the wire and
    // the echoed identity could no longer equal the request's.
    if (!id.verse.empty() || !id.location.empty()) return "identity";
    if (r.sourceLanguage != "sa") return "sourceLanguage";
  } else {
    if (id.verse.empty() || chars(id.verse) > MAX_IDENTITY_VERSE_CHARS) return "identity.verse";
    if (id.location.empty() || chars(id.location) > MAX_IDENTITY_LOCATION_CHARS) return "identity.location";
  }
  if (r.targetLanguage.empty() || chars(r.targetLanguage) > MAX_TARGET_LANGUAGE_CHARS) return "targetLanguage";
  if (r.targetLanguage == r.sourceLanguage) return "targetLanguage";
  switch (r.provider) {
    case TranslationProvider::Bhashini:
      if (r.mode) return "mode";
      if (r.sourceLanguage != "en" && r.sourceLanguage != "sa") return "sourceLanguage";
      // Context requests start from an English description, so "en" is the one source allowed, and
      // the target must be in the list for English.
      if (r.purpose == TranslationPurpose::Context) {
        if (r.sourceLanguage != "en") return "sourceLanguage";
        if (!hasCode(bhashiniTargets("en"), r.targetLanguage)) return "targetLanguage";
      } else if (!hasCode(bhashiniTargets(r.sourceLanguage), r.targetLanguage)) {
        return "targetLanguage";
      }
      return std::nullopt;
    case TranslationProvider::Dharmamitra:
      if (r.purpose != TranslationPurpose::Translation) return "purpose";
      if (r.sourceLanguage != "sa") return "sourceLanguage";
      if (r.targetLanguage != "en") return "targetLanguage";
      // This provider requires a mode, while the other two refuse one. That is why the wire format
      // has one key set with "mode" and one without.
      if (!r.mode || (*r.mode != "normal" && *r.mode != "explain-grammar")) return "mode";
      return std::nullopt;
    case TranslationProvider::Google:
      if (r.mode) return "mode";
      if (r.purpose != TranslationPurpose::Translation) return "purpose";
      if (!supportsSource(TranslationProvider::Google, r.sourceLanguage)) return "sourceLanguage";
      if (!hasCode(googleTargets(r.sourceLanguage == "awa" ? "" : r.sourceLanguage), r.targetLanguage)) {
        return "targetLanguage";
      }
      return std::nullopt;
  }
  return "provider";
}

Json writeTranslationRequest(const TranslationRequest& r) {
  Json j{{"version", 1},
         {"provider", providerText(r.provider)},
         {"purpose", purposeText(r.purpose)},
         {"sourceLanguage", r.sourceLanguage},
         {"targetLanguage", r.targetLanguage}};
  // The key is left out when there is no mode, not written as null. readTranslationRequest takes a
  // present "mode" key as a promise of a string and refuses null.
  if (r.mode) j["mode"] = *r.mode;
  j["identity"] = identityJson(r.identity);
  j["source"] = r.source;
  return j;
}

// Works from shape to meaning: the exact key set, then the types, then the enum names, and last
// the shared rules. The order matters because each later step indexes or converts values that the
// earlier ones have vouched for.
std::optional<TranslationRequest> readTranslationRequest(const Json& v) {
  // The presence of the key selects which of the two key sets must match exactly. Whether this
  // provider may have a mode at all is settled by the final checkTranslationRequest call.
  const bool withMode = v.is_object() && v.contains("mode");
  if (withMode ? !exactKeys(v, {"version", "provider", "purpose", "sourceLanguage", "targetLanguage", "mode",
                                "identity", "source"})
               : !exactKeys(
                     v, {"version", "provider", "purpose", "sourceLanguage", "targetLanguage", "identity", "source"})) {
    return std::nullopt;
  }
  if (!v["version"].is_number() || v["version"].get<double>() != 1) return std::nullopt;
  for (const char* k : {"provider", "purpose", "sourceLanguage", "targetLanguage", "source"}) {
    if (!v[k].is_string()) return std::nullopt;
  }
  TranslationRequest r;
  auto provider = providerFromText(v["provider"].get_ref<const std::string&>());
  if (!provider) return std::nullopt;
  r.provider = *provider;
  const std::string& purpose = v["purpose"].get_ref<const std::string&>();
  if (purpose != "translation" && purpose != "context") return std::nullopt;
  r.purpose = purpose == "context" ? TranslationPurpose::Context : TranslationPurpose::Translation;
  r.sourceLanguage = v["sourceLanguage"].get<std::string>();
  r.targetLanguage = v["targetLanguage"].get<std::string>();
  if (withMode) {
    if (!v["mode"].is_string()) return std::nullopt;
    r.mode = v["mode"].get<std::string>();
  }
  auto identity = readIdentity(v["identity"]);
  if (!identity) return std::nullopt;
  r.identity = *identity;
  r.source = v["source"].get<std::string>();
  // Everything above proves only the form. This call turns away requests such as a language pair
  // the provider does not offer, so a returned request always satisfies checkTranslationRequest.
  if (checkTranslationRequest(r)) return std::nullopt;
  return r;
}

// The echoed fields tie the answer to its request, so a translation for another verse, language or
// mode gives nullopt. A "mode" key is required when the request has a mode and refused when it has
// none.
std::optional<std::string> readTranslationResponse(const Json& v, const TranslationRequest& request) {
  const bool ok = request.mode ? exactKeys(v, {"version", "provider", "purpose", "sourceLanguage", "targetLanguage",
                                               "mode", "identity", "translation"})
                               : exactKeys(v, {"version", "provider", "purpose", "sourceLanguage", "targetLanguage",
                                               "identity", "translation"});
  if (!ok || !repeatsRequest(v, request) || !v["translation"].is_string()) return std::nullopt;
  std::string text = runtime::trimText(v["translation"].get_ref<const std::string&>());
  // Measured after trimming, so surrounding white space does not count towards the limit, and a
  // reply of white space alone is refused.
  if (text.empty() || chars(text) > MAX_TRANSLATION_CHARS) return std::nullopt;
  return text;
}

// ---------------------------------------------------------------------------------------------
// Planning

std::variant<PlannedTranslation, LayerSkip> planReaderTranslation(const ReaderLayer& layer,
                                                                  const ReaderLayerConfig& config,
                                                                  const TranslationVerse& verse,
                                                                  const TranslationSession& session) {
  // The order of the checks below decides which reason the reader sees when several apply. Each
  // return is a final verdict for the layer, and only the last line yields a plan.
  if (layer.name == LayerName::Transliteration) return LayerSkip::Hidden;
  const bool context = layer.name == LayerName::DuzeziriContext;
  TranslationRequest r;
  // Every layer name not listed here, the context layer included, goes to Bhashini.
  r.provider = layer.name == LayerName::Dharmamitra ? TranslationProvider::Dharmamitra
               : layer.name == LayerName::Google    ? TranslationProvider::Google
                                                    : TranslationProvider::Bhashini;
  r.purpose = context ? TranslationPurpose::Context : TranslationPurpose::Translation;
  if (context) {
    r.sourceLanguage = "en";
  } else if (r.provider == TranslationProvider::Dharmamitra) {
    // The configured source is ignored for this provider and the verse's own language is used. A
    // verse in any language but "sa" is then hidden by the supportsSource test below.
    r.sourceLanguage = verse.languageCode;
  } else {
    r.sourceLanguage = config.source == "en" ? "en" : verse.languageCode;
  }
  if (r.provider == TranslationProvider::Dharmamitra) {
    r.targetLanguage = "en";
    // For this layer the value holds the mode, not a target language, because the target is fixed
    // to English. An unknown mode is caught by checkTranslationRequest further down.
    r.mode = layer.value;
  } else {
    r.targetLanguage = layer.value;
  }
  // Must come before the test for equal source and target. An English context layer has "en" on
  // both sides and would be hidden there, although its description can be shown without a
  // translation.
  if (context && r.targetLanguage == "en") {
    return runtime::isBlank(verse.description) ? LayerSkip::MissingSource : LayerSkip::ShowDescription;
  }
  // An unknown language is not hidden: the layer says why it has nothing.
  if (r.sourceLanguage == "und") return LayerSkip::NoScheme;
  // A layer whose target is the language it would translate from has nothing to do. For example, a
  // layer with the value "en" while the configured source is also "en" ends up hidden.
  if (!supportsSource(r.provider, r.sourceLanguage) || r.targetLanguage == r.sourceLanguage) return LayerSkip::Hidden;
  if (verse.id.empty() || verse.location.empty()) return LayerSkip::MissingIdentity;

  // Picks the text that belongs to the chosen source language: the description for context, the
  // English text for "en", and the original otherwise.
  const std::string& raw = context ? verse.description : r.sourceLanguage == "en" ? verse.english : verse.original;
  r.source = runtime::trimText(raw);
  if (r.source.empty()) return LayerSkip::MissingSource;
  if (chars(r.source) > MAX_TRANSLATION_SOURCE_CHARS) return LayerSkip::SourceTooLong;
  // Only "sa" needs a known scheme; "en" and "awa" pass without one.
  if (r.sourceLanguage == "sa" && !verse.hasScheme) return LayerSkip::NoScheme;
  r.identity = {verse.id, verse.location, layer.key, false};
  // Catches what the steps above do not test, such as a target missing from the provider's list,
  // an invalid layer key or an overlong verse id. The field name is dropped and the layer just
  // hides.
  if (checkTranslationRequest(r)) return LayerSkip::Hidden;

  PlannedTranslation plan{r, std::nullopt};
  // The one combination left out is a plain English translation through Bhashini, which needs no
  // account. fetchBhashiniTranslation draws the same line by refusing other sources outside labs,
  // so the two conditions must change together.
  const bool hosted = r.provider == TranslationProvider::Google || context || r.sourceLanguage == "sa";
  if (hosted) {
    // Tested last, so sign-in is asked for only when the request is otherwise ready to send. A
    // token that does not match the profile counts as no token.
    if (!session.accessToken || !session.tokenMatchesProfile) return LayerSkip::SignInRequired;
    plan.bearer = session.accessToken;
  }
  return plan;
}

std::string translationCaption(const ReaderLayer& layer) {
  auto nameOf = [](const std::vector<ProviderTarget>& targets, const std::string& code) {
    for (const auto& t : targets)
      if (t.code == code) return std::string(t.name);
    // A code missing from the list still gets a caption, built from the code itself in lower case:
    // a value "Xy" gives "xy translation by bhashini".
    std::string lower = code;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return lower;
  };
  switch (layer.name) {
    case LayerName::Dharmamitra:
      return layer.value == "explain-grammar" ? "english explanation by dharmamitra"
                                              : "english translation by dharmamitra";
    case LayerName::Google:
      return nameOf(googleTargets(""), layer.value) + " translation by google translate";
    case LayerName::DuzeziriContext:
      return nameOf(bhashiniFullTargets(), layer.value) + " description by kiravgpt";
    case LayerName::Translation:
      return nameOf(bhashiniFullTargets(), layer.value) + " translation by bhashini";
    case LayerName::Transliteration:
      break;
  }
  return "";
}

// ---------------------------------------------------------------------------------------------
// The explanation stream

bool ExplanationReader::take(const Json& event) {
  // Every event counts, including start and complete, and anything after complete is an error. The
  // accepted order is one start, any number of deltas, then one complete. The result is true only
  // when a delta added text, which tells the caller to report progress.
  if (++events_ > MAX_EXPLANATION_EVENTS || complete_) throw TranslationError(EXPLANATION_UNAVAILABLE);
  if (!event.is_object() || !event.contains("type") || !event["type"].is_string()) {
    throw TranslationError(EXPLANATION_UNAVAILABLE);
  }
  const std::string& type = event["type"].get_ref<const std::string&>();
  // Handled before the test for a start event, so a stream that fails at once is reported as
  // unavailable and not as lacking its identity.
  if (type == "error") throw TranslationError(EXPLANATION_UNAVAILABLE);
  if (type == "start") {
    if (started_) throw TranslationError(EXPLANATION_UNAVAILABLE);
    const bool shaped = exactKeys(
        event, {"type", "version", "provider", "purpose", "sourceLanguage", "targetLanguage", "mode", "identity"});
    // The start event is the only one that names the request, so it is checked in full before any
    // text is taken. A request without a mode also fails here, because an empty optional never
    // equals "explain-grammar".
    if (!shaped || request_.provider != TranslationProvider::Dharmamitra || request_.mode != "explain-grammar" ||
        !repeatsRequest(event, request_)) {
      throw TranslationError(EXPLANATION_IDENTITY_UNAVAILABLE);
    }
    started_ = true;
    return false;
  }
  if (!started_) throw TranslationError(MISSING_EXPLANATION_IDENTITY);
  if (type == "complete") {
    complete_ = true;
    return false;
  }
  if (type != "delta" || !exactKeys(event, {"type", "text"}) || !event["text"].is_string()) {
    throw TranslationError(EXPLANATION_UNAVAILABLE);
  }
  const std::string& text = event["text"].get_ref<const std::string&>();
  const std::size_t n = chars(text);
  // Bounding each delta first means the running total grows by at most one limit's worth before it
  // is tested, so the sum cannot overflow.
  if (n == 0 || n > MAX_TRANSLATION_CHARS) throw TranslationError(EXPLANATION_UNAVAILABLE);
  textChars_ += n;
  // Tested before the append, so text_ never holds more than the limit. With a limit of 10 and 8
  // units held, a delta of 3 throws and the text stays at 8.
  if (textChars_ > MAX_TRANSLATION_CHARS) throw TranslationError(EXPLANATION_TOO_LARGE);
  text_ += text;
  return true;
}

// Call this after the stream has ended. Text without a complete event is treated as cut off and is
// not returned, even if it looks whole.
std::string ExplanationReader::finish() const {
  if (!complete_) throw TranslationError(INCOMPLETE_EXPLANATION);
  if (runtime::isBlank(text_)) throw TranslationError(EMPTY_EXPLANATION);
  return text_;
}

// ---------------------------------------------------------------------------------------------
// The hosted client

std::string requestHostedTranslation(runtime::HttpClient& http, const TranslationEndpoint& endpoint,
                                     const TranslationRequest& request, const std::optional<std::string>& bearer,
                                     std::stop_token stop, const std::function<void(const std::string&)>& onProgress) {
  // Checked again here because the request may not come from the planner, and an invalid one
  // should fail before anything is sent.
  if (checkTranslationRequest(request)) throw TranslationError(TRANSLATION_UNAVAILABLE);
  const bool google = request.provider == TranslationProvider::Google;
  const std::string path = google                  ? "/auth/google/translate"
                           : request.identity.labs ? "/labs/translation"
                                                   : "/reader/translation";
  std::string url;
  try {
    url = runtime::resolveApiUrl(path, {endpoint.apiBaseUrl, endpoint.development});
  } catch (const runtime::ApiUrlError&) {
    throw TranslationError(TRANSLATION_UNAVAILABLE);
  }
  // The Google route has its own body with only the text and the two languages. It carries no
  // identity or purpose, so its answer cannot be matched against the request later on.
  Json body = google ? Json{{"text", request.source},
                            {"requested_language", {{"to", request.targetLanguage}, {"from", request.sourceLanguage}}}}
                     : writeTranslationRequest(request);
  const std::string text = runtime::writeJson(body);
  // This limit is in bytes of the finished JSON, so escapes and multi-byte characters count,
  // unlike the UTF-16 limit on the source.
  if (text.size() > READER_TRANSLATION_BODY_BYTES) throw TranslationError(TRANSLATION_UNAVAILABLE);
  runtime::HttpHeaders headers{{"Content-Type", "application/json"}, {"Accept", "application/json"}};
  if (bearer) headers.push_back({"Authorization", "Bearer " + *bearer});

  // The reply's kind is unknown until its headers arrive, so the transfer gets the stream's
  // allowance here. The limit for the actual kind is chosen below.
  runtime::HttpResponse response =
      post(http, url, std::move(headers), text, READER_EXPLANATION_STREAM_BYTES, stop, TRANSLATION_UNAVAILABLE);
  if (!okStatus(response.status) || !response.body) throw TranslationError(TRANSLATION_UNAVAILABLE, response.status);
  const bool stream = mediaType(response.headers) == "application/x-ndjson";
  const std::size_t limit = stream ? READER_EXPLANATION_STREAM_BYTES : READER_TRANSLATION_RESPONSE_BYTES;
  // A declared length over the limit is refused without reading, and the body is cancelled because
  // nobody will consume it. A reply that declares no length is held to the same limits by the
  // readers below.
  if (auto declared = response.contentLength(); declared && *declared > limit) {
    response.body->cancel();
    throw TranslationError(TRANSLATION_UNAVAILABLE, response.status);
  }

  if (stream) {
    ExplanationReader reader(request);
    runtime::HttpBodyStream body(std::move(response.body));
    try {
      // The third limit is one above the cap that ExplanationReader counts against, and the two
      // should be kept in step.
      runtime::readNdjsonStream(
          body, {READER_EXPLANATION_STREAM_BYTES, MAX_EXPLANATION_LINE_CHARS, MAX_EXPLANATION_EVENTS + 1, 16},
          [&](Json event) {
            // Progress carries the whole text so far, not just the new piece, so a receiver
            // replaces what it shows instead of appending.
            if (reader.take(event) && onProgress) onProgress(reader.text());
          },
          stop);
    } catch (const runtime::TextStreamError& e) {
      switch (e.kind()) {
        case runtime::TextStreamErrorKind::LineTooLarge:
          throw TranslationError(EXPLANATION_FRAME_TOO_LARGE);
        case runtime::TextStreamErrorKind::StreamTooLarge:
          throw TranslationError(EXPLANATION_TOO_LARGE);
        default:
          throw TranslationError(EXPLANATION_UNAVAILABLE);
      }
    } catch (const runtime::HttpError&) {
      if (stop.stop_requested()) throw runtime::AbortError();
      throw TranslationError(TRANSLATION_UNAVAILABLE);
    }
    return reader.finish();
  }

  Json answer;
  try {
    answer = runtime::readBoundedJson(response, READER_TRANSLATION_RESPONSE_BYTES, stop);
  } catch (const runtime::ApiRequestError&) {
    throw TranslationError(TRANSLATION_UNAVAILABLE, response.status);
  } catch (const runtime::HttpError&) {
    if (stop.stop_requested()) throw runtime::AbortError();
    throw TranslationError(TRANSLATION_UNAVAILABLE);
  }
  // An explanation has to arrive as a stream, so a single JSON answer is refused here even if it
  // is well formed.
  if (request.mode == "explain-grammar") throw TranslationError(EXPLANATION_STREAM_UNAVAILABLE);
  if (google) {
    // Looser than readTranslationResponse: other keys may be present, and only a string
    // "translation" is needed.
    if (!answer.is_object() || !answer.contains("translation") || !answer["translation"].is_string()) {
      throw TranslationError(TRANSLATION_UNAVAILABLE, response.status);
    }
    std::string result = runtime::trimText(answer["translation"].get_ref<const std::string&>());
    if (result.empty() || chars(result) > MAX_TRANSLATION_CHARS) throw TranslationError(TRANSLATION_UNAVAILABLE);
    return result;
  }
  auto result = readTranslationResponse(answer, request);
  if (!result) throw TranslationError(TRANSLATION_UNAVAILABLE, response.status);
  return *result;
}

// ---------------------------------------------------------------------------------------------
// Result states

struct TranslationResult::Core : std::enable_shared_from_this<TranslationResult::Core> {
  Core(runtime::Executor& e, runtime::CalculationPool& p, std::string s) : executor(e), pool(p), stage(std::move(s)) {}

  // Held by reference, so the executor and the pool must outlive this object. The executor must
  // also outlive any job still running, since jobs post to it through a plain pointer.
  runtime::Executor& executor;
  runtime::CalculationPool& pool;
  std::string stage;
  TranslationResultSnapshot snapshot;
  std::map<std::size_t, Listener> listeners;
  std::size_t nextListener = 1;
  // Identifies the current run. Each posted callback keeps the value it was created with and does
  // nothing once the two differ.
  std::uint64_t generation = 0;
  std::stop_source stop;
  std::optional<std::uint64_t> timer;
  // Kept so that retry can run the same load again; empty until the first start.
  Load last;

  void notify() {
    // Walks a copy so a listener may subscribe or unsubscribe while it is being called. The lookup
    // skips one that an earlier listener has just removed, and one added during the walk waits for
    // the next change.
    auto copy = listeners;
    for (auto& [id, l] : copy)
      if (listeners.count(id)) l();
  }

  // Ends the current run without touching the snapshot or telling anyone, which is left to the
  // caller. Stopping the job is only a request, so the generation also moves on to make results
  // already posted go unused. Calling it with nothing running does no harm.
  void halt() {
    stop.request_stop();
    if (timer) executor.cancelTimer(*timer);
    timer.reset();
    ++generation;
  }

  // Sets the state and records the fault, but does not notify; each caller does that afterwards.
  void fail(const std::string& message) {
    snapshot.status = TranslationStatus::Error;
    snapshot.error = message;
    runtime::recordFault("translation", stage, message);
  }

  void start(Load load) {
    halt();
    last = load;
    // Read after halt, which has just changed it. Taken earlier, it would mark this run as
    // outdated and all its results would be dropped.
    const std::uint64_t gen = generation;
    snapshot = {TranslationStatus::Loading, "", ""};
    // The timer and the job hold only a weak pointer, so neither keeps the state alive once its
    // owner is gone.
    std::weak_ptr<Core> weak = weak_from_this();
    timer = executor.postDelayed(TRANSLATION_TIMEOUT_MS, [weak, gen] {
      auto self = weak.lock();
      if (!self || self->generation != gen) return;
      // This timer has already fired, so it is cleared first and halt does not try to cancel it.
      // halt then moves the generation on, so a late result cannot replace the time-out error.
      self->timer.reset();
      self->halt();
      self->fail("TimeoutError");
      self->notify();
    });
    runtime::Executor* exec = &executor;
    stop = pool.submit([weak, gen, exec, load = std::move(load)](std::stop_token token) {
      // The job never changes the state itself: it hands the change to the executor, which applies
      // it and then notifies. The posted task holds its own copies because it may run after the
      // job has returned.
      auto deliver = [&](std::function<void(Core&)> apply) {
        exec->post([weak, gen, apply = std::move(apply)] {
          auto self = weak.lock();
          if (!self || self->generation != gen) return;
          apply(*self);
          self->notify();
        });
      };
      // Only the text changes, so the status stays Loading and listeners can show a partial
      // translation.
      const Progress progress = [&](const std::string& text) { deliver([text](Core& c) { c.snapshot.text = text; }); };
      try {
        std::string text = load(token, progress);
        deliver([text = std::move(text)](Core& c) {
          // Success does not move the generation on, so a timer left running would still pass its
          // check and turn a finished result into a TimeoutError.
          if (c.timer) c.executor.cancelTimer(*c.timer);
          c.timer.reset();
          if (runtime::isBlank(text)) {
            c.fail(std::string(TRANSLATION_UNAVAILABLE));
            return;
          }
          c.snapshot.status = TranslationStatus::Ready;
          c.snapshot.text = text;
        });
      } catch (const runtime::AbortError&) {
        // Stopped by cancel, a new start or the time-out, which already said so.
      } catch (const std::exception& e) {
        // Only a TranslationError has its message shown. Any other exception is replaced by the
        // general message, so its internal details do not reach the snapshot.
        const auto* known = dynamic_cast<const TranslationError*>(&e);
        std::string message = known ? std::string(known->what()) : std::string(TRANSLATION_UNAVAILABLE);
        deliver([message = std::move(message)](Core& c) {
          if (c.timer) c.executor.cancelTimer(*c.timer);
          c.timer.reset();
          c.fail(message);
        });
      }
    });
    // Comes last, when the timer and the stop source already belong to the new run, so a listener
    // that cancels from inside its call stops the right job.
    notify();
  }
};

TranslationResult::TranslationResult(runtime::Executor& executor, runtime::CalculationPool& pool, std::string stage)
    : core_(std::make_shared<Core>(executor, pool, std::move(stage))) {}

// Asks the job to stop and outdates its callbacks, but does not wait for it. No listener is told.
TranslationResult::~TranslationResult() { core_->halt(); }

void TranslationResult::start(Load load) { core_->start(std::move(load)); }

// Does nothing before the first start. The load is passed as a copy, so start can assign to the
// stored one without disturbing its argument.
void TranslationResult::retry() {
  if (core_->last) core_->start(core_->last);
}

void TranslationResult::cancel() {
  // A finished, failed or already cancelled result keeps its state, and no listener is called.
  // When a run is cancelled, the partial text received so far stays in the snapshot.
  if (core_->snapshot.status != TranslationStatus::Loading) return;
  core_->halt();
  core_->snapshot.status = TranslationStatus::Cancelled;
  core_->notify();
}

// Refers to the live state, which later updates change in place, so copy it to keep an earlier
// value.
const TranslationResultSnapshot& TranslationResult::snapshot() const { return core_->snapshot; }

// The listener is not called on subscribing, so read snapshot for the current state. Ids count up
// from 1 and are not reused after unsubscribe.
std::size_t TranslationResult::subscribe(Listener listener) {
  const std::size_t id = core_->nextListener++;
  core_->listeners.emplace(id, std::move(listener));
  return id;
}

void TranslationResult::unsubscribe(std::size_t id) { core_->listeners.erase(id); }

// ---------------------------------------------------------------------------------------------
// Providers' own protocols

std::string fetchDharmamitraTranslation(runtime::HttpClient& http, const std::string& url, std::string_view text,
                                        std::string_view mode, std::size_t textBudget, std::stop_token stop,
                                        const std::function<void(const std::string&)>& onProgress) {
  if (mode != "normal" && mode != "explain-grammar") throw TranslationError("Unsupported Dharmamitra mode");
  const bool explain = mode == "explain-grammar";
  // Keeps the caller's budget between 1 and the maximum, in UTF-16 units. A budget of 0 becomes 1,
  // so it does not mean "no limit".
  const std::size_t budget = std::clamp<std::size_t>(textBudget, 1, DHARMAMITRA_MAX_TEXT_BUDGET);
  const Json body{{"input_sentence", text},
                  {"input_encoding", "auto"},
                  {"target_lang", "english"},
                  {"do_grammar", false},
                  {"mode", mode},
                  {"stream_events", false},
                  {"messages", Json::array({Json{{"parts", Json::array({Json{{"type", "text"}, {"text", text}}})},
                                                 {"id", "source"},
                                                 {"role", "user"}}})}};
  const std::string_view failed = explain ? "Dharmamitra explanation failed." : "Dharmamitra translation failed.";
  runtime::HttpResponse response =
      post(http, url, {{"Content-Type", "application/json"}, {"Accept", "text/event-stream"}}, runtime::writeJson(body),
           DHARMAMITRA_STREAM_BYTES, stop, failed);
  if (!okStatus(response.status) || !response.body) throw TranslationError(failed, response.status);
  if (auto declared = response.contentLength(); declared && *declared > DHARMAMITRA_STREAM_BYTES) {
    response.body->cancel();
    throw TranslationError("Dharmamitra response too large.");
  }
  std::string result;
  std::size_t resultChars = 0;
  std::size_t deltas = 0;
  // Set by a "[DONE]" marker or by a finish event with the reason "stop". Without either, the text
  // counts as incomplete.
  bool done = false;
  runtime::HttpBodyStream stream(std::move(response.body));
  try {
    runtime::readSseStream(
        stream,
        {DHARMAMITRA_STREAM_BYTES, DHARMAMITRA_EVENT_CHARS, DHARMAMITRA_EVENT_CHARS, DHARMAMITRA_MAX_DELTAS * 2},
        [&](runtime::SseEvent e) {
          // The marker is not JSON, so it must be recognised before parsing, where it would be
          // skipped as a foreign event and never set done.
          if (e.data == "[DONE]") {
            done = true;
            return false;
          }
          runtime::JsonResult parsed = runtime::parseJson(e.data, runtime::JsonLimits{e.data.size() + 1, 16});
          if (!parsed || !parsed.value().is_object()) return true;  // not an event of ours
          const Json& event = parsed.value();
          const std::string type =
              event.contains("type") && event["type"].is_string() ? event["type"].get<std::string>() : "";
          // An error may show itself by its type or merely by an error key, so both are tested
          // before the type is used to skip events. A provider's message is cut to 200 UTF-16
          // units.
          if (type == "error" || type == "abort" || event.contains("error") || event.contains("errorText")) {
            if (event.contains("errorText") && event["errorText"].is_string()) {
              throw TranslationError("Dharmamitra: " +
                                     runtime::truncateUtf16(event["errorText"].get_ref<const std::string&>(), 200));
            }
            throw TranslationError("Explanation failed");
          }
          if (type == "finish") {
            // A missing reason becomes a JSON null, which differs from "stop", so it counts as
            // incomplete just as any other reason does.
            const Json reason = event.contains("finishReason") ? event["finishReason"] : Json();
            if (reason != "stop") throw TranslationError(INCOMPLETE_EXPLANATION);
            done = true;
            return true;
          }
          // An event without a type may still carry a delta and is accepted; one with any other
          // type is skipped.
          if (type != "text-delta" && !type.empty()) return true;
          if (!event.contains("delta") || !event["delta"].is_string()) return true;
          if (++deltas > DHARMAMITRA_MAX_DELTAS) throw TranslationError("Explanation text too large");
          const std::string& delta = event["delta"].get_ref<const std::string&>();
          resultChars += chars(delta);
          // Tested before the append, so the result never exceeds the budget. With a budget of 5,
          // pieces of 3 and 2 units fit, and one more unit throws.
          if (resultChars > budget) throw TranslationError("Explanation text too large");
          result += delta;
          if (onProgress) onProgress(result);
          return true;
        },
        stop);
  } catch (const runtime::TextStreamError& e) {
    if (e.kind() == runtime::TextStreamErrorKind::StreamTooLarge)
      throw TranslationError("Dharmamitra response too large.");
    throw TranslationError(failed);
  } catch (const runtime::HttpError&) {
    if (stop.stop_requested()) throw runtime::AbortError();
    throw TranslationError(failed);
  }
  if (!done) throw TranslationError(INCOMPLETE_EXPLANATION);
  if (runtime::isBlank(result)) {
    throw TranslationError(explain ? "Dharmamitra returned an empty explanation."
                                   : "Dharmamitra returned an empty translation.");
  }
  // An explanation is returned exactly as progress showed it, while a translation loses its
  // surrounding white space.
  return explain ? result : runtime::trimText(result);
}

// Uses the provider's pipeline format and does not run checkTranslationRequest, so only the source
// rule and the target language are tested here. The reply does not name the request, so nothing in
// it can be compared.
std::string fetchBhashiniTranslation(runtime::HttpClient& http, const std::string& url,
                                     const TranslationRequest& request, std::stop_token stop) {
  if (request.sourceLanguage != "en" && !request.identity.labs) throw TranslationError(HOSTED_TRANSLATION_REQUIRED);
  auto target = findBhashiniTarget(request.targetLanguage);
  if (!target) throw TranslationError("Unsupported Bhashini target language.");
  // The provider wants a script beside each language. The source script follows from the language,
  // "Latn" for "en" and "Deva" for the rest, and the target's comes from the table entry found
  // above.
  const Json body{
      {"inputData", {{"audio", Json::array()}, {"input", Json::array({Json{{"source", request.source}}})}}},
      {"pipelineTasks", Json::array({Json{{"config",
                                           {{"language",
                                             {{"sourceLanguage", request.sourceLanguage},
                                              {"sourceScriptCode", request.sourceLanguage == "en" ? "Latn" : "Deva"},
                                              {"targetLanguage", request.targetLanguage},
                                              {"targetScriptCode", target->script}}},
                                            {"serviceId", "ai4bharat/indictrans-v2-all-gpu--t4"}}},
                                          {"taskType", "translation"}}})}};
  runtime::HttpResponse response =
      post(http, url, {{"Content-Type", "application/json"}, {"Accept", "application/json"}}, runtime::writeJson(body),
           READER_TRANSLATION_RESPONSE_BYTES, stop, TRANSLATION_UNAVAILABLE);
  if (!okStatus(response.status) || !response.body) throw TranslationError(TRANSLATION_UNAVAILABLE, response.status);
  Json answer;
  try {
    answer = runtime::readBoundedJson(response, READER_TRANSLATION_RESPONSE_BYTES, stop);
  } catch (const runtime::ApiRequestError&) {
    throw TranslationError(TRANSLATION_UNAVAILABLE, response.status);
  } catch (const runtime::HttpError&) {
    if (stop.stop_requested()) throw runtime::AbortError();
    throw TranslationError(TRANSLATION_UNAVAILABLE);
  }
  // Walks down the reply by pointer without copying. In
  // {"pipelineResponse":[{"output":[{"target":" x "}]}]} it goes through the first element of both
  // arrays to " x ", and the function returns "x".
  const Json* node = &answer;
  for (const char* step : {"pipelineResponse", "0", "output", "0", "target"}) {
    const bool index = step[0] == '0';
    // Each step is tested before it is taken, because indexing an empty array or a missing key of
    // a const value is not allowed. A "0" step needs a non-empty array and a named step an object
    // with that key.
    if (index ? !node->is_array() || node->empty() : !node->is_object() || !node->contains(step)) {
      throw TranslationError("Bhashini returned no translation.");
    }
    node = index ? &(*node)[0] : &(*node)[step];
  }
  // The length is measured before trimming here, so surrounding white space counts towards the
  // limit, unlike in readTranslationResponse.
  if (!node->is_string() || runtime::isBlank(node->get_ref<const std::string&>()) ||
      chars(node->get_ref<const std::string&>()) > MAX_TRANSLATION_CHARS) {
    throw TranslationError("Bhashini returned no translation.");
  }
  return runtime::trimText(node->get_ref<const std::string&>());
}

}  // namespace kirav::literature
