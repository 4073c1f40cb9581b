/*
 * Gathers the row functions registered by the command files and turns them into one table that is
 * searched by name. Registration stores function pointers only. The first call of commandRows()
 * runs them, sorts the rows and refuses a shared name. The table is then fixed, so a function
 * registered after that adds nothing.
 */
#include "command-table.hpp"

#include <algorithm>
#include <mutex>
#include <stdexcept>

namespace kirav::app {
namespace {

// Registration runs before main, in no set order across files: a function-local table is
// ready whichever file comes first.
std::vector<CommandRowsFn>& registered() {
  static std::vector<CommandRowsFn> fns;
  return fns;
}

std::vector<CommandRow> buildRows() {
  std::vector<CommandRow> rows;
  for (const CommandRowsFn fn : registered())
    for (auto& row : fn()) rows.push_back(std::move(row));
  std::sort(rows.begin(), rows.end(), [](const CommandRow& a, const CommandRow& b) { return a.name < b.name; });
  // Relies on the sort above: adjacent_find compares neighbours only, and equal names are
  // neighbours only in sorted order.
  const auto twin = std::adjacent_find(rows.begin(), rows.end(),
                                       [](const CommandRow& a, const CommandRow& b) { return a.name == b.name; });
  if (twin != rows.end()) throw std::logic_error("two commands named " + std::string(twin->name));
  return rows;
}

}  // namespace

bool registerCommandRows(CommandRowsFn rows) {
  registered().push_back(rows);
  return true;
}

std::span<const CommandRow> commandRows() {
  // If buildRows() throws, the static stays uninitialised and the next call builds again.
  static const std::vector<CommandRow> rows = buildRows();
  return rows;
}

const CommandRow* findCommandRow(std::string_view name) {
  const auto rows = commandRows();
  const auto it = std::lower_bound(rows.begin(), rows.end(), name,
                                   [](const CommandRow& row, std::string_view n) { return row.name < n; });
  // lower_bound gives the first name not less than the one asked for, which may be a different
  // name or the end.
  return it != rows.end() && it->name == name ? &*it : nullptr;
}

}  // namespace kirav::app
