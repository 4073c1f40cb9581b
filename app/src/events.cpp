/*
 * Fans events out to the connected sinks and refuses results that newer work has overtaken. A
 * publisher takes a number from beginGeneration, does its work and passes the number to publish,
 * which turns it down once the topic has moved on. One mutex guards the sink list and the
 * generation table; publish holds it only while it checks the number and copies the sink pointers.
 */
#include <algorithm>
#include <chrono>

#include "kirav/app/bridge.hpp"

namespace kirav::app {

EventHub::SinkId EventHub::connect(std::shared_ptr<EventSink> sink) {
  // 0 reports a refusal, for a null sink here or a full list below.
  if (!sink) return 0;
  std::lock_guard lock(mutex_);
  if (sinks_.size() >= kMaxSinks) return 0;
  const SinkId id = nextId_++;
  sinks_.emplace_back(id, std::move(sink));
  return id;
}

void EventHub::disconnect(SinkId id) {
  std::lock_guard lock(mutex_);
  std::erase_if(sinks_, [id](const auto& entry) { return entry.first == id; });
}

std::size_t EventHub::sinkCount() const {
  std::lock_guard lock(mutex_);
  return sinks_.size();
}

std::uint64_t EventHub::beginGeneration(std::string_view topic) {
  std::lock_guard lock(mutex_);
  for (auto& [name, generation] : generations_) {
    // The caller gets the raised number, so work still holding the previous one is now stale.
    if (name == topic) return ++generation;
  }
  // The table is bounded: when it is full it is emptied, and counting starts again above
  // every number handed out so far so that no old generation becomes current again.
  if (generations_.size() >= kMaxTopics) {
    std::uint64_t highest = 0;
    for (const auto& entry : generations_) highest = std::max(highest, entry.second);
    generations_.clear();
    // If the highest number was 7, the next new topic starts at 8.
    floor_ = highest;
  }
  generations_.emplace_back(std::string(topic), floor_ + 1);
  return floor_ + 1;
}

std::uint64_t EventHub::currentGeneration(std::string_view topic) const {
  std::lock_guard lock(mutex_);
  for (const auto& [name, generation] : generations_) {
    if (name == topic) return generation;
  }
  return floor_;
}

void EventHub::setPayloadCheck(PayloadCheck check) { check_ = std::move(check); }

bool EventHub::publish(std::string_view topic, runtime::Json payload, std::uint64_t generation) {
  if (topic.empty() || topic.size() > kMaxTopicBytes) return false;
  if (check_ && !check_(topic, payload)) return false;
  std::vector<std::shared_ptr<EventSink>> targets;
  {
    std::lock_guard lock(mutex_);
    // A generation of 0 skips the staleness test. Otherwise, with the topic at 3, an event of 2 is
    // refused and one of 3 goes out.
    if (generation != 0) {
      std::uint64_t current = floor_;
      for (const auto& [name, g] : generations_) {
        if (name == topic) current = g;
      }
      if (generation < current) return false;
    }
    // The copied shared_ptrs keep a sink alive if it is disconnected during delivery, so it may
    // still get this event.
    targets.reserve(sinks_.size());
    for (const auto& entry : sinks_) targets.push_back(entry.second);
  }
  // Delivered outside the lock: a sink may publish or disconnect in turn.
  const double sentAtMs =
      std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
  const Event event{std::string(topic), std::move(payload), generation, sentAtMs};
  for (const auto& sink : targets) sink->deliver(event);
  return true;
}

}  // namespace kirav::app
