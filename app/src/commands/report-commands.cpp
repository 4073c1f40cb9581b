// Saving a report: the only commands that touch the file system. The shell supplies the
// handlers (the core shows no dialog and writes no file), so they run on the caller's thread.

#include "command-table.hpp"

namespace kirav::app {
namespace {

using namespace runtime::schema;
using runtime::Json;

// The longest file name the page could ever propose (its own rule stops at 4000).
constexpr std::size_t kMaxFilenameLength = 4000;
constexpr std::size_t kTicketLength = 36;  // a UUID
constexpr std::size_t kMaxTicketLength = 128;

std::vector<CommandRow> rows() {
  const Schema nothing = literal(nullptr);
  return {
      {
          .name = kChooseReportPdfDestination,
          .input = CommandInput::JsonArguments,
          .thread = CommandThread::Shell,
          .arguments = object({required("filename", text({.min = 1, .max = kMaxFilenameLength}))}),
          .result = nullable(text({.min = kTicketLength, .max = kTicketLength})),
          .argumentsFailure = "invalid_pdf",
          .handler =
              [](CommandServices& s, const Json& args, Reply reply) {
                auto handlers = s.reportHandlers();
                if (!handlers.chooseDestination) return reply(Outcome::failure(std::string(kFailed)));
                handlers.chooseDestination(args.at("filename").get<std::string>(), std::move(reply));
              },
          .raw = {},
      },
      {
          .name = kCommitReportPdf,
          .input = CommandInput::RawBody,
          .thread = CommandThread::Shell,
          .arguments = object({}),
          .result = nothing,
          .argumentsFailure = {},
          .handler = {},
          .raw =
              [](CommandServices& s, RawCall call, Reply reply) {
                // No ticket is that long, and no PDF we write is that large.
                if (call.ticket && call.ticket->size() > kMaxHeaderValueBytes)
                  return reply(Outcome::failure("cancelled"));
                if (call.bytes.size() > kMaxRawBodyBytes) return reply(Outcome::failure("invalid_pdf"));
                auto handlers = s.reportHandlers();
                if (!handlers.commit) return reply(Outcome::failure(std::string(kFailed)));
                handlers.commit(std::move(call.ticket), std::vector<std::uint8_t>(call.bytes.begin(), call.bytes.end()),
                                std::move(reply));
              },
      },
      {
          .name = kDiscardReportPdfDestination,
          .input = CommandInput::JsonArguments,
          .thread = CommandThread::Shell,
          .arguments = object({required("ticket", text({.max = kMaxTicketLength}))}),
          .result = nothing,
          .argumentsFailure = {},
          .handler =
              [](CommandServices& s, const Json& args, Reply reply) {
                auto handlers = s.reportHandlers();
                if (!handlers.discard) return reply(Outcome::failure(std::string(kFailed)));
                handlers.discard(args.at("ticket").get<std::string>(), std::move(reply));
              },
          .raw = {},
      },
  };
}

}  // namespace

KIRAV_REGISTER_COMMANDS(rows);

}  // namespace kirav::app
