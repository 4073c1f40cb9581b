#include "commands.hpp"

#include <map>
#include <stdexcept>
#include <string>

#include "kirav/app/bridge.hpp"
#include "kirav/engine/time-scales.hpp"

namespace kirav::app {

namespace {

using namespace runtime::schema;

// The range of a JavaScript Date, in milliseconds either side of the epoch.
constexpr std::int64_t kMaxInstantMs = 8'640'000'000'000'000;
// The longest file name the page could ever propose (its own rule stops at 4000).
constexpr std::size_t kMaxFilenameLength = 4000;
constexpr std::size_t kTicketLength = 36;
constexpr std::size_t kMaxTicketLength = 128;

std::map<std::string, CommandContract, std::less<>> buildContracts() {
  std::map<std::string, CommandContract, std::less<>> table;
  const Schema none = object({});
  const Schema nothing = literal(nullptr);
  table.emplace(
      kAppInfo,
      CommandContract{
          none,
          object({required("name", text({.min = 1, .max = 64})), required("version", text({.min = 1, .max = 32}))}),
          {},
      });
  table.emplace(kTimeNow, CommandContract{
                              none,
                              object({required("instantMs", integer(-kMaxInstantMs, kMaxInstantMs)),
                                      required("julianDayUT", number({.min = -1e9, .max = 1e9})),
                                      required("deltaTSeconds", number({.min = -1e7, .max = 1e7}))}),
                              {},
                          });
  table.emplace(kChooseReportPdfDestination,
                CommandContract{
                    object({required("filename", text({.min = 1, .max = kMaxFilenameLength}))}),
                    nullable(text({.min = kTicketLength, .max = kTicketLength})),
                    "invalid_pdf",
                });
  table.emplace(kCommitReportPdf, CommandContract{none, nothing, {}});
  table.emplace(kDiscardReportPdfDestination,
                CommandContract{object({required("ticket", text({.max = kMaxTicketLength}))}), nothing, {}});
  return table;
}

}  // namespace

const CommandContract& commandContract(std::string_view name) {
  static const auto table = buildContracts();
  const auto it = table.find(name);
  if (it == table.end()) throw std::logic_error("command without a contract");
  return it->second;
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
