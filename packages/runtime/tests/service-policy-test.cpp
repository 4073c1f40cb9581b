/*
 * Holds the desktop service policy to a list of URL patterns, the API URL builder to its
 * configured base, and the fetch wrapper to asking the policy before it touches a client. Settings
 * become a policy through createDesktopServicePolicy, which throws on a bad setting; scopes() then
 * shows the derived patterns and allows() judges single URLs. createServiceFetch takes two
 * factories, one for the policy and one for the client, so the last tests count calls to them to
 * see what ran and when.
 */
#include "kirav/runtime/service-policy.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kr = kirav::runtime;

namespace {

// Gives each service its own host, so the host in a scope tells which setting produced it. The
// first and last values are bases that paths are added to; the middle one is already the complete
// endpoint.
kr::ServiceConfig productionConfig() {
  return {"https://api.example.com", "https://gql.example.com/v1/graphql", "https://data.example.com"};
}

}  // namespace

TEST(ServicePolicy, ScopesAreTheNineSortedUrlPatterns) {
  auto policy = kr::createDesktopServicePolicy(productionConfig(), false);
  const std::vector<std::string> want = {
      "https://api.example.com/auth/google/translate",
      "https://api.example.com/auth/user",
      "https://api.example.com/duzeziri/account",
      "https://api.example.com/duzeziri/chat",
      "https://api.example.com/labs/translation",
      "https://api.example.com/reader/translation",
      "https://data.example.com/auth/v1/*",
      "https://data.example.com/rest/v1/*",
      "https://gql.example.com/v1/graphql",
  };
  EXPECT_EQ(policy.scopes(), want);
}

TEST(ServicePolicy, BasePathsGetOneTrailingSlashAndDuplicatesCollapse) {
  auto policy = kr::createDesktopServicePolicy(
      {"https://example.com/api", "https://example.com/api/auth/user", "https://example.com/sb/"}, false);
  const auto& scopes = policy.scopes();
  EXPECT_EQ(scopes.size(), 8u);  // the GraphQL path equals an API path
  EXPECT_EQ(scopes.front(), "https://example.com/api/auth/google/translate");
  EXPECT_EQ(scopes.back(), "https://example.com/sb/rest/v1/*");
}

