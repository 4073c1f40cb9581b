#pragma once
// The analyses as the views and the assistant call them: text preparation, metres, padas, sandhi
// splits and noun forms converted between the analysis schemes, the assistant's stepwise
// operation, its runner, and the loading wrappers. Every analysis works in SLP1 inside.

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "kirav/runtime/cancellation.hpp"
#include "kirav/runtime/clock.hpp"
#include "kirav/sanskrit/subanta.hpp"
#include "kirav/sanskrit/transliterate.hpp"

namespace kirav::sanskrit {

// Bounds of the results that reach the assistant and the views.
inline constexpr std::size_t kMaxAnalysisTextChars = 16000;  // UTF-16 code units
inline constexpr std::size_t kMaxResultItems = 2048;         // metres, split pairs, forms
inline constexpr std::size_t kMaxWordSplits = 2000;
inline constexpr std::size_t kMaxGrammarForms = 24;

struct VidyutMetre {
  std::string matchType;  // "full", "partial", "prefix"
  std::string name;       // SLP1
  std::string nameDevanagari;
  friend bool operator==(const VidyutMetre&, const VidyutMetre&) = default;
};
struct VidyutSplit {
  std::string first, second;
  friend bool operator==(const VidyutSplit&, const VidyutSplit&) = default;
};
struct VidyutWordSplit {
  std::string word;
  std::vector<VidyutSplit> splits;
  friend bool operator==(const VidyutWordSplit&, const VidyutWordSplit&) = default;
};
struct VidyutGrammarForm {
  std::string label;  // "nominative singular"
  std::string text;
  friend bool operator==(const VidyutGrammarForm&, const VidyutGrammarForm&) = default;
};

nlohmann::ordered_json toJson(const VidyutMetre& m);
nlohmann::ordered_json toJson(const VidyutSplit& s);
nlohmann::ordered_json toJson(const VidyutWordSplit& w);
nlohmann::ordered_json toJson(const VidyutGrammarForm& f);

// The text too long for an analysis (above kMaxAnalysisTextChars, or more than kMaxWordSplits
// words for sandhi).
struct AnalysisInputTooLong : std::length_error {
  using std::length_error::length_error;
};

// At least 8 letters and combining marks (Unicode classes, through ICU) in the sanitised text
// in NFC.
bool hasVidyutChandasInput(std::string_view text);
// The metres of the text, best first; empty below 8 letters. Vedic accents are dropped.
std::vector<VidyutMetre> analyseVidyutChandas(const Engine& engine, Scheme inputScheme, std::string_view text);
// The padas' texts in the output scheme (default the input scheme); empty below 8 letters.
std::vector<std::string> classifyVidyutPadas(const Engine& engine, Scheme inputScheme, std::string_view text,
                                             std::optional<Scheme> outputScheme = std::nullopt);
// One word split per word, in order; a repeated word repeats the first result. Candidates are
// the valid splits of splitAll with neither part empty nor equal to the word; a "word" longer
// than 256 letters (no grammar's compound is) is not searched.
std::vector<VidyutWordSplit> analyseVidyutSandhi(const Engine& engine, Scheme inputScheme, std::string_view text,
                                                 std::optional<Scheme> outputScheme = std::nullopt);
// The first form of each case and number, case then number, in the stem's scheme; at most 24.
std::vector<VidyutGrammarForm> deriveVidyutGrammarForms(const Engine& engine, Linga linga, Scheme scheme,
                                                        std::string_view stem);

// --- The assistant's operation --------------------------------------------------------------

enum class VidyutOperation : unsigned char { Transliterate, Chandas, Sandhi, Vyakarana };
std::string_view operationName(VidyutOperation op);  // "transliterate", "chandas", "sandhi", "vyakarana"
std::optional<VidyutOperation> operationFromName(std::string_view name);

struct VidyutRequest {
  std::string text;
  Scheme inputScheme = Scheme::Devanagari;
  Scheme outputScheme = Scheme::Devanagari;
  VidyutOperation operation = VidyutOperation::Transliterate;
  Linga linga = Linga::Pum;
};
// {text, inputScheme, outputScheme, operation, linga}.
nlohmann::ordered_json toJson(const VidyutRequest& r);

inline constexpr std::string_view kBlankSourceError = "Enter Sanskrit text after normalization.";
inline constexpr std::string_view kStemRequiredError =
    "Vyakarana derives forms from one selected stem at a time, as in Reader and Labs.";
inline constexpr std::string_view kVyakaranaBasis = "nominative singular; provide a stem rather than a full sentence";

// One operation as a sequence of short steps: the preparation, then one step for
// transliteration, metres or forms, or one step per word for sandhi. The result is the record
// the assistant receives: {error, input[, operation]} for a blank text or a sentence given to
// the derivation, else {input, operation, ...the operation's fields..., transliteration}.
class VidyutOperationSteps {
 public:
  VidyutOperationSteps(std::shared_ptr<const Engine> engine, VidyutRequest request);
  bool done() const { return done_; }
  // Runs the next step; throws AnalysisInputTooLong for an unbounded text.
  void step();
  // The result once done.
  const nlohmann::ordered_json& result() const { return result_; }
  std::size_t stepsTaken() const { return steps_; }

