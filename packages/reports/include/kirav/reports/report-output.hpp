#pragma once
// The checks a finished report passes before it is handed to the user (saved, downloaded or
// written by the command line), the same wherever it goes.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "kirav/runtime/bytes.hpp"

namespace kirav::reports {

// The largest PDF a report may be.
inline constexpr std::size_t kReportPdfMaxBytes = 16777216;

// The PDF rule: 1 to 16777216 bytes, "%PDF-" first, "%%EOF" and only white space (tab, line
// feed, vertical tab, form feed, carriage return, space, 0xA0) at the end of the last 1024 bytes.
bool isReportOutputPdf(runtime::ByteView bytes);
// The file name as a save takes it: letters, marks, digits, "-", "_" and blanks then ".pdf", at
// most 4000 characters; longer than 240 bytes, the front is shortened (never inside a
// character) and the report suffix (date and kind) kept. Nothing when the name breaks the rule.
std::optional<std::string> reportOutputFilename(std::string_view name);

}  // namespace kirav::reports
