#include "commands.hpp"

#include <map>
#include <stdexcept>
#include <string>

#include "kirav/app/bridge.hpp"

namespace kirav::app {

namespace {

using namespace schema;

// The range of a JavaScript Date, in milliseconds either side of the epoch.
constexpr double kMaxInstantMs = 8.64e15;
// The longest file name the page could ever propose (its own rule stops at 4000).
constexpr std::size_t kMaxFilenameLength = 4000;
constexpr std::size_t kTicketLength = 36;
constexpr std::size_t kMaxTicketLength = 128;

std::map<std::string, CommandContract, std::less<>> buildContracts() {
  std::map<std::string, CommandContract, std::less<>> table;
  table[std::string(kAppInfo)] = {
      object({}),
      object({{"name", text(1, 64)}, {"version", text(1, 32)}}),
      {},
  };
  table[std::string(kTimeNow)] = {
      object({}),
      object({{"instantMs", integer(-kMaxInstantMs, kMaxInstantMs)},
              {"julianDayUT", number(-1e9, 1e9)},
              {"deltaTSeconds", number(-1e7, 1e7)}}),
      {},
  };
  table[std::string(kChooseReportPdfDestination)] = {
      object({{"filename", text(1, kMaxFilenameLength)}}),
      textOrNull(kTicketLength, kTicketLength),
      "invalid_pdf",
  };
  table[std::string(kCommitReportPdf)] = {object({}), null(), {}};
  table[std::string(kDiscardReportPdfDestination)] = {
      object({{"ticket", text(0, kMaxTicketLength)}}),
      null(),
      {},
  };
  return table;
}

}  // namespace

const CommandContract& commandContract(std::string_view name) {
  static const auto table = buildContracts();
  const auto it = table.find(name);
  if (it == table.end()) throw std::logic_error("command without a contract");
  return it->second;
}

const nlohmann::json& emptyArguments() {
  static const nlohmann::json empty = nlohmann::json::object();
  return empty;
}

nlohmann::json appInfoResult() {
  const auto id = appIdentity();
  return {{"name", id.name}, {"version", id.version}};
}

nlohmann::json timeNowResult(std::int64_t nowMs) {
  // Julian day on the UTC axis: ms / 86,400,000 + 2,440,587.5.
  const double jd = static_cast<double>(nowMs) / 86'400'000.0 + 2'440'587.5;
  return {{"instantMs", nowMs}, {"julianDayUT", jd}, {"deltaTSeconds", 0.0}};
}

}  // namespace kirav::app
