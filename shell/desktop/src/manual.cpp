/*
 * Turns the usage text into a roff manual page in one pass over its lines. The first line becomes
 * the NAME section, a "usage: " line the SYNOPSIS and the start of OPTIONS, and an indented entry
 * a tagged paragraph. Output follows the order of the usage text, so an entry lands in whichever
 * section was opened last.
 */
#include <string>
#include <string_view>

#include "kirav/runtime/roff.hpp"
#include "kirav/shell/desktop.hpp"

namespace kirav::shell {
namespace {

// An entry line of the usage text: two spaces, the term, two or more spaces, what it does.
bool splitEntry(std::string_view line, std::string_view& term, std::string_view& text) {
  if (line.size() < 3 || line.substr(0, 2) != "  " || line[2] == ' ') return false;
  // The search starts past the indent, so a single space inside the term does not end it: in "
  // --port N  the port" the gap is at 10 and the term is "--port N".
  const std::size_t gap = line.find("  ", 2);
  if (gap == line.npos) return false;
  const std::size_t start = line.find_first_not_of(' ', gap);
  if (start == line.npos) return false;
  term = line.substr(2, gap - 2);
  text = line.substr(start);
  return true;
}

}  // namespace

std::string desktopManualPage() {
  std::string out = ".TH KIRAV-SH 1 \"\" \"" + std::string(kProductName) + " " + std::string(kProductVersion) +
                    "\" \"User Commands\"\n";
  std::string_view usage = kDesktopUsage;
  bool first = true;
  while (!usage.empty()) {
    const std::size_t end = usage.find('\n');
    const std::string_view line = usage.substr(0, end);
    // When the last line has no newline, end is npos: the line above took the whole rest, and the
    // empty view ends the loop.
    usage = end == usage.npos ? std::string_view() : usage.substr(end + 1);
    std::string_view term, text;
    if (first) {
      out += ".SH NAME\nkirav\\-sh \\- " + runtime::roffText(line) + "\n";
      first = false;
    } else if (line.starts_with("usage: ")) {
      out += ".SH SYNOPSIS\n" + runtime::roffText(line.substr(7)) + "\n.SH OPTIONS\n";
    } else if (line == "environment:") {
      out += ".SH ENVIRONMENT\n";
    } else if (splitEntry(line, term, text)) {
      // An option in bold and its value in italics: "\fB--port\fR \fIN\fR".
      const std::size_t space = term.find(' ');
      out += ".TP\n";
      if (term.starts_with("-") && space != term.npos) {
        out += "\\fB" + runtime::roffText(term.substr(0, space)) + "\\fR \\fI" +
               runtime::roffText(term.substr(space + 1)) + "\\fR\n";
      } else {
        // A term that opens with a parenthesis, such as "(no option)", stays in plain type.
        out += (term.starts_with("(") ? "" : ".B ") + runtime::roffText(term) + "\n";
      }
      out += runtime::roffText(text) + "\n";
    } else if (!line.empty()) {
      out += runtime::roffText(line) + "\n";
    }
  }
  out += ".SH \"SEE ALSO\"\n.BR kirav (1)\n";
  return out;
}

}  // namespace kirav::shell
