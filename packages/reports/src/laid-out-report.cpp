/*
 * Reads a laid-out report from JSON, checking it on the way, and writes one back as JSON. Reading
 * runs from text through the parser into a Reader, which walks the record from the top, copies
 * values as they pass and stops at the first violation with its path as the error. Writing walks
 * the struct the other way and leaves out optional members that are unset. Both directions must
 * agree on key names and on the font name table, or a written report could not be read again. The
 * link and file name checks are free functions that the Reader calls.
 */
#include "kirav/reports/laid-out-report.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>
#include <cmath>
#include <string>

#include "kirav/runtime/js-string.hpp"
#include "kirav/runtime/number-text.hpp"
#include "kirav/runtime/url.hpp"

namespace kirav::reports {

using runtime::Json;

// A layout other than onePage gets the standard geometry. The result is a reference, so nothing is
// copied.
const PageGeometry& pageGeometry(ReportLayout layout) {
  return layout == ReportLayout::onePage ? kOnePageGeometry : kStandardPageGeometry;
}

namespace {

// The position of a name is the numeric value of its ReportFont. reportFontName indexes by the
// enum and Reader::font casts the index back, so a change of order here has to be made in the enum
// too.
constexpr std::array<std::string_view, 6> kFontNames = {"regular", "bold", "sanskrit", "italic", "mono", "monoBold"};

}  // namespace

// There is no range check, so the value must be one of the six fonts, 0 to 5.
std::string_view reportFontName(ReportFont font) { return kFontNames[static_cast<std::size_t>(font)]; }

// The generic lambda serves all operation kinds, so a new kind without x, y, width and height will
// not compile.
OperationBox operationBox(const ReportOperation& operation) {
  return std::visit([](const auto& op) { return OperationBox{op.x, op.y, op.width, op.height}; }, operation);
}

// The suffix is matched with its case and the stem may not be empty: "a-1.pdf" passes, ".pdf" is
// no longer than the suffix and fails, "a b.pdf" fails at the space and "a.b.pdf" at the inner
// dot.
bool isReportFilename(std::string_view name) {
  constexpr std::string_view kSuffix = ".pdf";
  if (name.size() <= kSuffix.size() || !name.ends_with(kSuffix)) return false;
  // The limit counts UTF-16 units with the suffix included, so a character beyond U+FFFF counts as
  // two.
  if (runtime::utf16Length(name) > kReportFilenameLimit) return false;
  const std::string_view stem = name.substr(0, name.size() - kSuffix.size());
  int32_t i = 0;
  const auto length = static_cast<int32_t>(stem.size());
  while (i < length) {
    UChar32 c = 0;
    // U8_NEXT moves i past the sequence it reads and yields a negative value for ill-formed UTF-8,
    // so the next test also serves as the encoding check.
    U8_NEXT(reinterpret_cast<const uint8_t*>(stem.data()), i, length, c);
    if (c < 0) return false;
    if (c == '-') continue;
    // Marks are needed beside letters because Devanagari vowel signs are combining marks; without
    // them ordinary Sanskrit names would be refused. The number mask covers other numerals as well
    // as decimal digits.
    const auto mask = U_GET_GC_MASK(c);
    if ((mask & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) == 0) return false;
  }
  return true;
}

// Two forms pass: an anchor such as "#intro", judged by length alone, and an absolute https
// address at or below the website's base path.
bool isReportLinkAllowed(std::string_view href, std::string_view websiteBaseUrl) {
  if (href.empty() || runtime::utf16Length(href) > kReportHrefLimit) return false;
  if (href.front() == '#') {
    // The id is measured without its "#", so "#" alone has length 0 and is refused.
    const std::size_t id = runtime::utf16Length(href.substr(1));
    return id >= 1 && id <= kReportAnchorIdLimit;
  }
  // A base that does not parse refuses all absolute links, while anchors have already been
  // answered above.
  const auto base = runtime::parseUrl(websiteBaseUrl);
  const auto url = runtime::parseUrl(href);
  if (!base || !url || url->opaque || url->scheme != "https" || !url->username.empty() || !url->password.empty())
    return false;
  // Only the canonical text: a reader that parses "https://site\\@elsewhere" its own way must not
  // be able to land somewhere the check did not see.
  if (url->href() != href) return false;
  // The origin joins scheme, host and port, so another port or a subdomain is refused. As the link
  // must be https, a base with another scheme matches nothing.
  if (url->origin() != base->origin()) return false;
  std::string basePath = base->pathname();
  // The closing slash makes the prefix test end at a path segment. With base "/app" the prefix is
  // "/app/", so "/app/x" passes and "/apple" does not.
  if (!basePath.ends_with('/')) basePath.push_back('/');
  const std::string path = url->pathname();
  // The first comparison admits the base page written without its slash: "/app" plus "/" equals
  // "/app/".
  return path + "/" == basePath || path.starts_with(basePath);
}

namespace {

// A walk over the parsed record that stops at the first violation and names its path.
class Reader {
 public:
  // Only a view of the base is kept, so its text must outlive the Reader.
  explicit Reader(std::string_view base) : base_(base) {}

