// The engine layer over our own metres, sandhi and noun forms.

#include "kirav/sanskrit/analysis.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <map>

#include "kirav/runtime/js-string.hpp"
#include "kirav/sanskrit/chandas.hpp"
#include "kirav/sanskrit/sandhi.hpp"
#include "kirav/sanskrit/text.hpp"

namespace kirav::sanskrit {
namespace {

// Longer "words" are not searched for sandhi sites: no grammar's compound is that long, and the
// search over them would outlast a step.
constexpr std::size_t kMaxSplitWordBytes = 256;

// Drops the Devanagari stress marks U+0951 and U+0952, which in UTF-8 are E0 A5 91 and E0 A5 92;
// all other bytes are copied unchanged. E0 can only start a UTF-8 character, so in valid text a
// match never begins inside another one. A sequence cut off at the end of the text fails the
// length test and is copied as it stands.
std::string withoutAccents(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i + 2 < text.size() && static_cast<unsigned char>(text[i]) == 0xE0 &&
        static_cast<unsigned char>(text[i + 1]) == 0xA5 &&
        (static_cast<unsigned char>(text[i + 2]) == 0x91 || static_cast<unsigned char>(text[i + 2]) == 0x92)) {
      i += 2;
      continue;
    }
    out += text[i];
  }
  return out;
}

// The limit counts UTF-16 units, not bytes or code points, so a letter outside the basic plane
// (Brahmi or Grantha, for example) counts as two.
void boundText(std::string_view text) {
  if (runtime::utf16Length(text) > kMaxAnalysisTextChars)
    throw AnalysisInputTooLong("The Sanskrit text is longer than 16,000 characters; analyse it in parts.");
}

// A conversion may grow (Devanagari to a romanisation): its result is bounded as well.
const std::string& boundConverted(const std::string& text) {
  if (runtime::utf16Length(text) > kMaxAnalysisTextChars)
    throw AnalysisInputTooLong("The converted text is longer than 16,000 characters; convert the text in parts.");
  // Hands back the caller's own reference, so a temporary passed in lives only to the end of the
  // calling expression; callers must copy the result there.
  return text;
}

