// SVG path data and transforms of the temple drawings and chart paths: parsing, absolute form,
// arcs as cubic curves (the endpoint-to-centre conversion of the SVG implementation notes, split
// into quarter turns at most) and PDF path operators.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "kirav/reports/artwork.hpp"
#include "kirav/reports/report-assets.hpp"

namespace kirav::reports {
namespace {

// One full turn in radians. Angles in the text are degrees and become radians as `value * kTau /
// 360`.
constexpr double kTau = 6.283185307179586;
constexpr double kMaxPathNumber = 1e9;

// Takes the upper-case letter and gives the numbers one repetition of the command consumes, or -1
// for a character that is no command. parsePathData uses that -1 to tell commands from numbers.
int argumentCount(char upper) {
  switch (upper) {
    case 'M':
    case 'L':
    case 'T':
      return 2;
    case 'H':
    case 'V':
      return 1;
    case 'C':
      return 6;
    case 'S':
    case 'Q':
      return 4;
    case 'A':
      return 7;
    case 'Z':
      return 0;
    default:
      return -1;
  }
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// A cursor over borrowed text, shared by the path and transform parsers; the viewed characters
// must outlive it. `peek` and `advance` do no bounds check, so callers test `done` first.
class Scanner {
 public:
  explicit Scanner(std::string_view s) : s_(s) {}
  void skipSpaces() {
    while (i_ < s_.size() && isSpace(s_[i_])) ++i_;
  }
  // Skips blanks with at most one comma among them. In "1,,2" the second comma stays and makes the
  // next `number` throw.
  void skipSeparator() {
    skipSpaces();
    if (i_ < s_.size() && s_[i_] == ',') {
      ++i_;
      skipSpaces();
    }
  }
  bool done() const { return i_ >= s_.size(); }
  char peek() const { return s_[i_]; }
  void advance() { ++i_; }
  // Looks at the first character only: a lone "-" passes here and is refused by `number`.
  bool atNumber() const {
    if (done()) return false;
    const char c = s_[i_];
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
  }
  // Reads the longest number at the cursor, so numbers may touch: "10-5" gives 10 then -5, and
  // "1.5.5" gives 1.5 then 0.5. "1." and ".5" are both accepted.
  double number() {
    const std::size_t start = i_;
    if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
    bool digits = false;
    while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_, digits = true;
    if (i_ < s_.size() && s_[i_] == '.') {
      ++i_;
      while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_, digits = true;
    }
    if (!digits) throw std::invalid_argument("bad number in path data");
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      // The exponent is scanned with a separate index and taken only when a digit follows;
      // otherwise the "e" stays unread for the caller.
      std::size_t j = i_ + 1;
      if (j < s_.size() && (s_[j] == '+' || s_[j] == '-')) ++j;
      if (j < s_.size() && s_[j] >= '0' && s_[j] <= '9') {
        while (j < s_.size() && s_[j] >= '0' && s_[j] <= '9') ++j;
        i_ = j;
      }
    }
    // strtod needs a terminated string, which a view does not promise, so the scanned characters
    // are copied first.
    const std::string text(s_.substr(start, i_ - start));
    const double v = std::strtod(text.c_str(), nullptr);
    // Drawings and charts stay within a few thousand points; a bound keeps every product of
    // the arc conversion finite.
    if (!std::isfinite(v) || std::abs(v) > kMaxPathNumber)
      throw std::invalid_argument("number out of range in path data");
    return v;
  }
  // An arc flag is exactly one character, because flags may be written without separators: "0110"
  // reads as flag 0, flag 1, then the number 10. Reading it through `number` would swallow all
  // four digits.
  double flag() {
    if (done() || (s_[i_] != '0' && s_[i_] != '1')) throw std::invalid_argument("bad arc flag");
    return s_[i_++] == '1' ? 1 : 0;
  }

 private:
  std::string_view s_;
  std::size_t i_ = 0;
};

// Signed angle in radians from u to v, within half a turn either way. Both must have unit length,
// as nothing is normalised here. Exactly opposite vectors can give plus half a turn, since a zero
// cross product counts as positive.
double unitVectorAngle(double ux, double uy, double vx, double vy) {
  const double sign = (ux * vy - uy * vx < 0) ? -1 : 1;
  double dot = ux * vx + uy * vy;
  // Rounding can push the product just past 1 or -1, where acos would return NaN.
  if (dot > 1.0) dot = 1.0;
  if (dot < -1.0) dot = -1.0;
  return sign * std::acos(dot);
}

// Cubic curves [c1x c1y c2x c2y x y] for the arc from (x1, y1) to (x2, y2); empty for a
// degenerate arc, which the caller draws as a line.
std::vector<std::array<double, 6>> arcToCubics(double x1, double y1, double x2, double y2, double fa, double fs,
                                               double rx, double ry, double phi) {
  const double sinPhi = std::sin(phi * kTau / 360);
  const double cosPhi = std::cos(phi * kTau / 360);
  // Half the chord, turned into the ellipse's own axes; `phi` is in degrees. The centre is worked
  // out in this frame and turned back afterwards.
  const double x1p = cosPhi * (x1 - x2) / 2 + sinPhi * (y1 - y2) / 2;
  const double y1p = -sinPhi * (x1 - x2) / 2 + cosPhi * (y1 - y2) / 2;
  if (x1p == 0 && y1p == 0) return {};
  if (rx == 0 || ry == 0) return {};
  rx = std::abs(rx);
  ry = std::abs(ry);
  const double lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
  // Above 1 the radii are too small to span the chord and grow together until they just do. With
  // both radii 5 and end points 20 apart, lambda is 100 / 25 = 4, so the radii double to 10.
  if (lambda > 1) {
    rx *= std::sqrt(lambda);
    ry *= std::sqrt(lambda);
  }
  // A sweep of less than pi / 1e6 is its chord; the centre form would lose all precision.
  static const double kTinyLambda = std::pow(std::sin(3.141592653589793 / 2e6), 2);
  if (fa == 0 && lambda < kTinyLambda) return {};

  const double rxSq = rx * rx, rySq = ry * ry, x1pSq = x1p * x1p, y1pSq = y1p * y1p;
  double radicant = (rxSq * rySq) - (rxSq * y1pSq) - (rySq * x1pSq);
  // After the radii are enlarged the exact value is zero, and rounding may leave it slightly
  // negative, which would make the square root NaN.
  if (radicant < 0) radicant = 0;
  radicant /= (rxSq * y1pSq) + (rySq * x1pSq);
  // Two ellipses of this size pass through both end points; the sign picks the centre that suits
  // the pair of flags.
  radicant = std::sqrt(radicant) * (fa == fs ? -1 : 1);
  const double cxp = radicant * rx / ry * y1p;
  const double cyp = radicant * -ry / rx * x1p;
  // Turns the centre back into the path's axes and adds the midpoint of the chord.
  const double cx = cosPhi * cxp - sinPhi * cyp + (x1 + x2) / 2;
  const double cy = sinPhi * cxp + cosPhi * cyp + (y1 + y2) / 2;
  const double v1x = (x1p - cxp) / rx, v1y = (y1p - cyp) / ry;
  const double v2x = (-x1p - cxp) / rx, v2y = (-y1p - cyp) / ry;
  double theta1 = unitVectorAngle(1, 0, v1x, v1y);
  double delta = unitVectorAngle(v1x, v1y, v2x, v2y);
  // The angle found above is the short way round. The sweep flag fixes the direction, 0 for
  // falling and 1 for rising angles, so a quarter turn with flag 0 becomes minus three quarters.
  if (fs == 0 && delta > 0) delta -= kTau;
  if (fs == 1 && delta < 0) delta += kTau;

  // Tiny radii whose squares vanish end in NaN here. The empty result makes the caller draw a
  // line, and the cast to int below never sees such a value.
  if (!std::isfinite(delta) || !std::isfinite(cx) || !std::isfinite(cy)) return {};
  // One curve per quarter turn begun: a sweep of 200 degrees gives 3. The lower bound keeps the
  // division and `out.back()` valid, the upper one absorbs rounding at a full turn.
  const int segments = std::clamp(static_cast<int>(std::ceil(std::abs(delta) / (kTau / 4))), 1, 4);
  delta /= segments;
  std::vector<std::array<double, 6>> out;
  for (int i = 0; i < segments; ++i) {
    // Handle length for a unit circle, about 0.5523 for a quarter turn. It takes the sign of
    // `delta`, so the handles point along the direction of travel.
    const double alpha = 4.0 / 3 * std::tan(delta / 4);
    const double ax = std::cos(theta1), ay = std::sin(theta1);
    const double bx = std::cos(theta1 + delta), by = std::sin(theta1 + delta);
    double pts[6] = {ax - ay * alpha, ay + ax * alpha, bx + by * alpha, by - bx * alpha, bx, by};
    std::array<double, 6> curve{};
    for (int k = 0; k < 6; k += 2) {
      // Each point of the unit circle is stretched by the radii, rotated by `phi`, then moved to
      // the centre; this order matters for unequal radii.
      const double x = pts[k] * rx, y = pts[k + 1] * ry;
      curve[k] = cosPhi * x - sinPhi * y + cx;
      curve[k + 1] = sinPhi * x + cosPhi * y + cy;
    }
    out.push_back(curve);
    theta1 += delta;
  }
  // The last point is set to the requested end, so rounding leaves no gap before the next segment,
  // which starts from that same point.
  out.back()[4] = x2;
  out.back()[5] = y2;
  return out;
}

// Writes plain decimals, as PDF numbers have no exponent form: at most four places, trailing zeros
// dropped. 12.5 gives "12.5", 3 gives "3" and -0.00003 gives "0".
void appendNumber(std::string& out, double v) {
  if (std::abs(v) < 5e-5) v = 0;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4f", v);
  std::string s(buf);
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  out += s;
}

}  // namespace

// The product applies `n` first and `m` second. A matrix {a, b, c, d, e, f} maps x to a*x + c*y +
// e and y to b*x + d*y + f.
Matrix multiply(const Matrix& m, const Matrix& n) {
  return {m[0] * n[0] + m[2] * n[1], m[1] * n[0] + m[3] * n[1],        m[0] * n[2] + m[2] * n[3],
          m[1] * n[2] + m[3] * n[3], m[0] * n[4] + m[2] * n[5] + m[4], m[1] * n[4] + m[3] * n[5] + m[5]};
}

// Yields one segment per command or repetition, letters kept in their case: "M0 0 10 0 10 10z"
// gives M, L, L, z. Blank text gives an empty list; malformed text throws std::invalid_argument.
std::vector<PathSegment> parsePathData(std::string_view d) {
  Scanner sc(d);
  std::vector<PathSegment> out;
  sc.skipSpaces();
  if (sc.done()) return out;
  char command = 0;
  bool first = true;
  while (true) {
    sc.skipSpaces();
    if (sc.done()) break;
    const char c = sc.peek();
    // A letter starts a new command, while a number repeats the previous one. Numbers after a
    // close are refused: it takes no arguments, so repeating it would consume nothing and the loop
    // would not end.
    if (argumentCount(static_cast<char>(std::toupper(static_cast<unsigned char>(c)))) >= 0 && !(c == 'e' || c == 'E')) {
      command = c;
      sc.advance();
    } else if (!sc.atNumber() || command == 0 || command == 'z' || command == 'Z') {
      throw std::invalid_argument("unexpected character in path data");
    }
    if (first && command != 'M' && command != 'm') throw std::invalid_argument("path must start with a move");
    first = false;
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(command)));
    const int n = argumentCount(upper);
    PathSegment seg;
    seg.command = command;
    seg.count = n;
    for (int k = 0; k < n; ++k) {
      sc.skipSeparator();
      seg.values[k] = (upper == 'A' && (k == 3 || k == 4)) ? sc.flag() : sc.number();
    }
    out.push_back(seg);
    // Numbers after a move continue as lines.
    if (command == 'M') command = 'L';
    if (command == 'm') command = 'l';
    sc.skipSeparator();
  }
  return out;
}