  std::string error;

  // Keeps the first message and returns false, so callers can write "return fail(...)". It must
  // run while the Scopes of the failing value are still open, since the path is read here:
  // "header.operations[2].size: not above 0".
  bool fail(std::string what) {
    if (error.empty()) error = path_.empty() ? what : path_ + ": " + what;
    return false;
  }

  // Adds one step to the path for the life of a block. The old length is remembered and restored
  // on leaving, also on an early return, so scopes have to close in reverse order of opening, as
  // nested blocks do.
  struct Scope {
    Reader& r;
    std::size_t size;
    Scope(Reader& reader, std::string_view step) : r(reader), size(reader.path_.size()) {
      // Names are joined with a dot, but an index such as "[2]" follows its list directly and the
      // first step has no dot.
      if (!r.path_.empty() && step.front() != '[') r.path_.push_back('.');
      r.path_.append(step);
    }
    ~Scope() { r.path_.resize(size); }
  };
  static std::string index(std::size_t i) { return "[" + std::to_string(i) + "]"; }

  // The object's members must all be among `known`; `required` must all be present.
  bool members(const Json& v, std::initializer_list<std::string_view> required,
               std::initializer_list<std::string_view> optional = {}) {
    if (!v.is_object()) return fail("not an object");
    // Unknown keys are looked for before missing ones, so a misspelt required key is reported as
    // unknown rather than as missing. Once this method returns true, the lookups of required keys
    // by at() and by const operator[] are sure to find them.
    for (auto it = v.begin(); it != v.end(); ++it) {
      const std::string& key = it.key();
      bool known = false;
      for (auto k : required) known = known || k == key;
      for (auto k : optional) known = known || k == key;
      if (!known) {
        Scope s(*this, key);
        return fail("unknown key");
      }
    }
    for (auto k : required)
      if (!v.contains(std::string(k))) {
        Scope s(*this, k);
        return fail("missing");
      }
    return true;
  }

  // The key must be present, so members() has to run first. aboveMin makes the lower bound
  // exclusive while the upper one stays inclusive: with 0, 100 and true, 0 is refused and 100
  // accepted.
  bool number(const Json& v, std::string_view key, double& out, double min, double max, bool aboveMin = false) {
    Scope s(*this, key);
    return numberHere(v.at(std::string(key)), out, min, max, aboveMin);
  }

  // Used directly for list elements, where the caller has already opened the scope. out is written
  // only after the checks pass.
  bool numberHere(const Json& v, double& out, double min, double max, bool aboveMin = false) {
    if (!v.is_number()) return fail("not a number");
    const double d = v.get<double>();
    if (!std::isfinite(d)) return fail("not a finite number");
    if (aboveMin ? !(d > min) : !(d >= min))
      return fail(std::string(aboveMin ? "not above " : "below ") + runtime::numberToString(min));
    if (d > max) return fail("above " + runtime::numberToString(max));
    out = d;
    return true;
  }

  bool coordinate(const Json& v, std::string_view key, double& out) {
    return number(v, key, out, -kReportCoordinateLimit, kReportCoordinateLimit);
  }

