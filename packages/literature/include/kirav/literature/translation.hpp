#pragma once
// Machine translations under a verse (and in the Labs workspace): what a translation layer
// asks for, the request and answer records with their limits, the hosted translation client
// (JSON answers and the NDJSON explanation stream), the result states a layer shows, its
// caption, and the providers' own protocols (Dharmamitra's event stream, the public Bhashini
// pipeline).
//
// The providers' own hosts are not part of the service policy, so through the service fetch
// fetchDharmamitraTranslation and fetchBhashiniTranslation are refused before anything is
// sent; the reader and Labs reach every provider through the hosted service instead.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>

#include "kirav/literature/reader-workspace.hpp"
#include "kirav/runtime/executor.hpp"
#include "kirav/runtime/http.hpp"
#include "kirav/runtime/json-text.hpp"

namespace kirav::literature {

inline constexpr std::size_t READER_TRANSLATION_BODY_BYTES = 24'000;
inline constexpr std::size_t READER_TRANSLATION_RESPONSE_BYTES = 96'000;
inline constexpr std::size_t READER_EXPLANATION_STREAM_BYTES = 256'000;
inline constexpr std::size_t MAX_TRANSLATION_SOURCE_CHARS = 4'000;
inline constexpr std::size_t MAX_TRANSLATION_CHARS = 24'000;
inline constexpr std::size_t MAX_EXPLANATION_EVENTS = 4'098;
inline constexpr std::size_t MAX_EXPLANATION_LINE_CHARS = 96'000;
inline constexpr std::size_t MAX_TARGET_LANGUAGE_CHARS = 8;
inline constexpr std::size_t MAX_IDENTITY_VERSE_CHARS = 160;
inline constexpr std::size_t MAX_IDENTITY_LOCATION_CHARS = 300;
inline constexpr double TRANSLATION_TIMEOUT_MS = 45'000;

// Failure texts (the layer's error line; the hosted service's own texts never show).
inline constexpr std::string_view TRANSLATION_UNAVAILABLE = "Translation unavailable";
inline constexpr std::string_view ACCOUNT_VERIFICATION_REQUIRED = "Account verification required";
inline constexpr std::string_view HOSTED_TRANSLATION_REQUIRED = "Hosted translation required";
inline constexpr std::string_view EXPLANATION_STREAM_UNAVAILABLE = "Explanation stream unavailable";
inline constexpr std::string_view EXPLANATION_IDENTITY_UNAVAILABLE = "Explanation identity unavailable";
inline constexpr std::string_view MISSING_EXPLANATION_IDENTITY = "Missing explanation identity";
inline constexpr std::string_view EXPLANATION_UNAVAILABLE = "Explanation unavailable";
inline constexpr std::string_view EXPLANATION_TOO_LARGE = "Explanation too large";
inline constexpr std::string_view EXPLANATION_FRAME_TOO_LARGE = "Explanation frame too large";
inline constexpr std::string_view INCOMPLETE_EXPLANATION = "Incomplete explanation";
inline constexpr std::string_view EMPTY_EXPLANATION = "Empty explanation";

enum class TranslationProvider { Bhashini, Dharmamitra, Google };
enum class TranslationPurpose { Translation, Context };
std::string_view providerText(TranslationProvider provider);  // "bhashini", "dharmamitra", "google"

// A failed translation: the text the layer shows, and the HTTP status when one answered.
class TranslationError : public std::runtime_error {
 public:
  explicit TranslationError(std::string_view message, int status = 0)
      : std::runtime_error(std::string(message)), status_(status) {}
  int status() const noexcept { return status_; }