 private:
  void prepare();
  void finish();

  std::shared_ptr<const Engine> engine_;
  VidyutRequest request_;
  nlohmann::ordered_json input_;
  std::string slp1_, transliteration_;
  std::vector<std::string> words_;
  std::vector<VidyutWordSplit> wordSplits_;
  std::size_t nextWord_ = 0;
  bool prepared_ = false, done_ = false;
  std::size_t steps_ = 0;
  nlohmann::ordered_json result_;
};
VidyutOperationSteps vidyutOperationSteps(std::shared_ptr<const Engine> engine, VidyutRequest request);

// The assistant's runner. runVidyutTool copies the request, loads the engine and drives the
// steps with a task checkpoint between them (cancellation at every step, a yield once 4 ms have
// passed); with a stop token the run races it and a stop ends it with AbortError at once, the
// steps then stopping at their next checkpoint. runVidyutAnalysis is the sandhi operation with
// the output scheme of the input and linga Pum.
struct VidyutTools {
  std::function<nlohmann::ordered_json(const VidyutRequest&, std::stop_token)> runVidyutTool;
  std::function<nlohmann::ordered_json(const VidyutRequest&, std::stop_token)> runVidyutAnalysis;
};
struct VidyutToolOptions {
  runtime::TaskYield yield = runtime::threadYield;
  const runtime::Clock* clock = &runtime::systemClock();
  // Called after each step with its duration in milliseconds (for measurement).
  std::function<void(double)> onStep;
};
using EngineLoad = std::function<std::shared_ptr<const Engine>()>;
VidyutTools createVidyutTools(EngineLoad load = loadEngine, VidyutToolOptions options = {});

// --- Loading wrappers ----------------------------------------------------------------------

// Studies: loaded under the token (AbortError when stopped).
std::vector<VidyutMetre> studyChandas(const VidyutRequest& request, std::stop_token stop = {});
std::vector<std::string> studyPadas(const VidyutRequest& request, std::stop_token stop = {});
std::vector<VidyutWordSplit> studySandhi(const VidyutRequest& request, std::stop_token stop = {});
std::vector<VidyutGrammarForm> studyGrammar(std::string_view stem, Scheme inputScheme, Linga linga,
                                            std::stop_token stop = {});
nlohmann::ordered_json runVidyutStudy(const VidyutRequest& request, std::stop_token stop = {});

// The reader's analyses of its Harvard–Kyoto transliteration (or `scheme`): sanitised first,
// empty for too short or empty text; a stop fails them with VidyutCanceled.
struct VidyutCanceled : std::runtime_error {
  VidyutCanceled() : std::runtime_error("Sanskrit analysis canceled.") {}
};
std::vector<VidyutMetre> analyseChandas(std::string_view text, std::stop_token stop = {},
                                        Scheme scheme = Scheme::HarvardKyoto);
std::vector<VidyutWordSplit> analyseSandhi(std::string_view text, std::stop_token stop = {},
                                           Scheme scheme = Scheme::HarvardKyoto);
std::vector<VidyutGrammarForm> deriveGrammarForms(Linga linga, std::string_view stem, std::stop_token stop = {},
                                                  Scheme scheme = Scheme::HarvardKyoto);

}  // namespace kirav::sanskrit
