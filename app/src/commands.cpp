#include "commands.hpp"

#include <map>
#include <stdexcept>
#include <string>

#include "kirav/app/bridge.hpp"
#include "kirav/engine/time-scales.hpp"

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

const runtime::Json& emptyArguments() {
  static const runtime::Json empty = runtime::Json::object();
  return empty;
}

runtime::Json appInfoResult() {
  const auto id = appIdentity();
  runtime::Json result = runtime::Json::object();
  result["name"] = id.name;
  result["version"] = id.version;
  return result;
}

runtime::Json timeNowResult(std::int64_t nowMs) {
  runtime::Json result = runtime::Json::object();
  result["instantMs"] = nowMs;
  result["julianDayUT"] = engine::julianDayUT(nowMs);
  result["deltaTSeconds"] = engine::deltaTSeconds(nowMs);
  return result;
}

}  // namespace kirav::app
