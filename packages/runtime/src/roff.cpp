/*
 * Escapes text for roff, guarding a line's leading dot or quote with \& so that it is not read as
 * a request.
 */
#include "kirav/runtime/roff.hpp"

namespace kirav::runtime {

std::string roffText(std::string_view text) {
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

}  // namespace kirav::runtime
