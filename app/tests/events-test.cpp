/*
 * Drives EventHub through its public calls with in-memory sinks, and judges it by what publish
 * returns and by what the sinks received. A test connects a sink, takes a generation number for a
 * topic with beginGeneration and publishes under it; the hub compares that number with the topic's
 * current one before it delivers. The limits on sinks, topics and topic length are tested at their
 * edges. Delivery happens inside publish, so results can be checked straight after the call.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kirav/app/bridge.hpp"

namespace kirav::app {
namespace {

struct Recorder : EventSink {
  std::vector<Event> events;
  void deliver(const Event& event) override { events.push_back(event); }
};

TEST(EventHub, ALaterGenerationDropsEarlierWork) {
  EventHub hub;
  auto sink = std::make_shared<Recorder>();
  ASSERT_NE(hub.connect(sink), 0u);

  const auto first = hub.beginGeneration("panchang.day");
  const auto second = hub.beginGeneration("panchang.day");
  EXPECT_EQ(first, 1u);
  EXPECT_EQ(second, 2u);
  EXPECT_EQ(hub.currentGeneration("panchang.day"), 2u);
  EXPECT_EQ(hub.currentGeneration("other"), 0u);

  EXPECT_FALSE(hub.publish("panchang.day", "stale", first));
  EXPECT_TRUE(hub.publish("panchang.day", "fresh", second));
  // Another topic's counter is its own; generation 0 is not tied to any work.
  EXPECT_TRUE(hub.publish("chat.stream", "delta", 0));
  // The argument is evaluated before publish runs, so the generation just begun is the current
  // one. With "fresh" and the generation 0 delta, this makes three events.
  EXPECT_TRUE(hub.publish("chat.stream", "delta", hub.beginGeneration("chat.stream")));

  ASSERT_EQ(sink->events.size(), 3u);
  EXPECT_EQ(sink->events[0].payload, "fresh");
  EXPECT_EQ(sink->events[0].generation, 2u);
  EXPECT_EQ(sink->events[1].topic, "chat.stream");
}

TEST(EventHub, SinksAreBoundedAndCanLeave) {
  EventHub hub;
  std::vector<EventHub::SinkId> ids;
  for (std::size_t i = 0; i < EventHub::kMaxSinks; ++i) ids.push_back(hub.connect(std::make_shared<Recorder>()));
  EXPECT_EQ(hub.connect(std::make_shared<Recorder>()), 0u);
  EXPECT_EQ(hub.connect(nullptr), 0u);
  hub.disconnect(ids.front());
  auto late = std::make_shared<Recorder>();
  EXPECT_NE(hub.connect(late), 0u);
  hub.publish("t", 1);
  EXPECT_EQ(late->events.size(), 1u);
  EXPECT_EQ(hub.sinkCount(), EventHub::kMaxSinks);
}

TEST(EventHub, RefusesTopicsOutsideTheBound) {
  EventHub hub;
  auto sink = std::make_shared<Recorder>();
  hub.connect(sink);
  EXPECT_FALSE(hub.publish("", 1));
  EXPECT_FALSE(hub.publish(std::string(EventHub::kMaxTopicBytes + 1, 't'), 1));
  EXPECT_TRUE(hub.publish(std::string(EventHub::kMaxTopicBytes, 't'), 1));
  EXPECT_EQ(sink->events.size(), 1u);
}

TEST(EventHub, AFullGenerationTableNeverRevivesOldWork) {
  EventHub hub;
  const auto old = hub.beginGeneration("topic-0");
  hub.beginGeneration("topic-0");
  // topic-0 is in the table already, so kMaxTopics more names make one too many and force the
  // overflow.
  for (std::size_t i = 1; i <= EventHub::kMaxTopics; ++i) hub.beginGeneration("topic-" + std::to_string(i));
  // The table was emptied; a new generation of the first topic is above everything before.
  const auto fresh = hub.beginGeneration("topic-0");
  EXPECT_GT(fresh, 2u);
  EXPECT_FALSE(hub.publish("topic-0", "late", old));
  EXPECT_TRUE(hub.publish("topic-0", "now", fresh));
}

// A sink that publishes in turn must not deadlock the hub.
TEST(EventHub, ASinkMayPublishWhileBeingDelivered) {
  EventHub hub;
  struct Echo : EventSink {
    EventHub* hub;
    int depth = 0;
    void deliver(const Event&) override {
      // Only the first delivery publishes again: "start" raises depth to 1, the nested "echo" to
      // 2, and there it stops. Without the test on depth the two would call each other without
      // end.
      if (depth++ == 0) hub->publish("echo", 2);
    }
  };
  auto echo = std::make_shared<Echo>();
  echo->hub = &hub;
  hub.connect(echo);
  EXPECT_TRUE(hub.publish("start", 1));
  EXPECT_EQ(echo->depth, 2);
}

}  // namespace
}  // namespace kirav::app
