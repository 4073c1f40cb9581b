// The strict reader of the temple drawings: expat parses only after the text is known to hold no
// document type or entity declaration, so no entity can expand; every element, transform and
// number is checked, and shapes become path data.
#include <expat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>

#include "kirav/reports/artwork.hpp"
#include "kirav/reports/report-assets.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::reports {
namespace {

// The first limit counts shapes in one drawing, the second the bytes of one shape's path text, the
// third nested elements including the svg root.
constexpr std::size_t kMaxPaths = 1000;
constexpr std::size_t kMaxPathData = 40000;
constexpr int kMaxDepth = 64;

[[noreturn]] void refuse(const std::string& message) { throw RenderError("artwork_failed", message); }

// Looks for either mark at each "<!", ignoring case, so "<!DocType" matches too. It scans raw
// text, so a mark inside a comment or CDATA section is also refused.
bool containsDeclaration(std::string_view text) {
  static constexpr std::string_view kMarks[] = {"<!doctype", "<!entity"};
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    if (text[i] != '<' || text[i + 1] != '!') continue;
    for (auto mark : kMarks) {
      if (i + mark.size() > text.size()) continue;
      bool same = true;
      // Starts at 2 because "<!" has already been compared.
      for (std::size_t k = 2; k < mark.size() && same; ++k) {
        same = std::tolower(static_cast<unsigned char>(text[i + k])) == mark[k];
      }
      if (same) return true;
    }
  }
  return false;
}

// A finite number taking the whole attribute (surrounding spaces allowed).
bool parseNumber(std::string_view s, double& out) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  if (s.empty() || s.size() > 64) return false;
  // strtod would also take "inf", "nan" and hexadecimal such as "0x10", so the characters are
  // limited before it runs.
  for (char c : s) {
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) {
      return false;
    }
  }
  const std::string text(s);
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  // "1-2" passes the character test, but strtod stops after the 1 and the end check refuses it.
  // "1e999" overflows to infinity and fails the finite check.
  return end == text.c_str() + text.size() && std::isfinite(out);
}

// Drawing state in force inside one open element. A child starts from a copy of its parent's
// frame; 1.4 is the stroke width when neither the element nor an ancestor sets one.
struct Frame {
  Matrix matrix = kIdentity;
  double opacity = 1;
  double width = 1.4;
};

// Shared by the expat callbacks through the user data pointer. The stack holds one frame per open
// element, and a non-empty error means the drawing is refused.
struct State {
  Artwork art;
  std::vector<Frame> stack;
  bool sawRoot = false;
  std::string error;
  XML_Parser parser = nullptr;
};

// Expat passes names and values alternating in one array that ends with a null pointer, hence the
// step of 2.
const char* attribute(const char** atts, const char* name) {
  for (int i = 0; atts[i]; i += 2) {
    if (std::strcmp(atts[i], name) == 0) return atts[i + 1];
  }
  return nullptr;
}

// A missing attribute gives the fallback, while one that is present but malformed refuses the
// whole drawing.
double numberAttribute(const char** atts, const char* name, double fallback) {
  const char* v = attribute(atts, name);
  if (!v) return fallback;
  double out = 0;
  if (!parseNumber(v, out)) refuse("Invalid report artwork");
  return out;
}

std::string n(double v) { return runtime::numberToString(v); }