  // Lengths are in UTF-16 units, not bytes, for both bounds. A minimum of 0 lets an empty text
  // through.
  bool text(const Json& v, std::string_view key, std::string& out, std::size_t min, std::size_t max) {
    Scope s(*this, key);
    const Json& t = v.at(std::string(key));
    if (!t.is_string()) return fail("not a text");
    const auto& str = t.get_ref<const std::string&>();
    const std::size_t units = runtime::utf16Length(str);
    if (units < min) return fail("text shorter than " + std::to_string(min) + " characters");
    if (units > max) return fail("text longer than " + std::to_string(max) + " characters");
    out = str;
    return true;
  }

  // The parts are gathered locally and out is set only when all three are good. [0, 0.5, 2] stops
  // at "color[2]: above 1".
  bool color(const Json& v, std::string_view key, ReportColor& out) {
    Scope s(*this, key);
    const Json& c = v.at(std::string(key));
    if (!c.is_array() || c.size() != 3) return fail("not a colour of three parts");
    double parts[3];
    for (std::size_t i = 0; i < 3; ++i) {
      Scope p(*this, index(i));
      if (!numberHere(c[i], parts[i], 0, 1)) return false;
    }
    out = {parts[0], parts[1], parts[2]};
    return true;
  }

  bool box(const Json& v, double& x, double& y, double& width, double& height) {
    return coordinate(v, "x", x) && coordinate(v, "y", y) && coordinate(v, "width", width) &&
           coordinate(v, "height", height);
  }

  // The kind is read before the key check because it decides which keys are allowed. A branch
  // fills a local operation and moves it into out when complete, so a failure leaves out as it
  // was.
  bool operation(const Json& v, ReportOperation& out) {
    if (!v.is_object()) return fail("not an object");
    const auto kind = v.find("kind");
    if (kind == v.end() || !kind->is_string()) {
      Scope s(*this, "kind");
      return fail("not one of text, rect, path, link");
    }
    const auto& k = kind->get_ref<const std::string&>();
    if (k == "text") {
      TextOperation op;
      if (!members(v, {"kind", "x", "y", "width", "height", "text", "size", "font", "color"})) return false;
      if (!box(v, op.x, op.y, op.width, op.height) || !text(v, "text", op.text, 0, kReportTextLimit) ||
          !number(v, "size", op.size, 0, 100, true) || !font(v, op.font) || !color(v, "color", op.color))
        return false;
      out = std::move(op);
      return true;
    }
    if (k == "rect") {
      RectOperation op;
      if (!members(v, {"kind", "x", "y", "width", "height", "color", "radius"}, {"stroke", "strokeWidth", "outline"}))
        return false;
      if (!box(v, op.x, op.y, op.width, op.height) || !color(v, "color", op.color) ||
          !number(v, "radius", op.radius, 0, 100))
        return false;
      // emplace() creates the colour inside the optional first, so that color() has somewhere to
      // write. If the check fails, the half-filled local operation is dropped with it.
      if (v.contains("stroke") && !color(v, "stroke", op.stroke.emplace())) return false;
      if (v.contains("strokeWidth") && !number(v, "strokeWidth", op.strokeWidth.emplace(), 0, 20, true)) return false;
      if (v.contains("outline")) {
        Scope s(*this, "outline");
        if (!v["outline"].is_boolean()) return fail("not true or false");
        op.outline = v["outline"].get<bool>();
      }
      out = std::move(op);
      return true;
    }
    if (k == "path") {
      PathOperation op;
      if (!members(v, {"kind", "x", "y", "width", "height", "d", "matrix", "strokeWidth"}, {"stroke", "fill"}))
        return false;
      if (!box(v, op.x, op.y, op.width, op.height) || !text(v, "d", op.d, 0, kReportPathDataLimit)) return false;
      {
        // The block ends the "matrix" scope before the next checks, which would otherwise report
        // paths below it.
        Scope s(*this, "matrix");
        const Json& m = v["matrix"];
        if (!m.is_array() || m.size() != 6) return fail("not six numbers");
        for (std::size_t i = 0; i < 6; ++i) {
          Scope p(*this, index(i));
          if (!numberHere(m[i], op.matrix[i], -kReportCoordinateLimit, kReportCoordinateLimit)) return false;
        }
      }
      if (v.contains("stroke") && !color(v, "stroke", op.stroke.emplace())) return false;
      if (v.contains("fill") && !color(v, "fill", op.fill.emplace())) return false;
      // For a path the stroke width is required and may be 0; for a rectangle it is optional and
      // must be above 0.
      if (!number(v, "strokeWidth", op.strokeWidth, 0, 20)) return false;
      out = std::move(op);
      return true;
    }
    if (k == "link") {
      LinkOperation op;
      if (!members(v, {"kind", "x", "y", "width", "height", "href"})) return false;
      if (!box(v, op.x, op.y, op.width, op.height) || !text(v, "href", op.href, 1, kReportHrefLimit)) return false;
      // The target is tested after its length and type, and the scope is opened again because
      // text() has closed its own.
      if (!isReportLinkAllowed(op.href, base_)) {
        Scope s(*this, "href");
        return fail("neither an anchor of the report nor a page of the website");
      }
      out = std::move(op);
      return true;
    }
    Scope s(*this, "kind");
    return fail("not one of text, rect, path, link");
  }

