/*
 * Checks the Markdown parser from source text to render tree, then its options and its limits.
 * Most tests go through one helper that parses, builds the render tree and writes it as JSON, so
 * an expected result is one exact string. The limit tests call the parser directly, because they
 * look at whether a tree or an error came back. One test runs the same parse on four threads at
 * once to exercise state that parsers share.
 */
#include "kirav/runtime/markdown.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace kr = kirav::runtime;

namespace {

// A refused text comes back as "error: " and the reason, so a comparison that expected a tree
// fails with the parser's own message instead of reading a missing tree.
std::string render(std::string_view source, const kr::MarkdownOptions& options = {}) {
  const auto result = kr::parseMarkdown(source, options);
  if (!result.tree) return "error: " + result.error;
  return kr::writeJson(kr::markdownRenderTree(*result.tree));
}

// The tree is compared as text, so the order of members counts as well: name, then attributes
// where there are any, then children.
struct Case {
  const char* source;
  const char* tree;
};

TEST(Markdown, RenderTrees) {
  // A few results are easy to miss: children is written even when empty, as for br and img; an
  // image's alt is plain text, so "i *j*" gives "i j"; only the first word after a code fence
  // becomes the language; and a single line break reads as a space, while two blanks before it
  // give a br.
  const Case cases[] = {
      {"", R"({"name":"article","children":[]})"},
      {"# T\n\npara *em* **st** ~~s~~ `c`",
       R"({"name":"article","children":[{"name":"h1","children":["T"]},{"name":"p","children":["para ",{"name":"em","children":["em"]}," ",{"name":"strong","children":["st"]}," ",{"name":"s","children":["s"]}," ",{"name":"code","children":["c"]}]}]})"},
      // Raw HTML stays text, inline and as a block.
      {"<b>x</b> <script>alert(1)</script>",
       R"({"name":"article","children":[{"name":"p","children":["<b>x</b> <script>alert(1)</script>"]}]})"},
      {"<div>\n  hi\n</div>", R"({"name":"article","children":[{"name":"p","children":["<div> hi </div>"]}]})"},
      // Tight lists lose their items' paragraphs, loose ones keep them; a start other than 1 is kept.
      {"3. a\n4. b",
       R"({"name":"article","children":[{"name":"ol","attributes":{"start":3},"children":[{"name":"li","children":["a"]},{"name":"li","children":["b"]}]}]})"},
      {"- a\n\n- b",
       R"({"name":"article","children":[{"name":"ul","children":[{"name":"li","children":[{"name":"p","children":["a"]}]},{"name":"li","children":[{"name":"p","children":["b"]}]}]}]})"},
      {"| a | b |\n|:-:|--|\n| 1 | 2 |",
       R"({"name":"article","children":[{"name":"table","children":[{"name":"thead","children":[{"name":"tr","children":[{"name":"th","attributes":{"align":"center"},"children":["a"]},{"name":"th","children":["b"]}]}]},{"name":"tbody","children":[{"name":"tr","children":[{"name":"td","attributes":{"align":"center"},"children":["1"]},{"name":"td","children":["2"]}]}]}]}]})"},
      {"```py x\ncode\n```",
       R"({"name":"article","children":[{"name":"pre","attributes":{"data-language":"py"},"children":["code\n"]}]})"},
      {"[a](/x \"t\") ![i *j*](p.png)",
       R"({"name":"article","children":[{"name":"p","children":[{"name":"a","attributes":{"href":"/x","title":"t"},"children":["a"]}," ",{"name":"img","attributes":{"src":"p.png","alt":"i j"},"children":[]}]}]})"},
      {"a  \nb\nc",
       R"({"name":"article","children":[{"name":"p","children":["a",{"name":"br","children":[]},"b c"]}]})"},
      // Bare addresses are text unless autolinks are asked for.
      {"see www.example.com", R"({"name":"article","children":[{"name":"p","children":["see www.example.com"]}]})"},
  };
  for (const auto& c : cases) {
    // Adds the source to a failure message, which would otherwise show only the two trees.
    SCOPED_TRACE(c.source);
    EXPECT_EQ(render(c.source), c.tree);
  }
  // A NUL reads as U+FFFD and does not end the text.
  EXPECT_EQ(render(std::string_view("a\0b", 3)),
            "{\"name\":\"article\",\"children\":[{\"name\":\"p\",\"children\":[\"a\xEF\xBF\xBD"
            "b\"]}]}");
  kr::MarkdownOptions linked;
  linked.autolinks = true;
  EXPECT_EQ(
      render("see www.example.com", linked),
      R"({"name":"article","children":[{"name":"p","children":["see ",{"name":"a","attributes":{"href":"http://www.example.com"},"children":["www.example.com"]}]}]})");
}

// "x" is referenced first and gets 1, although "y" is defined first. The second reference to "x"
// repeats the 1, the notes follow in number order, and "z", which nothing refers to, is left out.
TEST(Markdown, FootnotesAreNumberedByFirstReference) {
  kr::MarkdownOptions options;
  options.footnotes = true;
  EXPECT_EQ(
      render("a[^x] b[^y] c[^x]\n\n[^y]: why\n[^x]: ex\n[^z]: unused\n", options),
      R"({"name":"article","children":[{"name":"p","children":["a",{"name":"sup","attributes":{"footnote":1},"children":["1"]}," b",{"name":"sup","attributes":{"footnote":2},"children":["2"]}," c",{"name":"sup","attributes":{"footnote":1},"children":["1"]}]},{"name":"footnote","attributes":{"number":1},"children":[{"name":"p","children":["ex"]}]},{"name":"footnote","attributes":{"number":2},"children":[{"name":"p","children":["why"]}]}]})");
  // Without the option a note is a link reference definition, as CommonMark reads it.
  EXPECT_EQ(
      render("a[^x]\n\n[^x]: ex"),
      R"({"name":"article","children":[{"name":"p","children":["a",{"name":"a","attributes":{"href":"ex"},"children":["^x"]}]}]})");
}

// The core reads answers and bodies on several threads at once; the extensions' registry is
// shared by every parser.
TEST(Markdown, ParsersOnSeveralThreads) {
  std::vector<std::thread> threads;
  // Atomic because the four threads add to it; the expectation itself waits until they have been
  // joined.
  std::atomic<int> good{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i)
        if (render("| a |\n|---|\n| ~~b~~ |").find("\"s\"") != std::string::npos) ++good;
    });
  for (auto& t : threads) t.join();
  // 4 threads of 50 parses each. A parse counts only if the strikethrough came out as an "s"
  // element, so one that lost the extension would lower the sum.
  EXPECT_EQ(good.load(), 200);
}

