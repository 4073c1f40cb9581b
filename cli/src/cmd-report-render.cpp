// kirav report render: a laid-out report (JSON) drawn into a PDF by the locked-down report
// engine, then written atomically.

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "command.hpp"
#include "kirav/reports/engine-bridge.hpp"
#include "kirav/reports/laid-out-report.hpp"
#include "kirav/runtime/atomic-file.hpp"
#include "progress.hpp"

namespace kirav::cli {
namespace {

using runtime::Json;

// Returns 1 so that a caller can end with `return renderError(...)`. With --json the error goes to
// the same stream as a normal result, as one object holding a code and a message; without it the
// message goes to the error stream and the code is not shown.
int renderError(Invocation& inv, bool json, const std::string& code, const std::string& message) {
  if (json)
    printJson(inv.out, Json{{"error", {{"code", code}, {"message", message}}}});
  else
    inv.err << "kirav report render: " << message << "\n";
  return 1;
}

// Misuse of the options is thrown as UsageError; a failure from reading the input onwards goes
// through renderError with a code. The output path is checked first, so a wrong --out is refused
// before the report is read or drawn.
int runReportRender(Invocation& inv) {
  const Options o = Options::parse(inv.args);
  o.expectOnly({"from", "out"});
  const std::filesystem::path from = o.require("from");
  const std::filesystem::path out = o.require("out");
  std::error_code ec;
  if (std::filesystem::is_directory(out, ec))
    throw UsageError("--out names a folder: give the PDF's file name, such as " + (out / "report.pdf").string() + ".");
  if (out.extension() != ".pdf")
    throw UsageError("--out must name a file ending in \".pdf\", got " + out.string() + ".");

  // On failure file_size sets ec and its result is no size at all, so ec is tested before size is
  // used. The regular-file test keeps out folders, pipes and devices, whose size does not tell how
  // much can be read.
  const auto size = std::filesystem::file_size(from, ec);
  if (ec || !std::filesystem::is_regular_file(from, ec))
    return renderError(inv, o.json(), "invalid_report",
                       "Cannot read " + from.string() + ": give the path of a laid-out report saved as JSON.");
  // Must stay ahead of the buffer below, which is allocated at the file's full size.
  if (size > reports::kReportEngineRequestByteLimit)
    return renderError(inv, o.json(), "invalid_report",
                       "The report file is larger than 96 MiB, more than a report may hold: check that it is the "
                       "right file.");
  std::ifstream in(from, std::ios::binary);
  std::string text(static_cast<std::size_t>(size), '\0');
  // A file that could not be opened, or that has shrunk since its size was taken, leaves the
  // stream failed and is refused below. Bytes added since then are not read.
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (!in) return renderError(inv, o.json(), "invalid_report", "Cannot read " + from.string() + ".");
  const auto read = reports::readLaidOutReport(std::string_view(text));
  // Frees the raw JSON before the report is paginated and drawn. The result in read must therefore
  // hold no views into text.
  text = std::string();
  if (!read.ok())
    return renderError(inv, o.json(), "invalid_report",
                       "The report is not a valid laid-out report (" + read.error +
                           "). Lay it out again, or correct the field named.");
  // Paginating here reports a layout failure before the bridge is built, and gives the page count
  // for the progress bar and the printed result.
  const auto pages = reports::paginateReport(*read.report);
  if (!pages.ok())
    return renderError(
        inv, o.json(), "layout_failed",
        std::string(reports::reportEngineFailureMessage("layout_failed")) + " (" + pages.failure->message + ")");

  reports::ReportEngineBridge::Settings settings;
  settings.diagnosticsFd = STDERR_FILENO;  // the engine's reason for a failure, for whoever runs this
  reports::ReportEngineBridge bridge(settings);
  Progress bar(inv.err, static_cast<long>(pages.pages.size()));
  reports::ReportRequestOptions options;
  options.progress = [&](std::string_view stage, std::optional<int> completed, std::optional<int>) {
    // Pages drawn arrive as the layout stage's counts.
    if (stage == "layout_failed" && completed) bar.step(*completed, "page " + std::to_string(*completed));
  };
  const auto outcome = bridge.render(*read.report, options);
  bar.finish();
  if (!outcome.ok()) return renderError(inv, o.json(), outcome.error->code, outcome.error->message());
  // A reference into outcome, valid once ok() has been checked and for as long as outcome lives.
  const auto& pdf = outcome.pdf->bytes;
  if (!runtime::writeFileAtomically(out, pdf))
    return renderError(inv, o.json(), "write_failed",
                       "Could not write " + out.string() +
                           "; any file already there is unchanged. Check that the folder exists and is writable.");
  // Taken from the bytes in memory that were handed to the writer; the file is not read back.
  const std::string digest = runtime::sha256Hex(pdf);
  if (o.json()) {
    printJson(inv.out, Json{{"file", out.string()},
                            {"filename", outcome.pdf->filename},
                            {"pages", pages.pages.size()},
                            {"bytes", pdf.size()},
                            {"sha256", digest}});
  } else {
    inv.out << "Wrote " << out.string() << "\n"
            << "  file name  " << outcome.pdf->filename << "\n"
            << "  pages      " << pages.pages.size() << "\n"
            << "  bytes      " << pdf.size() << "\n"
            << "  SHA-256    " << digest << "\n";
  }
  return 0;
}

// The help states the JSON keys and the exit status of runReportRender, so a change to either has
// to be made in both places.
const Registrar kReportRender{
    {"report render", "Draw a laid-out report (JSON) into a PDF through the isolated report engine",
     "Usage: kirav report render --from FILE.json --out FILE.pdf [--json]\n\n"
     "Reads a laid-out report (version 3) and has the report engine, a separate process that can\n"
     "reach no network and write no file, draw it. The PDF is written atomically: a failed write\n"
     "leaves any file already at --out as it was. Prints the report's file name, the pages, the\n"
     "bytes and the SHA-256 digest; --json prints {file, filename, pages, bytes, sha256}, or\n"
     "{error: {code, message}} with exit status 1.\n",
     &runReportRender}};

}  // namespace
}  // namespace kirav::cli