 private:
  int status_;
};

// Which text a request is for: a verse's layer in the reader, or a layer of the Labs
// workspace (`workspace` "labs", no verse or location).
struct TranslationIdentity {
  std::string verse;     // 1-160 characters (reader)
  std::string location;  // 1-300 characters (reader)
  std::string layer;     // a layer key
  bool labs = false;
  bool operator==(const TranslationIdentity&) const = default;
};

struct TranslationRequest {
  TranslationProvider provider = TranslationProvider::Bhashini;
  TranslationPurpose purpose = TranslationPurpose::Translation;
  std::string sourceLanguage;
  std::string targetLanguage;
  std::optional<std::string> mode;  // Dharmamitra only: "normal" or "explain-grammar"
  TranslationIdentity identity;
  std::string source;  // trimmed, 1-4,000 characters
  bool operator==(const TranslationRequest&) const = default;
};

// Nothing when the request keeps every rule of its provider, else what is wrong (for logs
// and tests, never shown).
std::optional<std::string> checkTranslationRequest(const TranslationRequest& request);
runtime::Json writeTranslationRequest(const TranslationRequest& request);
// The strict record as a peer receives it; nothing when it breaks a rule.
std::optional<TranslationRequest> readTranslationRequest(const runtime::Json& value);
// The translation of a JSON answer that repeats the request's version, provider, purpose,
// languages, identity and (Dharmamitra) mode, trimmed; nothing otherwise.
std::optional<std::string> readTranslationResponse(const runtime::Json& value, const TranslationRequest& request);

// ---------------------------------------------------------------------------------------------
// What a verse's layer asks for

// The verse as the layer sees it; the caller resolves its language with the Sanskrit
// engine (kirav::sanskrit::sourceLanguage) and prepares the texts.
struct TranslationVerse {
  std::string id;
  std::string location;
  std::string languageCode;  // the original's language code ("sa", "awa", "und", ...)
  bool hasScheme = false;    // the original's language has a known script scheme
  // The original, made Devanagari and passed through the provider sanitiser, when its
  // language is Sanskrit (else the trimmed original).
  std::string original;
  std::string english;      // the stored English translation, through sanitizeTranslation
  std::string description;  // the English description (the context layer's source)
};

enum class LayerSkip {
  Hidden,           // the provider does not take the language, or the target is the source
  MissingSource,    // nothing to translate (no description for the context layer)
  SourceTooLong,    // over 4,000 characters
  NoScheme,         // a Sanskrit source without a known script
  MissingIdentity,  // the verse has no id or location
  SignInRequired,   // ACCOUNT_VERIFICATION_REQUIRED
  ShowDescription,  // the context layer in English shows the stored description itself
};

// Whether the signed-in session's access token belongs to the profile shown.
struct TranslationSession {
  std::optional<std::string> accessToken;
  bool tokenMatchesProfile = false;
};

struct PlannedTranslation {
  TranslationRequest request;
  std::optional<std::string> bearer;  // the access token when the provider is hosted
};

// The request a layer makes for a verse, or why it makes none. Only translation-kind layers
// (not transliteration) are planned.
std::variant<PlannedTranslation, LayerSkip> planReaderTranslation(const ReaderLayer& layer,
                                                                  const ReaderLayerConfig& config,
                                                                  const TranslationVerse& verse,
                                                                  const TranslationSession& session);

// Dharmamitra takes Sanskrit; Bhashini Sanskrit and English; Google also Awadhi.
bool supportsSource(TranslationProvider provider, std::string_view code);

// "<target> translation by bhashini", "<target> translation by google translate",
// "english translation by dharmamitra", "english explanation by dharmamitra", and for the
// context layer "<target> description by kiravgpt" (target names in lower case).
std::string translationCaption(const ReaderLayer& layer);

// ---------------------------------------------------------------------------------------------
// The hosted translation client

struct TranslationEndpoint {
  std::string apiBaseUrl;
  bool development = false;  // loopback http bases allowed
};

// Posts the request to "/reader/translation" (or "/labs/translation" for a Labs identity;
// Google to "/auth/google/translate" with {text, requested_language: {to, from}}), with the
// bearer token when given, and reads the answer: an NDJSON explanation stream (each step of
// its text handed to `onProgress`) or one JSON document. Throws TranslationError with the
// texts above, or AbortError on `stop`.
std::string requestHostedTranslation(runtime::HttpClient& http, const TranslationEndpoint& endpoint,
                                     const TranslationRequest& request, const std::optional<std::string>& bearer,
                                     std::stop_token stop = {},
                                     const std::function<void(const std::string&)>& onProgress = {});

// Follows an explanation stream's events (JSON objects, one per line) for one request.
class ExplanationReader {
 public:
  explicit ExplanationReader(TranslationRequest request) : request_(std::move(request)) {}
  // Takes the next event; throws TranslationError. True when the text grew.
  bool take(const runtime::Json& event);
  // The end of the stream: the text, or TranslationError (incomplete or blank).
  std::string finish() const;
  const std::string& text() const { return text_; }