TEST(ServicePolicy, AllowsOnlyExactPathsAndPrefixFolders) {
  auto policy = kr::createDesktopServicePolicy(productionConfig(), false);
  struct Case {
    const char* url;
    bool allowed;
  };
  // The parsed URL alone does not decide: /auth/x/%2E%2E/user and the backslash row both parse to
  // /auth/user, yet are refused for how they are written, while a plain .. is let through. In the
  // last row the .. segments take away .a, the empty segment and v1 in turn, leaving /rest/x,
  // which is outside the folder.
  const Case cases[] = {
      {"https://api.example.com/auth/user", true},
      {"https://api.example.com/duzeziri/chat?stream=1", true},
      {"https://api.example.com/", false},                   // the base itself
      {"https://api.example.com/auth/user/profile", false},  // below an exact path
      {"https://api.example.com/jyotish/basic-chart-analysis/research", false},
      {"https://data.example.com/rest/v1/profiles?select=*", true},
      {"https://data.example.com/rest/v1/a%2fb", false},
      {"https://data.example.com/rest/v1", false},
      {"https://gql.example.com/v1/graphql#x", false},
      {"https://gql.example.com/other?query=x", false},
      {"http://api.example.com/auth/user", false},
      {"https://user:pw@api.example.com/auth/user", false},
      {"https://api.example.com/auth/x/%2E%2E/user", false},
      {"https://api.example.com/auth/x/../user", true},  // the parsed path is the exact path
      {"https://api.example.com\\auth/user", false},
      {"https://data.example.com/rest/v1/%\t2e%\t2e/x", false},  // encoded dots joined by parsing
      // Node 20 keeps these dot segments (and would allow it); the standard removes them.
      {"https://data.example.com/rest/v1//.a/../../../x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(policy.allows(c.url), c.allowed) << c.url;
}

TEST(ServicePolicy, DevelopmentAdmitsHttpOnlyOnLoopback) {
  auto dev = kr::createDesktopServicePolicy({"http://localhost:8787", "", ""}, true);
  EXPECT_TRUE(dev.allows("http://localhost:8787/auth/user"));
  // The scheme is part of the match: a grant for http on this port says nothing for https.
  EXPECT_FALSE(dev.allows("https://localhost:8787/auth/user"));
  EXPECT_THROW(kr::createDesktopServicePolicy({"http://localhost:8787", "", ""}, false), kr::ServiceConfigError);
  EXPECT_THROW(kr::createDesktopServicePolicy({"http://10.0.0.1", "", ""}, true), kr::ServiceConfigError);
}

TEST(ServicePolicy, BadSettingsNameTheSetting) {
  struct Case {
    kr::ServiceConfig config;
    const char* message;
  };
  // Each row has one faulty setting and leaves the others blank, which is valid, so the message
  // has to name that one. The expected text gives the setting's name and leaves out its value. The
  // last base is 18 + 2040 = 2058 characters, refused for its length.
  const Case cases[] = {
      {{"https://api.example.com?x", "", ""}, "Invalid desktop service configuration: apiBaseUrl."},
      {{"https://u@api.example.com", "", ""}, "Invalid desktop service configuration: apiBaseUrl."},
      {{"https://api.example.com/a:b", "", ""}, "Invalid desktop service configuration: apiBaseUrl."},
      {{"https://api.example.com/a%2ex/", "", ""}, "Invalid desktop service configuration: apiBaseUrl."},
      {{"https://api.example.com/{x}", "", ""}, "Invalid desktop service configuration: apiBaseUrl."},
      {{"", "https://gql.example.com/", ""},
       "Invalid desktop service configuration: graphqlEndpoint requires an explicit desktop service path."},
      {{"", "gql.example.com/v1/graphql", ""}, "Invalid desktop service configuration: graphqlEndpoint."},
      {{"", "", "https://data.example.com/#x"}, "Invalid desktop service configuration: supabaseUrl."},
      {{"https://x.example/" + std::string(2040, 'a'), "", ""}, "Invalid desktop service configuration: apiBaseUrl."},
  };
  for (const auto& c : cases) {
    try {
      kr::createDesktopServicePolicy(c.config, false);
      // Reached only when nothing was thrown. Two of the three settings are empty in each row, so
      // joining them prints just the faulty one.
      ADD_FAILURE() << "accepted " << c.config.apiBaseUrl << c.config.graphqlEndpoint << c.config.supabaseUrl;
    } catch (const kr::ServiceConfigError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(ServicePolicy, BlankSettingsDisableTheirService) {
  // A space or a tab counts as blank, just like the empty string. Having no services is a valid
  // configuration: building succeeds and the policy has nothing to grant.
  auto policy = kr::createDesktopServicePolicy({" ", "", "\t"}, false);
  EXPECT_TRUE(policy.scopes().empty());
  EXPECT_FALSE(policy.allows("https://api.example.com/auth/user"));
}

TEST(ResolveApiUrl, BuildsUrlsUnderTheBase) {
  struct Case {
    const char* path;
    const char* base;
    const char* want;
  };
  // In the second row the two trailing slashes of the base shrink to one and the query is kept. In
  // the third, the text after the leading slash is resolved against an https base, where https:
  // without slashes is read as relative, so evil.example ends up as a path segment and not as the
  // host.
  const Case cases[] = {
      {"/auth/user", "https://api.example.com", "https://api.example.com/auth/user"},
      {"/duzeziri/chat?x=1", "https://api.example.com/base//", "https://api.example.com/base/duzeziri/chat?x=1"},
      {"/https:evil.example", "https://api.example.com", "https://api.example.com/evil.example"},
  };
  for (const auto& c : cases) EXPECT_EQ(kr::resolveApiUrl(c.path, {c.base, false}), c.want) << c.path;
  EXPECT_EQ(kr::generateAPIUrl("/auth/user", productionConfig()), "https://api.example.com/auth/user");
}

TEST(ResolveApiUrl, RefusesPathsAndBasesWithTheirMessages) {
  struct Case {
    const char* path;
    const char* base;
    bool development;
    const char* message;
  };
  const char* slash = "An application API path must start with one slash.";
  const char* secure = "The application API requires a secure origin without credentials or query parameters.";
  const char* within = "The application API path must stay within its configured origin.";
  // The last two paths begin with one slash but stop being relative once it is dropped: http:
  // differs from the base's scheme and makes evil.example the host, and a: is read as a scheme of
  // its own.
  const Case cases[] = {
      {"//evil.example/x", "https://api.example.com", false, slash},
      {"/../x", "https://api.example.com", false, slash},
      {"/a/%2e%2E/x", "https://api.example.com", false, slash},
      {"auth/user", "https://api.example.com", false, slash},
      {"/a\\b", "https://api.example.com", false, slash},
      {"/auth/user", "  ", false, "Set apiBaseUrl to the hosted application API."},
      {"/auth/user", "api example", false, "The application API origin is not a valid URL."},
      {"/auth/user", "http://api.example.com", false, secure},
      {"/auth/user", "https://api.example.com/?q", false, secure},
      {"/auth/user", "https://me@api.example.com", false, secure},
      {"/http:evil.example/x", "https://api.example.com", false, within},
      {"/a:b", "https://api.example.com", false, within},
  };
  for (const auto& c : cases) {
    try {
      kr::resolveApiUrl(c.path, {c.base, c.development});
      ADD_FAILURE() << "accepted " << c.path << " on " << c.base;
    } catch (const kr::ApiUrlError& e) {
      EXPECT_STREQ(e.what(), c.message) << c.path << " on " << c.base;
    }
  }
  // With the development flag this function takes http on a host that is not loopback, which is
  // broader than the service policy's rule.
  EXPECT_EQ(kr::resolveApiUrl("/auth/user", {"http://api.example.com", true}), "http://api.example.com/auth/user");
}

namespace {

// An inner client that records what reached it and answers nothing.
struct RecordingClient final : kr::HttpClient {
  // The vector belongs to the test and must outlive the client. The fetch wrapper owns the client,
  // so the vector is how the test sees what arrived.
  explicit RecordingClient(std::vector<kr::HttpRequest>* seen) : seen(seen) {}
  std::unique_ptr<kr::HttpTransfer> open(kr::HttpRequest request) override {
    seen->push_back(std::move(request));
    return nullptr;
  }
  std::vector<kr::HttpRequest>* seen;
};

}  // namespace

TEST(ServiceFetch, TestsThePolicyFirstAndLoadsTheClientOnce) {
  std::vector<kr::HttpRequest> seen;
  int builds = 0, loads = 0;
  bool failLoad = true;
  auto fetch = kr::createServiceFetch(
      [&] {
        ++builds;
        return kr::createDesktopServicePolicy(productionConfig(), false);
      },
      [&]() -> std::unique_ptr<kr::HttpClient> {
        ++loads;
        if (failLoad) throw std::runtime_error("not yet");
        return std::make_unique<RecordingClient>(&seen);
      });
  kr::HttpRequest refused;
  refused.url = "https://api.example.com/jyotish/basic-chart-analysis/research";
  try {
    fetch->open(refused);
    ADD_FAILURE() << "a refused URL was opened";
  } catch (const kr::HttpError& e) {
    EXPECT_EQ(e.code(), kr::HttpErrorCode::Refused);
  }
  EXPECT_EQ(loads, 0) << "a refused request must not even load the client";

  kr::HttpRequest granted;
  granted.url = "https://api.example.com/duzeziri/chat";
  // These differ from the 15000 ms and 0 redirections expected below, which shows that the wrapper
  // replaces the caller's values.
  granted.connectTimeout = std::chrono::milliseconds(1);
  granted.maxRedirections = 5;
  EXPECT_THROW(fetch->open(granted), kr::HttpError);  // the first load fails and is forgotten
  failLoad = false;
  fetch->open(granted);
  fetch->open(granted);
  // One failed load and one good one make two; the last open reuses the client from the good load.
  // The policy is built once for the four opens.
  EXPECT_EQ(loads, 2);
  EXPECT_EQ(builds, 1);
  // ASSERT, because seen[0] is read next. The refused request and the one whose load failed did
  // not reach the client, which leaves two.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].connectTimeout, std::chrono::milliseconds(15000));
  EXPECT_EQ(seen[0].maxRedirections, 0);
}

TEST(ServiceFetch, BadConfigurationRefusesEveryRequest) {
  int loads = 0;
  // An http base outside development makes this factory throw ServiceConfigError, which the loop
  // below expects to meet as an HttpError with the code Refused.
  auto fetch = kr::createServiceFetch(
      [] {
        return kr::createDesktopServicePolicy({"http://api.example.com", "", ""}, false);
      },
      [&]() -> std::unique_ptr<kr::HttpClient> {
        ++loads;
        return nullptr;
      });
  kr::HttpRequest request;
  request.url = "http://api.example.com/auth/user";
  // The second round shows that a later call ends the same way, with the client factory still
  // untouched.
  for (int i = 0; i < 2; ++i) {
    try {
      fetch->open(request);
      ADD_FAILURE() << "opened under a bad configuration";
    } catch (const kr::HttpError& e) {
      EXPECT_EQ(e.code(), kr::HttpErrorCode::Refused);
    }
  }
  EXPECT_EQ(loads, 0);
}