TEST(Markdown, LimitsAtTheirEdge) {
  kr::MarkdownOptions options;
  options.maxBytes = 10;
  EXPECT_TRUE(kr::parseMarkdown("0123456789", options).tree);
  EXPECT_EQ(kr::parseMarkdown("0123456789a", options).error, "Markdown text longer than 10 bytes");

  // Resetting the options drops the previous limit, so the next error can only come from the one
  // set here.
  options = {};
  // The document itself counts as level 0. "> > x" has its text at level 4 and passes; one more
  // quote moves the text to level 5.
  options.maxDepth = 4;  // document > blockquote x3 > paragraph is 4 deep, its text 5
  EXPECT_TRUE(kr::parseMarkdown("> > x", options).tree);
  EXPECT_EQ(kr::parseMarkdown("> > > x", options).error, "Markdown nested deeper than 4 levels");

  options = {};
  // "*x*" adds an em element between paragraph and text, which makes four parts.
  options.maxNodes = 3;  // document, paragraph, text
  EXPECT_TRUE(kr::parseMarkdown("x", options).tree);
  EXPECT_EQ(kr::parseMarkdown("*x*", options).error, "Markdown with more than 3 parts");

  // A lone lead byte is refused outright, unlike a NUL, which is replaced.
  EXPECT_EQ(kr::parseMarkdown("\xC3").error, "Markdown text is not valid UTF-8");
  // Deep nesting of every kind ends as an error, not a deep recursion.
  EXPECT_FALSE(kr::parseMarkdown(std::string(10'000, '>') + " x").tree);
  EXPECT_FALSE(kr::parseMarkdown(std::string(5'000, '*') + "x" + std::string(5'000, '*')).tree);
  std::string lists;
  // Indenting each item two columns more than the last places it inside that item's content, so
  // the lines form 200 nested lists and not one flat list.
  for (int i = 0; i < 200; ++i) lists += std::string(i * 2, ' ') + "- x\n";
  EXPECT_FALSE(kr::parseMarkdown(lists).tree);
}

}  // namespace