// Rewrites relative segments in place while following the current point, which starts at (0, 0),
// so a leading "m" acts as "M". The result holds upper-case commands only, as unarcPath and
// pathToPdf rely on.
std::vector<PathSegment> absolutePath(std::vector<PathSegment> segments) {
  double x = 0, y = 0, startX = 0, startY = 0;
  for (auto& s : segments) {
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(s.command)));
    const bool relative = s.command != upper;
    if (relative) {
      switch (upper) {
        case 'H':
          s.values[0] += x;
          break;
        case 'V':
          s.values[0] += y;
          break;
        case 'A':
          s.values[5] += x;
          s.values[6] += y;
          break;
        case 'Z':
          break;
        default:
          // Every pair is relative to the point where the segment began, not to the pair before
          // it, so `x` and `y` must change only after this loop.
          for (int i = 0; i < s.count; ++i) s.values[i] += (i % 2 == 0) ? x : y;
      }
      s.command = upper;
    }
    switch (upper) {
      case 'M':
        x = s.values[0], y = s.values[1];
        startX = x, startY = y;
        break;
      case 'H':
        x = s.values[0];
        break;
      case 'V':
        y = s.values[0];
        break;
      case 'Z':
        // Closing returns to the start of the subpath: in "m10 10h5zl1 0" the last line ends at
        // (11, 10).
        x = startX, y = startY;
        break;
      default:
        x = s.values[s.count - 2];
        y = s.values[s.count - 1];
    }
  }
  return segments;
}

