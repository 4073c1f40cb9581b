/*
 * Reads Markdown with cmark-gfm into a tree of MarkdownNode values and turns that tree into JSON
 * elements for display. parseMarkdown checks the input, runs cmark under a lock and has Converter
 * copy the result, so no cmark pointer outlives the call. markdownRenderTree then walks the copy:
 * renderElement builds an element with its children, renderInto decides whether a node becomes an
 * element or plain text in its parent, and the two call each other down the tree. Failures of
 * parsing come back as a message beside an empty optional.
 */
#include "kirav/runtime/markdown.hpp"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "kirav/runtime/js-string.hpp"

namespace kirav::runtime {
namespace {

// Deleters for unique_ptr, so each early return in parseMarkdown still frees cmark's C objects.
struct ParserFree {
  void operator()(cmark_parser* p) const { cmark_parser_free(p); }
};
struct NodeFree {
  void operator()(cmark_node* n) const { cmark_node_free(n); }
};

// cmark's getters may return null for an absent value, from which a std::string must not be built.
std::string copyOf(const char* text) { return text ? std::string(text) : std::string(); }

// The line `number` (from 1) of the source, without its line end.
std::string sourceLine(std::string_view source, int number) {
  std::size_t at = 0;
  for (int line = 1; line < number; ++line) {
    const std::size_t end = source.find_first_of("\r\n", at);
    if (end == std::string_view::npos) return {};
    at = end + (source[end] == '\r' && end + 1 < source.size() && source[end + 1] == '\n' ? 2 : 1);
  }
  const std::size_t end = source.find_first_of("\r\n", at);
  return std::string(source.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
}

// Copies one cmark tree, depth first. Use a new Converter for each document, because the node and
// footnote counts run on through the whole walk. It keeps only a view of the source and a
// reference to the options, so both must outlive it.
class Converter {
 public:
  Converter(std::string_view source, const MarkdownOptions& options) : source_(source), options_(options) {}

  // False (with `error_` set) when a limit is crossed.
  bool convert(cmark_node* from, MarkdownNode& to, int depth) {
    // The root is at depth 0, so maxDepth is itself still allowed. The limit also bounds the
    // recursion here and in the functions that later walk the finished tree.
    if (depth > options_.maxDepth) {
      error_ = "Markdown nested deeper than " + std::to_string(options_.maxDepth) + " levels";
      return false;
    }
    // Counts the document node too, and stops before the node that crosses the limit is filled.
    if (++count_ > options_.maxNodes) {
      error_ = "Markdown with more than " + std::to_string(options_.maxNodes) + " parts";
      return false;
    }
    // The node is filled before its children are visited, so numbers handed out in fill() follow
    // document order.
    fill(from, to);
    for (cmark_node* child = cmark_node_first_child(from); child; child = cmark_node_next(child)) {
      // Nodes of extensions this reader does not read (none today) are skipped with their content.
      MarkdownNode node;
      // Tested before recursing, so a skipped node counts towards neither limit.
      if (!known(child)) continue;
      if (!convert(child, node, depth + 1)) return false;
      to.children.push_back(std::move(node));
    }
    return true;
  }

  const std::string& error() const { return error_; }

 private:
  // The number of lines of the source, as cmark counts them (a final line end ends the last).
  int lineCount() const {
    int lines = 0;
    for (std::size_t i = 0; i < source_.size(); ++i) {
      // A "\r" directly before "\n" is passed over and the "\n" counted, so "a\r\nb" has one line
      // end, and the unfinished last line makes two lines.
      if (source_[i] == '\n' || (source_[i] == '\r' && (i + 1 >= source_.size() || source_[i + 1] != '\n'))) ++lines;
    }
    if (!source_.empty() && source_.back() != '\n' && source_.back() != '\r') ++lines;
    return lines;
  }

  // Must stay in step with fill(): a type accepted here without a branch there would become a node
  // whose kind was never set.
  static bool known(cmark_node* node) {
    const char* type = cmark_node_get_type_string(node);
    if (!type) return false;
    // Extension types are matched by name, because cmark-gfm assigns their numeric values when the
    // extensions are registered.
    static constexpr const char* kExtensionTypes[] = {"table", "table_header", "table_row", "table_cell",
                                                      "strikethrough"};
    switch (cmark_node_get_type(node)) {
      case CMARK_NODE_DOCUMENT:
      case CMARK_NODE_BLOCK_QUOTE:
      case CMARK_NODE_LIST:
      case CMARK_NODE_ITEM:
      case CMARK_NODE_CODE_BLOCK:
      case CMARK_NODE_HTML_BLOCK:
      case CMARK_NODE_PARAGRAPH:
      case CMARK_NODE_HEADING:
      case CMARK_NODE_THEMATIC_BREAK:
      case CMARK_NODE_TEXT:
      case CMARK_NODE_SOFTBREAK:
      case CMARK_NODE_LINEBREAK:
      case CMARK_NODE_CODE:
      case CMARK_NODE_HTML_INLINE:
      case CMARK_NODE_EMPH:
      case CMARK_NODE_STRONG:
      case CMARK_NODE_LINK:
      case CMARK_NODE_IMAGE:
      case CMARK_NODE_FOOTNOTE_REFERENCE:
      case CMARK_NODE_FOOTNOTE_DEFINITION:
        return true;
      default:
        for (const char* name : kExtensionTypes)
          if (std::strcmp(type, name) == 0) return true;
        return false;
    }
  }

  void fill(cmark_node* from, MarkdownNode& to) {
    switch (cmark_node_get_type(from)) {
      case CMARK_NODE_DOCUMENT:
        to.kind = MarkdownKind::Document;
        return;
      case CMARK_NODE_BLOCK_QUOTE:
        to.kind = MarkdownKind::BlockQuote;
        return;
      case CMARK_NODE_LIST:
        to.kind = MarkdownKind::List;
        to.ordered = cmark_node_get_list_type(from) == CMARK_ORDERED_LIST;
        // Only an ordered list has a start number of its own; a bullet list gets a fixed 1.
        to.start = to.ordered ? cmark_node_get_list_start(from) : 1;
        to.tight = cmark_node_get_list_tight(from) != 0;
        return;
      case CMARK_NODE_ITEM:
        to.kind = MarkdownKind::Item;
        return;
      case CMARK_NODE_CODE_BLOCK: {
        to.kind = MarkdownKind::CodeBlock;
        to.text = copyOf(cmark_node_get_literal(from));
        to.info = copyOf(cmark_node_get_fence_info(from));
        int length = 0, offset = 0;
        char fenceChar = 0;
        to.fenced = cmark_node_get_fenced(from, &length, &offset, &fenceChar) != 0;
        // Only a block that reaches the last line of the source is examined; for an earlier one
        // `open` is left as it was. The line count is taken only for fenced blocks, since it scans
        // the whole source.
        if (to.fenced && cmark_node_get_end_line(from) >= lineCount()) {
          // Closed only when its last line is a fence of the same kind, at least as long.
          const std::string last = sourceLine(source_, cmark_node_get_end_line(from));
          // Steps over indentation and quotation markers, so "> ```" is judged by its "```".
          std::size_t at = 0;
          while (at < last.size() && (last[at] == ' ' || last[at] == '\t' || last[at] == '>')) ++at;
          const std::string mark = trimText(std::string_view(last).substr(at));
          // With an opening fence of three, a last line of "````" closes the block and "``" does
          // not. The end line must lie after the start line, or a source of just "```" would count
          // its opening fence as the closing one.
          const bool closing = cmark_node_get_end_line(from) > cmark_node_get_start_line(from) &&
                               mark.size() >= static_cast<std::size_t>(length) &&
                               mark.find_first_not_of(fenceChar) == std::string::npos;
          to.open = !closing;
        }
        return;
      }
      case CMARK_NODE_HTML_BLOCK:
        to.kind = MarkdownKind::HtmlBlock;
        to.text = copyOf(cmark_node_get_literal(from));
        return;
      case CMARK_NODE_PARAGRAPH:
        to.kind = MarkdownKind::Paragraph;
        return;
      case CMARK_NODE_HEADING: {
        to.kind = MarkdownKind::Heading;
        to.level = cmark_node_get_heading_level(from);
        const int first = cmark_node_get_start_line(from), last = cmark_node_get_end_line(from);
        // A heading written with "#" takes one line, so a heading spanning several must be the
        // underlined form.
        if (last > first) {
          to.setext = true;
          // The underline is the first line after the heading's first that is all "=" or all
          // "-" (inside a quotation, after its markers); cmark's end line may lie past it.
          for (int line = first + 1; line <= last; ++line) {
            const std::string text = sourceLine(source_, line);
            std::size_t at = 0;
            while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '>')) ++at;
            const std::string mark = trimText(std::string_view(text).substr(at));
            if (!mark.empty() && (mark.find_first_not_of('=') == std::string::npos ||
                                  mark.find_first_not_of('-') == std::string::npos)) {
              // For an underlined heading `text` holds the underline itself; the heading's words
              // are in its children.
              to.text = mark;
              break;
            }
          }
        }
        return;
      }
      case CMARK_NODE_THEMATIC_BREAK:
        to.kind = MarkdownKind::ThematicBreak;
        return;
      case CMARK_NODE_TEXT:
        to.kind = MarkdownKind::Text;
        to.text = copyOf(cmark_node_get_literal(from));
        return;
      case CMARK_NODE_SOFTBREAK:
        to.kind = MarkdownKind::SoftBreak;
        return;
      case CMARK_NODE_LINEBREAK:
        to.kind = MarkdownKind::LineBreak;
        return;
      case CMARK_NODE_CODE:
        to.kind = MarkdownKind::Code;
        to.text = copyOf(cmark_node_get_literal(from));
        return;
      case CMARK_NODE_HTML_INLINE:
        to.kind = MarkdownKind::HtmlInline;
        to.text = copyOf(cmark_node_get_literal(from));
        return;
      case CMARK_NODE_EMPH:
        to.kind = MarkdownKind::Emphasis;
        return;
      case CMARK_NODE_STRONG:
        to.kind = MarkdownKind::Strong;
        return;
      case CMARK_NODE_LINK:
      case CMARK_NODE_IMAGE:
        to.kind = cmark_node_get_type(from) == CMARK_NODE_LINK ? MarkdownKind::Link : MarkdownKind::Image;
        to.url = copyOf(cmark_node_get_url(from));
        to.title = copyOf(cmark_node_get_title(from));
        return;
      case CMARK_NODE_FOOTNOTE_REFERENCE:
        to.kind = MarkdownKind::FootnoteReference;
        to.text = copyOf(cmark_node_get_literal(from));
        // atoi gives 0 when the literal does not begin with a number.
        to.number = std::atoi(to.text.c_str());
        return;
      case CMARK_NODE_FOOTNOTE_DEFINITION:
        // cmark-gfm puts the notes at the end in the order of their first reference.
        to.kind = MarkdownKind::FootnoteDefinition;
        to.number = ++footnotes_;
        return;
      default:
        break;
    }
    // Extension nodes are told apart by name here, as in known().
    const std::string type = copyOf(cmark_node_get_type_string(from));
    if (type == "table") {
      to.kind = MarkdownKind::Table;
    } else if (type == "table_header" || type == "table_row") {
      to.kind = MarkdownKind::TableRow;
      // A head row is recognised by its type name or, failing that, by the flag the table
      // extension keeps on a row.
      to.header = type == "table_header" || cmark_gfm_extensions_get_table_row_is_header(from) != 0;
    } else if (type == "table_cell") {
      to.kind = MarkdownKind::TableCell;
      // A cell's alignment is its column's, kept on the table.
      cmark_node* row = cmark_node_parent(from);
      cmark_node* table = row ? cmark_node_parent(row) : nullptr;
      // Without a table above it the cell keeps its default alignment.
      if (table) {
        const uint16_t columns = cmark_gfm_extensions_get_table_columns(table);
        const uint8_t* aligns = cmark_gfm_extensions_get_table_alignments(table);
        int column = 0;
        // The column is the number of cells before this one: the third cell has two, so it reads
        // aligns[2].
        for (cmark_node* c = cmark_node_previous(from); c; c = cmark_node_previous(c)) ++column;
        // The byte is cast directly, so MarkdownAlign's values must match those cmark stores. The
        // bound keeps a surplus cell from reading past the array.
        if (aligns && column < columns) to.align = static_cast<MarkdownAlign>(aligns[column]);
      }
    } else if (type == "strikethrough") {
      to.kind = MarkdownKind::Strikethrough;
    }
  }

