/*
 * Turns the engine's Mangal Dosha records into English display text. The label functions map a
 * record's afflicted flag and severity to fixed phrases, and describeMangalPair joins them with
 * house numbers and reworded cancellations into one line for a couple. It holds no state and
 * computes no astrology.
 */
#include "kirav/jyotish/mangal.hpp"

namespace kirav::jyotish {

std::string statusLabel(const engine::MangalDosha& record) {
  if (record.afflicted) return "Recorded after checks";
  if (record.severity == "none") return "No relevant factor";
  return "Cancelled by checks";
}

// An unrecognised severity also reads as "None".
std::string severityLabel(std::string_view severity) {
  if (severity == "purna") return "Purna, all three";
  if (severity == "anshik") return "Anshik, partial";
  return "None";
}

std::string describeStatus(const engine::MangalDosha& record) {
  if (record.severity == "none") return "Mars is outside the flagged houses from Lagna, Moon and Venus.";
  if (record.afflicted) return "Mars meets a Mangal Dosha rule that the cancellation checks do not clear.";
  return "Mars meets a Mangal Dosha rule, but the listed cancellation factors clear it.";
}

// Rewrites one known engine phrase: "Mars aspected by Jupiter (5th aspect)" becomes "Jupiter's 5th
// aspect on Mars". Text of another shape comes back unchanged.
std::string formatMangalCancellation(std::string_view text) {
  constexpr std::string_view head = "Mars aspected by Jupiter (", tail = " aspect)";
  if (!text.starts_with(head) || !text.ends_with(tail)) return std::string(text);
  // The head and tail cannot overlap in a matching text, so this length does not wrap below zero.
  const std::string_view middle = text.substr(head.size(), text.size() - head.size() - tail.size());
  std::size_t digits = 0;
  while (digits < middle.size() && middle[digits] >= '0' && middle[digits] <= '9') ++digits;
  if (digits == 0 || digits > 3) return std::string(text);
  const std::string_view suffix = middle.substr(digits);
  if (suffix != "st" && suffix != "nd" && suffix != "rd" && suffix != "th") return std::string(text);
  return "Jupiter's " + std::string(middle.substr(0, digits)) + "th aspect on Mars";
}

namespace {
std::string joinCancellations(const std::vector<std::string>& list) {
  std::string out;
  for (const auto& c : list) out += (out.empty() ? "" : "; ") + formatMangalCancellation(c);
  return out;
}
}  // namespace

// A cancellation for the pair replaces the individual details; otherwise each person's status,
// houses and own cancellations are shown.
std::string describeMangalPair(const engine::PairMangal& pair) {
  if (!pair.cancellations.empty()) return "Pair cancellation: " + joinCancellations(pair.cancellations);
  auto one = [](std::string_view role, const engine::MangalDosha& r) {
    std::string out = std::string(role) + ": " + statusLabel(r) + " (Lagna house " + std::to_string(r.fromLagna.house) +
                      ", Moon house " + std::to_string(r.fromMoon.house) + ", Venus house " +
                      std::to_string(r.fromVenus.house) + ")";
    if (!r.cancellations.empty()) out += " — " + joinCancellations(r.cancellations);
    return out;
  };
  // The engine's boy and girl fields hold the vara and vadhu roles.
  return one("Vara", pair.boy) + ". " + one("Vadhu", pair.girl);
}

}  // namespace kirav::jyotish