  // A value that is not a string falls through to the same message as an unknown name.
  bool font(const Json& v, ReportFont& out) {
    Scope s(*this, "font");
    const Json& f = v["font"];
    if (f.is_string())
      for (std::size_t i = 0; i < kFontNames.size(); ++i)
        if (f.get_ref<const std::string&>() == kFontNames[i]) {
          out = static_cast<ReportFont>(i);
          return true;
        }
    return fail("not one of regular, bold, sanskrit, italic, mono, monoBold");
  }

  // The size is checked before resize, so an overlong list fails before memory is taken for it. An
  // empty list is refused, which means the header, the footer and the body need at least one
  // operation each.
  bool operations(const Json& v, std::string_view key, std::vector<ReportOperation>& out, std::size_t max) {
    Scope s(*this, key);
    const Json& list = v.at(std::string(key));
    if (!list.is_array()) return fail("not a list");
    if (list.empty()) return fail("empty list");
    if (list.size() > max) return fail("more than " + std::to_string(max) + " items");
    out.resize(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      Scope p(*this, index(i));
      if (!operation(list[i], out[i])) return false;
    }
    return true;
  }

  bool band(const Json& v, std::string_view key, ReportBand& out) {
    Scope s(*this, key);
    const Json& b = v.at(std::string(key));
    return members(b, {"height", "operations"}) && number(b, "height", out.height, 0, 40, true) &&
           operations(b, "operations", out.operations, kBandOperationLimit);
  }