// Expects the output of absolutePath, since only upper-case commands are recognised. Arcs become C
// segments, or one L when degenerate, and the rest is copied.
std::vector<PathSegment> unarcPath(std::vector<PathSegment> segments) {
  std::vector<PathSegment> out;
  double x = 0, y = 0, startX = 0, startY = 0;
  bool afterCurvedArc = false;
  for (const auto& original : segments) {
    PathSegment s = original;
    // An S after an arc takes the current point as its first control point; once the arc is
    // cubic curves, S would reflect theirs, so it becomes a plain C.
    if (afterCurvedArc && s.command == 'S') {
      s.command = 'C';
      s.count = 6;
      s.values = {x, y, original.values[0], original.values[1], original.values[2], original.values[3], 0};
    }
    afterCurvedArc = false;
    if (s.command == 'A') {
      const auto curves =
          arcToCubics(x, y, s.values[5], s.values[6], s.values[3], s.values[4], s.values[0], s.values[1], s.values[2]);
      if (curves.empty()) {
        PathSegment l;
        l.command = 'L';
        l.count = 2;
        l.values[0] = s.values[5];
        l.values[1] = s.values[6];
        out.push_back(l);
      }
      // An arc drawn as a line leaves this false, because an S after a line already starts from
      // the current point.
      afterCurvedArc = !curves.empty();
      for (const auto& c : curves) {
        PathSegment cs;
        cs.command = 'C';
        cs.count = 6;
        std::copy(c.begin(), c.end(), cs.values.begin());
        out.push_back(cs);
      }
    } else {
      out.push_back(s);
    }
    // `s` is still the arc here, not its curves, so the default case reads the arc's own end
    // point.
    switch (s.command) {
      case 'M':
        x = s.values[0], y = s.values[1];
        startX = x, startY = y;
        break;
      case 'H':
        x = s.values[0];
        break;
      case 'V':
        y = s.values[0];
        break;
      case 'Z':
        x = startX, y = startY;
        break;
      default:
        x = s.values[s.count - 2];
        y = s.values[s.count - 1];
    }
  }
  return out;
}

