// Authored content over the Markdown tree of the runtime.
//
// Tags are found by a scanner over the body before the Markdown reader sees it: each tag is put
// aside and replaced by a placeholder ("{" U+E000 <index> U+E001 "}") that Markdown leaves
// alone, so that emphasis marks, escapes and entities inside a tag's strings are never read as
// Markdown. Walking the tree, placeholders in texts and fenced code become tag elements; in code
// spans, destinations and titles they are put back as they were written. A U+E000 already in
// the body is put aside the same way, as text.
//
// Departures from Markdoc, each kept on purpose: paired tags ({% t %}...{% /t %}), attribute
// shorthands (.class, #id), arrays, objects and variables as values are refused (the body is not
// shown); a link to a "javascript:", "vbscript:", "file:" or "data:" address stays a link here
// (Markdoc leaves its source as text) and the destination rules turn it into its content; a
// leading "---" block is a rule, not front matter. Markdoc reads HTML blocks and indented code
// as paragraphs, and so do we.

#include "kirav/literature/authored.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "kirav/runtime/js-string.hpp"
#include "kirav/runtime/markdown.hpp"
#include "kirav/runtime/url.hpp"

namespace kirav::literature {
namespace {

using runtime::Json;
using runtime::MarkdownKind;
using runtime::MarkdownNode;

constexpr std::string_view kOpen = "{\xEE\x80\x80";     // "{" U+E000
constexpr std::string_view kClose = "\xEE\x80\x81}";    // U+E001 "}"
constexpr std::string_view kPrivate0 = "\xEE\x80\x80";  // U+E000

struct Piece {
  bool isTag = false;
  std::string raw;      // the text as written
  Json element;         // a tag's element
  std::string invalid;  // why the tag cannot be used, found when it is used (not in a code span)
};

struct Failure {
  std::string message;
};

bool identifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; }
bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The value of one attribute; false when it is not one this reader takes.
bool readValue(std::string_view in, std::size_t& at, Json& value, std::size_t maxUnits, std::string& error) {
  if (at >= in.size()) return false;
  if (in[at] == '"') {
    std::string text;
    for (++at; at < in.size(); ++at) {
      const char c = in[at];
      if (c == '"') {
        ++at;
        if (runtime::utf16Length(text) > maxUnits) {
          error = "Tag attribute longer than " + std::to_string(maxUnits) + " characters";
          return false;
        }
        value = std::move(text);
        return true;
      }
      if (c == '\\') {
        if (++at >= in.size()) return false;
        switch (in[at]) {
          case '"':
            text += '"';
            break;
          case '\\':
            text += '\\';
            break;
          case 'n':
            text += '\n';
            break;
          default:
            return false;
        }
        continue;
      }
      text += c;
    }
    return false;
  }
  const std::size_t begin = at;
  while (at < in.size() && identifierChar(in[at])) ++at;
  if (at < in.size() && in[at] == '.') {
    ++at;
    while (at < in.size() && identifierChar(in[at])) ++at;
  }
  const std::string_view word = in.substr(begin, at - begin);
  if (word == "true" || word == "false") {
    value = word == "true";
    return true;
  }
  if (word == "null") {
    value = nullptr;
    return true;
  }
  // -?digits(.digits)?
  std::size_t i = 0;
  if (i < word.size() && word[i] == '-') ++i;
  const std::size_t digits = i;
  while (i < word.size() && std::isdigit(static_cast<unsigned char>(word[i]))) ++i;
  if (i == digits) return false;
  if (i < word.size() && word[i] == '.') {
    const std::size_t fraction = ++i;
    while (i < word.size() && std::isdigit(static_cast<unsigned char>(word[i]))) ++i;
    if (i == fraction) return false;
  }
  if (i != word.size()) return false;
  const double number = std::stod(std::string(word));
  // Whole numbers stay integers, as JavaScript prints them.
  if (number == static_cast<double>(static_cast<std::int64_t>(number)) && std::abs(number) < 9007199254740992.0)
    value = static_cast<std::int64_t>(number);
  else
    value = number;
  return true;
}

// The inside of "{% ... %}" as a tag element, or why not.
std::optional<Json> readTag(std::string_view inner, std::size_t maxUnits, std::string& error) {
  std::size_t at = 0;
  while (at < inner.size() && space(inner[at])) ++at;
  std::size_t end = inner.size();
  while (end > at && space(inner[end - 1])) --end;
  inner = inner.substr(0, end);
  if (at < inner.size() && inner[at] == '/') {
    error = "Closing tags are not used in authored content";
    return std::nullopt;
  }
  const bool selfClosing = !inner.empty() && inner.back() == '/';
  if (selfClosing) inner.remove_suffix(1);
  const std::size_t nameStart = at;
  while (at < inner.size() && identifierChar(inner[at])) ++at;
  if (at == nameStart) {
    error = "Tag without a name";
    return std::nullopt;
  }
  Json element = Json::object();
  element["name"] = std::string(inner.substr(nameStart, at - nameStart));
  Json attributes = Json::object();
  while (true) {
    const std::size_t before = at;
    while (at < inner.size() && space(inner[at])) ++at;
    if (at >= inner.size()) break;
    if (at == before) {
      error = "Tag attributes must be separated by spaces";
      return std::nullopt;
    }
    const std::size_t keyStart = at;
    while (at < inner.size() && identifierChar(inner[at])) ++at;
    if (at == keyStart || at >= inner.size() || inner[at] != '=') {
      error = "Tag attribute must read name=value";
      return std::nullopt;
    }
    const std::string key(inner.substr(keyStart, at - keyStart));
    ++at;
    Json value;
    if (!readValue(inner, at, value, maxUnits, error)) {
      if (error.empty()) error = "Tag attribute '" + key + "' has a value that cannot be read";
      return std::nullopt;
    }
    attributes[key] = std::move(value);
  }
  if (!selfClosing) {
    error = "Tag '" + element["name"].get<std::string>() + "' must close itself with /%}";
    return std::nullopt;
  }
  element["attributes"] = std::move(attributes);
  element["children"] = Json::array();
  return element;
}

// Checks a tag against the two the stored texts use and fills in their defaults.
void validateTag(Json& tag, std::string& error) {
  struct Attribute {
    const char* key;
    char type;  // 's' text, 'n' number, 'b' boolean
  };
  static constexpr Attribute kDevanagari[] = {{"text", 's'}, {"blockquote", 'b'}, {"script", 's'}};
  static constexpr Attribute kImage[] = {{"width", 'n'},     {"height", 'n'},        {"src", 's'},   {"srcDark", 's'},
                                         {"mobileSrc", 's'}, {"mobileSrcDark", 's'}, {"trail", 's'}, {"alt", 's'}};
  const std::string name = tag["name"].get<std::string>();
  const Attribute *begin = nullptr, *end = nullptr;
  if (name == "devanagari") {
    begin = std::begin(kDevanagari);
    end = std::end(kDevanagari);
  } else if (name == "image") {
    begin = std::begin(kImage);
    end = std::end(kImage);
  } else {
    error = "Unknown tag '" + name + "'";
    return;
  }
  Json& attributes = tag["attributes"];
  for (auto it = attributes.begin(); it != attributes.end(); ++it) {
    const auto found = std::find_if(begin, end, [&](const Attribute& a) { return it.key() == a.key; });
    if (found == end) {
      error = "Tag '" + name + "' has no attribute '" + it.key() + "'";
      return;
    }
    const Json& v = it.value();
    if (!(found->type == 'n' ? v.is_number() : found->type == 'b' ? v.is_boolean() : v.is_string())) {
      error = "Tag '" + name + "' attribute '" + it.key() + "' has the wrong type";
      return;
    }
  }
  if (name == "devanagari") {
    if (!attributes.contains("text")) {
      error = "Tag 'devanagari' needs its text";
      return;
    }
    if (!attributes.contains("blockquote")) attributes["blockquote"] = false;
    if (!attributes.contains("script")) attributes["script"] = "devanagari";
  }
}

// Where each tag that opens in the body ends. The end of "{%" at i is the first "%}" after it
// outside a quoted string (a backslash escapes the next character in one); npos when none
// follows, and the "{%" is text. Found for every position at once, from the end backwards,
// so that a body full of unclosed openings costs one pass, not one per opening.
class TagEnds {
 public:
  explicit TagEnds(std::string_view body) : plain_(body.size() + 2, npos), quoted_(body.size() + 2, npos) {
    for (std::size_t i = body.size(); i-- > 0;) {
      const char c = body[i];
      if (c == '%' && i + 1 < body.size() && body[i + 1] == '}')
        plain_[i] = i + 2;
      else
        plain_[i] = c == '"' ? quoted_[i + 1] : plain_[i + 1];
      if (c == '\\')
        quoted_[i] = quoted_[std::min(i + 2, body.size())];
      else
        quoted_[i] = c == '"' ? plain_[i + 1] : quoted_[i + 1];
    }
  }
  // The end of the tag whose "{%" is at `at`.
  std::size_t end(std::size_t at) const { return plain_[at + 2]; }