  // Members are filled in as they are checked, so after a failure out holds a partial report that
  // the caller must discard. The order of the checks decides which of several violations is named.
  bool report(const Json& v, LaidOutReport& out) {
    if (!members(v,
                 {"version", "header", "footer", "width", "height", "operations", "breaks", "keep", "anchors",
                  "artworkVersion"},
                 {"layout", "filename", "brandLogos"}))
      return false;
    {
      Scope s(*this, "version");
      const Json& version = v["version"];
      // The number is compared as a double, so 3.0 is accepted like 3. The type test comes first
      // because get<double>() throws on a text.
      if (!version.is_number() || version.get<double>() != kLaidOutReportVersion) return fail("not 3");
    }
    // The standard layout is expressed by leaving the key out; writing "standard" here would be
    // refused. laidOutReportJson follows the same convention.
    if (v.contains("layout")) {
      Scope s(*this, "layout");
      if (v["layout"] != "one-page") return fail("not \"one-page\"");
      out.layout = ReportLayout::onePage;
    }
    if (v.contains("filename")) {
      // Type and length are settled first, then the characters.
      if (!text(v, "filename", out.filename.emplace(), 1, kReportFilenameLimit)) return false;
      if (!isReportFilename(*out.filename)) {
        Scope s(*this, "filename");
        return fail("not letters, marks, digits and \"-\" followed by \".pdf\"");
      }
    }
    if (v.contains("brandLogos")) {
      Scope s(*this, "brandLogos");
      const Json& logos = v["brandLogos"];
      if (!logos.is_array()) return fail("not a list");
      if (logos.size() > kBrandLogoLimit) return fail("more than 2 items");
      for (std::size_t i = 0; i < logos.size(); ++i) {
        Scope p(*this, index(i));
        const Json& l = logos[i];
        BrandLogo logo;
        if (!members(l, {"asset", "x", "y", "width", "height"})) return false;
        {
          Scope a(*this, "asset");
          // The asset name is compared but not stored, and the writer puts the same constant back.
          if (l["asset"] != kBrandLogoAsset) return fail("not \"tarnwick-futuretech-v1\"");
        }
        // Unlike other coordinates, logo positions may not be negative. Width and height must be
        // above 0 and at most 180, the same cap the box layouter applies to logos.
        if (!number(l, "x", logo.x, 0, 507.28) || !number(l, "y", logo.y, 0, 1000000) ||
            !number(l, "width", logo.width, 0, 180, true) || !number(l, "height", logo.height, 0, 180, true))
          return false;
        out.brandLogos.push_back(logo);
      }
    }
    if (!band(v, "header", out.header) || !band(v, "footer", out.footer)) return false;
    if (!coordinate(v, "width", out.width) || !coordinate(v, "height", out.height)) return false;
    if (!operations(v, "operations", out.operations, kReportOperationLimit)) return false;
    {
      Scope s(*this, "breaks");
      const Json& breaks = v["breaks"];
      if (!breaks.is_array()) return fail("not a list");
      if (breaks.size() > kReportBreakLimit) return fail("more than 500 items");
      // An empty list is fine here, unlike for operations, and the order is kept as given.
      out.breaks.resize(breaks.size());
      for (std::size_t i = 0; i < breaks.size(); ++i) {
        Scope p(*this, index(i));
        if (!numberHere(breaks[i], out.breaks[i], -kReportCoordinateLimit, kReportCoordinateLimit)) return false;
      }
    }
    {
      Scope s(*this, "keep");
      const Json& keep = v["keep"];
      if (!keep.is_array()) return fail("not a list");
      if (keep.size() > kReportKeepLimit) return fail("more than 20000 items");
      out.keep.resize(keep.size());
      for (std::size_t i = 0; i < keep.size(); ++i) {
        Scope p(*this, index(i));
        // The key check must stay first in this chain, because coordinate() expects its key to
        // exist.
        if (!members(keep[i], {"top", "bottom"}) || !coordinate(keep[i], "top", out.keep[i].top) ||
            !coordinate(keep[i], "bottom", out.keep[i].bottom))
          return false;
      }
    }
    {
      Scope s(*this, "anchors");
      const Json& anchors = v["anchors"];
      if (!anchors.is_object()) return fail("not an object");
      if (anchors.size() > kReportAnchorLimit) return fail("more than 20000 entries");
      for (auto it = anchors.begin(); it != anchors.end(); ++it) {
        // The id becomes a path step, so a bad position is reported as "anchors.intro: not a
        // number".
        Scope p(*this, it.key());
        const std::size_t units = runtime::utf16Length(it.key());
        if (units < 1 || units > kReportAnchorIdLimit) return fail("id not 1 to 200 characters");
        double y = 0;
        if (!numberHere(it.value(), y, -kReportCoordinateLimit, kReportCoordinateLimit)) return false;
        out.anchors.insert_or_assign(it.key(), y);
      }
    }
    {
      Scope s(*this, "artworkVersion");
      if (v["artworkVersion"] != kReportArtworkVersion)
        return fail("not \"" + std::string(kReportArtworkVersion) + "\"");
    }
    return true;
  }