// Turns a shape into path text. Names other than those tested fall through to the rectangle at the
// end, so start() must have filtered out the non-shapes first.
std::string shapePath(std::string_view name, const char** atts) {
  if (name == "path") {
    const char* d = attribute(atts, "d");
    if (!d) refuse("Invalid report artwork");
    return d;
  }
  if (name == "circle" || name == "ellipse") {
    const double cx = numberAttribute(atts, "cx", 0), cy = numberAttribute(atts, "cy", 0);
    double rx, ry;
    if (name == "circle") {
      rx = ry = numberAttribute(atts, "r", 0);
    } else {
      rx = numberAttribute(atts, "rx", 0);
      ry = numberAttribute(atts, "ry", 0);
    }
    if (rx <= 0 || ry <= 0) refuse("Invalid report artwork");
    // Two half arcs are needed because an arc that ends where it starts draws nothing. A circle at
    // 10,10 with radius 5 runs from 5,10 to 15,10 and back.
    return "M" + n(cx - rx) + " " + n(cy) + "A" + n(rx) + " " + n(ry) + " 0 1 0 " + n(cx + rx) + " " + n(cy) + "A" +
           n(rx) + " " + n(ry) + " 0 1 0 " + n(cx - rx) + " " + n(cy) + "Z";
  }
  if (name == "line") {
    return "M" + n(numberAttribute(atts, "x1", 0)) + " " + n(numberAttribute(atts, "y1", 0)) + "L" +
           n(numberAttribute(atts, "x2", 0)) + " " + n(numberAttribute(atts, "y2", 0));
  }
  // rect
  const double x = numberAttribute(atts, "x", 0), y = numberAttribute(atts, "y", 0);
  const double w = numberAttribute(atts, "width", 0), h = numberAttribute(atts, "height", 0);
  if (w <= 0 || h <= 0) refuse("Invalid report artwork");
  // x 1, y 2, width 3 and height 4 give "M1 2H4V6H1Z".
  return "M" + n(x) + " " + n(y) + "H" + n(x + w) + "V" + n(y + h) + "H" + n(x) + "Z";
}

// Accepts four numbers split by spaces or commas, so "0 0 640,480" sets a width of 640 and a
// height of 480.
void readViewBox(State& st, const char** atts) {
  const char* vb = attribute(atts, "viewBox");
  if (!vb) refuse("Unsupported artwork viewBox");
  std::vector<double> values;
  std::string_view s(vb);
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (std::isspace(static_cast<unsigned char>(s[i])) || s[i] == ',')) ++i;
    if (i >= s.size()) break;
    std::size_t j = i;
    while (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j])) && s[j] != ',') ++j;
    double v = 0;
    // The count is tested before the push, so a fifth number is refused here.
    if (!parseNumber(s.substr(i, j - i), v) || values.size() >= 4) refuse("Unsupported artwork viewBox");
    values.push_back(v);
    i = j;
  }
  // The origin must be 0,0, as the Artwork receives a width and height here but no offset.
  if (values.size() != 4 || values[0] != 0 || values[1] != 0 || values[2] == 0 || values[3] == 0) {
    refuse("Unsupported artwork viewBox");
  }
  if (!(values[2] > 0 && values[2] <= 5000 && values[3] > 0 && values[3] <= 5000)) refuse("Invalid report artwork");
  st.art.width = values[2];
  st.art.height = values[3];
}

// Checks an element, pushes its frame and, for a shape, appends a path. An accepted element pushes
// exactly one frame, which onEnd pops.
void start(State& st, std::string_view name, const char** atts) {
  if (st.stack.empty()) {
    // An empty stack after the root was seen would mean a second root element.
    if (st.sawRoot || name != "svg") refuse("Invalid report artwork");
    st.sawRoot = true;
    readViewBox(st, atts);
  } else {
    static constexpr std::string_view kAllowed[] = {"g", "path", "title", "desc", "ellipse", "circle", "line", "rect"};
    if (std::find(std::begin(kAllowed), std::end(kAllowed), name) == std::end(kAllowed)) {
      refuse("Unsupported artwork: " + std::string(name));
    }
  }
  if (st.stack.size() >= kMaxDepth) refuse("Invalid report artwork");
  Frame f = st.stack.empty() ? Frame{} : st.stack.back();
  // The parent's matrix is the left operand; matrix products depend on order, so swapping them
  // would misplace nested shapes.
  if (const char* t = attribute(atts, "transform")) f.matrix = multiply(f.matrix, parseTransform(t));
  const double opacity = numberAttribute(atts, "opacity", 1);
  if (opacity < 0 || opacity > 1) refuse("Invalid report artwork");
  // Opacity multiplies down the tree: 0.5 inside a group of 0.5 gives 0.25. The stroke width below
  // replaces the inherited one instead.
  f.opacity *= opacity;
  f.width = numberAttribute(atts, "stroke-width", f.width);
  st.stack.push_back(f);
  // Returns after the push, because these elements also get an end callback that pops a frame.
  if (name == "svg" || name == "g" || name == "title" || name == "desc") return;
  ArtworkPath p;
  p.d = shapePath(name, atts);
  p.matrix = f.matrix;
  p.opacity = f.opacity;
  p.width = f.width;
  // The width range is tested on shapes alone, so a group may carry a width of 30 as long as no
  // shape inherits it.
  if (p.d.size() > kMaxPathData || st.art.paths.size() >= kMaxPaths || p.width < 0 || p.width > 20) {
    refuse("Invalid report artwork");
  }
  try {
    // The result is discarded; the call is there to refuse malformed path text now, not when it is
    // drawn.
    parsePathData(p.d);
  } catch (const std::invalid_argument&) {
    refuse("Invalid report artwork");
  }
  st.art.paths.push_back(std::move(p));
}