  static constexpr std::size_t npos = std::string_view::npos;

 private:
  std::vector<std::size_t> plain_, quoted_;
};

struct Scan {
  std::string text;  // the body with placeholders
  std::vector<Piece> pieces;
};

// The byte ranges of fenced code blocks that start at the left margin (up to three spaces in),
// from the opening fence's line to the end of the closing one (or of the body).
std::vector<std::pair<std::size_t, std::size_t>> fenceRanges(std::string_view body) {
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  char fence = 0;
  std::size_t fenceLength = 0, opened = 0;
  for (std::size_t line = 0; line < body.size();) {
    std::size_t end = body.find('\n', line);
    if (end == std::string_view::npos) end = body.size();
    std::size_t at = line;
    while (at < end && at - line < 3 && body[at] == ' ') ++at;
    const char c = at < end ? body[at] : 0;
    std::size_t run = 0;
    while (at + run < end && body[at + run] == c) ++run;
    if ((c == '`' || c == '~') && run >= 3) {
      if (!fence && (c == '~' || body.substr(at + run, end - at - run).find('`') == std::string_view::npos)) {
        fence = c;
        fenceLength = run;
        opened = line;
      } else if (fence == c && run >= fenceLength && runtime::isBlank(body.substr(at + run, end - at - run))) {
        ranges.emplace_back(opened, end);
        fence = 0;
      }
    }
    line = end + 1;
  }
  if (fence) ranges.emplace_back(opened, body.size());
  return ranges;
}

bool scanTags(std::string_view body, const AuthoredLimits& limits, Scan& scan, std::string& error) {
  std::size_t tags = 0;
  std::size_t copied = 0;
  const TagEnds ends(body);
  const auto fences = fenceRanges(body);
  std::size_t nextFence = 0;
  const auto inFence = [&](std::size_t at) {
    while (nextFence < fences.size() && fences[nextFence].second < at) ++nextFence;
    return nextFence < fences.size() && fences[nextFence].first <= at;
  };
  const auto put = [&](std::size_t from, std::size_t to, Piece piece, bool ownLine) {
    scan.text.append(body.substr(copied, from - copied));
    // A tag alone on its line at the margin is a block, as Markdoc reads it: blank lines around
    // it end the paragraph, list, table or HTML block before it and start a new block after it.
    if (ownLine) scan.text += '\n';
    scan.text.append(kOpen);
    scan.text.append(std::to_string(scan.pieces.size()));
    scan.text.append(kClose);
    if (ownLine) scan.text += '\n';
    scan.pieces.push_back(std::move(piece));
    copied = to;
  };
  for (std::size_t at = 0; at < body.size();) {
    if (body.compare(at, kPrivate0.size(), kPrivate0) == 0) {
      put(at, at + kPrivate0.size(), Piece{false, std::string(kPrivate0), {}, {}}, false);
      at += kPrivate0.size();
      continue;
    }
    if (body[at] == '{' && at + 1 < body.size() && body[at + 1] == '%') {
      const std::size_t end = ends.end(at);
      if (end != std::string_view::npos) {
        if (++tags > limits.maxTags) {
          error = "Authored content with more than " + std::to_string(limits.maxTags) + " tags";
          return false;
        }
        std::string invalid;
        auto element = readTag(body.substr(at + 2, end - at - 4), limits.maxAttributeUnits, invalid);
        if (element) validateTag(*element, invalid);
        std::size_t after = end;
        while (after < body.size() && (body[after] == ' ' || body[after] == '\t')) ++after;
        const bool ownLine = (at == 0 || body[at - 1] == '\n') &&
                             (after == body.size() || body[after] == '\n' || body[after] == '\r') && !inFence(at);
        put(at, end,
            Piece{true, std::string(body.substr(at, end - at)), element ? std::move(*element) : Json(), invalid},
            ownLine);
        at = end;
        continue;
      }
    }
    ++at;
  }
  scan.text.append(body.substr(copied));
  return true;
}

// Calls `text` for each stretch between placeholders and `piece` for each placeholder.
template <typename TextFn, typename PieceFn>
void eachPart(std::string_view in, const std::vector<Piece>& pieces, TextFn text, PieceFn piece) {
  std::size_t at = 0;
  while (at < in.size()) {
    const std::size_t open = in.find(kOpen, at);
    if (open == std::string_view::npos) break;
    std::size_t digits = open + kOpen.size(), end = digits;
    while (end < in.size() && std::isdigit(static_cast<unsigned char>(in[end]))) ++end;
    if (end == digits || in.compare(end, kClose.size(), kClose) != 0) {
      // Not one of ours (cannot happen: every U+E000 of the body is put aside); keep it as text.
      text(in.substr(at, open + kOpen.size() - at));
      at = open + kOpen.size();
      continue;
    }
    const std::size_t index = std::stoul(std::string(in.substr(digits, end - digits)));
    text(in.substr(at, open - at));
    if (index < pieces.size()) piece(pieces[index]);
    at = end + kClose.size();
  }
  text(in.substr(at));
}

// A fence left open at the end of a body whose last line has no line end: Markdoc keeps that
// line without a line end, or drops it when it is blank.
std::string unfinishedFence(std::string literal) {
  if (!literal.empty() && literal.back() == '\n') literal.pop_back();
  const std::size_t cut = literal.rfind('\n');
  const std::string_view last = std::string_view(literal).substr(cut == std::string::npos ? 0 : cut + 1);
  if (runtime::isBlank(last)) literal.resize(cut == std::string::npos ? 0 : cut + 1);
  return literal;
}

class Builder {
 public:
  Builder(const std::vector<Piece>& pieces, bool endsWithLine, const AuthoredLimits& limits)
      : pieces_(pieces), endsWithLine_(endsWithLine), limits_(limits) {}

