#pragma once
// The assistant's Sanskrit cards as views: the Vidyut card (a transliteration, metres, splits or
// forms from the assistant's Sanskrit tool, with the word, stem and gender the user picks and
// the three analyses the page runs for them) and the Dharmamitra card (a translation or an
// explanation, with the Vidyut card of its companion analysis). Every text is the catalogue's
// in the chosen language; the page renders the view as it is.

#include <cstddef>
#include <optional>
#include <string>

#include "kirav/runtime/json-text.hpp"
#include "kirav/runtime/messages.hpp"

namespace kirav::app {

inline constexpr std::size_t kVidyutCardSourceLimit = 2000;
inline constexpr std::size_t kDharmamitraCompanionSourceLimit = 4000;

// What the user chose in one card; empty fields take the card's defaults (the first word, the
// result's linga or Pum).
struct VidyutCardChoice {
  std::optional<std::string> word;
  std::optional<std::string> stem;
  std::optional<std::string> linga;  // "Pum", "Stri", "Napumsaka"
};

// The analyses' states as the keyed results give them ({status, data, error}); null while a
// section has nothing to run.
struct VidyutCardAnalyses {
  runtime::Json chandas;
  runtime::Json sandhi;
  runtime::Json grammar;
};

// `result` is the tool's record ({input, operation, ...} or {error, input}).
runtime::Json vidyutChatCardView(const runtime::Json& result, std::size_t sourceLimit, const VidyutCardChoice& choice,
                                 const VidyutCardAnalyses& analyses, runtime::Language language);
// `result`: {mode, source, translation | error, companion?} (the companion a Vidyut record).
runtime::Json dharmamitraChatCardView(const runtime::Json& result, const VidyutCardChoice& choice,
                                      const VidyutCardAnalyses& analyses, runtime::Language language);

}  // namespace kirav::app
