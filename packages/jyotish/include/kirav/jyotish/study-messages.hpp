#pragma once
// The study layer's texts by message id, in English and Hindi, for the application's message
// catalogue: the slot texts, the runner's time-out, the study view labels, the birth facts and
// the diagram captions. The English texts are the ones the calculators return.

#include <span>
#include <string>
#include <string_view>

#include "kirav/runtime/messages.hpp"

namespace kirav::jyotish {

// Ids: "jyotish.study.unavailable", "jyotish.study.not-requested",
// "jyotish.study.first-annual-return", "jyotish.study.timeout"; "jyotish.view.<view id>" and
// "jyotish.partner-view.<view id>" (the id in kebab case: studyViewMessageId); "jyotish.fact.<fact id>.label" and
// ".detail"; "jyotish.diagram.north", "jyotish.diagram.south", "jyotish.diagram.house", "jyotish.diagram.lagna".
std::span<const runtime::Message> studyMessages();

// "jyotish.view.dasha-reference" for "dashaReference" (partner: "jyotish.partner-view.").
std::string studyViewMessageId(std::string_view viewId, bool partner = false);

// The id of a slot's failure text ("jyotish.study.unavailable", ...), or empty for a text the
// catalogue does not hold.
std::string_view studyTextId(std::string_view text);

}  // namespace kirav::jyotish