  // Why a tag in the body cannot be used; empty when every tag could.
  const std::string& error() const { return error_; }

  std::string raw(std::string_view in) const {
    std::string out;
    eachPart(
        in, pieces_, [&](std::string_view t) { out.append(t); }, [&](const Piece& p) { out.append(p.raw); });
    return out;
  }

  void expand(std::string_view in, Json& children) const {
    eachPart(
        in, pieces_, [&](std::string_view t) { runtime::appendRenderText(children, t); },
        [&](const Piece& p) {
          if (p.isTag)
            use(p, children);
          else
            runtime::appendRenderText(children, p.raw);
        });
  }

  // The single tag a line consists of, or nothing.
  const Piece* soleTag(const std::vector<const MarkdownNode*>& line) const {
    if (line.size() != 1 || line[0]->kind != MarkdownKind::Text) return nullptr;
    const std::string text = runtime::trimText(line[0]->text);
    if (text.size() < kOpen.size() + kClose.size() + 1 || text.compare(0, kOpen.size(), kOpen) != 0 ||
        text.compare(text.size() - kClose.size(), kClose.size(), kClose) != 0)
      return nullptr;
    const std::string_view digits =
        std::string_view(text).substr(kOpen.size(), text.size() - kOpen.size() - kClose.size());
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
      return nullptr;
    const std::size_t index = std::stoul(std::string(digits));
    return index < pieces_.size() && pieces_[index].isTag ? &pieces_[index] : nullptr;
  }