// Splits at the ASCII space only and yields no empty words: in "a  b" the second space is found at
// its own start position, so nothing is added for it.
std::vector<std::string> spaceWords(std::string_view s) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < s.size()) {
    std::size_t end = s.find(' ', at);
    if (end == std::string_view::npos) end = s.size();
    if (end > at) out.emplace_back(s.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// SLP1 to a scheme; SLP1 itself is copied.
std::string fromSlp1(const Engine& engine, const std::string& text, Scheme out) {
  return out == Scheme::Slp1 ? text : engine.transliterate(text, Scheme::Slp1, out);
}

// A word over the byte limit gives an empty list rather than an error, so one overlong word does
// not stop the analysis of the rest.
std::vector<VidyutSplit> wordCandidates(const Engine& engine, const std::string& word, Scheme out) {
  std::vector<VidyutSplit> splits;
  if (word.size() > kMaxSplitWordBytes) return splits;
  for (const auto& s : splitAll(word)) {
    // Candidates the splitter marks invalid are dropped, and so are those where one half is the
    // whole word again, since they would divide nothing.
    if (!s.isValid || s.first.empty() || s.second.empty() || s.first == word || s.second == word) continue;
    splits.push_back({fromSlp1(engine, s.first, out), fromSlp1(engine, s.second, out)});
    // Counted after the filter, so dropped candidates use up no places. The splitter puts known
    // words first, so the cap cuts the less likely end.
    if (splits.size() == kMaxResultItems) break;
  }
  return splits;
}

// The SLP1 words of a sanitised text, bounded.
std::vector<std::string> sandhiWords(const Engine& engine, Scheme in, std::string_view sanitized) {
  auto words = spaceWords(engine.transliterate(sanitized, in, Scheme::Slp1));
  // Checked on the SLP1 words before any of them is searched, so too long a text fails at once
  // instead of after part of the work.
  if (words.size() > kMaxWordSplits)
    throw AnalysisInputTooLong("The Sanskrit text has more than 2,000 words; split it for sandhi in parts.");
  return words;
}

// Gives one entry per word in text order, repeats included, but searches each distinct word once.
// For "a b a" the map holds a at 0 and b at 1, and the third entry is a copy of entry 0.
std::vector<VidyutWordSplit> splitWords(const Engine& engine, const std::vector<std::string>& words, Scheme out) {
  std::vector<VidyutWordSplit> result;
  std::map<std::string, std::size_t> seen;
  for (const auto& w : words) {
    if (auto it = seen.find(w); it != seen.end()) {
      result.push_back(result[it->second]);
      continue;
    }
    // The size is read before the push, so it is the index the new entry is about to take;
    // swapping the two lines would make every stored index one too high.
    seen.emplace(w, result.size());
    result.push_back({engine.transliterate(w, Scheme::Slp1, out), wordCandidates(engine, w, out)});
  }
  return result;
}

std::string_view schemeKey(Scheme s) { return schemeName(s); }

}  // namespace

// An ordered_json object keeps its keys in the order written here, so rearranging the pairs in
// these functions changes the serialised output.
nlohmann::ordered_json toJson(const VidyutMetre& m) {
  return {{"matchType", m.matchType}, {"name", m.name}, {"nameDevanagari", m.nameDevanagari}};
}
nlohmann::ordered_json toJson(const VidyutSplit& s) { return {{"first", s.first}, {"second", s.second}}; }
nlohmann::ordered_json toJson(const VidyutWordSplit& w) {
  // Made an array explicitly so that a word without splits serialises as [] and not as null.
  nlohmann::ordered_json splits = nlohmann::ordered_json::array();
  for (const auto& s : w.splits) splits.push_back(toJson(s));
  return {{"word", w.word}, {"splits", std::move(splits)}};
}
nlohmann::ordered_json toJson(const VidyutGrammarForm& f) { return {{"label", f.label}, {"text", f.text}}; }

// True once the sanitised text holds eight letters or combining marks. Devanagari vowel signs and
// visarga count as well as consonants: रामः gives four and is refused. An ICU failure also answers
// false.
bool hasVidyutChandasInput(std::string_view text) {
  const std::string clean = sanitizeTransliteration(text);
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return false;
  // Composed first so that the same text counts alike however it was typed: "a" followed by a
  // combining macron becomes the single letter ā and counts once, not twice.
  icu::UnicodeString u = nfc->normalize(icu::UnicodeString::fromUTF8(clean), status);
  if (U_FAILURE(status)) return false;
  int count = 0;
  for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1)) {
    const UChar32 c = u.char32At(i);
    if (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK))
      if (++count >= 8) return true;
  }
  return false;
}

std::vector<VidyutMetre> analyseVidyutChandas(const Engine& engine, Scheme inputScheme, std::string_view text) {
  boundText(text);
  // The stress marks must go before the length test, because they are combining marks and would
  // count towards its eight.
  const std::string plain = withoutAccents(text);
  if (!hasVidyutChandasInput(plain)) return {};
  // Sanitising turns dandas into spaces and collapses line ends, so the metre search gets unmarked
  // text and divides it by each metre's own pada lengths.
  const std::string slp1 = engine.transliterate(sanitizeTransliteration(plain), inputScheme, Scheme::Slp1);
  std::vector<VidyutMetre> out;
  for (const auto& m : findMeters(slp1)) {
    out.push_back({std::string(matchTypeName(m.matchType)), m.name,
                   engine.transliterate(m.name, Scheme::Slp1, Scheme::Devanagari)});
    // The matches arrive best first, so the cap loses only the weakest.
    if (out.size() == kMaxResultItems) break;
  }
  return out;
}

