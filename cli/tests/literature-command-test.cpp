// kirav literature: reader paths, windows, locations and the operation documents.

#include <gtest/gtest.h>

#include "run-kirav.hpp"

using cli_test::kirav;

// Checks that kirav literature resolves reader paths, verse windows and locations, and that it
// lists the operation documents and prints one by name. The first test compares one key of each
// JSON record; the second covers the operations and the usage errors. Status 1 means the command
// understood the call but found its input invalid, and a record is still printed, unlike the
// refusals with 64.
TEST(LiteratureCommand, PathsWindowsAndLocationsAsJson) {
  // want is a JSON value so that one table can expect an object, a string, a list, false or null.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string key;
    nlohmann::json want;
  };
  // Verse 10 lies in the second block of five, hence 6-10. A total of 11 still gives a full last
  // window, 11-15. The unsectioned path 2/3-4 asks for verses 3 to 7, five from its start.
  const std::vector<Case> cases = {
      {{"literature", "path", "--path", "/bhagavad-gita/2/3-4", "--sectioned", "no", "--json"},
       0,
       "variables",
       {{"book_name", "bhagavad-gita"}, {"chapter_number", 2}, {"verse_number_gte", 3}, {"verse_number_lte", 7}}},
      {{"literature", "path", "--path", "/yoga-sutra/2/3", "--sectioned", "yes", "--json"},
       0,
       "view",
       "section-verses"},
      {{"literature", "path", "--path", "/bhagavad-gita/2/4-3", "--sectioned", "no", "--json"}, 1, "valid", false},
      {{"literature", "path", "--path", "/rigveda-1-1/6-10", "--type", "hymn", "--json"}, 0, "operation", "HymnReader"},
      {{"literature", "window", "--verse", "10", "--json"}, 0, "window", "6-10"},
      {{"literature", "window", "--total", "11", "--json"}, 0, "windows", {"1-5", "6-10", "11-15"}},
      {{"literature", "location", "--ref", "https://kirav.sh/gita/2/47", "--json"}, 0, "location", "/gita/2/47"},
      {{"literature", "location", "--ref", "//evil.example/gita", "--json"}, 1, "location", nullptr},
  };
  for (const auto& c : cases) {
    const auto r = kirav(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[2] << " " << c.args[3] << r.err;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j[c.key], c.want) << c.args[3];
  }
}

TEST(LiteratureCommand, OperationsAndBadInput) {
  const auto list = nlohmann::json::parse(kirav({"literature", "operations", "--json"}).out);
  // The count is exact, so adding or removing an operation means changing it here.
  EXPECT_EQ(list.size(), 22u);
  const auto one = kirav({"literature", "operations", "--name", "HymnReader"});
  EXPECT_EQ(one.status, 0);
  EXPECT_NE(one.out.find("query HymnReader($hymn_name: String!"), std::string::npos);
  // --verse and --total each work alone but not together, and verses count from 1, so 0 is
  // refused.
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"literature", "operations", "--name", "Nope"},
                                             {"literature", "window", "--verse", "0"},
                                             {"literature", "window", "--verse", "1", "--total", "2"},
                                             {"literature", "path", "--path", "/x", "--type", "scroll"},
                                             {"literature", "location"}}) {
    const auto r = kirav(args);
    EXPECT_EQ(r.status, 64) << args[2];
    EXPECT_FALSE(r.err.empty());
  }
}