  // A node into `children`; `tight` unwraps the paragraphs of a tight list's item.
  void node(const MarkdownNode& n, Json& children, bool tight, bool headRow) const {
    switch (n.kind) {
      case MarkdownKind::Text:
        expand(n.text, children);
        return;
      case MarkdownKind::HtmlInline:
        expand(n.text, children);
        return;
      case MarkdownKind::SoftBreak:
        runtime::appendRenderText(children, " ");
        return;
      case MarkdownKind::Paragraph:
        paragraph(n, children, tight);
        return;
      case MarkdownKind::HtmlBlock:
      case MarkdownKind::CodeBlock:
        if (n.kind == MarkdownKind::HtmlBlock || !n.fenced) {
          literalParagraph(n.text, n.kind == MarkdownKind::HtmlBlock, children, tight);
          return;
        }
        break;
      case MarkdownKind::Heading:
        if (n.setext) {
          // Markdoc has no underlined headings: the lines are a paragraph, and a "---" under
          // them is a rule of its own.
          MarkdownNode p;
          p.kind = MarkdownKind::Paragraph;
          p.children = n.children;
          const bool rule = n.text.size() >= 3 && n.text.find_first_not_of('-') == std::string::npos;
          if (!rule) {
            MarkdownNode soft, underline;
            soft.kind = MarkdownKind::SoftBreak;
            underline.kind = MarkdownKind::Text;
            underline.text = n.text;
            p.children.push_back(std::move(soft));
            p.children.push_back(std::move(underline));
          }
          paragraph(p, children, tight);
          if (rule) children.push_back(Json{{"name", "hr"}, {"children", Json::array()}});
          return;
        }
        break;
      default:
        break;
    }
    Json element = *runtime::markdownElement(n);
    Json kids = Json::array();
    if (n.kind == MarkdownKind::TableCell && headRow) element["name"] = "th";
    switch (n.kind) {
      case MarkdownKind::CodeBlock:
        expand(n.open && !endsWithLine_ ? unfinishedFence(n.text) : n.text, kids);
        break;
      case MarkdownKind::Code:
        runtime::appendRenderText(kids, raw(n.text));
        break;
      case MarkdownKind::Link:
        element["attributes"]["href"] = raw(n.url);
        if (!n.title.empty()) element["attributes"]["title"] = raw(n.title);
        for (const auto& c : n.children) node(c, kids, false, false);
        break;
      case MarkdownKind::Image:
        element["attributes"]["src"] = raw(n.url);
        element["attributes"]["alt"] = raw(runtime::markdownPlainText(n));
        if (!n.title.empty()) element["attributes"]["title"] = raw(n.title);
        break;
      case MarkdownKind::Table: {
        Json head = Json::array(), body = Json::array();
        for (const auto& row : n.children) node(row, row.header ? head : body, false, row.header);
        if (!head.empty()) kids.push_back(Json{{"name", "thead"}, {"children", std::move(head)}});
        if (!body.empty()) kids.push_back(Json{{"name", "tbody"}, {"children", std::move(body)}});
        break;
      }
      default:
        for (const auto& c : n.children) {
          if (n.kind == MarkdownKind::List)
            node(c, kids, n.tight, false);  // items carry their list's tightness
          else
            node(c, kids, n.kind == MarkdownKind::Item && tight, n.kind == MarkdownKind::TableRow && n.header);
        }
    }
    element["children"] = std::move(kids);
    children.push_back(std::move(element));
  }

