#pragma once
// The topics of events from the core to the page, each with the schema of its payload. A
// payload is checked before it is published; one that fails is a fault of the core.

#include <span>
#include <string_view>

#include "kirav/runtime/json-schema.hpp"

namespace kirav::app {

inline constexpr std::string_view kPanchangTopic = "panchang";             // the almanac snapshot
inline constexpr std::string_view kPanchangMonthTopic = "panchang.month";  // month grid, festival list
inline constexpr std::string_view kReaderTopic = "reader";                 // the reading access
inline constexpr std::string_view kJyotishTopic = "jyotish";               // the Jyotish workspace
inline constexpr std::string_view kLabsTopic = "labs";                     // the Labs workspace
inline constexpr std::string_view kSearchTopic = "search";                 // the verse search screen
inline constexpr std::string_view kReportTopic = "report";                 // the report panel
// A count the stand-alone server (kirav_serve_probe --tick) publishes, so that the browser check
// sees the event stream on its own; no screen renders from it.
inline constexpr std::string_view kProbeTickTopic = "probe.tick";

struct EventTopic {
  std::string_view topic;
  runtime::schema::Schema payload;
};

// Sorted by topic.
std::span<const EventTopic> eventTopics();
const EventTopic* findEventTopic(std::string_view topic);

}  // namespace kirav::app
