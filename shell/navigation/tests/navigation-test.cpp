/*
 * Pins the guard's answers to concrete URL texts, so that a change in parsing or in the order of
 * checks shows up as a named case. Three tables drive parameterised tests: one for packaged
 * navigation, one for origin comparison and one for addresses handed to the system. Plain tests
 * cover what a table of C strings cannot carry, such as a NUL inside the text or an overlong
 * address, and the answers that depend on the view label or the request kind. No state is shared
 * between cases, so they can run in any order.
 */
#include "kirav/shell/navigation.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kirav::shell {
namespace {

// The url is a C string and becomes a string_view up to its first NUL, so a text with an embedded
// NUL cannot be a row here.
struct NavigationCase {
  const char* url;
  bool allowed;
};

class PackagedNavigation : public testing::TestWithParam<NavigationCase> {};

// Each row is asked twice. For "main" and a plain navigation, decideNavigation passes the URL on
// to allows_packaged_navigation, so both answers must agree; if only the second check fails, the
// label or request handling changed, not the URL rules.
TEST_P(PackagedNavigation, MainWindowStaysOnThePackagedOrigin) {
  const NavigationCase& c = GetParam();
  EXPECT_EQ(allows_packaged_navigation(c.url), c.allowed) << c.url;
  EXPECT_EQ(decideNavigation("main", c.url, NavigationRequest::Navigation),
            c.allowed ? NavigationDecision::Allow : NavigationDecision::Refuse)
      << c.url;
}

INSTANTIATE_TEST_SUITE_P(
    Urls, PackagedNavigation,
    testing::Values(
        // Any page of the packaged origin, whatever its path, query or fragment.
        NavigationCase{"kirav://app", true}, NavigationCase{"kirav://app/", true},
        NavigationCase{"kirav://app/index.html", true}, NavigationCase{"kirav://app/jyotish/chart?x=1#top", true},
        NavigationCase{"kirav://app/a/../../b", true}, NavigationCase{"KIRAV://app/", true},
        NavigationCase{"kirav://@app/", true},
        // Odd escapes in the path, query or fragment do not decide an origin.
        NavigationCase{"kirav://app/search?q=100%", true}, NavigationCase{"kirav://app/%zz", true},
        NavigationCase{"kirav://app/#%", true}, NavigationCase{"kirav://app?q=1", true},
        NavigationCase{"kirav://app#top", true},
        // Same host, other port; other host; host case differs on an opaque host.
        NavigationCase{"kirav://app:8080/", false}, NavigationCase{"kirav://app2/", false},
        NavigationCase{"kirav://APP/", false}, NavigationCase{"kirav://%61pp/", false},
        NavigationCase{"kirav:///index.html", false}, NavigationCase{"kirav:app", false},
        // A user name or a password before the host, even on the packaged origin.
        NavigationCase{"kirav://user@app/", false}, NavigationCase{"kirav://:secret@app/", false},
        NavigationCase{"kirav://user:pw@app/", false},
        // Empty documents exactly; no other about: address.
        NavigationCase{"about:blank", true}, NavigationCase{"about:srcdoc", true},
        NavigationCase{"about:blank#x", false}, NavigationCase{"about:blank?x", false},
        NavigationCase{"about:config", false}, NavigationCase{"ABOUT:BLANK", false},
        NavigationCase{"about:srcdoc ", false},
        // Blob URLs by their inner URL.
        NavigationCase{"blob:kirav://app/7a1c6f0e-2d7b-4c1f-9a43-0d1c8b7e5f21", true},
        NavigationCase{"blob:https://evil.example/7a1c6f0e-2d7b-4c1f-9a43-0d1c8b7e5f21", false},
        NavigationCase{"blob:kirav://app/x?%zz", true}, NavigationCase{"blob:kirav://app:1/x", false},
        NavigationCase{"blob:kirav://user@app/x", false}, NavigationCase{"blob:not a url", false},
        NavigationCase{"blob:", false}, NavigationCase{"blob:blob:kirav://app/x", false},
        // Everything else.
        NavigationCase{"https://kirav.sh/", false}, NavigationCase{"http://app/", false},
        NavigationCase{"file:///etc/passwd", false}, NavigationCase{"data:text/html,<p>x</p>", false},
        NavigationCase{"javascript:alert(1)", false}, NavigationCase{"", false}, NavigationCase{"index.html", false},
        NavigationCase{"//app/", false}));

// The label is compared before the URL is parsed, so a view with another label gets Allow for an
// address that "main" would be refused.
TEST(NavigationGuard, OtherViewsNavigateFreely) {
  EXPECT_EQ(decideNavigation("inspector", "https://example.com/", NavigationRequest::Navigation),
            NavigationDecision::Allow);
}

TEST(NavigationGuard, NewWindowsAreAlwaysRefused) {
  for (const char* label : {"main", "other"}) {
    for (const char* url : {"kirav://app/", "https://example.com/", "about:blank"}) {
      EXPECT_EQ(decideNavigation(label, url, NavigationRequest::NewWindow), NavigationDecision::Refuse)
          << label << " " << url;
    }
  }
}

// The order matters: `a` is the target, and credentials count only there. That is why the table
// holds the "u@" pair both ways round, with opposite results.
struct OriginCase {
  const char* a;
  const char* b;
  bool same;
};

class SameOrigin : public testing::TestWithParam<OriginCase> {};

TEST_P(SameOrigin, ComparesSchemeHostAndEffectivePort) {
  const OriginCase& c = GetParam();
  EXPECT_EQ(same_origin(c.a, c.b), c.same) << c.a << " vs " << c.b;
}

INSTANTIATE_TEST_SUITE_P(Pairs, SameOrigin,
                         testing::Values(OriginCase{"https://example.com/a", "https://example.com/b?q#f", true},
                                         OriginCase{"https://example.com:443/", "https://example.com/", true},
                                         OriginCase{"https://example.com/", "https://example.com:443/", true},
                                         OriginCase{"http://example.com:80/", "http://example.com/", true},
                                         OriginCase{"https://EXAMPLE.com/", "https://example.com/", true},
                                         OriginCase{"https://example.com:444/", "https://example.com/", false},
                                         OriginCase{"http://example.com/", "https://example.com/", false},
                                         OriginCase{"kirav://app:1/", "kirav://app/", false},
                                         OriginCase{"kirav://app/", "kirav://app:1/", false},
                                         OriginCase{"kirav://app:1/", "kirav://app:1/", true},
                                         OriginCase{"mailto:a@example.com", "mailto:b@example.com", true},
                                         OriginCase{"mailto:a@example.com", "kirav://app/", false},
                                         OriginCase{"https://u@example.com/", "https://example.com/", false},
                                         OriginCase{"https://example.com/", "https://u@example.com/", true},
                                         OriginCase{"not a url", "not a url", false}));

// The expected text is the re-serialised address, not the input, so a row also fixes how case,
// port and escapes are normalised.
struct ExternalCase {
  const char* url;
  const char* opened;  // nullptr: refused
};

class ExternalUrl : public testing::TestWithParam<ExternalCase> {};

TEST_P(ExternalUrl, OnlyHttpsAndMailtoLeaveForTheSystem) {
  const ExternalCase& c = GetParam();
  std::optional<std::string> out = checkExternalUrl(c.url);
  if (c.opened == nullptr) {
    // The message is built only on failure, when `out` holds a value, so it shows the address that
    // was let through.
    EXPECT_FALSE(out.has_value()) << c.url << " -> " << out.value_or("");
  } else {
    // ASSERT leaves the test body on failure, so the next line never dereferences an empty
    // optional.
    ASSERT_TRUE(out.has_value()) << c.url;
    EXPECT_EQ(*out, c.opened);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Urls, ExternalUrl,
    testing::Values(ExternalCase{"https://kirav.sh/privacy", "https://kirav.sh/privacy"},
                    ExternalCase{"https://kirav.sh", "https://kirav.sh/"},
                    ExternalCase{"HTTPS://Kirav.SH:443/a?b=c#d", "https://kirav.sh/a?b=c#d"},
                    ExternalCase{"https://kirav.sh:8443/", "https://kirav.sh:8443/"},
                    ExternalCase{"https://kirav.sh/a%20b", "https://kirav.sh/a%20b"},
                    ExternalCase{"mailto:hello@kirav.sh", "mailto:hello@kirav.sh"},
                    ExternalCase{"mailto:hello@kirav.sh?subject=Hi%20there",
                                 "mailto:hello@kirav.sh?subject=Hi%20there"},
                    ExternalCase{"https://@kirav.sh/", "https://kirav.sh/"},
                    ExternalCase{"https://kirav.sh/search?q=100%", "https://kirav.sh/search?q=100%"},
                    ExternalCase{"https://kirav.sh?q=1", "https://kirav.sh/?q=1"}, ExternalCase{"mailto:", "mailto:"},
                    ExternalCase{"https://kirav.sh:99999/", nullptr}, ExternalCase{"https://kir av.sh/", nullptr},
                    ExternalCase{"https://a@b@kirav.sh/", nullptr}, ExternalCase{"https://kirav.sh%2F/", nullptr},
                    ExternalCase{"https://kirav.sh|x/", nullptr},
                    ExternalCase{"https://[2001:db8::1]/", "https://[2001:db8::1]/"},
                    // Refused schemes.
                    ExternalCase{"http://kirav.sh/", nullptr}, ExternalCase{"file:///etc/passwd", nullptr},
                    ExternalCase{"javascript:alert(1)", nullptr}, ExternalCase{"kirav://app/", nullptr},
                    ExternalCase{"ftp://kirav.sh/", nullptr}, ExternalCase{"https:///path", nullptr},
                    // Credentials.
                    ExternalCase{"https://user@kirav.sh/", nullptr}, ExternalCase{"https://user:pw@kirav.sh/", nullptr},
                    ExternalCase{"https://:pw@kirav.sh/", nullptr},
                    // Line breaks and NUL, anywhere.
                    ExternalCase{"https://kirav.sh/\n", nullptr}, ExternalCase{"https://kirav.sh/a\rb", nullptr},
                    ExternalCase{"mailto:a@kirav.sh\r\nBcc:x@evil.example", nullptr},
                    // Not a URL at all; a space is encoded on re-serialisation.
                    ExternalCase{"", nullptr}, ExternalCase{"kirav.sh", nullptr},
                    ExternalCase{"https://kirav.sh/a b", "https://kirav.sh/a%20b"},
                    // Texts GLib reads leniently but cannot write back: refused, never a crash.
                    ExternalCase{"https://a;b/", nullptr}, ExternalCase{"mailto://a;b/", nullptr},
                    ExternalCase{"mailto:/.//kirav.sh", nullptr}, ExternalCase{"mailto:/..//x", nullptr},
                    ExternalCase{"https://i;raav/../privacy", nullptr}));

// The explicit lengths count the NUL and the "x" after it: 17 + 2 = 19 and 12 + 2 = 14. Without
// them each string would end at the NUL, leaving an address that is accepted.
TEST(ExternalUrl, NulInsideTheTextIsRefused) {
  EXPECT_FALSE(checkExternalUrl(std::string("https://kirav.sh/\0x", 19)).has_value());
  EXPECT_FALSE(allows_packaged_navigation(std::string("kirav://app/\0x", 14)));
}

// The prefix has 17 bytes, so the text is 8209 bytes long against a limit of 8192. It is otherwise
// a well-formed https address, which leaves the length as the only ground for refusal.
TEST(ExternalUrl, OverlongAddressIsRefused) {
  std::string url = "https://kirav.sh/" + std::string(kMaxExternalUrlBytes, 'a');
  EXPECT_FALSE(checkExternalUrl(url).has_value());
}

}  // namespace
}  // namespace kirav::shell
