// The URL parser and the service policy against Node's WHATWG URL: the same tables go through
// both, and every outcome must agree. Skips when node is not installed.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kirav/runtime/service-policy.hpp"
#include "kirav/runtime/url.hpp"

namespace kr = kirav::runtime;
using nlohmann::json;

namespace {

// Each text is used twice: parseCases parses it without a base, and each policy that policyConfigs
// yields is asked whether it allows it. No expected value stands here because Node supplies it, so
// a new row needs nothing more than the text. Texts that are not URLs belong here too, since both
// sides must agree on failing.
const std::vector<std::string> kUrls = {
    // Exact API paths, the base itself, below an exact path, case and default ports.
    "https://api.example.com/auth/user",
    "https://api.example.com/",
    "https://api.example.com",
    "https://api.example.com/auth/user/",
    "https://api.example.com/auth/user/x",
    "https://api.example.com/auth/user?next=1",
    "https://api.example.com/Auth/User",
    "HTTPS://API.EXAMPLE.COM/auth/user",
    "https://API.example.com./auth/user",
    "https://api.example.com:443/auth/user",
    "https://api.example.com:0443/auth/user",
    "https://api.example.com:444/auth/user",
    "https://api.example.com:/auth/user",
    "https://api.example.com:65536/auth/user",
    "http://api.example.com/auth/user",
    "wss://api.example.com/auth/user",
    "https://api.example.com/duzeziri/chat",
    "https://api.example.com/jyotish/basic-chart-analysis/research",
    "https://api.example.com/jyotish/basic-chart-analysis/summary",
    "https://example.com/api/auth/user",
    "https://example.com/api/auth/google/translate",
    "https://example.com/auth/user",
    // User info and fragments.
    "https://user@api.example.com/auth/user",
    "https://:secret@api.example.com/auth/user",
    "https://@api.example.com/auth/user",
    "https://api.example.com@/auth/user",
    "https://api.example.com@evil.example/auth/user",
    "https://evil.example#@api.example.com/auth/user",
    "https://evil.example?@api.example.com/auth/user",
    "https://api.example.com/auth/user#",
    "https://api.example.com/auth/user#top",
    "https://gql.example.com/v1/graphql#frag",
    "https://gql.example.com/v1/graphql",
    "https://gql.example.com/v1/graphql?query=x",
    "https://gql.example.com/v2/graphql?query=x",
    "https://gql.example.com/v1/graphql/",
    // Dot segments plain and encoded, slashes and backslashes.
    "https://api.example.com/auth/x/../user",
    "https://api.example.com/auth/./user",
    "https://api.example.com/auth/%2e/user",
    "https://api.example.com/auth/x/%2e%2e/user",
    "https://api.example.com/auth/x/%2E%2E/user",
    "https://api.example.com/auth/x/.%2E/user",
    "https://api.example.com/auth%2fuser",
    "https://api.example.com/auth%2Fuser",
    "https://api.example.com/auth%5cuser",
    "https://api.example.com/auth/user%25",
    "https://api.example.com/auth/user%",
    "https://api.example.com\\auth\\user",
    "https://api.example.com/auth\\user",
    "https://api.example.com/auth/user?a\\b",
    "https://api.example.com/auth/user?q=%2e%2e%2f",
    "https://api.example.com//auth/user",
    "https:api.example.com/auth/user",
    "https:/api.example.com/auth/user",
    "https:////api.example.com/auth/user",
    "//api.example.com/auth/user",
    "/auth/user",
    // Tabs, newlines and spaces inside and around the text.
    "https://api.example.com/auth/us\ter",
    "https://api.example.com/auth/user\n",
    "  https://api.example.com/auth/user  ",
    "https://api.exa\nmple.com/auth/user",
    "https://data.example.com/rest/v1/%\t2e%\t2e/x",
    "https://data.example.com/rest/v1/.\t./x",
    "https://api.example.com/au th/user",
    // Hosts: percent-encoding, IPv4 forms, IPv6, bad hosts.
    "https://%61pi.example.com/auth/user",
    "https://api.example.com%2f/auth/user",
    "https://bücher.example/auth/user",
    "https://api.example.com/auth/usér",
    "https://127.0.0.1/auth/user",
    "https://0x7f.1/auth/user",
    "https://0300.0250.1.1/",
    "https://2130706433/",
    "https://1.2.3.4.5/",
    "https://999.1.1.1/",
    "https://1.2.3.09/",
    "https://[::1]/auth/user",
    "https://[0:0:0:0:0:0:0:1]/x",
    "https://[::ffff:192.168.0.1]/x",
    "https://[2001:db8::0:0:1]:8443/x",
    "https://[1:0:0:2:0:0:0:3]/",
    "https://[::1",
    "https://[::1::2]/",
    "https://[1:2:3:4:5:6:7:8:9]/",
    "https://a b/",
    "https://a<b/",
    "https://exa%41mple.com/",
    "https:///",
    "https://",
    // The data service: prefix folders with queries.
    "https://data.example.com/rest/v1/items?select=*",
    "https://data.example.com/rest/v1/",
    "https://data.example.com/rest/v1",
    "https://data.example.com/rest/v1/a%2fb",
    "https://data.example.com/rest/v1/../../x",
    "https://data.example.com/rest/v1/%2e%2e/x",
    "https://data.example.com/auth/v1/token?grant_type=password",
    "https://data.example.com/storage/v1/object/public/x",
    "https://example.com/sb/rest/v1/items",
    "https://example.com/rest/v1/items",
    // Development loopback bases.
    "http://localhost:8787/auth/user",
    "http://127.0.0.1:8080/v1/graphql",
    "http://[::1]:54321/rest/v1/x",
    "http://LOCALHOST:8787/auth/user",
    "https://localhost:8787/auth/user",
    // Characters the path, query and fragment sets encode.
    "https://api.example.com/^`{}|",
    "https://api.example.com/auth/user?'\"<>`",
    "https://api.example.com/a#'\"<>`",
    "mailto:someone@example.com",
    "file:///etc/passwd",
    "javascript:alert(1)",
    "not a url",
    "",
};

// Pairs settings with the development flag. Rows that throw stand beside rows that give a policy,
// and Node's answer decides which is which.
json policyConfigs() {
  // The key names must match those that mine() reads; the same object is also written to Node's
  // input.
  auto cfg = [](std::string api, std::string gql, std::string data, bool development) {
    return json{{"config", {{"apiBaseUrl", api}, {"graphqlEndpoint", gql}, {"supabaseUrl", data}}},
                {"development", development}};
  };
  return json::array({
      cfg("https://api.example.com", "https://gql.example.com/v1/graphql", "https://data.example.com", false),
      cfg("https://example.com/api/", "https://example.com/v1/graphql", "https://example.com/sb", false),
      cfg("HTTPS://API.Example.com:443", "https://gql.example.com/v1/graphql/", "https://data.example.com/", false),
      cfg("http://localhost:8787", "http://127.0.0.1:8080/v1/graphql", "http://[::1]:54321", true),
      cfg("http://localhost:8787", "", "", false),
      cfg("http://api.example.com", "", "", true),
      cfg("  ", "\t", "", false),
      cfg("https://api.example.com?x=1", "", "", false),
      cfg("https://api.example.com#x", "", "", false),
      cfg("https://user@api.example.com", "", "", false),
      cfg("https://api.example.com/*", "", "", false),
      cfg("https://api.example.com/(x)", "", "", false),
      cfg("https://api.example.com/a:b", "", "", false),
      cfg("https://api.example.com/%2E%2E/", "", "", false),
      cfg("https://api.example.com/a%25b", "", "", false),
      cfg("ftp://api.example.com", "", "", false),
      cfg("not a url", "", "", false),
      cfg("", "https://gql.example.com", "", false),
      cfg("", "https://gql.example.com/", "", false),
      cfg("", "", "https://data.example.com/\\", false),
      cfg("https://api.example.com/" + std::string(2030, 'a'), "", "", false),
      cfg("https://api.example.com/" + std::string(2020, 'a'), "", "", false),
  });
}

// Crosses 14 bases with 22 paths, 308 rows in all. Because bad bases also meet bad paths, the rows
// fix not just whether a call fails but which check answers first, as the error texts are
// compared.
json resolveCases() {
  json out = json::array();
  const std::vector<std::pair<std::string, bool>> bases = {
      {"https://api.example.com", false},
      {"https://api.example.com/base", false},
      {"https://api.example.com/base//", false},
      {" https://api.example.com/ ", false},
      {"", false},
      {"  ", false},
      {"not a url", false},
      {"http://api.example.com", false},
      {"http://api.example.com", true},
      {"https://u@api.example.com", false},
      {"https://api.example.com/?q=1", false},
      {"https://api.example.com/#f", false},
      {"ftp://api.example.com", false},
      {"mailto:a@example.com", false},
  };
  // URL parsing drops tabs, so /a/.\t./../x turns into /a/../../x and /%2\te%2\te/x into
  // /%2e%2e/x: dot segments that a search of the raw text would miss. /a?x=../.. has its dots in
  // the query, where they are not segments.
  const std::vector<std::string> paths = {
      "/auth/user",
      "/duzeziri/chat?x=1",
      "/auth/user#f",
      "//evil.example/x",
      "/../x",
      "/a/../../x",
      "/%2e%2e/x",
      "/%2E./x",
      "/a/./b",
      "/a/.",
      "auth/user",
      "",
      "/a\\b",
      "/a?x=../..",
      "/https:evil.example",
      "/http:evil.example/x",
      "/a:b",
      "/a/%2e%2e%2f/x",
      "/a/.\t./../x",
      "/",
      "/a b/ü",
      "/%2\te%2\te/x",
  };
  for (const auto& [base, development] : bases) {
    for (const auto& path : paths) out.push_back({{"path", path}, {"baseUrl", base}, {"development", development}});
  }
  return out;
}

json parseCases() {
  json out = json::array();
  // A null base makes mine() parse the text as an absolute URL.
  for (const auto& u : kUrls) out.push_back({{"input", u}, {"base", nullptr}});
  // Resolution drops the base's last segment first: ../a on /base/c/ gives /base/a, and ..\..\x on
  // /a/b/c gives /x. A scheme without slashes is relative only if it equals the base's, so
  // https:rel stays under /base/ while http:rel makes rel the host. The empty text keeps the
  // base's query but loses its fragment.
  const std::vector<std::pair<std::string, std::string>> relative = {
      {"a/b", "https://x.example/base/"},
      {"../a", "https://x.example/base/c/"},
      {"?q", "https://x.example/p?old#f"},
      {"#h", "https://x.example/p?old"},
      {"", "https://x.example/p?old#f"},
      {"//y.example/z", "https://x.example/"},
      {"\\\\y.example\\z", "https://x.example/"},
      {"/abs", "https://x.example/base/"},
      {"https:rel", "https://x.example/base/"},
      {"http:rel", "https://x.example/base/"},
      {"a:b", "https://x.example/"},
      {"%2e%2E/x", "https://x.example/a/b/"},
      {"..", "https://x.example/a/b"},
      {".", "https://x.example/a/b"},
      {"a/..", "https://x.example/"},
      {"..\\..\\x", "https://x.example/a/b/c"},
  };
  for (const auto& [input, base] : relative) out.push_back({{"input", input}, {"base", base}});
  return out;
}

// Runs the C++ code over the table and returns rows in table order, since the tests pair them with
// Node's by index. An input that is refused still adds a row, as null or as an error, because a
// missing one would shift the rows after it.
json mine(const json& table) {
  json result;
  result["parses"] = json::array();
  for (const auto& c : table["parses"]) {
    // Declared in the loop body so that it starts empty for each row and outlives the parseUrl
    // call that takes its address.
    std::optional<kr::Url> base;
    if (!c["base"].is_null()) base = kr::parseUrl(c["base"].get<std::string>());
    auto url = kr::parseUrl(c["input"].get<std::string>(), base ? &*base : nullptr);
    if (!url) {
      result["parses"].push_back(nullptr);
    } else {
      // Url keeps the scheme without its colon, so protocol adds it. The tests read opaque from
      // this side to decide how much of the row can be compared.
      result["parses"].push_back({{"href", url->href()},
                                  {"origin", url->origin()},
                                  {"pathname", url->pathname()},
                                  {"protocol", url->scheme + ":"},
                                  {"opaque", url->opaque}});
    }
  }
  result["policies"] = json::array();
  for (const auto& p : table["policies"]) {
    // Filled by position: API base, GraphQL endpoint, then data service.
    kr::ServiceConfig config{p["config"]["apiBaseUrl"], p["config"]["graphqlEndpoint"], p["config"]["supabaseUrl"]};
    try {
      auto policy = kr::createDesktopServicePolicy(config, p["development"].get<bool>());
      json allows = json::array();
      for (const auto& u : table["urls"]) allows.push_back(policy.allows(u.get<std::string>()));
      result["policies"].push_back({{"scopes", policy.scopes()}, {"allows", allows}});
    } catch (const kr::ServiceConfigError& e) {
      // A refusal is a result to compare, text included. Another type of exception leaves this
      // function and fails the test.
      result["policies"].push_back({{"error", e.what()}});
    }
  }
  result["resolves"] = json::array();
  for (const auto& r : table["resolves"]) {
    try {
      // The ok key keeps a success from ever equalling a failure, which is stored under error.
      result["resolves"].push_back(
          {{"ok", kr::resolveApiUrl(r["path"].get<std::string>(), {r["baseUrl"], r["development"].get<bool>()})}});
    } catch (const kr::ApiUrlError& e) {
      result["resolves"].push_back({{"error", e.what()}});
    }
  }
  return result;
}

// Sends the table to the Node script through a file and reads its JSON reply from standard output.
// No value means Node could not be started, which the tests treat as a skip; an object with the
// key failed means the command ended badly, which they treat as a failure; anything else is the
// reply.
std::optional<json> runNode(const json& table) {
  if (access("/usr/bin/node", X_OK) != 0) return std::nullopt;
  // The process id keeps test processes that run at the same time out of each other's folder.
  auto dir = std::filesystem::temp_directory_path() / ("kirav-url-oracle-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  auto input = dir / "table.json";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before Node opens it.
  std::ofstream(input) << table.dump();
  const std::string script = std::string(KIRAV_SOURCE_ROOT) + "/packages/runtime/tests/url-policy-oracle.mjs";
  // popen hands the text to a shell; the quotes keep a path with spaces together as one argument.
  const std::string command = "/usr/bin/node '" + script + "' '" + input.string() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char buffer[65536];
  // Reads to the end before pclose waits: a reply larger than the pipe's buffer would otherwise
  // leave Node stuck in its write. Appending n bytes keeps a partly filled buffer from adding old
  // ones.
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int status = pclose(pipe);
  // Node reads the table while it runs, so the folder goes only after pclose has seen it exit.
  // Doing this before the status check cleans up after a failed script too.
  std::filesystem::remove_all(dir);
  if (status != 0) return json{{"failed", status}};
  // Throws on output that is not JSON, which fails the test rather than skipping it.
  return json::parse(out);
}

}  // namespace

TEST(UrlPolicyAgainstNode, EveryParseAllowAndResolveAgrees) {
  json table{{"urls", kUrls}, {"policies", policyConfigs()}, {"resolves", resolveCases()}, {"parses", parseCases()}};
  auto reference = runNode(table);
  if (!reference) GTEST_SKIP() << "node is not installed";
  // Kept apart from the skip above, so that a broken script cannot pass for a machine without
  // Node.
  ASSERT_FALSE(reference->contains("failed")) << "the node oracle failed";
  json ours = mine(table);

  for (std::size_t i = 0; i < table["parses"].size(); ++i) {
    const json& want = (*reference)["parses"][i];
    const json& got = ours["parses"][i];
    const std::string label = table["parses"][i].dump();
    if (want.is_null()) {
      EXPECT_TRUE(got.is_null()) << label << " parsed as " << got.dump();
      continue;
    }
    // Node writes a host such as bücher.example with xn-- in its origin. Its success is then
    // matched by a null here, so this case has to come before the check that demands a parse.
    if (want["origin"].get<std::string>().find("xn--") != std::string::npos) {
      // International domain names need IDNA mapping, which this parser leaves out: refused.
      EXPECT_TRUE(got.is_null()) << label;
      continue;
    }
    // ASSERT, since the lines below index into got, which must not be null there.
    ASSERT_FALSE(got.is_null()) << label << " failed; node gives " << want.dump();
    EXPECT_EQ(got["protocol"], want["protocol"]) << label;
    if (got["opaque"].get<bool>()) continue;  // read no further than the scheme
    EXPECT_EQ(got["href"], want["href"]) << label;
    EXPECT_EQ(got["origin"], want["origin"]) << label;
    EXPECT_EQ(got["pathname"], want["pathname"]) << label;
  }
  for (std::size_t i = 0; i < table["policies"].size(); ++i) {
    const json& want = (*reference)["policies"][i];
    const json& got = ours["policies"][i];
    const std::string label = table["policies"][i].dump();
    if (want.contains("error")) {
      // value() falls back to (none) when our side accepted the settings, so the mismatch is
      // reported as a plain difference in text.
      EXPECT_EQ(got.value("error", "(none)"), want["error"]) << label;
      continue;
    }
    // Stops if our side refused what Node accepted: the row then holds error and has no scopes or
    // allows to read.
    ASSERT_TRUE(got.contains("scopes")) << label << ": " << got.dump();
    EXPECT_EQ(got["scopes"], want["scopes"]) << label;
    // allows has one entry for each text in kUrls, in the same order, because the table's urls
    // were copied from it.
    for (std::size_t u = 0; u < kUrls.size(); ++u) {
      EXPECT_EQ(got["allows"][u], want["allows"][u]) << label << " url " << json(kUrls[u]).dump();
    }
  }
  for (std::size_t i = 0; i < table["resolves"].size(); ++i) {
    // Compares whole objects, so ok against error fails just as a different URL or message does.
    EXPECT_EQ(ours["resolves"][i], (*reference)["resolves"][i]) << table["resolves"][i].dump();
  }
}

// Splits the path at slashes and looks for a segment that is exactly . or .., so .a and %2e do not
// count. For /a/.. the segments are the empty one, a and .., and the last gives true.
bool hasDotSegment(const json& pathname) {
  const std::string path = pathname.get<std::string>();
  // The <= lets the empty segment after a final slash be looked at too. After the last segment
  // start is size + 1, which ends the loop.
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string segment = path.substr(start, end - start);
    if (segment == "." || segment == "..") return true;
    start = end + 1;
  }
  return false;
}