 private:
  std::string_view base_;
  // The path of the value being checked, empty at the root. Scope is what lengthens and shortens
  // it.
  std::string path_;
};

Json colorJson(const ReportColor& c) { return Json::array({c.red, c.green, c.blue}); }

// The keys written for a kind must stay within the set that Reader::operation allows for it. The
// branches use if constexpr because a field such as op.text exists in some of the types only, and
// a plain if would not compile.
Json operationJson(const ReportOperation& operation) {
  return std::visit(
      [](const auto& op) {
        using T = std::decay_t<decltype(op)>;
        Json j = Json::object();
        if constexpr (std::is_same_v<T, TextOperation>) j["kind"] = "text";
        if constexpr (std::is_same_v<T, RectOperation>) j["kind"] = "rect";
        if constexpr (std::is_same_v<T, PathOperation>) j["kind"] = "path";
        if constexpr (std::is_same_v<T, LinkOperation>) j["kind"] = "link";
        j["x"] = op.x;
        j["y"] = op.y;
        j["width"] = op.width;
        j["height"] = op.height;
        if constexpr (std::is_same_v<T, TextOperation>) {
          j["text"] = op.text;
          j["size"] = op.size;
          j["font"] = reportFontName(op.font);
          j["color"] = colorJson(op.color);
        } else if constexpr (std::is_same_v<T, RectOperation>) {
          j["color"] = colorJson(op.color);
          j["radius"] = op.radius;
          // Unset colours are left out rather than written as null, which the Reader would refuse
          // as not being a colour. outline is written only when true.
          if (op.stroke) j["stroke"] = colorJson(*op.stroke);
          if (op.strokeWidth) j["strokeWidth"] = *op.strokeWidth;
          if (op.outline) j["outline"] = true;
        } else if constexpr (std::is_same_v<T, PathOperation>) {
          j["d"] = op.d;
          j["matrix"] = Json::array();
          for (double m : op.matrix) j["matrix"].push_back(m);
          if (op.stroke) j["stroke"] = colorJson(*op.stroke);
          if (op.fill) j["fill"] = colorJson(*op.fill);
          j["strokeWidth"] = op.strokeWidth;
        } else {
          j["href"] = op.href;
        }
        return j;
      },
      operation);
}

Json bandJson(const ReportBand& band) {
  Json ops = Json::array();
  for (const auto& op : band.operations) ops.push_back(operationJson(op));
  return Json{{"height", band.height}, {"operations", std::move(ops)}};
}

}  // namespace

// On failure the partly filled report is dropped and only the message is returned; on success the
// message is empty.
LaidOutReportResult readLaidOutReport(const Json& value, std::string_view websiteBaseUrl) {
  Reader reader(websiteBaseUrl);
  LaidOutReport report;
  if (!reader.report(value, report)) return {std::nullopt, reader.error.empty() ? "invalid report" : reader.error};
  return {std::move(report), {}};
}

// Size and nesting are bounded by the parser before the Reader sees a value. A parse failure
// carries the parser's own text, not a record path.
LaidOutReportResult readLaidOutReport(std::string_view text, std::string_view websiteBaseUrl) {
  // Operations sit four levels down (report, band, list, operation, colour).
  auto parsed = runtime::parseJson(text, {.maxBytes = kLaidOutReportTextLimit, .maxDepth = 8});
  if (!parsed) return {std::nullopt, parsed.error().text()};
  return readLaidOutReport(parsed.value(), websiteBaseUrl);
}

// Values are written as they stand, without range checks; the limits are applied on reading.
Json laidOutReportJson(const LaidOutReport& report) {
  Json j = Json::object();
  j["version"] = kLaidOutReportVersion;
  if (report.layout == ReportLayout::onePage) j["layout"] = "one-page";
  if (report.filename) j["filename"] = *report.filename;
  if (!report.brandLogos.empty()) {
    j["brandLogos"] = Json::array();
    for (const auto& l : report.brandLogos)
      j["brandLogos"].push_back(
          {{"asset", kBrandLogoAsset}, {"x", l.x}, {"y", l.y}, {"width", l.width}, {"height", l.height}});
  }
  j["header"] = bandJson(report.header);
  j["footer"] = bandJson(report.footer);
  j["width"] = report.width;
  j["height"] = report.height;
  Json ops = Json::array();
  ops.get_ref<Json::array_t&>().reserve(report.operations.size());
  for (const auto& op : report.operations) ops.push_back(operationJson(op));
  j["operations"] = std::move(ops);
  // The empty array is set first so that a report without breaks writes [] and not null, which the
  // Reader would refuse as not being a list. The same holds for keep below, and for anchors with
  // an empty object.
  j["breaks"] = Json::array();
  for (double b : report.breaks) j["breaks"].push_back(b);
  j["keep"] = Json::array();
  for (const auto& k : report.keep) j["keep"].push_back({{"top", k.top}, {"bottom", k.bottom}});
  j["anchors"] = Json::object();
  for (const auto& [id, y] : report.anchors) j["anchors"][id] = y;
  j["artworkVersion"] = report.artworkVersion;
  return j;
}

}  // namespace kirav::reports
