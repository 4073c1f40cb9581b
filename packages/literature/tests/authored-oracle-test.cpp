// Authored bodies against Markdoc (npm @markdoc/markdoc with the two tags) and their destinations
// against WHATWG URL, under Node. Skips without node or the oracle's packages.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include <nlohmann/json.hpp>

#include "kirav/literature/authored.hpp"
#include "peer-process.hpp"

namespace kl = kirav::literature;
using nlohmann::json;

namespace {

// KIRAV_SOURCE_ROOT has to come from the build as a string. Both the oracle script and its npm
// packages are looked up below this folder.
std::string oracleFolder() { return std::string(KIRAV_SOURCE_ROOT) + "/packages/literature/tests/node"; }

// Each test calls this before runOracle, which dereferences nodeBinary() without a check of its
// own. Looking for Markdoc's package.json tells an installed package from a checkout where npm
// install was not run.
bool haveOracle() {
  return kl::testing::nodeBinary() &&
         std::filesystem::exists(oracleFolder() + "/markdoc/node_modules/@markdoc/markdoc/package.json");
}

// Trades files with the Node script: the input goes to in.json, the script writes out.json, and
// the parsed result comes back. The input needs "bodies" and "urls"; the callers read "trees" and
// "urls" from the answer by the same indexes. Strings must be valid UTF-8, since dump() throws on
// anything else.
json runOracle(const json& input) {
  // The process id keeps test processes that run at the same time out of each other's files. Calls
  // within one process share the folder, so they have to run one after another.
  const auto dir = std::filesystem::temp_directory_path() / ("kirav-authored-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The stream is a temporary, destroyed at the end of this statement, so the file is flushed and
  // closed before node opens it. A named stream would still be open when the command runs.
  std::ofstream(dir / "in.json") << input.dump();
  // The script takes the input path first and the output path second. Single quotes keep a path
  // with spaces as one shell argument.
  const std::string cmd = *kl::testing::nodeBinary() + " '" + oracleFolder() + "/authored-oracle.mjs' '" +
                          (dir / "in.json").string() + "' '" + (dir / "out.json").string() + "'";
  // A non-zero status becomes an exception, which GoogleTest reports as a failure of the running
  // test. The folder is removed only after a successful parse, so a failed run leaves in.json
  // behind.
  if (std::system(cmd.c_str()) != 0) throw std::runtime_error("node failed: " + cmd);
  std::ifstream in(dir / "out.json");
  // The whole answer is read into memory here, so nothing returned depends on the folder deleted
  // next.
  json out = json::parse(in);
  std::filesystem::remove_all(dir);
  return out;
}

// A figure for the run's log and, when CTest collects them, the figures file.
void figure(const std::string& line) {
  std::printf("%s\n", line.c_str());
  // An unset or empty variable means the line goes to standard output only. Append mode lets
  // several tests, and several runs, add to one file.
  if (const char* path = std::getenv("KIRAV_FIGURES_FILE"); path && *path)
    std::ofstream(path, std::ios::app) << line << "\n";
}

// Ours in the oracle's form: empty attribute sets left out.
json plain(const kirav::runtime::Json& node) {
  // Text nodes are bare strings and end the recursion; every other node is an object with a name
  // and children.
  if (node.is_string()) return node.get<std::string>();
  json out;
  out["name"] = node["name"];
  // The attributes pass through text into nlohmann's json, which sorts object keys. The order in
  // which our reader wrote them therefore has no effect on the comparison of dumps.
  if (node.contains("attributes") && !node["attributes"].empty())
    out["attributes"] = json::parse(node["attributes"].dump());
  // Set even when there is nothing to add, so a leaf such as an image carries [] and not null.
  out["children"] = json::array();
  for (const auto& c : node["children"]) out["children"].push_back(plain(c));
  return out;
}

// Collects the source text of chapters and then of blogs. Absent lists count as empty and entries
// without "content" are passed over, but an entry that has content must hold a string under
// "original".
std::vector<std::string> fixtureBodies() {
  std::ifstream in(std::string(KIRAV_SOURCE_ROOT) + "/tools/peers/literature-fixture/literature.json");
  const json fixture = json::parse(in);
  std::vector<std::string> bodies;
  for (const auto& d : fixture.value("documents", json::array()))
    for (const auto& c : d.value("chapters", json::array()))
      if (c.contains("content")) bodies.push_back(c["content"]["original"]);
  for (const auto& b : fixture.value("blogs", json::array()))
    if (b.contains("content")) bodies.push_back(b["content"]["original"]);
  return bodies;
}

// Structure, both tags in every position, and hostile bodies: each must read as Markdoc reads it.
const std::vector<std::string> kBodies = {
    "# H *e* **s** ~~x~~ `c`\n\n## Two\n\n###### Six",
    "a\nb  \nc\\\nd",
    "1. a\n2. b\n\n3) x\n\n5. y\n\n- a\n\n- b",
    "- a\n- b\n  c\n\n* [x](https://kirav.sh/a) and ![i](/i.png \"T\")",
    "[l](https://x.y \"t\") ![i](/a.png) <https://a.b> www.x.com",
    "| a | b | c |\n|:-|-:|:-:|\n| 1 | 2 | 3 |\n| *x* | `y` | {% devanagari text=\"क\" /%} |",
    "```js\ncode {% devanagari text=\"x\" /%}\n```\n\n---\n> q\n> {% devanagari text=\"a\" /%}",
    "Start with {% devanagari text=\"धर्म\" /%} and",
    "{% devanagari text=\"a\" /%}\n{% devanagari text=\"b\" /%}",
    "{% devanagari text=\"a\" /%}\nmore",
    "before\n{% devanagari text=\"a\" /%}\nafter",
    "- {% devanagari text=\"a\" /%}\n- b {% image src=\"x.png\" /%}",
    "# {% devanagari text=\"a\" /%}",
    "*x {% devanagari text=\"a*b*\" /%} y*",
    "{% image width=300 height=2.5 src=\"x\" srcDark=\"y\" mobileSrc=\"z\" mobileSrcDark=\"w\" trail=\"t\" alt=\"A\" "
    "/%}",
    "[x {% devanagari text=\"a\" /%}](https://a)",
    "{%devanagari text=\"a\"/%}",
    "{% devanagari text=\"a\" /%}{% devanagari text=\"b\" /%}",
    "{% devanagari text=\"a\\\"b\\\\c\\nd\" blockquote=true script=\"iast\" /%}",
    "`{% devanagari text=\"x\" /%}` and `{% foo /%}`",
    "a &amp; b \\* c &copy; &#x41;",
    "x {% devanagari text=\"a\" x",
    "{% devanagari text=\"a &amp; *b* \\\\ `c`\" /%}",
    "<b>bold</b> and <script>alert(1)</script>",
    "{% devanagari text=\"य\" /%} <script>alert(1)</script>",
    "<div>\nhi\n</div>",
    "[js](javascript:alert(1)) [m](mailto:a@b.c) [u](https://u:p@h/)",
    "> > > deep\n> > > {% devanagari text=\"d\" /%}",
    "text with \xEE\x80\x80 private use",
    "",
    "   ",
    // Markdoc has no underlined headings, and a tag alone on its line ends the block before it.
    "text\n---\nmore",
    "text\n===\n\n> q\n> ==",
    "{% image src=\"/x.png\" /%}\n---",
    "| a |\n|---|\n| 1 |\n{% devanagari text=\"t\" /%}\nafter",
    "<div>\n{% devanagari text=\"h\" /%}\n</div>",
    "1. a\n{% devanagari text=\"l\" /%}\n2. b",
    // HTML blocks and indented code are paragraphs of inline Markdown.
    "    indented *em* `c`\n    1. x\n    # y\n\n    second {% devanagari text=\"i\" /%}",
    "<div>\n*em* <b>x</b>\n\n</div>",
    "<!-- c -->\n\ntext",
    "<script>\n\nalert(1)\n</script>",
    "text\n\n<pre>\n| a |\n|---|\n</pre>",
    // A fence left open at the end of the body.
    "```\nopen {% devanagari text=\"f\" /%}\nlast",
    "```\nopen\n ",
    "```\nopen\n",
    // Refused by both: an unknown tag, a missing text, a wrong type, an unknown attribute,
    // unquoted and single-quoted strings, an unclosed tag, an unknown escape.
    "{% foo /%}",
    "{% devanagari /%}",
    "{% devanagari text=1 /%}",
    "{% image width=\"300\" /%}",
    "{% devanagari text=\"x\" bad=1 /%}",
    "{% devanagari text='a' /%}",
    "{% devanagari text=\"a\" blockquote /%}",
    "{% devanagari text=\"x\" %}",
    "{% devanagari text=\"a\\u0041\" /%}",
    "ok {% image src=\"a\" src2=\"b\" /%}",
};

const std::vector<std::pair<std::string, std::string>> kUrls = {
    {"https://kirav.sh/a b", "link"},
    {"/bhagavad-gita/2/47", "link"},
    {"../docs/x", "link"},
    {"?q=1#top", "link"},
    {"//evil.example/x", "link"},
    {"javascript:alert(1)", "link"},
    {" JavaScript:alert(1)", "link"},
    {"java\tscript:alert(1)", "link"},
    {"data:text/html,x", "image"},
    {"http://kirav.sh/a", "link"},
    {"https://user:pw@kirav.sh/", "link"},
    {"https://@kirav.sh/", "link"},
    {"mailto:a@b.c?subject=a b#x y", "link"},
    {"MAILTO:a b@c", "link"},
    {"mailto:a@b.c", "image"},
    {"https://KIRAV.sh:443/%7e/./x/../y", "image"},
    {"https://[::1]/x", "image"},
    {"https://xn--nxasmq6b.example/", "link"},
    {"", "link"},
    {"https:kirav.sh/x", "link"},
    {"\\\\evil.example\\x", "link"},
    {"images/gita.png", "image"},
    {"https://kirav.sh/é?é#é", "link"},
    {"mailto:é\"<>`#é\"<>`", "link"},
};

// Random bodies from pieces of Markdown and both tags, for a figure of agreement. The departures
// listed in authored.cpp (and a few places where cmark-gfm and markdown-it read CommonMark
// differently: empty list items, emphasis after a strike-through) keep it below all.
std::vector<std::string> sweepBodies(std::size_t count) {
  // Pieces are drawn with equal chance, and the blank line is listed twice to double its share, so
  // bodies break into more blocks. Markers such as "# " and "- " only open a block when they land
  // at the start of a line; elsewhere they test that the marker stays text.
  static const char* kPieces[] = {"text",
                                  "more words",
                                  "*em*",
                                  "**strong**",
                                  "~~del~~",
                                  "`code`",
                                  "[link](https://kirav.sh/a)",
                                  "![alt](/i.png)",
                                  "{% devanagari text=\"धर्म\" /%}",
                                  "{% devanagari text=\"a*b*\" blockquote=true /%}",
                                  "{% image src=\"/x.png\" alt=\"X\" width=3 /%}",
                                  "<b>b</b>",
                                  "&amp;",
                                  "\\*",
                                  "ṭīkā",
                                  "_u_",
                                  "  ",
                                  "\"q\"",
                                  "it's",
                                  "(paren)",
                                  "# ",
                                  "> ",
                                  "- ",
                                  "1. ",
                                  "\n",
                                  "\n\n",
                                  "\n\n",
                                  "| a | b |\n|---|---|\n| 1 | 2 |\n",
                                  "```\nfence {% devanagari text=\"f\" /%}\n```\n",
                                  "***\n",
                                  "  \n"};
  // The empty join glues pieces together, as in "text*em*", where the neighbouring letters decide
  // whether the star opens emphasis. The newline puts the next piece at the start of a line.
  static const char* kJoins[] = {" ", "", "\n"};
  // A fixed seed gives the same bodies on every run of a build. Changing the seed, the pieces or
  // their order changes the sample, and with it the share that the 90 percent bound is held
  // against.
  std::mt19937 rng(5);
  std::vector<std::string> bodies;
  for (std::size_t i = 0; i < count; ++i) {
    std::string body;
    // The remainder is 0 to 11, so a body has 1 to 12 pieces and is never without one.
    const int n = 1 + static_cast<int>(rng() % 12);
    for (int k = 0; k < n; ++k) body += std::string(kPieces[rng() % std::size(kPieces)]) + kJoins[rng() % 3];
    bodies.push_back(body);
  }
  return bodies;
}

// Sends the fixture bodies, kBodies and kUrls to Node in a single run, then compares the answers
// by index. Unlike the random sweep of bodies, this test allows no departure except for script
// links, which get a check of their own.
TEST(AuthoredOracle, TreesAndDestinationsEqualTheReference) {
  if (!haveOracle()) GTEST_SKIP() << "node or packages/literature/tests/node/markdoc/node_modules missing";
  std::vector<std::string> bodies = fixtureBodies();
  // Guards against a fixture that has shrunk or changed shape: fixtureBodies would then return few
  // bodies or none, and the test would pass while comparing little.
  ASSERT_GE(bodies.size(), 6u);
  bodies.insert(bodies.end(), kBodies.begin(), kBodies.end());
  json urls = json::array();
  const std::string base = "https://kirav.sh/blog/reading-the-gita";
  // Every destination carries its own base, the same one given to authoredUrl below; with
  // different bases the relative rows could not agree.
  for (const auto& [target, kind] : kUrls) urls.push_back({{"target", target}, {"base", base}, {"kind", kind}});
  const json out = runOracle({{"bodies", bodies}, {"urls", urls}});
  std::size_t equal = 0, refused = 0, scriptLinks = 0;
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    const auto ours = kl::readAuthoredTree(bodies[i]);
    const json& theirs = out["trees"][i];
    SCOPED_TRACE("body: " + bodies[i]);
    // Both sides must agree on whether the body is accepted at all. This is an ASSERT because the
    // branches below read a tree from each side, so a mismatch ends the test here.
    ASSERT_EQ(ours.tree.has_value(), theirs["ok"].get<bool>()) << ours.error << " / " << theirs.dump();
    // Markdoc keeps the source of a link to a script address as text; ours drops the link and
    // keeps its content when destinations are checked. Both leave nothing to follow.
    if (!ours.tree) {
      // After the assertion above, no tree on our side means that Markdoc refused the body too.
      ++refused;
    } else if (bodies[i].find("](javascript:") == std::string::npos) {
      // Compared as text so that a failure prints both trees. The next line counts equality
      // separately, since a failed EXPECT lets the loop go on and the figure should hold real
      // matches only.
      EXPECT_EQ(plain(*ours.tree).dump(), theirs["tree"].dump());
      equal += plain(*ours.tree) == theirs["tree"];
    } else {
      ++scriptLinks;
      // Reads the body again with destinations checked. The empty last list names no image
      // origins, so images are not tied to one site here.
      const auto checked =
          kl::authoredContentTree(bodies[i], {"https://kirav.sh/docs/about/1", "https://kirav.sh", {}});
      ASSERT_TRUE(checked.tree);
      // Searches the entire dump, text included, so a body that shows the word "javascript" to its
      // reader would fail as well. Such a body cannot be added to this branch.
      EXPECT_EQ(checked.tree->dump().find("javascript"), std::string::npos) << checked.tree->dump();
    }
  }
  for (std::size_t i = 0; i < kUrls.size(); ++i) {
    const auto ours = kl::authoredUrl(
        kUrls[i].first, base, kUrls[i].second == "link" ? kl::AuthoredUrlKind::Link : kl::AuthoredUrlKind::Image);
    SCOPED_TRACE("url: " + kUrls[i].first);
    // A refused destination is an empty optional on our side and null in the oracle's answer, so
    // the two refusals compare equal.
    EXPECT_EQ(ours ? json(*ours) : json(nullptr), out["urls"][i]);
  }
  // The destination number is simply the size of kUrls. A mismatch shows as a failed expectation
  // above, not as a lower number here.
  figure("authored bodies vs Markdoc: " + std::to_string(bodies.size()) + " bodies, " + std::to_string(equal) +
         " equal trees, " + std::to_string(refused) + " refused by both, " + std::to_string(scriptLinks) +
         " with a script link (no link left in ours); " + std::to_string(kUrls.size()) +
         " destinations equal to WHATWG URL");
}

// Destinations put together from pieces: schemes in any case, relative forms, hosts with
// credentials or ports, and paths, queries and fragments with the characters each part encodes.
TEST(AuthoredOracle, RandomDestinationsEqualWhatwgUrl) {
  if (!haveOracle()) GTEST_SKIP() << "node or packages/literature/tests/node/markdoc/node_modules missing";
  static const char* kStarts[] = {
      "https://", "HTTPS://", "http://", "mailto:", "MailTo:", "javascript:",  "data:",  "//",    "/",
      "./",       "../",      "",        "?",       "#",       " \t https://", "ftp://", "https:"};
  static const char* kHosts[] = {
      "kirav.sh", "KIRAV.sh", "u:p@kirav.sh",         "@kirav.sh", "kirav.sh:443", "kirav.sh:8443",
      "[::1]",    "127.1",    "xn--nxasmq6b.example", "",          "a@b.c",        "kirav.sh."};
  static const char* kRests[] = {"/a b",
                                 "/%7e/./x/../y",
                                 "/é",
                                 "?q=a b&c=\"<>\"",
                                 "#f `x` é",
                                 "/a\\b",
                                 "\n/x",
                                 "/\t?x",
                                 "",
                                 "/storage/a.pdf",
                                 "?subject=hi%20there",
                                 "/a#",
                                 "/a?",
                                 "/'{}|^"};
  std::mt19937 rng(11);
  std::vector<std::pair<std::string, std::string>> urls;
  for (int i = 0; i < 600; ++i) {
    std::string target = kStarts[rng() % std::size(kStarts)];
    target += kHosts[rng() % std::size(kHosts)];
    // Adds zero, one or two pieces. With two, the second may fall inside the query or fragment the
    // first one opened: after "/a#", the text "?q=a b" belongs to the fragment and takes that
    // part's encoding.
    for (int k = static_cast<int>(rng() % 3); k > 0; --k) target += kRests[rng() % std::size(kRests)];
    urls.emplace_back(target, rng() % 2 ? "link" : "image");
  }
  json input = json::array();
  const std::string base = "https://kirav.sh/docs/reading-guide/1";
  for (const auto& [target, kind] : urls) input.push_back({{"target", target}, {"base", base}, {"kind", kind}});
  const json out = runOracle({{"bodies", json::array()}, {"urls", input}});
  std::size_t same = 0, kept = 0;
  for (std::size_t i = 0; i < urls.size(); ++i) {
    const auto ours = kl::authoredUrl(
        urls[i].first, base, urls[i].second == "link" ? kl::AuthoredUrlKind::Link : kl::AuthoredUrlKind::Image);
    SCOPED_TRACE("url: " + urls[i].first + " (" + urls[i].second + ")");
    EXPECT_EQ(ours ? json(*ours) : json(nullptr), out["urls"][i]);
    // Counted apart from the expectation, so the figure still tells how many agreed when some
    // fail.
    same += (ours ? json(*ours) : json(nullptr)) == out["urls"][i];
    // Two refusals also count as equal. This number shows how many destinations were accepted, so
    // a sweep in which nearly everything is refused can be told from a useful one.
    kept += ours.has_value();
  }
  figure("authoredUrl vs WHATWG URL: " + std::to_string(same) + " of " + std::to_string(urls.size()) +
         " random destinations equal (" + std::to_string(kept) + " kept)");
}

TEST(AuthoredOracle, RandomBodiesMostlyReadAsTheReferenceReadsThem) {
  if (!haveOracle()) GTEST_SKIP() << "node or packages/literature/tests/node/markdoc/node_modules missing";
  const auto bodies = sweepBodies(400);
  const json out = runOracle({{"bodies", bodies}, {"urls", json::array()}});
  std::size_t same = 0;
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    const auto ours = kl::readAuthoredTree(bodies[i]);
    const json& theirs = out["trees"][i];
    // A body accepted by only one side counts as a departure, and the loop moves on without
    // failing the test.
    if (ours.tree.has_value() != theirs["ok"].get<bool>()) continue;
    // Agreement means that both refuse, or that both trees are equal.
    if (!ours.tree || plain(*ours.tree) == theirs["tree"]) ++same;
  }
  figure("random authored bodies read as Markdoc reads them: " + std::to_string(same) + " of " +
         std::to_string(bodies.size()));
  // Multiplying both sides avoids the rounding of an integer division. With 400 bodies the bound
  // is 36000, so at least 360 must agree and up to 40 may differ.
  EXPECT_GE(same * 100, bodies.size() * 90);
}

}  // namespace