// Random texts built from the pieces parsers stumble on. KIRAV_URL_SWEEP sets the count.
TEST(UrlPolicyAgainstNode, RandomTextsParseAlike) {
  // Many pieces sit just past a limit or change meaning with their neighbours: 256 is too big for
  // a leading IPv4 part, 99999 for a port, 08 is not octal, %zz is not an escape, and C| can be a
  // drive letter after file:.
  static const char* const kPieces[] = {
      "https://",  "http://",   "HTTPS:", "ftp://",      "//",       "/",
      "\\",        "..",        ".",      "%2e",         "%2E",      "%2f",
      "%5C",       "%",         "%41",    "%zz",         "@",        ":",
      "[",         "]",         "::1",    "::",          "0x7f",     "0X",
      "127.0.0.1", "1.2.3",     "08",     "255",         "256",      "a",
      "B",         "ü",         "?",      "#",           "\t",       "\n",
      " ",         "8080",      "0",      "99999",       "-",        "_",
      "~",         "^",         "`",      "{",           "|",        "'",
      "\"",        "<",         ">",      "example.com", "API",      "=",
      "&",         ";",         "\x01",   "\x7f",        "ffff:",    "1:2:3:4:5:6:7:8",
      "%00",       "%80",       "foo://", "file://",     "file:///", "C|",
      "C:",        "localhost", "[::1]",  "ws:"};
  const char* sweep = std::getenv("KIRAV_URL_SWEEP");
  // atoi gives 0 for text that is not a number; max turns that into one round, so the test still
  // compares something.
  const int count = sweep != nullptr ? std::max(1, std::atoi(sweep)) : 3000;
  // The fixed seed repeats the same texts on each run with the same standard library, so a failure
  // comes back. A larger sweep starts with those texts and goes on from there.
  std::mt19937 random(20261218);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kPieces) - 1);
  std::uniform_int_distribution<int> length(1, 9);
  json parses = json::array();
  for (int i = 0; i < count; ++i) {
    // Two texts in three get a scheme up front, which brings more of them as far as host and path
    // parsing.
    std::string text = (i % 3 == 0) ? "" : "https://";
    for (int k = length(random); k > 0; --k) text += kPieces[pick(random)];
    // One text in five gets a base. As 3 and 5 share no factor, the four mixes of prefix and base
    // all occur: text 0 has only the base, 1 only the prefix, 3 neither and 5 both.
    json base = (i % 5 == 0) ? json("https://x.example/a/b?q#f") : json(nullptr);
    parses.push_back({{"input", text}, {"base", base}});
  }
  // mine() loops over the policy and resolve lists, so their keys must be there even when empty.
  json table{{"urls", json::array()}, {"policies", json::array()}, {"resolves", json::array()}, {"parses", parses}};
  auto reference = runNode(table);
  if (!reference) GTEST_SKIP() << "node is not installed";
  ASSERT_FALSE(reference->contains("failed"));
  json ours = mine(table);
  int mismatches = 0;
  for (std::size_t i = 0; i < parses.size(); ++i) {
    const json& want = (*reference)["parses"][i];
    const json& got = ours["parses"][i];
    // The order of the cases below matters: a null want or got has no fields, so each is ruled out
    // before it is indexed. Dot segments left in Node's path are handled before the full
    // comparison, which would count that known difference as a mismatch.
    bool same;
    if (want.is_null()) {
      same = got.is_null();
    } else if (want["href"].get<std::string>().find("xn--") != std::string::npos) {
      same = got.is_null();  // no IDNA here: refused
    } else if (got.is_null()) {
      same = false;
    } else if (!got["opaque"].get<bool>() && hasDotSegment(want["pathname"])) {
      // Node 20's parser leaves dot segments after an empty segment followed by one that
      // starts with "." ("https://h//.a/.." stays as it is); the standard, and we, remove them.
      same = !hasDotSegment(got["pathname"]);
    } else if (got["opaque"].get<bool>()) {
      same = got["protocol"] == want["protocol"];
    } else {
      // href contains the path, so pathname needs no comparison of its own.
      same = got["href"] == want["href"] && got["origin"] == want["origin"];
    }
    // && stops before the increment when a row agrees, so the counter takes in differences only.
    // With 25 of them, 20 are printed and the final check still reports 25.
    if (!same && ++mismatches <= 20) {
      ADD_FAILURE() << parses[i].dump() << "\n  node: " << want.dump() << "\n  ours: " << got.dump();
    }
  }
  EXPECT_EQ(mismatches, 0) << "of " << parses.size();
}
