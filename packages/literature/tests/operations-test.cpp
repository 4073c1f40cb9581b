// The operation documents: 22 of them, each valid against the service's schema and free of
// literal values (checked with the reference GraphQL library under Node).

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "kirav/literature/operations.hpp"
#include "peer-process.hpp"

namespace kl = kirav::literature;
namespace klt = kirav::literature::testing;

// Checks the table of GraphQL operations in two ways. The first test reads the document texts
// directly: names are unique and can be looked up, and each fragment spread has exactly one
// definition in its document. The second hands the documents and their variables to a Node script
// and expects an empty problem list for each operation.
TEST(LiteratureOperations, TwentyTwoNamedDocumentsWithTheirFragments) {
  const auto& ops = kl::operations();
  ASSERT_EQ(ops.size(), 22u);
  std::set<std::string_view> names;
  for (const auto& op : ops) {
    names.insert(op.name);
    EXPECT_NE(op.document.find(std::string(op.name)), std::string::npos);
    // Comparing addresses requires the lookup to return the stored entry itself, and operations()
    // to hand out the same table on each call.
    EXPECT_EQ(kl::findOperation(op.name), &op);
    // Each fragment spread has its definition in the same document, once.
    for (std::size_t at = op.document.find("..."); at != std::string::npos; at = op.document.find("...", at + 3)) {
      // The name is taken straight after the dots, so an inline fragment or a space there would
      // give an empty name and fail the check.
      std::size_t end = at + 3;
      while (end < op.document.size() &&
             (std::isalnum(static_cast<unsigned char>(op.document[end])) || op.document[end] == '_'))
        ++end;
      const std::string name = op.document.substr(at + 3, end - at - 3);
      // The trailing " on " stops a name from matching a longer one that begins the same way.
      const std::string def = "fragment " + name + " on ";
      const auto first = op.document.find(def);
      EXPECT_NE(first, std::string::npos) << op.name << " lacks " << name;
      EXPECT_EQ(op.document.find(def, first + 1), std::string::npos) << op.name << " repeats " << name;
    }
  }
  EXPECT_EQ(names.size(), 22u);
  EXPECT_EQ(kl::findOperation("nope"), nullptr);
  EXPECT_TRUE(kl::findOperation("SaveFavoriteVerse")->mutation);
  EXPECT_FALSE(kl::findOperation("FavoriteVerse")->mutation);
}

TEST(LiteratureOperations, EveryDocumentValidatesAgainstTheSchema) {
  const auto node = klt::nodeBinary();
  // The check for node comes first because the command below dereferences it.
  if (!node || !klt::peerPackagesInstalled()) GTEST_SKIP() << "node or the peer's packages are missing";
  nlohmann::json list = nlohmann::json::array();
  for (const auto& op : kl::operations())
    list.push_back({{"name", op.name}, {"document", op.document}, {"variables", op.variables}});
  const auto dir = std::filesystem::temp_directory_path() / ("kirav-ops-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "in.json") << list.dump();
  const std::string cmd = *node + " '" + std::string(KIRAV_SOURCE_ROOT) +
                          "/packages/literature/tests/node/validate-operations.mjs' '" + (dir / "in.json").string() +
                          "' '" + (dir / "out.json").string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(dir / "out.json");
  const auto result = nlohmann::json::parse(in);
  std::filesystem::remove_all(dir);
  // The loop below looks just at entries that came back, so the count makes sure no operation was
  // left out.
  ASSERT_EQ(result.size(), 22u);
  for (const auto& [name, problems] : result.items()) EXPECT_TRUE(problems.empty()) << name << ": " << problems.dump();
}