std::vector<std::string> classifyVidyutPadas(const Engine& engine, Scheme inputScheme, std::string_view text,
                                             std::optional<Scheme> outputScheme) {
  boundText(text);
  const std::string plain = withoutAccents(text);
  if (!hasVidyutChandasInput(plain)) return {};
  const std::string slp1 = engine.transliterate(sanitizeTransliteration(plain), inputScheme, Scheme::Slp1);
  std::vector<std::string> padas;
  // The grouping follows the best metre. When none fits, the whole text comes back as one group,
  // since sanitising has removed the marks that could have divided it.
  for (const auto& pada : classify(slp1).aksharas) {
    std::string joined;
    // Syllables hold letters only, so the joined pada has no spaces between its words.
    for (const auto& a : pada) joined += a.text;
    padas.push_back(engine.transliterate(joined, Scheme::Slp1, outputScheme.value_or(inputScheme)));
  }
  return padas;
}

std::vector<VidyutWordSplit> analyseVidyutSandhi(const Engine& engine, Scheme inputScheme, std::string_view text,
                                                 std::optional<Scheme> outputScheme) {
  boundText(text);
  return splitWords(engine, sandhiWords(engine, inputScheme, sanitizeTransliteration(text)),
                    outputScheme.value_or(inputScheme));
}

std::vector<VidyutGrammarForm> deriveVidyutGrammarForms(const Engine& engine, Linga linga, Scheme scheme,
                                                        std::string_view stem) {
  // Measured in UTF-16 units of the stem as typed; deriveSubantas applies the same number to the
  // bytes of the SLP1 stem and answers with no forms above it.
  if (runtime::utf16Length(stem) > kMaxStemBytes)
    throw AnalysisInputTooLong("The stem is longer than 200 characters; enter one stem.");
  const std::string slp1 = engine.transliterate(sanitizeTransliteration(stem), scheme, Scheme::Slp1);
  std::vector<VidyutGrammarForm> out;
  if (slp1.empty()) return out;
  // The casts rely on the declaration order of Vibhakti (0 to 7) and Vacana (0 to 2). The 24 cells
  // run from "nominative singular" and "nominative dual" to "vocative plural"; a change to either
  // enum must be matched here.
  for (int v = 0; v < 8; ++v)
    for (int n = 0; n < 3; ++n) {
      auto forms = deriveSubantas({slp1, linga, static_cast<Vibhakti>(v), static_cast<Vacana>(n)});
      // A cell without forms leaves no row, so callers must go by the label and not by the
      // position in the list.
      if (forms.empty()) continue;
      // Only the first of several alternative forms is shown for a cell.
      out.push_back({std::string(vibhaktiLabel(static_cast<Vibhakti>(v))) + " " +
                         std::string(vacanaLabel(static_cast<Vacana>(n))),
                     engine.transliterate(forms.front(), Scheme::Slp1, scheme)});
    }
  if (out.size() > kMaxGrammarForms) out.resize(kMaxGrammarForms);
  return out;
}

// --- The assistant's operation --------------------------------------------------------------

std::string_view operationName(VidyutOperation op) {
  switch (op) {
    case VidyutOperation::Transliterate:
      return "transliterate";
    case VidyutOperation::Chandas:
      return "chandas";
    case VidyutOperation::Sandhi:
      return "sandhi";
    case VidyutOperation::Vyakarana:
      return "vyakarana";
  }
  return "transliterate";
}

// The inverse of operationName, found by comparing each operation's name exactly, case included. A
// new operation must be added to this list as well as to the switch, or its name will not be
// recognised.
std::optional<VidyutOperation> operationFromName(std::string_view name) {
  for (auto op :
       {VidyutOperation::Transliterate, VidyutOperation::Chandas, VidyutOperation::Sandhi, VidyutOperation::Vyakarana})
    if (operationName(op) == name) return op;
  return std::nullopt;
}

