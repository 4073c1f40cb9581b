// Writes the manual page kirav-sh(1) to stdout; the build runs it so the page and --help never differ.
#include <cstdio>

#include "kirav/shell/desktop.hpp"

int main() {
  const std::string page = kirav::shell::desktopManualPage();
  return std::fwrite(page.data(), 1, page.size(), stdout) == page.size() ? 0 : 1;
}
