#pragma once
// Markdown read by cmark-gfm into a plain tree, and that tree as the JSON the page renders.
//
// Raw HTML never survives: HTML blocks and inline HTML are kept as their literal text (the page
// shows them as text, never as markup). Reading is bounded: the source size, the nesting depth
// and the node count each fail with an error value instead of exhausting memory or the stack.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kirav/runtime/json-text.hpp"

namespace kirav::runtime {

enum class MarkdownKind {
  Document,
  Paragraph,
  Heading,
  BlockQuote,
  List,
  Item,
  CodeBlock,
  HtmlBlock,
  ThematicBreak,
  Table,
  TableRow,
  TableCell,
  Text,
  SoftBreak,
  LineBreak,
  Code,
  HtmlInline,
  Emphasis,
  Strong,
  Strikethrough,
  Link,
  Image,
  FootnoteReference,
  FootnoteDefinition,
};

enum class MarkdownAlign : char { None = 0, Left = 'l', Center = 'c', Right = 'r' };

struct MarkdownNode {
  MarkdownKind kind = MarkdownKind::Document;
  // Text, Code, HtmlInline: the characters; FootnoteReference: its number ("1"); CodeBlock, HtmlBlock: the literal
  // lines (with their final line end); a setext Heading: its underline line, trimmed.
  std::string text;
  std::string url;                            // Link, Image: the destination as written (entities and escapes decoded)
  std::string title;                          // Link, Image
  std::string info;                           // CodeBlock: the fence's info string
  int level = 0;                              // Heading: 1 to 6
  bool setext = false;                        // Heading: underlined rather than marked with "#"
  bool fenced = false;                        // CodeBlock: fenced rather than indented
  bool open = false;                          // CodeBlock: a fence never closed, running to the end of the text
  bool ordered = false;                       // List
  bool tight = false;                         // List: items without blank lines between them
  int start = 1;                              // List: the first number of an ordered list
  bool header = false;                        // TableRow: the table's head row
  int number = 0;                             // FootnoteReference, FootnoteDefinition: numbered by first reference
  MarkdownAlign align = MarkdownAlign::None;  // TableCell: its column's alignment
  std::vector<MarkdownNode> children;
};

struct MarkdownOptions {
  bool tables = true;
  bool strikethrough = true;
  // Bare "www." and "https://" texts become links (the GFM autolink extension). Links written
  // in angle brackets are links either way.
  bool autolinks = false;
  // "[^label]" references and their "[^label]: ..." notes. Notes are numbered in the order of
  // their first reference and gathered at the end of the document; notes never referred to are
  // dropped.
  bool footnotes = false;
  std::size_t maxBytes = 256 * 1024;  // the source, in bytes
  int maxDepth = 32;                  // blocks and inlines inside each other
  std::size_t maxNodes = 20'000;      // nodes of the whole tree
};

// A tree, or why there is none.
struct MarkdownResult {
  std::optional<MarkdownNode> tree;
  // "Markdown text longer than N bytes", "Markdown nested deeper than N levels",
  // "Markdown with more than N parts", "Markdown text is not valid UTF-8".
  std::string error;
};

MarkdownResult parseMarkdown(std::string_view source, const MarkdownOptions& options = {});

// The text of a node's inline content with all markup removed (an image's alt text).
std::string markdownPlainText(const MarkdownNode& node);

// The page's form of one element, without its children: {"name": ..., "attributes": {...}}
// ("attributes" left out when there are none). Names are the HTML element the page draws:
// "article", "p", "h1".."h6", "blockquote", "ul", "ol" (with "start" unless 1), "li", "pre"
// (with "data-language" from the fence), "hr", "table", "thead", "tbody", "tr", "th"/"td"
// (with "align": "left", "center" or "right"), "em", "strong", "s", "code", "br",
// "a" ("href", "title" when given), "img" ("src", "alt", "title" when given), "sup" for a
// footnote reference ("footnote": its number; its text the number) and "footnote" for a note
// ("number").
// Text-like nodes (Text, SoftBreak, HtmlInline) have no element: nothing is returned.
std::optional<Json> markdownElement(const MarkdownNode& node);

// The whole tree in the page's form: an element is {"name", "attributes"?, "children": [...]},
// a text is a JSON string; adjacent texts are joined, a soft break is " ", the paragraphs of a
// tight list's items are unwrapped, an HTML block becomes a paragraph of its trimmed lines.
Json markdownRenderTree(const MarkdownNode& root);

// Appends `text` to `children`, joined onto a string that ends the list.
void appendRenderText(Json& children, std::string_view text);

}  // namespace kirav::runtime