 private:
  // A paragraph's lines; a line that is one tag alone is a block of its own.
  void paragraph(const MarkdownNode& n, Json& children, bool tight) const {
    std::vector<std::vector<const MarkdownNode*>> lines(1);
    for (const auto& c : n.children) {
      if (c.kind == MarkdownKind::SoftBreak)
        lines.emplace_back();
      else
        lines.back().push_back(&c);
    }
    Json p = Json::array();
    bool pending = false;  // a line in `p`
    const auto flush = [&] {
      if (!pending) return;
      if (tight) {
        for (auto& k : p) children.push_back(std::move(k));
      } else {
        children.push_back(Json{{"name", "p"}, {"children", std::move(p)}});
      }
      p = Json::array();
      pending = false;
    };
    for (const auto& line : lines) {
      if (const Piece* tag = soleTag(line)) {
        flush();
        use(*tag, children);
        continue;
      }
      if (pending) runtime::appendRenderText(p, " ");
      for (const auto* c : line) node(*c, p, false, false);
      pending = true;
    }
    flush();
  }

  // Markdoc reads HTML as text and has no indented code: an HTML block's lines are Markdown
  // like any other (only an HTML start is kept from opening another HTML block), and an indented
  // code block is paragraphs of its lines (split at blank lines) whose first characters are kept
  // from opening blocks.
  void literalParagraph(std::string_view literal, bool html, Json& children, bool tight) const {
    std::string text;
    const auto parse = [&](bool onlyParagraph) {
      runtime::MarkdownOptions options;
      options.maxDepth = limits_.maxDepth;
      options.maxNodes = limits_.maxNodes;
      options.maxBytes = std::max(options.maxBytes, text.size());
      const auto parsed = runtime::parseMarkdown(text, options);
      text.clear();
      if (!parsed.tree) {
        if (error_.empty()) error_ = parsed.error;
        return;
      }
      const auto& blocks = parsed.tree->children;
      if (onlyParagraph && (blocks.size() != 1 || blocks[0].kind != MarkdownKind::Paragraph)) return;
      for (const auto& block : blocks) node(block, children, block.kind == MarkdownKind::Paragraph && tight, false);
    };
    std::size_t at = 0;
    while (at < literal.size()) {
      std::size_t end = literal.find('\n', at);
      if (end == std::string_view::npos) end = literal.size();
      std::string_view line = literal.substr(at, end - at);
      at = end + 1;
      std::size_t indent = 0;
      while (indent < line.size() && (line[indent] == ' ' || line[indent] == '\t')) ++indent;
      if (html) {
        text.append(line.substr(0, indent));
        if (indent < line.size() && line[indent] == '<') text += '\\';
        text.append(line.substr(indent));
        text += '\n';
        continue;
      }
      line.remove_prefix(indent);
      if (runtime::isBlank(line)) {
        if (!text.empty()) parse(true);
        continue;
      }
      if (!text.empty()) text += '\n';
      text += blockSafe(line);
    }
    if (!text.empty()) parse(!html);
  }