// Expat is C code, so a RenderError is caught and kept as text here, then thrown again by
// parseArtwork after XML_Parse has returned.
void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** atts) {
  auto& st = *static_cast<State*>(data);
  // Expat may still deliver some callbacks after a stop, and they must not replace the first
  // error.
  if (!st.error.empty()) return;
  try {
    start(st, name, atts);
  } catch (const RenderError& e) {
    st.error = e.what();
    XML_StopParser(st.parser, XML_FALSE);
  }
}

void XMLCALL onEnd(void* data, const XML_Char*) {
  auto& st = *static_cast<State*>(data);
  // A refused empty element can still get its end callback without having pushed a frame, hence
  // the check for an empty stack.
  if (!st.stack.empty()) st.stack.pop_back();
}

// Second barrier behind containsDeclaration, as is onEntity.
void XMLCALL onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  auto& st = *static_cast<State*>(data);
  st.error = "Unsupported artwork declaration";
  XML_StopParser(st.parser, XML_FALSE);
}

void XMLCALL onEntity(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                      const XML_Char*, const XML_Char*) {
  auto& st = *static_cast<State*>(data);
  st.error = "Unsupported artwork declaration";
  XML_StopParser(st.parser, XML_FALSE);
}

}  // namespace

Artwork parseArtwork(std::string_view svg, std::string_view name, std::string_view location) {
  if (svg.size() > kArtworkMaxBytes) refuse("Packaged report asset exceeds its limit");
  if (containsDeclaration(svg)) refuse("Unsupported artwork declaration");
  State st;
  st.art.name = name;
  st.art.location = location;
  // Naming the encoding overrides the one in the XML declaration, so expat reads the text as the
  // same UTF-8 that was scanned for declarations.
  std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate("UTF-8"), &XML_ParserFree);
  if (!parser) refuse("Invalid artwork XML: error: out of memory");
  st.parser = parser.get();
  XML_SetUserData(parser.get(), &st);
  XML_SetElementHandler(parser.get(), onStart, onEnd);
  XML_SetStartDoctypeDeclHandler(parser.get(), onDoctype);
  XML_SetEntityDeclHandler(parser.get(), onEntity);
  XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
  const auto status = XML_Parse(parser.get(), svg.data(), static_cast<int>(svg.size()), XML_TRUE);
  // Tested before the status, because a stop from a callback also makes XML_Parse fail and expat's
  // generic abort message would hide the real reason.
  if (!st.error.empty()) refuse(st.error);
  if (status != XML_STATUS_OK) {
    refuse(std::string("Invalid artwork XML: error: ") + XML_ErrorString(XML_GetErrorCode(parser.get())));
  }
  if (!st.sawRoot) refuse("Invalid report artwork");
  return std::move(st.art);
}

}  // namespace kirav::reports