// Writes the path with the operators m, l, c and h: "M0 0H10" gives "0 0 m" and "10 0 l", one to a
// line. PDF has no horizontal, smooth, quadratic or arc operator, so those are spelled out from
// the tracked current point.
std::string pathToPdf(std::string_view d) {
  const auto segments = absolutePath(parsePathData(d));
  std::string out;
  out.reserve(segments.size() * 24);
  double x = 0, y = 0, startX = 0, startY = 0;
  double lastCx = 0, lastCy = 0;  // the reflected control point of S or T
  // Tells whether `lastCx` and `lastCy` belong to the segment just before; after a line, move or
  // arc they are stale and must not be reflected.
  char last = 0;
  auto point = [&](double px, double py) {
    appendNumber(out, px);
    out += ' ';
    appendNumber(out, py);
    out += ' ';
  };
  auto cubic = [&](double c1x, double c1y, double c2x, double c2y, double ex, double ey) {
    point(c1x, c1y);
    point(c2x, c2y);
    point(ex, ey);
    out += "c\n";
  };
  for (const auto& s : segments) {
    const auto& v = s.values;
    char kind = s.command;
    switch (s.command) {
      case 'M':
        point(v[0], v[1]);
        out += "m\n";
        x = startX = v[0];
        y = startY = v[1];
        break;
      case 'L':
        point(v[0], v[1]);
        out += "l\n";
        x = v[0], y = v[1];
        break;
      case 'H':
        point(v[0], y);
        out += "l\n";
        x = v[0];
        break;
      case 'V':
        point(x, v[0]);
        out += "l\n";
        y = v[0];
        break;
      case 'C':
        cubic(v[0], v[1], v[2], v[3], v[4], v[5]);
        lastCx = v[2], lastCy = v[3];
        x = v[4], y = v[5];
        break;
      case 'S': {
        const bool reflect = last == 'C' || last == 'S';
        // Mirrors the previous control point through the current point: at (10, 0) with a last
        // control of (8, 3) the new one is (12, -3).
        const double c1x = reflect ? 2 * x - lastCx : x, c1y = reflect ? 2 * y - lastCy : y;
        cubic(c1x, c1y, v[0], v[1], v[2], v[3]);
        lastCx = v[0], lastCy = v[1];
        x = v[2], y = v[3];
        break;
      }
      case 'Q':
      case 'T': {
        double qx, qy;
        if (s.command == 'Q') {
          qx = v[0], qy = v[1];
        } else {
          const bool reflect = last == 'Q' || last == 'T';
          qx = reflect ? 2 * x - lastCx : x;
          qy = reflect ? 2 * y - lastCy : y;
        }
        const double ex = s.command == 'Q' ? v[2] : v[0], ey = s.command == 'Q' ? v[3] : v[1];
        // The same quadratic curve as a cubic: each control lies two thirds of the way from an end
        // to the quadratic's control. From (0, 0) through control (3, 3) to (6, 0) they are (2, 2)
        // and (4, 2).
        cubic(x + 2.0 / 3 * (qx - x), y + 2.0 / 3 * (qy - y), ex + 2.0 / 3 * (qx - ex), ey + 2.0 / 3 * (qy - ey), ex,
              ey);
        // Keeps the quadratic's control, not the cubic ones just written, because a following T
        // reflects this point.
        lastCx = qx, lastCy = qy;
        x = ex, y = ey;
        break;
      }
      case 'A': {
        const auto curves = arcToCubics(x, y, v[5], v[6], v[3], v[4], v[0], v[1], v[2]);
        if (curves.empty()) {
          point(v[5], v[6]);
          out += "l\n";
        }
        for (const auto& c : curves) cubic(c[0], c[1], c[2], c[3], c[4], c[5]);
        x = v[5], y = v[6];
        break;
      }
      case 'Z':
        out += "h\n";
        x = startX, y = startY;
        break;
    }
    last = kind;
  }
  return out;
}

