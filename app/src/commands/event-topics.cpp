/*
 * Pairs event topics with the schemas their payloads must fit, and looks a topic up by its exact
 * name. The table is built once, on first use, from the snapshot schema functions, and is not
 * changed afterwards. A lookup gives a pointer into that shared table, or nullptr for a name it
 * does not hold.
 */
#include "event-topics.hpp"

#include <algorithm>
#include <vector>

#include "kirav/app/literature-controller.hpp"
#include "schemas.hpp"

namespace kirav::app {

const runtime::schema::Schema& readerStatusSchema() {
  using namespace runtime::schema;
  static const Schema schema =
      object({required("status", oneOf({"loading", "ready", "unavailable"})),
              required("error", nullable(text({.max = 200}))), optional("errorId", nullable(text({.max = 64})))});
  return schema;
}

std::span<const EventTopic> eventTopics() {
  static const std::vector<EventTopic> topics = [] {
    std::vector<EventTopic> t{{kPanchangTopic, panchangSnapshotSchema()},
                              {kPanchangMonthTopic, panchangMonthSchema()},
                              {kJyotishTopic, jyotishSnapshotSchema()},
                              {kLabsTopic, labsSnapshotSchema()},
                              {kReportTopic, reportSnapshotSchema()},
                              {kReaderTopic, readerStatusSchema()},
                              {kSearchTopic, searchSnapshotSchema()},
                              {kLibraryTopic, librarySnapshotSchema()},
                              {kReaderViewTopic, readerSnapshotSchema()},
                              {kDocumentsTopic, documentSnapshotSchema()},
                              {kFavouritesTopic, favouritesSnapshotSchema()},
                              {kProbeTickTopic, runtime::schema::integer(0, 9'007'199'254'740'991)}};
    // The order is that of string_view, so a prefix comes first: "panchang" stands before
    // "panchang.month".
    std::sort(t.begin(), t.end(), [](const EventTopic& a, const EventTopic& b) { return a.topic < b.topic; });
    return t;
  }();
  return topics;
}

// The pointer stays good after the call because it points into the static vector, which never
// grows.
const EventTopic* findEventTopic(std::string_view topic) {
  for (const auto& t : eventTopics())
    if (t.topic == topic) return &t;
  return nullptr;
}

}  // namespace kirav::app