  // A paragraph line with its first character escaped where it would open a block (a heading,
  // quotation, list, rule, fence, table, link definition or HTML), and left alone where it is
  // inline Markdown ("*em*", "`code`", "[link](…)").
  static std::string blockSafe(std::string_view line) {
    const char c = line[0];
    const auto followedBySpace = line.size() == 1 || line[1] == ' ' || line[1] == '\t';
    const auto allSame = line.find_first_not_of(std::string(1, c) + " \t") == std::string_view::npos;
    bool escape = false;
    switch (c) {
      case '#':
      case '>':
      case '=':
      case '|':
      case '<':
        escape = true;
        break;
      case '*':
      case '-':
      case '+':
      case '_':
        escape = followedBySpace || allSame;
        break;
      case '`':
      case '~':
        escape = line.substr(0, 3) == std::string(3, c);
        break;
      case '[':
        escape = line.find("]:") != std::string_view::npos;
        break;
      default:
        break;
    }
    std::size_t digits = 0;
    while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits]))) ++digits;
    if (digits > 0 && digits < line.size() && (line[digits] == '.' || line[digits] == ')'))
      return std::string(line.substr(0, digits)) + "\\" + std::string(line.substr(digits));
    return escape ? "\\" + std::string(line) : std::string(line);
  }

  void use(const Piece& piece, Json& children) const {
    if (!piece.invalid.empty() && error_.empty()) error_ = piece.invalid;
    if (piece.invalid.empty()) children.push_back(piece.element);
  }

  const std::vector<Piece>& pieces_;
  bool endsWithLine_;
  const AuthoredLimits& limits_;
  mutable std::string error_;  // the first unusable tag met while building
};

}  // namespace

