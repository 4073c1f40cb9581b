// Any bytes through the metres, padas, sandhi splits, noun forms and the stepwise operation:
// no crash, no hang, results within their bounds.

#include <cstddef>
#include <cstdint>
#include <string>

#include "kirav/sanskrit/analysis.hpp"
#include "kirav/sanskrit/chandas.hpp"
#include "kirav/sanskrit/sandhi.hpp"

using namespace kirav::sanskrit;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  static auto engine = loadEngine();
  (void)findMeters(text);
  (void)classify(text);
  if (splitAll(text.substr(0, 300)).size() > kMaxSplits) __builtin_trap();
  (void)deriveSubantas({text.substr(0, 64), static_cast<Linga>(size % 3), static_cast<Vibhakti>(size % 8),
                        static_cast<Vacana>(size % 3)});
  const Scheme scheme = kAnalysisSchemes[size % 4];
  try {
    (void)analyseVidyutChandas(*engine, scheme, text);
    if (analyseVidyutSandhi(*engine, scheme, text).size() > kMaxWordSplits) __builtin_trap();
    (void)classifyVidyutPadas(*engine, scheme, text);
    if (deriveVidyutGrammarForms(*engine, Linga::Pum, scheme, text.substr(0, 100)).size() > kMaxGrammarForms)
      __builtin_trap();
    auto steps = vidyutOperationSteps(engine, {text, scheme, Scheme::Iast, static_cast<VidyutOperation>(size % 4)});
    while (!steps.done()) steps.step();
  } catch (const AnalysisInputTooLong&) {
  }
  return 0;
}