  std::string_view source_;
  const MarkdownOptions& options_;
  std::size_t count_ = 0;
  int footnotes_ = 0;
  std::string error_;
};

// Must run before attach(), which looks extensions up by name in cmark's registry. call_once makes
// threads that arrive together wait until the registration is finished.
void registerExtensions() {
  static std::once_flag once;
  std::call_once(once, [] { cmark_gfm_core_extensions_ensure_registered(); });
}

// False when the name is not registered or cmark refuses the extension; parseMarkdown then gives
// up rather than read without a requested feature.
bool attach(cmark_parser* parser, const char* name) {
  cmark_syntax_extension* extension = cmark_find_syntax_extension(name);
  return extension && cmark_parser_attach_syntax_extension(parser, extension) != 0;
}

}  // namespace

// Returns a tree with an empty message, or no tree and the reason. The byte limit is tested first,
// so an oversized text is not even scanned for UTF-8.
MarkdownResult parseMarkdown(std::string_view source, const MarkdownOptions& options) {
  if (source.size() > options.maxBytes)
    return {std::nullopt, "Markdown text longer than " + std::to_string(options.maxBytes) + " bytes"};
  if (!isWellFormedUtf8(source)) return {std::nullopt, "Markdown text is not valid UTF-8"};
  // A NUL would end the text early for cmark's C strings; the standard reads it as U+FFFD.
  std::string text;
  // The copy is made only when a NUL is present. Each NUL grows from one byte to three, and the
  // byte limit has already been applied to the original.
  if (source.find('\0') != std::string_view::npos) {
    text.reserve(source.size());
    for (char c : source) {
      if (c == '\0')
        text.append("\xEF\xBF\xBD");
      else
        text.push_back(c);
    }
    // `source` now views the local `text`, which therefore has to live until the conversion is
    // done.
    source = text;
  }
  registerExtensions();
  // cmark-gfm keeps the inline parser's table of special characters in one global that each
  // parser's extensions change while it reads: two parsers at once corrupt each other's
  // reading (a strike-through read as text). One parser at a time, for its whole life.
  static std::mutex cmarkLock;
  const std::lock_guard<std::mutex> hold(cmarkLock);
  std::unique_ptr<cmark_parser, ParserFree> parser(
      cmark_parser_new(CMARK_OPT_DEFAULT | (options.footnotes ? CMARK_OPT_FOOTNOTES : 0)));
  if (!parser) return {std::nullopt, "Markdown reader unavailable"};
  // Extensions must be attached before the text is fed in, because they take part in the reading.
  if ((options.tables && !attach(parser.get(), "table")) ||
      (options.strikethrough && !attach(parser.get(), "strikethrough")) ||
      (options.autolinks && !attach(parser.get(), "autolink")))
    return {std::nullopt, "Markdown reader unavailable"};
  cmark_parser_feed(parser.get(), source.data(), source.size());
  std::unique_ptr<cmark_node, NodeFree> document(cmark_parser_finish(parser.get()));
  if (!document) return {std::nullopt, "Markdown reader unavailable"};
  // Joins neighbouring text nodes, so that one run of text becomes one node and counts once
  // against maxNodes.
  cmark_consolidate_text_nodes(document.get());
  // Gets the same text that cmark was fed, replaced NULs included, so cmark's line numbers fit it.
  Converter converter(source, options);
  MarkdownNode root;
  if (!converter.convert(document.get(), root, 0)) return {std::nullopt, converter.error()};
  // Both are freed while the lock is still held. The early returns do the same, since locals are
  // destroyed in reverse order: the document, the parser, then the lock.
  document.reset();
  parser.reset();
  return {std::move(root), {}};
}

