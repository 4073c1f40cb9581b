// The almanac's month calendar, festival list and festival region: each answers with the
// month snapshot once its calculation has landed (the region answers with the day's snapshot).

#include "command-table.hpp"
#include "kirav/app/panchang-controller.hpp"
#include "schemas.hpp"

namespace kirav::app {
namespace {

using namespace runtime::schema;
using runtime::Json;

constexpr std::size_t kId = 64;

CommandRow monthRow(std::string_view name, Schema arguments,
                    std::function<void(PanchangController&, const Json&)> action) {
  return settledSnapshotRow<PanchangController>(name, std::move(arguments), panchangMonthSchema(),
                                                &CommandServices::panchang, &PanchangController::whenMonthSettled,
                                                std::move(action));
}

std::vector<CommandRow> rows() {
  std::vector<CommandRow> out;
  const Schema kind = oneOf({"grid", "festivals-month", "festivals-year"});
  // Year and month 0: the month of the day shown.
  out.push_back(monthRow(kPanchangMonthOpen,
                         object({withDefault("year", integer(0, 2100), 0), withDefault("month", integer(0, 12), 0),
                                 withDefault("kind", kind, "grid")}),
                         [](PanchangController& c, const Json& a) {
                           int year = a.at("year").get<int>(), month = a.at("month").get<int>();
                           if (year == 0 || month == 0) year = 0, month = 0;
                           c.openMonth(year, month, a.at("kind").get<std::string>());
                         }));
  out.push_back(monthRow(kPanchangMonthStep, object({required("months", integer(-2400, 2400))}),
                         [](PanchangController& c, const Json& a) { c.stepMonth(a.at("months").get<int>()); }));
  // The region changes the day's festivals too: its answer is the day's snapshot.
  out.push_back(settledSnapshotRow<PanchangController>(
      kPanchangSetRegion, object({required("region", text({.max = kId}))}), panchangSnapshotSchema(),
      &CommandServices::panchang, &PanchangController::whenSettled,
      [](PanchangController& c, const Json& a) { c.setRegion(textArg(a, "region")); }));
  return out;
}

}  // namespace

KIRAV_REGISTER_COMMANDS(rows);

}  // namespace kirav::app