 private:
  TranslationRequest request_;
  std::string text_;
  std::size_t textChars_ = 0;
  std::size_t events_ = 0;
  bool started_ = false;
  bool complete_ = false;
};

// ---------------------------------------------------------------------------------------------
// Result states

enum class TranslationStatus { Idle, Loading, Ready, Error, Cancelled };

struct TranslationResultSnapshot {
  TranslationStatus status = TranslationStatus::Idle;
  std::string text;   // what has arrived so far, or the result
  std::string error;  // the failure text; "TimeoutError" after 45 s
};

// One layer's result on the core executor: the load runs on the calculation pool with a
// stop token; text received so far, the result and failures are posted back; a load longer
// than 45 s ends as an error ("TimeoutError") and is stopped; a blank result is an error;
// late results of a cancelled or repeated load are dropped. Failures are recorded as faults
// (code "translation", where the provider).
class TranslationResult {
 public:
  using Progress = std::function<void(const std::string&)>;
  using Load = std::function<std::string(std::stop_token, const Progress&)>;
  using Listener = std::function<void()>;

  TranslationResult(runtime::Executor& executor, runtime::CalculationPool& pool, std::string stage);
  ~TranslationResult();
  TranslationResult(const TranslationResult&) = delete;
  TranslationResult& operator=(const TranslationResult&) = delete;

  // Starts `load` (stopping any load under way).
  void start(Load load);
  // Repeats the last load.
  void retry();
  // Stops the load under way: status Cancelled.
  void cancel();
  const TranslationResultSnapshot& snapshot() const;
  std::size_t subscribe(Listener listener);
  void unsubscribe(std::size_t id);

 private:
  struct Core;
  std::shared_ptr<Core> core_;
};

// ---------------------------------------------------------------------------------------------
// Providers' own protocols

inline constexpr std::size_t DHARMAMITRA_STREAM_BYTES = 256'000;
inline constexpr std::size_t DHARMAMITRA_EVENT_CHARS = 96'000;
inline constexpr std::size_t DHARMAMITRA_MAX_DELTAS = 4'096;
inline constexpr std::size_t DHARMAMITRA_DEFAULT_TEXT_BUDGET = 24'000;
inline constexpr std::size_t DHARMAMITRA_MAX_TEXT_BUDGET = 64'000;

// Dharmamitra's own event stream at `url` (its browser proxy path is "/auth/dharmamitra"):
// mode "normal" (the result trimmed) or "explain-grammar"; `textBudget` 1 to 64,000
// characters. Throws TranslationError with the provider's texts, or AbortError.
std::string fetchDharmamitraTranslation(runtime::HttpClient& http, const std::string& url, std::string_view text,
                                        std::string_view mode, std::size_t textBudget = DHARMAMITRA_DEFAULT_TEXT_BUDGET,
                                        std::stop_token stop = {},
                                        const std::function<void(const std::string&)>& onProgress = {});

// The public Bhashini pipeline at `url`, for English-source (or Labs) requests only
// (HOSTED_TRANSLATION_REQUIRED otherwise). Throws TranslationError.
std::string fetchBhashiniTranslation(runtime::HttpClient& http, const std::string& url,
                                     const TranslationRequest& request, std::stop_token stop = {});

}  // namespace kirav::literature