// Gathers the inline text below a node, dropping the formatting: "a *b* `c`" gives "a b c". A kind
// handled by the default branch contributes only what its children give, not its own `text`.
std::string markdownPlainText(const MarkdownNode& node) {
  std::string out;
  switch (node.kind) {
    case MarkdownKind::Text:
    case MarkdownKind::Code:
    case MarkdownKind::HtmlInline:
      return node.text;
    case MarkdownKind::SoftBreak:
    case MarkdownKind::LineBreak:
      return " ";
    default:
      for (const auto& child : node.children) out += markdownPlainText(child);
      return out;
  }
}

// Gives a node's own element, name and attributes, without children; renderElement adds those.
// Kinds that appear as bare text in their parent have no element and return nothing.
std::optional<Json> markdownElement(const MarkdownNode& node) {
  Json element = Json::object();
  Json attributes = Json::object();
  const auto name = [&](std::string n) { element["name"] = std::move(n); };
  switch (node.kind) {
    case MarkdownKind::Document:
      name("article");
      break;
    case MarkdownKind::Paragraph:
    case MarkdownKind::HtmlBlock:
      name("p");
      break;
    case MarkdownKind::Heading:
      name("h" + std::to_string(node.level));
      break;
    case MarkdownKind::BlockQuote:
      name("blockquote");
      break;
    case MarkdownKind::List:
      name(node.ordered ? "ol" : "ul");
      // A list beginning at 3 gets start 3; one beginning at 1 needs no attribute.
      if (node.ordered && node.start != 1) attributes["start"] = node.start;
      break;
    case MarkdownKind::Item:
      name("li");
      break;
    case MarkdownKind::CodeBlock: {
      name("pre");
      const std::string info = trimText(node.info);
      const std::size_t space = info.find_first_of(" \t");
      // Only the first word of the info string is the language: "cpp title=x" gives "cpp". Without
      // a space, find_first_of returns npos and substr keeps the whole string.
      if (!info.empty()) attributes["data-language"] = info.substr(0, space);
      break;
    }
    case MarkdownKind::ThematicBreak:
      name("hr");
      break;
    case MarkdownKind::Table:
      name("table");
      break;
    case MarkdownKind::TableRow:
      name("tr");
      break;
    case MarkdownKind::TableCell:
      // The cell's kind follows its row; callers that know the row use "th" for a head row.
      name("td");
      if (node.align == MarkdownAlign::Left) attributes["align"] = "left";
      if (node.align == MarkdownAlign::Center) attributes["align"] = "center";
      if (node.align == MarkdownAlign::Right) attributes["align"] = "right";
      break;
    case MarkdownKind::Emphasis:
      name("em");
      break;
    case MarkdownKind::Strong:
      name("strong");
      break;
    case MarkdownKind::Strikethrough:
      name("s");
      break;
    case MarkdownKind::Code:
      name("code");
      break;
    case MarkdownKind::LineBreak:
      name("br");
      break;
    case MarkdownKind::Link:
      name("a");
      attributes["href"] = node.url;
      if (!node.title.empty()) attributes["title"] = node.title;
      break;
    case MarkdownKind::Image:
      name("img");
      attributes["src"] = node.url;
      // The image's label is its child nodes; attributes hold plain strings, so "![a *b*](x)" gets
      // the alt text "a b".
      attributes["alt"] = markdownPlainText(node);
      if (!node.title.empty()) attributes["title"] = node.title;
      break;
    case MarkdownKind::FootnoteReference:
      name("sup");
      attributes["footnote"] = node.number;
      break;
    case MarkdownKind::FootnoteDefinition:
      name("footnote");
      attributes["number"] = node.number;
      break;
    case MarkdownKind::Text:
    case MarkdownKind::SoftBreak:
    case MarkdownKind::HtmlInline:
      return std::nullopt;
  }
  // An element without attributes has no "attributes" key at all, so readers must not expect one.
  if (!attributes.empty()) element["attributes"] = std::move(attributes);
  return element;
}

