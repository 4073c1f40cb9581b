#include <string>
#include <string_view>

#include "kirav/shell/desktop.hpp"

namespace kirav::shell {
namespace {

// Text safe in roff: a backslash and a minus sign are escaped, a line cannot start a request.
std::string roff(std::string_view text) {
  std::string out;
  bool lineStart = true;
  for (char c : text) {
    if (lineStart && (c == '.' || c == '\'')) out += "\\&";
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else
      out += c;
    lineStart = c == '\n';
  }
  return out;
}

// An entry line of the usage text: two spaces, the term, two or more spaces, what it does.
bool splitEntry(std::string_view line, std::string_view& term, std::string_view& text) {
  if (line.size() < 3 || line.substr(0, 2) != "  " || line[2] == ' ') return false;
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
    usage = end == usage.npos ? std::string_view() : usage.substr(end + 1);
    std::string_view term, text;
    if (first) {
      out += ".SH NAME\nkirav\\-sh \\- " + roff(line) + "\n";
      first = false;
    } else if (line.starts_with("usage: ")) {
      out += ".SH SYNOPSIS\n" + roff(line.substr(7)) + "\n.SH OPTIONS\n";
    } else if (line == "environment:") {
      out += ".SH ENVIRONMENT\n";
    } else if (splitEntry(line, term, text)) {
      // An option in bold and its value in italics: "\fB--port\fR \fIN\fR".
      const std::size_t space = term.find(' ');
      out += ".TP\n";
      if (term.starts_with("-") && space != term.npos) {
        out += "\\fB" + roff(term.substr(0, space)) + "\\fR \\fI" + roff(term.substr(space + 1)) + "\\fR\n";
      } else {
        out += (term.starts_with("(") ? "" : ".B ") + roff(term) + "\n";
      }
      out += roff(text) + "\n";
    } else if (!line.empty()) {
      out += roff(line) + "\n";
    }
  }
  out += ".SH \"SEE ALSO\"\n.BR kirav (1)\n";
  return out;
}

}  // namespace kirav::shell