AuthoredResult readAuthoredTree(std::string_view body, const AuthoredLimits& limits) {
  if (body.size() > limits.maxBytes)
    return {std::nullopt, "Authored content longer than " + std::to_string(limits.maxBytes) + " bytes"};
  if (!runtime::isWellFormedUtf8(body)) return {std::nullopt, "Authored content is not valid UTF-8"};
  Scan scan;
  std::string error;
  if (!scanTags(body, limits, scan, error)) return {std::nullopt, error};
  runtime::MarkdownOptions options;
  options.maxBytes = std::max(limits.maxBytes, scan.text.size());
  options.maxDepth = limits.maxDepth;
  options.maxNodes = limits.maxNodes;
  auto parsed = runtime::parseMarkdown(scan.text, options);
  if (!parsed.tree) return {std::nullopt, parsed.error};
  Builder builder(scan.pieces, !scan.text.empty() && (scan.text.back() == '\n' || scan.text.back() == '\r'), limits);
  Json root = Json::array();
  builder.node(*parsed.tree, root, false, false);
  if (!builder.error().empty()) return {std::nullopt, builder.error()};
  return {std::move(root.at(0)), {}};
}

namespace {

// WHATWG's trim of C0 controls and spaces at both ends, and removal of tabs and line ends.
std::string cleanedUrlText(std::string_view in) {
  std::size_t begin = 0, end = in.size();
  while (begin < end && static_cast<unsigned char>(in[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(in[end - 1]) <= 0x20) --end;
  std::string out;
  for (char c : in.substr(begin, end - begin))
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  return out;
}

void percentEncode(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '%';
  out += kHex[c >> 4];
  out += kHex[c & 15];
}

// A "mailto:" URL as WHATWG serialises an opaque path with its query and fragment.
std::string mailtoHref(std::string_view cleaned) {
  const std::size_t colon = cleaned.find(':');
  std::string out = "mailto:";
  enum { Path, Query, Fragment } part = Path;
  for (char ch : cleaned.substr(colon + 1)) {
    const auto c = static_cast<unsigned char>(ch);
    if (part != Fragment && c == '#') {
      part = Fragment;
      out += '#';
      continue;
    }
    if (part == Path && c == '?') {
      part = Query;
      out += '?';
      continue;
    }
    bool encode = c < 0x20 || c > 0x7E;
    if (part == Query) encode = encode || c == ' ' || c == '"' || c == '<' || c == '>';
    if (part == Fragment) encode = encode || c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    if (encode)
      percentEncode(out, c);
    else
      out += static_cast<char>(c);
  }
  return out;
}

bool endsWithFileType(std::string path) {
  std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return std::tolower(c); });
  static constexpr const char* kTypes[] = {".pdf", ".png", ".jpg", ".jpeg", ".webp", ".gif",
                                           ".svg", ".mp3", ".mp4", ".ogg",  ".wav",  ".webm"};
  return std::any_of(std::begin(kTypes), std::end(kTypes), [&](const char* t) {
    const std::size_t n = std::strlen(t);
    return path.size() >= n && path.compare(path.size() - n, n, t) == 0;
  });
}

}  // namespace

