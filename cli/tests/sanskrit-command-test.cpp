// Runs `kirav sanskrit translit` and `kirav sanskrit detect`: text from the arguments and from
// standard input, JSON and human output, and the refusals with their exit statuses.

#include <gtest/gtest.h>

#include "run-kirav.hpp"

#include <nlohmann/json.hpp>

namespace {

using cli_test::kirav;
using cli_test::Result;

// Drives the built binary as a separate process and compares its exit status, standard output and
// standard error with fixed values. The fixture adds nothing to its base, whose SetUp settles a
// missing binary before a test body runs. Calls go two ways: kirav() passes an argument vector
// with no shell in between, and withInput() builds a shell line that feeds a file to standard
// input. Both return the same Result, so a test can reuse one variable for either.
class SanskritCommands : public cli_test::KiravCommandTest {};

// The command with `input` on standard input (through a file, so a large input never blocks).
Result withInput(const std::string& args, const std::string& input) {
  // The name holds only the process id, so calls in one process share this folder. That works
  // because they run one after another and each removes it before returning.
  const auto dir = std::filesystem::temp_directory_path() / ("kirav-sanskrit-cli-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the shell opens it.
  std::ofstream(dir / "in", std::ios::binary) << input;
  // Only the paths are quoted. The shell splits `args` into words, so text with spaces or quotes
  // belongs in `input`.
  std::string cmd = "'" + cli_test::binary().string() + "' " + args + " < '" + (dir / "in").string() + "' > '" +
                    (dir / "out").string() + "' 2> '" + (dir / "err").string() + "'";
  int status = std::system(cmd.c_str());
  // std::system returns a wait status, so exit code 64 has to be unpacked with WEXITSTATUS. Braced
  // initialisers run left to right, and both outputs are read here before the folder is removed.
  Result r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, cli_test::slurp(dir / "out"), cli_test::slurp(dir / "err")};
  std::filesystem::remove_all(dir);
  return r;
}

TEST_F(SanskritCommands, TranslitFromArgumentsAndStandardInput) {
  // Two text arguments come back joined by one space, with a newline at the end.
  Result r = kirav({"sanskrit", "translit", "--from", "Devanagari", "--to", "Iast", "धर्मक्षेत्रे", "कुरुक्षेत्रे"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "dharmakṣetre kurukṣetre\n");

  // The short name `hk` is reported as HarvardKyoto, and the newline that ends the input does not
  // reach the JSON text.
  r = withInput("sanskrit translit --from hk --to Devanagari --json", "rAmaH\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(nlohmann::json::parse(r.out),
            (nlohmann::json{{"from", "HarvardKyoto"}, {"to", "Devanagari"}, {"text", "रामः"}}));

  // After "--" a text may begin with "--".
  r = kirav({"sanskrit", "translit", "--from", "Iast", "--to", "Slp1", "--", "--rāma"});
  EXPECT_EQ(r.out, "--rAma\n");
  // Sanitised and through SLP1, as the analyses read it.
  r = kirav({"sanskrit", "translit", "--vidyut", "--from", "Devanagari", "--to", "Iast", "रामः॥१॥"});
  // The double dandas and the verse number between them are dropped, leaving the word alone.
  EXPECT_EQ(r.out, "rāmaḥ\n");
}

TEST_F(SanskritCommands, DetectNamesTheSchemeOrNone) {
  Result r = kirav({"sanskrit", "detect", "--json", "Darmakzetre kurukzetre"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(nlohmann::json::parse(r.out), (nlohmann::json{{"scheme", "Slp1"}, {"analysisScheme", "Slp1"}}));
  r = kirav({"sanskrit", "detect", "--json", "ధర్మక్షేత్రే"});
  // A script can be recognised and still have no analysis scheme, which is null here rather than
  // left out. The refusal table below relies on the same split for Telugu text given to `metre`.
  EXPECT_EQ(nlohmann::json::parse(r.out), (nlohmann::json{{"scheme", "Telugu"}, {"analysisScheme", nullptr}}));
  r = withInput("sanskrit detect", "  \n");
  EXPECT_EQ(r.out, "No scheme detected.\n");
}

TEST_F(SanskritCommands, BadCallsAreRefusedWithAPointerToHelp) {
  // The rows cover unknown names, a missing required option, an option the subcommand does not
  // take (`--from` for detect), a missing or unknown operation, and Telugu both named and
  // detected.
  const std::vector<std::vector<std::string>> calls = {
      {"sanskrit", "translit", "--from", "Klingon", "--to", "Iast", "a"},
      {"sanskrit", "translit", "--to", "Iast", "a"},
      {"sanskrit", "translit", "--from", "Iast", "--to", "Iast", "--bogus", "a"},
      {"sanskrit", "detect", "--from", "Iast", "a"},
      {"sanskrit", "metre", "--scheme", "Telugu", "rAmaH"},
      {"sanskrit", "padas", "--scheme", "Klingon", "rAmaH"},
      {"sanskrit", "decline", "--linga", "neuter", "rAma"},
      {"sanskrit", "run", "rAma"},
      {"sanskrit", "run", "--operation", "parse", "rAma"},
      {"sanskrit", "sandhi", "--bogus", "rAma"},
      {"sanskrit", "metre", "ధర్మక్షేత్రే"},
  };
  for (const auto& args : calls) {
    Result r = kirav(args);
    // The third word labels a failure, so a row needs at least three.
    EXPECT_EQ(r.status, 64) << args[2];
    EXPECT_NE(r.err.find("--help"), std::string::npos) << r.err;
  }
  // The limit is 1,048,576 bytes and this input has 1,048,586. Empty standard output shows that no
  // partial conversion was printed.
  Result big = withInput("sanskrit translit --from Iast --to Slp1", std::string(1024 * 1024 + 10, 'a'));
  EXPECT_EQ(big.status, 64);
  EXPECT_NE(big.err.find("1 MiB"), std::string::npos) << big.err;
  EXPECT_TRUE(big.out.empty());
}

TEST_F(SanskritCommands, AnalysesFromArgumentsAndStandardInput) {
  const std::string sloka = "vAgarTAviva saMpfktO vAgarTapratipattaye jagataH pitarO vande pArvatIparameSvarO";
  Result r = kirav({"sanskrit", "metre", "--scheme", "Slp1", sloka});
  ASSERT_EQ(r.status, 0) << r.err;
  // Only the first line is compared: the match kind, the metre in SLP1 and the metre in
  // Devanagari, separated by tabs.
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "full\tanuzwuB\tअनुष्टुभ्");

  r = withInput("sanskrit metre --json", "रामः\n");
  ASSERT_EQ(r.status, 0) << r.err;
  // No scheme is given, so the reported one was detected from the text. Finding no metre is an
  // answer with empty arrays, not an error.
  EXPECT_EQ(nlohmann::json::parse(r.out),
            (nlohmann::json{
                {"scheme", "Devanagari"}, {"metres", nlohmann::json::array()}, {"padas", nlohmann::json::array()}}));

  r = withInput("sanskrit padas --scheme Slp1", sloka);
  ASSERT_EQ(r.status, 0) << r.err;
  // The verse goes in as one line and comes back as four padas of eight syllables, with the spaces
  // inside them removed.
  EXPECT_EQ(r.out, "vAgarTAvivasaMpfktO\nvAgarTapratipattaye\njagataHpitarOvande\npArvatIparameSvarO\n");

  r = kirav({"sanskrit", "sandhi", "--json", "--scheme", "Iast", "rāmeti", "rāmeti"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto j = nlohmann::json::parse(r.out);
  // The same word given twice yields two equal entries, so repeated words are not merged.
  ASSERT_EQ(j["wordSplits"].size(), 2u);
  EXPECT_EQ(j["wordSplits"][0], j["wordSplits"][1]);
  const auto& splits = j["wordSplits"][0]["splits"];
  // A word can have several splits, so the test looks for one among them: rāma + iti, where a + i
  // becomes e.
  EXPECT_NE(std::find(splits.begin(), splits.end(), nlohmann::json{{"first", "rāma"}, {"second", "iti"}}),
            splits.end());

  r = kirav({"sanskrit", "decline", "--linga", "napumsaka", "--scheme", "HarvardKyoto", "phala"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "nominative singular\tphalam");
  r = kirav({"sanskrit", "decline", "--linga", "stri", "--scheme", "Slp1", "rAma"});
  EXPECT_EQ(r.status, 0);
  // A stem with no forms in the requested gender still exits with 0 and says so in the output.
  EXPECT_NE(r.out.find("No forms"), std::string::npos);

  r = kirav(
      {"sanskrit", "run", "--json", "--operation", "vyakarana", "--scheme", "Slp1", "--to", "Devanagari", "guru"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(nlohmann::json::parse(r.out)["forms"], nlohmann::json::array({"गुरुः"}));
  r = withInput("sanskrit run --json --operation sandhi", " || ");
  ASSERT_EQ(r.status, 0) << r.err;
  // Input that normalises to nothing exits with 0 and reports through the `error` field, so the
  // status alone does not tell a caller that it worked.
  EXPECT_EQ(nlohmann::json::parse(r.out)["error"], "Enter Sanskrit text after normalization.");
}

}  // namespace