nlohmann::ordered_json toJson(const VidyutRequest& r) {
  return {{"text", r.text},
          {"inputScheme", schemeKey(r.inputScheme)},
          {"outputScheme", schemeKey(r.outputScheme)},
          {"operation", operationName(r.operation)},
          {"linga", lingaName(r.linga)}};
}

VidyutOperationSteps::VidyutOperationSteps(std::shared_ptr<const Engine> engine, VidyutRequest request)
    : engine_(std::move(engine)), request_(std::move(request)) {}

VidyutOperationSteps vidyutOperationSteps(std::shared_ptr<const Engine> engine, VidyutRequest request) {
  return VidyutOperationSteps(std::move(engine), std::move(request));
}

// The work of the first step. It throws when the text is too long, finishes with an error object
// when the input is unusable, or else leaves the SLP1 text, the IAST text and, for sandhi, the
// word list for the later steps.
void VidyutOperationSteps::prepare() {
  prepared_ = true;
  boundText(request_.text);
  request_.text = sanitizeTransliteration(request_.text);
  // Taken after sanitising, so the input echoed in every result, errors included, shows the
  // cleaned text.
  input_ = toJson(request_);
  const std::string op(operationName(request_.operation));
  if (request_.text.empty()) {
    result_ = {{"error", kBlankSourceError}, {"input", input_}};
    done_ = true;
    return;
  }
  // Sanitising has trimmed the text and collapsed its white space, so a remaining space means a
  // second word, while noun forms are derived from one stem.
  if (request_.operation == VidyutOperation::Vyakarana && request_.text.find(' ') != std::string::npos) {
    result_ = {{"error", kStemRequiredError}, {"input", input_}, {"operation", op}};
    done_ = true;
    return;
  }
  slp1_ = engine_->transliterate(request_.text, request_.inputScheme, Scheme::Slp1);
  transliteration_ = boundConverted(engine_->transliterate(slp1_, Scheme::Slp1, Scheme::Iast));
  if (request_.operation == VidyutOperation::Sandhi) {
    words_ = spaceWords(slp1_);
    if (words_.size() > kMaxWordSplits)
      throw AnalysisInputTooLong("The Sanskrit text has more than 2,000 words; split it for sandhi in parts.");
  }
}

// Does one bounded piece of work, so the caller can pause or cancel between calls. The first call
// prepares; sandhi then takes one word a call and the other operations finish in the second. Three
// sandhi words take four calls, the last of which also builds the result. Once done, further calls
// change nothing.
void VidyutOperationSteps::step() {
  if (done_) return;
  ++steps_;
  if (!prepared_) {
    prepare();
    return;
  }
  const Engine& e = *engine_;
  const std::string op(operationName(request_.operation));
  switch (request_.operation) {
    case VidyutOperation::Transliterate:
      result_ = {{"input", input_},
                 {"operation", op},
                 {"text", boundConverted(e.transliterate(slp1_, Scheme::Slp1, request_.outputScheme))},
                 {"transliteration", transliteration_}};
      done_ = true;
      return;
    case VidyutOperation::Chandas: {
      nlohmann::ordered_json metres = nlohmann::ordered_json::array();
      // Passes the text in its input scheme and not slp1_, because analyseVidyutChandas removes
      // the stress marks and converts to SLP1 itself.
      for (const auto& m : analyseVidyutChandas(e, request_.inputScheme, request_.text)) metres.push_back(toJson(m));
      result_ = {
          {"input", input_}, {"operation", op}, {"metres", std::move(metres)}, {"transliteration", transliteration_}};
      done_ = true;
      return;
    }
    case VidyutOperation::Sandhi: {
      if (nextWord_ < words_.size()) {
        const std::string& w = words_[nextWord_++];
        bool reused = false;
        // nextWord_ has already moved past the current word, so the bound covers just the words
        // before it: for the third word nextWord_ is 3 and i runs over 0 and 1. wordSplits_ grows
        // in step with words_, so index i names the same word in both.
        for (std::size_t i = 0; i + 1 < nextWord_ && !reused; ++i)
          if (words_[i] == w) {
            wordSplits_.push_back(wordSplits_[i]);
            reused = true;
          }
        if (!reused)
          wordSplits_.push_back(
              {e.transliterate(w, Scheme::Slp1, request_.outputScheme), wordCandidates(e, w, request_.outputScheme)});
        if (nextWord_ < words_.size()) return;
      }
      finish();
      return;
    }
    case VidyutOperation::Vyakarana: {
      nlohmann::ordered_json forms = nlohmann::ordered_json::array();
      // Derives the nominative singular only, but keeps all its alternative forms, unlike
      // deriveVidyutGrammarForms. A stem that fits no paradigm gives an empty list and no error.
      for (const auto& f : deriveSubantas({slp1_, request_.linga, Vibhakti::Prathama, Vacana::Eka}))
        forms.push_back(e.transliterate(f, Scheme::Slp1, request_.outputScheme));
      result_ = {{"input", input_},
                 {"operation", op},
                 {"forms", std::move(forms)},
                 {"basis", kVyakaranaBasis},
                 {"transliteration", transliteration_}};
      done_ = true;
      return;
    }
  }
}

