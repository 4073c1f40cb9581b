/*
 * Checks the authored content reader against expected results written out by hand, so it needs
 * neither Node nor a fixture. Bodies go through authoredContentTree, which reads and checks
 * destinations in one call, or through readAuthoredTree where only syntax and limits matter.
 * Markdown parsed elsewhere enters later, as a finished tree given to checkAuthoredDestinations.
 * Trees are compared as exact JSON text, so key order and the joining of neighbouring texts are
 * part of what is fixed here.
 */
#include "kirav/literature/authored.hpp"

#include <gtest/gtest.h>

#include <string>

#include "kirav/runtime/markdown.hpp"

namespace kl = kirav::literature;
using kirav::runtime::writeJson;

namespace {

// The page address that relative destinations resolve against, then the site origin whose links
// open inside the application, then the origins that may serve images.
const kl::AuthoredContext kBlog{"https://kirav.sh/blog/reading-the-gita", "https://kirav.sh", {"https://kirav.sh"}};

// Folds both outcomes into one string, so a body refused by mistake fails its comparison with the
// reader's own message in the output.
std::string checked(std::string_view body, const kl::AuthoredContext& context = kBlog) {
  const auto result = kl::authoredContentTree(body, context);
  return result.tree ? writeJson(*result.tree) : "error: " + result.error;
}

// The tree is the literal output of writeJson, with name, attributes and children in that order; a
// change in key order breaks every row.
struct Case {
  const char* body;
  const char* tree;
};

TEST(AuthoredContent, DestinationsAreCheckedInTheTree) {
  // Relative links resolve against kBlog's page: from /blog/reading-the-gita,
  // "../docs/reading-guide" climbs out of /blog/ and gives /docs/reading-guide. In the row of
  // refused links the emphasis around x survives as a node, while y, z and the spaces and text
  // around them merge into the single string " y z b".
  const Case cases[] = {
      // A site link opens inside the application; another origin, a fragment or a file opens outside.
      {"[v](/bhagavad-gita/2/47?x=1)",
       R"({"name":"article","children":[{"name":"p","children":[{"name":"a","attributes":{"href":"https://kirav.sh/bhagavad-gita/2/47?x=1","internal":"/bhagavad-gita/2/47?x=1"},"children":["v"]}]}]})"},
      {"[n](../docs/reading-guide)",
       R"({"name":"article","children":[{"name":"p","children":[{"name":"a","attributes":{"href":"https://kirav.sh/docs/reading-guide","internal":"/docs/reading-guide"},"children":["n"]}]}]})"},
      {"[e](https://example.org/a) [f](/a#b) [p](/guide.PDF)",
       R"({"name":"article","children":[{"name":"p","children":[{"name":"a","attributes":{"href":"https://example.org/a"},"children":["e"]}," ",{"name":"a","attributes":{"href":"https://kirav.sh/a#b"},"children":["f"]}," ",{"name":"a","attributes":{"href":"https://kirav.sh/guide.PDF"},"children":["p"]}]}]})"},
      // Refused links become their content as text, joined with the text around them.
      {"a [*x*](javascript:alert(1)) [y](http://kirav.sh/) [z](https://u:p@kirav.sh/) b",
       R"({"name":"article","children":[{"name":"p","children":["a ",{"name":"em","children":["x"]}," y z b"]}]})"},
      {"[m](mailto:a@kirav.sh)",
       R"({"name":"article","children":[{"name":"p","children":[{"name":"a","attributes":{"href":"mailto:a@kirav.sh"},"children":["m"]}]}]})"},
      // Markdown images: refused sources (another origin, mailto, http) leave the alt text.
      {"![ok](/images/a.png) ![far](https://example.org/a.png) ![m](mailto:a@b) ![h](http://kirav.sh/a.png)",
       R"({"name":"article","children":[{"name":"p","children":[{"name":"img","attributes":{"src":"https://kirav.sh/images/a.png","alt":"ok"},"children":[]}," far m h"]}]})"},
      // Image tags keep the allowed sources only, and vanish without any.
      {"{% image src=\"/i/a.png\" srcDark=\"javascript:x\" mobileSrc=\"https://example.org/m.png\" alt=\"A\" /%}",
       R"({"name":"article","children":[{"name":"image","attributes":{"src":"https://kirav.sh/i/a.png","alt":"A"},"children":[]}]})"},
      {"{% image src=\"javascript:alert(1)\" alt=\"Hostile\" /%}", R"({"name":"article","children":[]})"},
      {"{% image srcDark=\"/d.png\" width=16 height=9 /%}",
       R"({"name":"article","children":[{"name":"image","attributes":{"srcDark":"https://kirav.sh/d.png","width":16,"height":9},"children":[]}]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(checked(c.body), c.tree);
  }
  // Without listed image origins every HTTPS origin may serve images.
  EXPECT_EQ(
      checked("![far](https://example.org/a.png)", {"https://kirav.sh/blog/x", "https://kirav.sh", {}}),
      R"({"name":"article","children":[{"name":"p","children":[{"name":"img","attributes":{"src":"https://example.org/a.png","alt":"far"},"children":[]}]}]})");
}

TEST(AuthoredContent, AnswerMarkdownTakesTheSameRules) {
  kirav::runtime::MarkdownOptions options;
  options.footnotes = true;
  options.autolinks = true;
  const auto parsed = kirav::runtime::parseMarkdown(
      "See [the verse](/bhagavad-gita/2/47), www.example.org, [x](javascript:alert(1)) and "
      "[![cover](https://kirav.sh/c.png)](https://kirav.sh/c)[^1].\n\n[^1]: A note.",
      options);
  ASSERT_TRUE(parsed.tree);
  // The page is the site root and no image origins are listed.
  const auto tree = kl::checkAuthoredDestinations(kirav::runtime::markdownRenderTree(*parsed.tree),
                                                  {"https://kirav.sh/", "https://kirav.sh", {}});
  EXPECT_EQ(
      writeJson(tree),
      R"({"name":"article","children":[{"name":"p","children":["See ",{"name":"a","attributes":{"href":"https://kirav.sh/bhagavad-gita/2/47","internal":"/bhagavad-gita/2/47"},"children":["the verse"]},", www.example.org, x and ",{"name":"a","attributes":{"href":"https://kirav.sh/c","internal":"/c"},"children":[{"name":"img","attributes":{"src":"https://kirav.sh/c.png","alt":"cover"},"children":[]}]},{"name":"sup","attributes":{"footnote":1},"children":["1"]},"."]},{"name":"footnote","attributes":{"number":1},"children":[{"name":"p","children":["A note."]}]}]})");
}

// Tests only the choice between inside and outside, on addresses that are already absolute.
TEST(AuthoredContent, Destinations) {
  struct Row {
    const char* href;
    const char* internal;  // nullptr: opens outside
  };
  // Near misses in pairs. An empty query is dropped and stays inside, but an empty fragment still
  // opens outside. Only paths below /storage/ are files, so /storage itself is a page. A file
  // extension counts at the end of the path, which is why /a.jpeg/more stays inside.
  const Row rows[] = {
      {"https://kirav.sh/", "/"},
      {"https://kirav.sh/blog/x?view=blog", "/blog/x?view=blog"},
      {"https://kirav.sh/blog/x?", "/blog/x"},
      {"https://kirav.sh/a#", nullptr},
      {"https://kirav.sh:8443/a", nullptr},
      {"https://www.kirav.sh/a", nullptr},
      {"https://kirav.sh/storage/a", nullptr},
      {"https://kirav.sh/storage", "/storage"},
      {"https://kirav.sh/a.webm", nullptr},
      {"https://kirav.sh/a.jpeg/more", "/a.jpeg/more"},
      {"mailto:a@kirav.sh", nullptr},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.href);
    const auto got = kl::authoredDestination(r.href, "https://kirav.sh");
    // The fallback text makes an absent result fail as a plain mismatch, without dereferencing an
    // empty optional.
    if (r.internal)
      EXPECT_EQ(got.value_or("<none>"), r.internal);
    else
      EXPECT_FALSE(got) << *got;
  }
}

TEST(AuthoredContent, RefusedBodies) {
  // Besides paired tags, the rows hold a class shorthand, an array value, a variable, two
  // attributes with no space between them, and broken UTF-8: C3 opens a two-byte sequence, but 28
  // cannot continue it.
  const char* bodies[] = {
      "{% devanagari text=\"x\" %}{% /devanagari %}",  // paired tags are not used
      "{% devanagari text=\"x\" .class /%}",
      "{% devanagari text=[1] /%}",
      "{% devanagari text=$v /%}",
      "{% devanagari text=\"a\"text=\"b\" /%}",
      "\xC3\x28",
  };
  for (const char* body : bodies) {
    SCOPED_TRACE(body);
    EXPECT_FALSE(kl::readAuthoredTree(body).tree);
  }
  // Tags inside code spans are code: they are neither read nor refused.
  const auto code = kl::readAuthoredTree("`{% nope %}`");
  ASSERT_TRUE(code.tree);
  EXPECT_EQ(writeJson(*code.tree),
            R"({"name":"article","children":[{"name":"p","children":[{"name":"code","children":["{% nope %}"]}]}]})");
}

// Each block resets the limits to their defaults and tightens one, so a refusal can only come from
// the limit under test. Input exactly at the limit is accepted and one step more is refused.
TEST(AuthoredContent, LimitsAtTheirEdge) {
  kl::AuthoredLimits limits;
  limits.maxBytes = 20;
  EXPECT_TRUE(kl::readAuthoredTree(std::string(20, 'a'), limits).tree);
  EXPECT_EQ(kl::readAuthoredTree(std::string(21, 'a'), limits).error, "Authored content longer than 20 bytes");

  limits = {};
  limits.maxTags = 2;
  // The newline puts each tag on a line of its own, so repeating the string adds exactly one tag
  // each time.
  const std::string tag = "{% devanagari text=\"a\" /%}\n";
  EXPECT_TRUE(kl::readAuthoredTree(tag + tag, limits).tree);
  EXPECT_EQ(kl::readAuthoredTree(tag + tag + tag, limits).error, "Authored content with more than 2 tags");

  // Attribute texts are measured in UTF-16 units: "क" is one, "𑀓" two.
  limits = {};
  limits.maxAttributeUnits = 4;
  // Two units and a pair make 4, which fits; the next body makes 3 + 2 = 5. That one has only four
  // code points, so counting those would wrongly let it through, and counting UTF-8 bytes would
  // refuse both.
  EXPECT_TRUE(kl::readAuthoredTree("{% devanagari text=\"कक𑀓\" /%}", limits).tree);
  EXPECT_EQ(kl::readAuthoredTree("{% devanagari text=\"ककक𑀓\" /%}", limits).error,
            "Tag attribute longer than 4 characters");

  limits = {};
  // The second quote mark adds one level, taking the depth from 3 to 4.
  limits.maxDepth = 3;
  EXPECT_TRUE(kl::readAuthoredTree("> x", limits).tree);
  EXPECT_FALSE(kl::readAuthoredTree("> > x", limits).tree);

  limits = {};
  // The article, the paragraph and the text make 3 nodes; the emphasis is a fourth. Text nodes and
  // the root therefore count.
  limits.maxNodes = 3;
  EXPECT_TRUE(kl::readAuthoredTree("x", limits).tree);
  EXPECT_FALSE(kl::readAuthoredTree("*x*", limits).tree);

  // A tag that never closes is text, however long; the default limits hold a large body.
  const auto open = kl::readAuthoredTree("{% " + std::string(200'000, '"'));
  EXPECT_TRUE(open.tree) << open.error;
  // Many openings that never close cost one pass: this ends at once, as text.
  std::string openings;
  // Every third opening also carries a quote, so a string begun at one opening meets its closing
  // quote three openings later. The result is 233,334 bytes, which the default maxBytes has to
  // allow.
  for (int i = 0; i < 100'000; ++i) openings += i % 3 ? "{%" : "{%\"";
  const auto many = kl::readAuthoredTree(openings);
  // Only the outcome is asserted, not the time. A reader that scans to the end again for each
  // opening would show up as a very slow run.
  EXPECT_TRUE(many.tree) << many.error;
}

}  // namespace