// Combines a list of translate, scale and rotate into one matrix; blank text gives the identity.
// An unknown name or broken structure is reported as unsupported, wrong arguments as invalid, both
// by RenderError.
Matrix parseTransform(std::string_view text) {
  Matrix m = kIdentity;
  Scanner sc(text);
  auto unsupported = [] { throw RenderError("artwork_failed", "Unsupported artwork transform"); };
  auto invalid = [] { throw RenderError("artwork_failed", "Invalid artwork transform"); };
  while (true) {
    sc.skipSeparator();
    if (sc.done()) break;
    std::string name;
    while (!sc.done() && std::isalpha(static_cast<unsigned char>(sc.peek()))) {
      name += sc.peek();
      sc.advance();
      if (name.size() > 16) unsupported();
    }
    // Also catches an empty name, as when the text begins with a digit or a bracket. Names are
    // case-sensitive.
    if (name != "translate" && name != "scale" && name != "rotate") unsupported();
    sc.skipSpaces();
    if (sc.done() || sc.peek() != '(') unsupported();
    sc.advance();
    std::vector<double> args;
    while (true) {
      sc.skipSeparator();
      if (sc.done()) unsupported();
      if (sc.peek() == ')') {
        sc.advance();
        break;
      }
      if (!sc.atNumber() || args.size() >= 3) invalid();
      // The scanner's exception is turned into RenderError, so bad numbers reach the caller like
      // the other failures here.
      try {
        args.push_back(sc.number());
      } catch (const std::invalid_argument&) {
        invalid();
      }
    }
    Matrix t = kIdentity;
    if (name == "translate") {
      if (args.size() != 1 && args.size() != 2) invalid();
      t[4] = args[0];
      t[5] = args.size() == 2 ? args[1] : 0;
    } else if (name == "scale") {
      if (args.size() != 1 && args.size() != 2) invalid();
      t[0] = args[0];
      // A single factor scales both axes, whereas a single translate value leaves y unmoved.
      t[3] = args.size() == 2 ? args[1] : args[0];
    } else {
      if (args.size() != 1 && args.size() != 3) invalid();
      const double rad = args[0] * kTau / 360;
      const double cs = std::cos(rad), sn = std::sin(rad);
      const double cx = args.size() == 3 ? args[1] : 0, cy = args.size() == 3 ? args[2] : 0;
      // Rotation about (cx, cy), with the offset chosen so that this point stays put. For
      // "rotate(90 10 0)" the offset is (10, -10), and (10, 0) maps to itself.
      t = {cs, sn, -sn, cs, cx - cs * cx + sn * cy, cy - sn * cx - cs * cy};
    }
    // Multiplying on the right makes the last transform written act first: "scale(2)
    // translate(10)" takes x = 1 to 22, the reverse order to 12.
    m = multiply(m, t);
  }
  return m;
}

}  // namespace kirav::reports