// Keeps adjacent text in one string: "a", a soft break and "b" end up as the single child "a b".
// After an element a new string is started, and empty text adds nothing.
void appendRenderText(Json& children, std::string_view text) {
  if (text.empty()) return;
  if (!children.empty() && children.back().is_string()) {
    children.back().get_ref<std::string&>().append(text);
    return;
  }
  children.push_back(std::string(text));
}

namespace {

// The trimmed lines of a literal, joined by the soft break's space.
std::string joinedLines(std::string_view literal) {
  // "<div>\n  x\n</div>" gives "<div> x </div>"; blank lines vanish rather than leave double
  // spaces.
  std::string out;
  std::size_t at = 0;
  while (at < literal.size()) {
    std::size_t end = literal.find('\n', at);
    if (end == std::string_view::npos) end = literal.size();
    const std::string line = trimText(literal.substr(at, end - at));
    if (!line.empty()) {
      if (!out.empty()) out += ' ';
      out += line;
    }
    at = end + 1;
  }
  return out;
}

// Declared ahead because renderElement and renderInto call each other.
void renderInto(const MarkdownNode& node, Json& children, bool tight, bool headRow);

// `tight` tells whether paragraphs directly below lose their "p", and `headRow` whether a cell
// stands in a head row. The node must be of a kind that markdownElement gives an element for,
// since the result is dereferenced unchecked; renderInto deals with the text kinds before calling.
Json renderElement(const MarkdownNode& node, bool tight, bool headRow) {
  Json element = *markdownElement(node);
  Json kids = Json::array();
  if (node.kind == MarkdownKind::TableCell && headRow) element["name"] = "th";
  switch (node.kind) {
    case MarkdownKind::CodeBlock:
    case MarkdownKind::Code:
    case MarkdownKind::FootnoteReference:
      appendRenderText(kids, node.text);
      break;
    case MarkdownKind::HtmlBlock:
      // The raw HTML becomes a text child with its tags as characters; it is not turned into
      // elements.
      appendRenderText(kids, joinedLines(node.text));
      break;
    // The label is already in the alt attribute, so rendering the children too would repeat it.
    case MarkdownKind::Image:
      break;
    case MarkdownKind::Table: {
      Json head = Json::array(), body = Json::array();
      // Rows are sorted by their own header flag, so the tree's flat list of rows becomes a
      // "thead" and a "tbody". A group without rows is left out.
      for (const auto& row : node.children) renderInto(row, row.header ? head : body, false, row.header);
      if (!head.empty()) kids.push_back(Json{{"name", "thead"}, {"children", std::move(head)}});
      if (!body.empty()) kids.push_back(Json{{"name", "tbody"}, {"children", std::move(body)}});
      break;
    }
    default: {
      // A list passes its own tightness to its items, and an item passes on what it was given.
      // `node.header` is how a head row tells its cells to become "th".
      const bool childTight = node.kind == MarkdownKind::List ? node.tight : tight;
      for (const auto& child : node.children) renderInto(child, kids, childTight, node.header);
    }
  }
  // Set even when empty, so every element built here has a "children" array.
  element["children"] = std::move(kids);
  return element;
}

// Appends a node to its parent's children, which may add one element, extend the last string, or
// splice in several children.
void renderInto(const MarkdownNode& node, Json& children, bool tight, bool headRow) {
  switch (node.kind) {
    case MarkdownKind::Text:
    case MarkdownKind::HtmlInline:
      appendRenderText(children, node.text);
      return;
    case MarkdownKind::SoftBreak:
      appendRenderText(children, " ");
      return;
    case MarkdownKind::Paragraph:
      // For "- a" in a tight list the list hands true to the item and the item to its paragraph,
      // whose children go straight into the "li", giving ["a"] and no "p".
      if (tight) {
        for (const auto& child : node.children) renderInto(child, children, false, false);
        return;
      }
      break;
    default:
      break;
  }
  // Only an item carries the tightness further. A quotation inside a tight item gets false, so its
  // paragraphs keep their "p".
  children.push_back(renderElement(node, node.kind == MarkdownKind::Item ? tight : false, headRow));
}

}  // namespace

// Starts outside any list or table, hence false for both. The root is normally the Document node
// from parseMarkdown, which becomes the "article" element.
Json markdownRenderTree(const MarkdownNode& root) { return renderElement(root, false, false); }

}  // namespace kirav::runtime
