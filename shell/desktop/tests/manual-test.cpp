#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kirav/shell/desktop.hpp"

namespace kirav::shell {
namespace {

struct Entry {
  const char* term;  // as --help writes it
  const char* roff;  // the entry's first line in the manual page
};

// Every line of --help that names an option or a setting is an entry of its own in the page.
TEST(DesktopManual, EveryOptionAndSettingIsAnEntry) {
  const std::string page = desktopManualPage();
  const std::vector<Entry> entries = {
      {"--serve", ".TP\n.B \\-\\-serve\nserve the page"},
      {"--port N", ".TP\n\\fB\\-\\-port\\fR \\fIN\\fR\nthe port to serve on"},
      {"--lifetime N", ".TP\n\\fB\\-\\-lifetime\\fR \\fIN\\fR\nquit by itself"},
      {"--help", ".TP\n.B \\-\\-help\nshow this text"},
      {"--version", ".TP\n.B \\-\\-version\nshow the version"},
      {"(no option)", ".TP\n(no option)\nopen the desktop window"},
      {"KIRAV_PLACE_SEARCH_URL", ".TP\n.B KIRAV_PLACE_SEARCH_URL\nhttps origin"},
      {"XDG_DATA_HOME", ".TP\n.B XDG_DATA_HOME\nhas kirav\\-sh/storage.sqlite3"},
      {"HOME", ".TP\n.B HOME\nthe home folder"},
  };
  for (const Entry& e : entries) {
    EXPECT_NE(std::string_view(kDesktopUsage).find(e.term), std::string_view::npos) << e.term;
    EXPECT_NE(page.find(e.roff), std::string::npos) << e.term << "\n" << page;
  }
}

TEST(DesktopManual, SectionsInOrder) {
  const std::string page = desktopManualPage();
  EXPECT_EQ(page.rfind(".TH KIRAV-SH 1 \"\" \"kirav.sh " + std::string(kProductVersion) + "\"", 0), 0u) << page;
  std::size_t at = 0;
  for (const char* section :
       {".SH NAME\nkirav\\-sh \\- kirav.sh desktop client\n", ".SH SYNOPSIS\nkirav\\-sh [\\-\\-serve", ".SH OPTIONS\n",
        ".SH ENVIRONMENT\n", ".SH \"SEE ALSO\"\n.BR kirav (1)\n"}) {
    const std::size_t found = page.find(section, at);
    ASSERT_NE(found, std::string::npos) << section << "\n" << page;
    at = found;
  }
  // No text line can be taken for a request, and every minus sign is escaped.
  std::size_t start = 0;
  while (start < page.size()) {
    const std::size_t end = page.find('\n', start);
    const std::string line = page.substr(start, end - start);
    start = end + 1;
    if (line.starts_with(".") && !line.starts_with(".TH ") && !line.starts_with(".SH ") && line != ".TP" &&
        !line.starts_with(".B ") && !line.starts_with(".BR ")) {
      ADD_FAILURE() << "stray request: " << line;
    }
    for (std::size_t i = line.find('-'); i != std::string::npos; i = line.find('-', i + 1)) {
      if (line.starts_with(".TH ")) break;
      EXPECT_TRUE(i > 0 && line[i - 1] == '\\') << line;
    }
  }
}

}  // namespace
}  // namespace kirav::shell
