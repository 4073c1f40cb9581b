#pragma once
// The birth details form: its values, and the record it creates.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kirav/app/jyotish-study.hpp"
#include "kirav/app/panchang-screen.hpp"

namespace kirav::app {

struct BirthForm {
  std::string name;
  std::string gender;     // "male", "female" or "" (not specified)
  std::string birthDate;  // YYYY-MM-DD
  std::string birthTime;  // HH:MM or HH:MM:SS
  ObserverLocation birthplace;
};

struct BirthRecordCreation {
  std::optional<BirthRecord> record;
  std::string reason;  // "location", "clock", "nonexistent-time", "ambiguous-time", "timezone", "future-time", "out-of-range"
  std::string error;   // the reason's own English text
  std::vector<RepeatedHourChoice> choices;  // "ambiguous-time": the two instants, earlier first
};

// The built-in birthplaces (the almanac's reference places with their state); the first is
// where a new form starts.
const std::vector<ObserverLocation>& jyotishBirthplaces();

// The record the form describes at `nowMs`. `chosenMs`, when it is one of the instants of a
// repeated hour, settles that hour.
BirthRecordCreation createBirthRecord(const BirthForm& form, std::int64_t nowMs,
                                      std::optional<std::int64_t> chosenMs = std::nullopt);
// The form that edits a record: its wall time in its own zone, and the built-in birthplace
// with the same coordinates and zone, else a place labelled with the stored location.
BirthForm birthRecordForm(const BirthRecord& record);
}  // namespace kirav::app