// "splits" holds the candidates of the first word alone, while "wordSplits" holds those of all the
// words, the first included. With no words both are empty arrays.
void VidyutOperationSteps::finish() {
  nlohmann::ordered_json all = nlohmann::ordered_json::array(), first = nlohmann::ordered_json::array();
  for (const auto& w : wordSplits_) all.push_back(toJson(w));
  if (!wordSplits_.empty())
    for (const auto& s : wordSplits_.front().splits) first.push_back(toJson(s));
  result_ = {{"input", input_},
             {"operation", std::string(operationName(request_.operation))},
             {"splits", std::move(first)},
             {"transliteration", transliteration_},
             {"wordSplits", std::move(all)}};
  done_ = true;
}

VidyutTools createVidyutTools(EngineLoad load, VidyutToolOptions options) {
  // Loader and options sit in one shared block, so both tools and their copies use the same ones
  // and remain usable after this function returns.
  auto shared = std::make_shared<std::pair<EngineLoad, VidyutToolOptions>>(std::move(load), std::move(options));
  auto runTool = [shared](const VidyutRequest& request, std::stop_token stop) {
    // The request is captured by value, so the run does not depend on the caller's object staying
    // alive.
    auto run = [shared, request](std::stop_token token) {
      const auto& [loader, opts] = *shared;
      runtime::checkCancellation(token);
      auto steps = vidyutOperationSteps(loader(), request);
      auto checkpoint = runtime::createTaskCheckpoint(token, opts.yield, *opts.clock);
      while (!steps.done()) {
        // Runs before every step, the first included. A step itself is never interrupted, so the
        // time to react to a cancellation is bounded by the longest step.
        checkpoint();
        const double start = opts.clock->monotonicMs();
        steps.step();
        // Reports the time of the step alone; whatever the checkpoint spent is left out.
        if (opts.onStep) opts.onStep(opts.clock->monotonicMs() - start);
      }
      return steps.result();
    };
    // A token that can never be stopped needs no cancellation wrapper, so the work runs directly.
    if (!stop.stop_possible()) return run(stop);
    return runtime::withCancellation(stop, std::move(run));
  };
  VidyutTools tools;
  tools.runVidyutTool = runTool;
  // Takes only the text and input scheme from the caller; the operation, output scheme and gender
  // are overwritten, so the splits come back in the script of the input.
  tools.runVidyutAnalysis = [runTool](const VidyutRequest& request, std::stop_token stop) {
    VidyutRequest r = request;
    r.operation = VidyutOperation::Sandhi;
    r.outputScheme = r.inputScheme;
    r.linga = Linga::Pum;
    return runTool(r, std::move(stop));
  };
  return tools;
}