std::optional<std::string> authoredUrl(std::string_view target, std::string_view base, AuthoredUrlKind kind) {
  if (target.size() > 8'192) return std::nullopt;
  const auto baseUrl = runtime::parseUrl(base);
  if (!baseUrl || baseUrl->opaque) return std::nullopt;
  const auto url = runtime::parseUrl(target, &*baseUrl);
  if (!url) return std::nullopt;
  if (url->scheme == "https" && !url->opaque) {
    if (!url->username.empty() || !url->password.empty() || url->host.empty()) return std::nullopt;
    return url->href();
  }
  if (url->scheme == "mailto" && kind == AuthoredUrlKind::Link) return mailtoHref(cleanedUrlText(target));
  return std::nullopt;
}

std::optional<std::string> authoredDestination(std::string_view href, std::string_view siteOrigin) {
  const auto url = runtime::parseUrl(href);
  const auto site = runtime::parseUrl(siteOrigin);
  if (!url || !site || url->opaque || url->origin() != site->origin()) return std::nullopt;
  if (url->fragment) return std::nullopt;
  const std::string path = url->pathname();
  if (path.rfind("/storage/", 0) == 0 || endsWithFileType(path)) return std::nullopt;
  return path + url->search();
}

namespace {

struct Policy {
  const AuthoredContext& context;

  bool imageAllowed(const std::string& href) const {
    if (context.imageOrigins.empty()) return true;
    const auto url = runtime::parseUrl(href);
    return url && std::find(context.imageOrigins.begin(), context.imageOrigins.end(), url->origin()) !=
                      context.imageOrigins.end();
  }

  std::optional<std::string> image(const Json& value) const {
    if (!value.is_string()) return std::nullopt;
    auto href = authoredUrl(value.get<std::string>(), context.canonicalAddress, AuthoredUrlKind::Image);
    if (!href || !imageAllowed(*href)) return std::nullopt;
    return href;
  }

  // The children of `node` with each destination checked, into `out`.
  void apply(Json& node, Json& out) const {
    if (node.is_string()) {
      runtime::appendRenderText(out, node.get_ref<const std::string&>());
      return;
    }
    const std::string name = node["name"].get<std::string>();
    if (name == "img") {
      if (const auto src = image(node["attributes"]["src"])) {
        node["attributes"]["src"] = *src;
        out.push_back(std::move(node));
      } else {
        runtime::appendRenderText(out, node["attributes"].value("alt", ""));
      }
      return;
    }
    if (name == "image") {
      Json& a = node["attributes"];
      bool any = false;
      for (const char* key : {"src", "srcDark", "mobileSrc", "mobileSrcDark"}) {
        if (!a.contains(key)) continue;
        if (const auto href = image(a[key])) {
          a[key] = *href;
          any = true;
        } else {
          a.erase(key);
        }
      }
      if (any) out.push_back(std::move(node));
      return;
    }
    Json kids = Json::array();
    for (auto& child : node["children"]) apply(child, kids);
    if (name == "a") {
      const auto href =
          authoredUrl(node["attributes"].value("href", ""), context.canonicalAddress, AuthoredUrlKind::Link);
      if (!href) {
        for (auto& k : kids) {
          if (k.is_string())
            runtime::appendRenderText(out, k.get<std::string>());
          else
            out.push_back(std::move(k));
        }
        return;
      }
      node["attributes"]["href"] = *href;
      if (const auto internal = authoredDestination(*href, context.siteOrigin))
        node["attributes"]["internal"] = *internal;
    }
    node["children"] = std::move(kids);
    out.push_back(std::move(node));
  }
};

}  // namespace

AuthoredResult authoredContentTree(std::string_view body, const AuthoredContext& context,
                                   const AuthoredLimits& limits) {
  auto read = readAuthoredTree(body, limits);
  if (!read.tree) return read;
  return {checkAuthoredDestinations(std::move(*read.tree), context), {}};
}

Json checkAuthoredDestinations(Json tree, const AuthoredContext& context) {
  Json out = Json::array();
  Policy{context}.apply(tree, out);
  return out.empty() ? Json{{"name", "article"}, {"children", Json::array()}} : std::move(out.at(0));
}

}  // namespace kirav::literature