// --- Loading wrappers ----------------------------------------------------------------------

namespace {
// The load itself takes no token, so a stop requested while it runs is noticed only by the second
// check. The engine stays with the shared loader for later callers.
std::shared_ptr<const Engine> loadUnder(const std::stop_token& stop) {
  runtime::checkCancellation(stop);
  auto engine = loadEngine();
  runtime::checkCancellation(stop);
  return engine;
}
// Follows the same order as loadUnder but reports a stop as VidyutCanceled, the error the reader's
// functions below also throw.
std::shared_ptr<const Engine> readerLoad(const std::stop_token& stop) {
  if (stop.stop_requested()) throw VidyutCanceled();
  auto engine = loadEngine();
  if (stop.stop_requested()) throw VidyutCanceled();
  return engine;
}
}  // namespace

std::vector<VidyutMetre> studyChandas(const VidyutRequest& r, std::stop_token stop) {
  // The temporary shared pointer lives until the end of the full expression and so keeps the
  // engine alive for the whole analysis. The token is checked only around the load, not during the
  // analysis.
  return analyseVidyutChandas(*loadUnder(stop), r.inputScheme, r.text);
}
std::vector<std::string> studyPadas(const VidyutRequest& r, std::stop_token stop) {
  return classifyVidyutPadas(*loadUnder(stop), r.inputScheme, r.text, r.outputScheme);
}
std::vector<VidyutWordSplit> studySandhi(const VidyutRequest& r, std::stop_token stop) {
  return analyseVidyutSandhi(*loadUnder(stop), r.inputScheme, r.text, r.outputScheme);
}
std::vector<VidyutGrammarForm> studyGrammar(std::string_view stem, Scheme inputScheme, Linga linga,
                                            std::stop_token stop) {
  return deriveVidyutGrammarForms(*loadUnder(stop), linga, inputScheme, stem);
}
nlohmann::ordered_json runVidyutStudy(const VidyutRequest& request, std::stop_token stop) {
  // Built on the first call and shared by later ones; C++ guarantees that concurrent first calls
  // initialise it once.
  static const VidyutTools tools = createVidyutTools();
  return tools.runVidyutTool(request, std::move(stop));
}

// Cancellation is tested first, so a stopped call throws even for empty text. Text that is empty
// or too short returns before the engine is loaded, and the length limit applies to the cleaned
// text.
std::vector<VidyutMetre> analyseChandas(std::string_view text, std::stop_token stop, Scheme scheme) {
  if (stop.stop_requested()) throw VidyutCanceled();
  std::string clean = sanitizeTransliteration(withoutAccents(text));
  if (clean.empty() || !hasVidyutChandasInput(clean)) return {};
  return analyseVidyutChandas(*readerLoad(stop), scheme, clean);
}
std::vector<VidyutWordSplit> analyseSandhi(std::string_view text, std::stop_token stop, Scheme scheme) {
  if (stop.stop_requested()) throw VidyutCanceled();
  std::string clean = sanitizeTransliteration(text);
  if (clean.empty()) return {};
  return analyseVidyutSandhi(*readerLoad(stop), scheme, clean);
}
// The stem is cleaned before the length test, so surrounding spaces and punctuation do not count
// here, whereas studyGrammar measures the stem as given.
std::vector<VidyutGrammarForm> deriveGrammarForms(Linga linga, std::string_view stem, std::stop_token stop,
                                                  Scheme scheme) {
  if (stop.stop_requested()) throw VidyutCanceled();
  std::string clean = sanitizeTransliteration(stem);
  if (clean.empty()) return {};
  return deriveVidyutGrammarForms(*readerLoad(stop), linga, scheme, clean);
}

}  // namespace kirav::sanskrit
