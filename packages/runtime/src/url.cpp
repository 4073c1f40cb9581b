/*
 * Parses, resolves and serialises URLs of the http, https, ws, wss and ftp schemes, and encodes
 * and decodes form data. parseUrl runs a state machine over the trimmed input, handing the host to
 * parseHost, which settles on an IPv6 address, an IPv4 address or a lower-case ASCII domain.
 * Components are percent-encoded as they are stored, so the Url methods only join strings. Other
 * schemes, file included, are checked for a valid authority and then kept as an opaque Url with
 * nothing but the scheme. Failure is reported as nullopt.
 */
#include "kirav/runtime/url.hpp"

#include "kirav/runtime/js-string.hpp"

#include <array>
#include <cstddef>

// The state machine follows the "basic URL parser" of the WHATWG URL Standard, section 4.4,
// restricted to special schemes without a state override. Input is processed byte by byte:
// every percent-encode set contains all code points above U+007E, so a multi-byte UTF-8
// sequence is encoded byte for byte exactly as the standard encodes its code point.

namespace kirav::runtime {
namespace {

// Compared with the raw input of parseUrl, before blanks are trimmed.
constexpr std::size_t kMaxInputBytes = 65536;

bool isAlpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(unsigned char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
unsigned char toLower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }
// The caller must have checked isHexDigit first: any other byte gives a meaningless number, not an
// error.
int hexValue(unsigned char c) {
  if (isDigit(c)) return c - '0';
  return toLower(c) - 'a' + 10;
}

// Decodes each sequence to its code point in order to reject what the bit patterns alone let
// through: overlong forms, surrogates and values above U+10FFFF. A sequence cut off by the end of
// the input fails as well.
bool validUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      n = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    for (std::size_t k = 1; k <= n; ++k) {
      if (i + k >= s.size()) return false;
      auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Indexed by the number of continuation bytes, this is the smallest code point that needs that
    // many. The bytes C0 AF decode to 0x2F, which is below 0x80 and so is refused as an overlong
    // "/".
    static constexpr std::array<std::uint32_t, 4> kMin{0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

enum class EncodeSet { C0, Fragment, Query, SpecialQuery, Path, Userinfo };

// Tells whether a byte must be percent-encoded in the given part of a URL. The sets build on each
// other: Path and SpecialQuery extend Query, and Userinfo extends Path. None contains "%", so
// escapes already in the input are kept and not encoded twice.
bool inSet(unsigned char c, EncodeSet set) {
  if (c < 0x20 || c > 0x7E) return true;
  switch (set) {
    case EncodeSet::C0:
      return false;
    case EncodeSet::Fragment:
      return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case EncodeSet::Query:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
    case EncodeSet::SpecialQuery:
      return inSet(c, EncodeSet::Query) || c == '\'';
    case EncodeSet::Path:
      // The 2024 standard adds "^"; Node 20 and current engines do not encode it yet.
      return inSet(c, EncodeSet::Query) || c == '?' || c == '`' || c == '{' || c == '}';
    case EncodeSet::Userinfo:
      return inSet(c, EncodeSet::Path) || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' ||
             (c >= '[' && c <= '^') || c == '|';
  }
  return true;
}

void appendEncoded(std::string& out, unsigned char c, EncodeSet set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  if (inSet(c, set)) {
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 15];
  } else {
    out += static_cast<char>(c);
  }
}

// Decodes in a single pass, so "%2541" becomes "%41" and not "A". A "%" without two hex digits
// after it is copied unchanged. The result may hold any byte, and parseHost checks it afterwards.
std::string percentDecode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c == '%' && i + 2 < s.size() && isHexDigit(static_cast<unsigned char>(s[i + 1])) &&
        isHexDigit(static_cast<unsigned char>(s[i + 2]))) {
      out += static_cast<char>(hexValue(static_cast<unsigned char>(s[i + 1])) * 16 +
                               hexValue(static_cast<unsigned char>(s[i + 2])));
      i += 2;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// parseUrl compares an explicit port with this one and leaves the port unset when they are equal.
std::optional<std::uint16_t> defaultPort(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

// --- hosts -----------------------------------------------------------------------------

// IPv4 number: decimal, octal with a leading "0", hexadecimal with "0x". Returns -1 on failure.
long long parseIpv4Number(std::string_view s) {
  if (s.empty()) return -1;
  int radix = 10;
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s.remove_prefix(2);
    radix = 16;
  } else if (s.size() >= 2 && s[0] == '0') {
    s.remove_prefix(1);
    radix = 8;
  }
  // A bare "0x" counts as zero. A lone "0" does not come here empty, because the octal branch
  // needs at least two characters.
  if (s.empty()) return 0;
  long long value = 0;
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    int d;
    if (radix == 16) {
      if (!isHexDigit(c)) return -1;
      d = hexValue(c);
    } else {
      if (!isDigit(c)) return -1;
      d = c - '0';
      // Makes "08" fail as octal instead of being read as decimal.
      if (d >= radix) return -1;
    }
    value = value * radix + d;
    // Anything past 2^32 fails later anyway; cap to stay far from overflow.
    if (value > (1LL << 40)) value = (1LL << 40);
  }
  return value;
}

// Returns at least one piece, an empty one for empty input, so callers may use back() without a
// check. The pieces are views into s, which must outlive them.
std::vector<std::string_view> splitDots(std::string_view s) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == '.') {
      parts.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

bool endsInNumber(std::string_view s) {
  auto parts = splitDots(s);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  std::string_view last = parts.back();
  if (!last.empty()) {
    bool allDigits = true;
    for (char c : last) allDigits = allDigits && isDigit(static_cast<unsigned char>(c));
    if (allDigits) return true;
  }
  return parseIpv4Number(last) >= 0;
}

std::optional<std::string> parseIpv4(std::string_view s) {
  auto parts = splitDots(s);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<long long> numbers;
  for (auto p : parts) {
    long long n = parseIpv4Number(p);
    if (n < 0) return std::nullopt;
    numbers.push_back(n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  // One number may use 32 bits, four leave 8 for the last. The part count is between 1 and 4 here,
  // which keeps the shift in range.
  long long limit = 1LL << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) return std::nullopt;
  long long ipv4 = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) ipv4 += numbers[i] << (8 * (3 - i));
  std::string out;
  for (int i = 3; i >= 0; --i) {
    out += std::to_string((ipv4 >> (8 * i)) & 255);
    if (i > 0) out += '.';
  }
  return out;
}

// Reads the text between the brackets into eight 16-bit pieces and writes them back in shortest
// form, brackets included. pieceIndex is the next slot to fill, and compress is the slot just
// after "::", or -1 while none has been seen. Without "::" all eight pieces must be given.
std::optional<std::string> parseIpv6(std::string_view in) {
  std::array<std::uint16_t, 8> address{};
  int pieceIndex = 0;
  int compress = -1;
  std::size_t p = 0;
  auto at = [&](std::size_t i) -> int { return i < in.size() ? static_cast<unsigned char>(in[i]) : -1; };
  if (at(p) == ':') {
    if (at(p + 1) != ':') return std::nullopt;
    p += 2;
    compress = ++pieceIndex;
  }
  while (at(p) != -1) {
    if (pieceIndex == 8) return std::nullopt;
    if (at(p) == ':') {
      // A second "::" would leave the number of zeros on each side undecided.
      if (compress != -1) return std::nullopt;
      ++p;
      compress = ++pieceIndex;
      continue;
    }
    int value = 0, length = 0;
    while (length < 4 && at(p) != -1 && isHexDigit(static_cast<unsigned char>(at(p)))) {
      value = value * 16 + hexValue(static_cast<unsigned char>(at(p)));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      if (length == 0) return std::nullopt;
      // The digits just read as hex belong to a dotted IPv4 tail, so go back and read them again
      // as decimal. The tail fills two pieces, which is why it cannot start after slot 6.
      p -= length;
      if (pieceIndex > 6) return std::nullopt;
      int numbersSeen = 0;
      while (at(p) != -1) {
        int ipv4Piece = -1;
        if (numbersSeen > 0) {
          if (at(p) == '.' && numbersSeen < 4) {
            ++p;
          } else {
            return std::nullopt;
          }
        }
        if (at(p) == -1 || !isDigit(static_cast<unsigned char>(at(p)))) return std::nullopt;
        while (at(p) != -1 && isDigit(static_cast<unsigned char>(at(p)))) {
          int number = at(p) - '0';
          if (ipv4Piece == -1) {
            ipv4Piece = number;
          } else if (ipv4Piece == 0) {
            // A zero followed by another digit, as in "01", is not allowed in the dotted tail.
            return std::nullopt;
          } else {
            ipv4Piece = ipv4Piece * 10 + number;
          }
          if (ipv4Piece > 255) return std::nullopt;
          ++p;
        }
        address[pieceIndex] = static_cast<std::uint16_t>(address[pieceIndex] * 0x100 + ipv4Piece);
        ++numbersSeen;
        if (numbersSeen == 2 || numbersSeen == 4) ++pieceIndex;
      }
      if (numbersSeen != 4) return std::nullopt;
      break;
    } else if (at(p) == ':') {
      ++p;
      // A single colon must be followed by something, so "1:" on its own fails.
      if (at(p) == -1) return std::nullopt;
    } else if (at(p) != -1) {
      return std::nullopt;
    }
    address[pieceIndex] = static_cast<std::uint16_t>(value);
    ++pieceIndex;
  }
  if (compress != -1) {
    // Moves the pieces after "::" to the end, leaving zeros in the gap. For "1::2:3" compress is 2
    // and pieceIndex is 4, so two swaps take slots 3 and 2 to slots 7 and 6.
    int swaps = pieceIndex - compress;
    pieceIndex = 7;
    while (pieceIndex != 0 && swaps > 0) {
      std::swap(address[pieceIndex], address[compress + swaps - 1]);
      --pieceIndex;
      --swaps;
    }
  } else if (pieceIndex != 8) {
    return std::nullopt;
  }
  // Serialise: compress the first longest run of two or more zero pieces.
  int bestStart = -1, bestLen = 1;
  for (int i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && address[j] == 0) ++j;
    // Strictly greater keeps the first of equal runs, and starting from a length of 1 leaves a
    // single zero written out. The pieces 1:0:0:2:0:0:0:3 become "[1:0:0:2::3]".
    if (j - i > bestLen) {
      bestStart = i;
      bestLen = j - i;
    }
    i = j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "[";
  bool ignore0 = false;
  for (int i = 0; i < 8; ++i) {
    if (ignore0 && address[i] == 0) continue;
    ignore0 = false;
    if (i == bestStart) {
      // After an earlier piece its own ":" is already written, so one more completes the "::".
      out += (i == 0) ? "::" : ":";
      ignore0 = true;
      continue;
    }
    std::string piece;
    unsigned v = address[i];
    do {
      piece.insert(piece.begin(), kHex[v & 15]);
      v >>= 4;
    } while (v != 0);
    out += piece;
    if (i != 7) out += ':';
  }
  out += ']';
  return out;
}

// Applied to a domain after percent-decoding, so "%2F" in a host is refused just as a plain "/"
// would be. A "%" found at this point is one that decoding left or produced.
bool forbiddenDomainByte(unsigned char c) {
  if (c <= 0x20 || c == 0x7F) return true;
  switch (c) {
    case '#':
    case '%':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

// The order matters: decoding comes first so that escaped letters are lower-cased and escaped
// delimiters are caught, and the number test comes last because it needs the final text.
// "EX%41MPLE" becomes "example". Non-ASCII bytes fail, whether written directly or as escapes.
std::optional<std::string> parseHost(std::string_view input) {
  if (!input.empty() && input.front() == '[') {
    if (input.back() != ']' || input.size() < 2) return std::nullopt;
    return parseIpv6(input.substr(1, input.size() - 2));
  }
  std::string domain = percentDecode(input);
  // Domain to ASCII for ASCII input is lower-casing; anything else would need IDNA.
  for (auto& ch : domain) {
    auto c = static_cast<unsigned char>(ch);
    if (c >= 0x80) return std::nullopt;
    ch = static_cast<char>(toLower(c));
  }
  if (domain.empty()) return std::nullopt;
  for (char ch : domain) {
    if (forbiddenDomainByte(static_cast<unsigned char>(ch))) return std::nullopt;
  }
  if (endsInNumber(domain)) return parseIpv4(domain);
  return domain;
}

// --- the state machine -------------------------------------------------------------------

bool isSingleDot(std::string_view s) {
  return s == "." || (s.size() == 3 && s[0] == '%' && s[1] == '2' && (s[2] == 'e' || s[2] == 'E'));
}

// Path segments keep a "%2e" from the input as it is, so the escaped spellings of ".." have to be
// recognised too. The longest of them, "%2e%2e", has six bytes, so anything longer can be turned
// away before it is copied.
bool isDoubleDot(std::string_view s) {
  auto lower = [](std::string_view v) {
    std::string o(v);
    for (auto& c : o) c = static_cast<char>(toLower(static_cast<unsigned char>(c)));
    return o;
  };
  if (s.size() > 6) return false;
  std::string l = lower(s);
  return l == ".." || l == ".%2e" || l == "%2e." || l == "%2e%2e";
}

enum class State {
  SchemeStart,
  Scheme,
  NoScheme,
  SpecialRelativeOrAuthority,
  Relative,
  RelativeSlash,
  SpecialAuthoritySlashes,
  SpecialAuthorityIgnoreSlashes,
  Authority,
  Host,
  Port,
  PathStart,
  Path,
  Query,
  Fragment,
};

// Forbidden host code points: the forbidden domain ones less C0 controls, "%" and DEL.
bool forbiddenHostByte(unsigned char c) {
  if (c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' ') return true;
  return c > 0x20 && c != '%' && c != 0x7F && forbiddenDomainByte(c);
}

// Whether the authority after "scheme:" of a file: or non-special URL parses: the only place
// where such URLs fail. Paths, queries and fragments of these schemes never fail.
bool otherAuthorityParses(std::string_view scheme, std::string_view rest) {
  const bool file = scheme == "file";
  // A backslash separates like a slash only for file:, while in other schemes it stays in the host
  // and fails the byte check below.
  auto isSlash = [&](char c) { return c == '/' || (file && c == '\\'); };
  if (rest.size() < 2 || !isSlash(rest[0]) || !isSlash(rest[1])) return true;
  rest.remove_prefix(2);
  std::size_t end = 0;
  while (end < rest.size() && !isSlash(rest[end]) && rest[end] != '?' && rest[end] != '#') ++end;
  std::string_view authority = rest.substr(0, end);
  if (file) {
    // A drive letter ("C:" or "C|") is a path, not a host.
    if (authority.size() == 2 && isAlpha(static_cast<unsigned char>(authority[0])) &&
        (authority[1] == ':' || authority[1] == '|')) {
      return true;
    }
    if (authority.empty()) return true;
    return parseHost(authority).has_value();
  }
  // The last "@" ends the credentials, since earlier ones belong to them. Credentials with no host
  // after them fail.
  std::size_t at = authority.rfind('@');
  std::string_view hostPort = at == std::string_view::npos ? authority : authority.substr(at + 1);
  if (at != std::string_view::npos && hostPort.empty()) return false;
  bool inside = false;
  std::size_t colon = std::string_view::npos;
  for (std::size_t i = 0; i < hostPort.size(); ++i) {
    // Colons inside brackets belong to an IPv6 address: in "[::1]:80" only the last one starts the
    // port.
    if (hostPort[i] == '[') inside = true;
    if (hostPort[i] == ']') inside = false;
    if (hostPort[i] == ':' && !inside) {
      colon = i;
      break;
    }
  }
  std::string_view host = hostPort.substr(0, colon);
  if (colon != std::string_view::npos) {
    if (host.empty()) return false;
    long long port = 0;
    // An empty port is accepted. The range is tested after every digit, so a long run of digits
    // cannot overflow.
    for (char d : hostPort.substr(colon + 1)) {
      if (!isDigit(static_cast<unsigned char>(d))) return false;
      port = port * 10 + (d - '0');
      if (port > 65535) return false;
    }
  }
  if (!host.empty() && host.front() == '[') {
    return host.back() == ']' && host.size() >= 2 && parseIpv6(host.substr(1, host.size() - 2)).has_value();
  }
  for (char c : host) {
    if (forbiddenHostByte(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace

// Here "special" means the schemes parseUrl takes apart fully. The URL Standard also counts file
// as special, but in this code it goes the opaque way, so do not add it without giving the state
// machine its file rules.
bool isSpecialScheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp";
}

// Parses raw, resolving it against base when it has no scheme of its own or has the same scheme
// and no "//" after it. base may be null, and then input without a scheme fails. Invalid UTF-8
// fails before anything else is looked at, which lets the states work on single bytes.
std::optional<Url> parseUrl(std::string_view raw, const Url* base) {
  if (raw.size() > kMaxInputBytes || !validUtf8(raw)) return std::nullopt;
  // An opaque base holds only its scheme, so there is nothing to resolve against and it counts as
  // no base.
  if (base != nullptr && base->opaque) base = nullptr;
  // Leading and trailing C0 controls and spaces go; tabs and newlines go everywhere.
  std::size_t b = 0, e = raw.size();
  while (b < e && static_cast<unsigned char>(raw[b]) <= 0x20) ++b;
  while (e > b && static_cast<unsigned char>(raw[e - 1]) <= 0x20) --e;
  std::string input;
  input.reserve(e - b);
  for (std::size_t i = b; i < e; ++i) {
    if (raw[i] != '\t' && raw[i] != '\n' && raw[i] != '\r') input += raw[i];
  }

  Url url;
  State state = State::SchemeStart;
  std::string buffer;
  bool atSignSeen = false, insideBrackets = false, passwordTokenSeen = false;
  const long long n = static_cast<long long>(input.size());
  // Gives -1 outside the input, so states can look ahead and treat the end as one more symbol
  // without checking bounds.
  auto cAt = [&](long long i) -> int {
    return (i >= 0 && i < n) ? static_cast<unsigned char>(input[static_cast<std::size_t>(i)]) : -1;
  };
  auto special = [&] { return isSpecialScheme(url.scheme); };
  // Does nothing on an empty path, so extra ".." segments cannot climb above the root.
  auto shortenPath = [&] {
    if (!url.path.empty()) url.path.pop_back();
  };

  // One pass handles one byte. A state that leaves its byte to the next state does --p, which the
  // loop's ++p undoes, so the same byte is seen again under the new state. The index is signed
  // because it can drop to -1 this way.
  for (long long p = 0;; ++p) {
    const int c = cAt(p);
    switch (state) {
      case State::SchemeStart:
        if (c != -1 && isAlpha(static_cast<unsigned char>(c))) {
          buffer += static_cast<char>(toLower(static_cast<unsigned char>(c)));
          state = State::Scheme;
        } else {
          state = State::NoScheme;
          --p;
        }
        break;
      case State::Scheme:
        if (c != -1 && (isAlpha(static_cast<unsigned char>(c)) || isDigit(static_cast<unsigned char>(c)) || c == '+' ||
                        c == '-' || c == '.')) {
          buffer += static_cast<char>(toLower(static_cast<unsigned char>(c)));
        } else if (c == ':') {
          url.scheme = buffer;
          buffer.clear();
          if (!special()) {
            // file: and non-special schemes: recognised, read only as far as needed to fail
            // where the standard fails (their authority), never used past the scheme.
            if (!otherAuthorityParses(url.scheme, std::string_view(input).substr(static_cast<std::size_t>(p + 1)))) {
              return std::nullopt;
            }
            url.opaque = true;
            return url;
          }
          if (base != nullptr && base->scheme == url.scheme) {
            state = State::SpecialRelativeOrAuthority;
          } else {
            state = State::SpecialAuthoritySlashes;
          }
        } else {
          buffer.clear();
          state = State::NoScheme;
          // What looked like a scheme was not one, as in "path/x", so reading starts again from
          // the first byte, which ++p makes index 0.
          p = -1;
        }
        break;
      case State::NoScheme:
        if (base == nullptr) return std::nullopt;
        state = State::Relative;
        --p;
        break;
      case State::SpecialRelativeOrAuthority:
        if (c == '/' && cAt(p + 1) == '/') {
          state = State::SpecialAuthorityIgnoreSlashes;
          ++p;
        } else {
          state = State::Relative;
          --p;
        }
        break;
      case State::Relative:
        // base is not null here: NoScheme returns without one, and SpecialRelativeOrAuthority is
        // entered only when its scheme matches.
        url.scheme = base->scheme;
        if (c == '/' || c == '\\') {
          state = State::RelativeSlash;
        } else {
          // Everything but the fragment is inherited first, then the byte decides what is
          // replaced. Empty input stops here and gives the base without its fragment, "?" replaces
          // the query, and "#" keeps the query.
          url.username = base->username;
          url.password = base->password;
          url.host = base->host;
          url.port = base->port;
          url.path = base->path;
          url.query = base->query;
          if (c == '?') {
            url.query = std::string();
            state = State::Query;
          } else if (c == '#') {
            url.fragment = std::string();
            state = State::Fragment;
          } else if (c != -1) {
            url.query.reset();
            // Drops the last segment of the base: "c" against "/a/b" gives "/a/c".
            shortenPath();
            state = State::Path;
            --p;
          }
        }
        break;
      case State::RelativeSlash:
        if (c == '/' || c == '\\') {
          state = State::SpecialAuthorityIgnoreSlashes;
        } else {
          // A single leading slash keeps the authority of the base but neither its path nor its
          // query, so the new path starts empty.
          url.username = base->username;
          url.password = base->password;
          url.host = base->host;
          url.port = base->port;
          state = State::Path;
          --p;
        }
        break;
      case State::SpecialAuthoritySlashes:
        if (c == '/' && cAt(p + 1) == '/') {
          state = State::SpecialAuthorityIgnoreSlashes;
          ++p;
        } else {
          // Missing slashes are tolerated: "http:host" and "http:/host" without a base both reach
          // the authority.
          state = State::SpecialAuthorityIgnoreSlashes;
          --p;
        }
        break;
      case State::SpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') {
          state = State::Authority;
          --p;
        }
        break;
      case State::Authority:
        if (c == '@') {
          // An earlier "@" turned out to be part of the credentials, so it is put back in encoded
          // form. In "a@b@h" the first "@" stores "a", the second adds "%40b", and the user name
          // is "a%40b".
          if (atSignSeen) buffer.insert(0, "%40");
          atSignSeen = true;
          for (char ch : buffer) {
            // Only the first colon separates name and password; later ones are encoded into the
            // password.
            if (ch == ':' && !passwordTokenSeen) {
              passwordTokenSeen = true;
              continue;
            }
            appendEncoded(passwordTokenSeen ? url.password : url.username, static_cast<unsigned char>(ch),
                          EncodeSet::Userinfo);
          }
          buffer.clear();
        } else if (c == -1 || c == '/' || c == '?' || c == '#' || c == '\\') {
          if (atSignSeen && buffer.empty()) return std::nullopt;
          p -= static_cast<long long>(buffer.size()) + 1;
          buffer.clear();
          state = State::Host;
        } else {
          buffer += static_cast<char>(c);
        }
        break;
      case State::Host:
        if (c == ':' && !insideBrackets) {
          if (buffer.empty()) return std::nullopt;
          auto host = parseHost(buffer);
          if (!host) return std::nullopt;
          url.host = *host;
          buffer.clear();
          state = State::Port;
        } else if (c == -1 || c == '/' || c == '?' || c == '#' || c == '\\') {
          --p;
          if (buffer.empty()) return std::nullopt;
          auto host = parseHost(buffer);
          if (!host) return std::nullopt;
          url.host = *host;
          buffer.clear();
          state = State::PathStart;
        } else {
          if (c == '[') insideBrackets = true;
          if (c == ']') insideBrackets = false;
          buffer += static_cast<char>(c);
        }
        break;
      case State::Port:
        if (c != -1 && isDigit(static_cast<unsigned char>(c))) {
          buffer += static_cast<char>(c);
        } else if (c == -1 || c == '/' || c == '?' || c == '#' || c == '\\') {
          // With nothing after the colon the port simply stays unset.
          if (!buffer.empty()) {
            long long port = 0;
            for (char d : buffer) {
              port = port * 10 + (d - '0');
              if (port > 65535) return std::nullopt;
            }
            if (defaultPort(url.scheme) == port) {
              url.port.reset();
            } else {
              url.port = static_cast<std::uint16_t>(port);
            }
            buffer.clear();
          }
          state = State::PathStart;
          --p;
        } else {
          return std::nullopt;
        }
        break;
      case State::PathStart:
        state = State::Path;
        if (c != '/' && c != '\\') --p;
        break;
      case State::Path:
        if (c == -1 || c == '/' || c == '\\' || c == '?' || c == '#') {
          const bool slash = (c == '/' || c == '\\');
          if (isDoubleDot(buffer)) {
            shortenPath();
            // When the dots end the path, an empty segment keeps the trailing slash: "/a/b/.."
            // becomes "/a/". If a slash follows, the next segment supplies it, so "/a/b/../c"
            // becomes "/a/c".
            if (!slash) url.path.emplace_back();
          } else if (isSingleDot(buffer) && !slash) {
            url.path.emplace_back();
          } else if (!isSingleDot(buffer)) {
            url.path.push_back(buffer);
          }
          buffer.clear();
          if (c == '?') {
            url.query = std::string();
            state = State::Query;
          } else if (c == '#') {
            url.fragment = std::string();
            state = State::Fragment;
          }
        } else {
          // The buffer holds encoded text, so the finished segment is stored without further work,
          // and a raw "/" cannot get into it.
          appendEncoded(buffer, static_cast<unsigned char>(c), EncodeSet::Path);
        }
        break;
      case State::Query:
        if (c == '#' || c == -1) {
          // Dereferencing is valid because each change to the Query state sets the query first, or
          // it would be unset here. The Fragment state relies on the same rule.
          for (char ch : buffer) appendEncoded(*url.query, static_cast<unsigned char>(ch), EncodeSet::SpecialQuery);
          buffer.clear();
          if (c == '#') {
            url.fragment = std::string();
            state = State::Fragment;
          }
        } else {
          buffer += static_cast<char>(c);
        }
        break;
      case State::Fragment:
        if (c != -1) appendEncoded(*url.fragment, static_cast<unsigned char>(c), EncodeSet::Fragment);
        break;
    }
    // At the end of input a state that did --p has p below n, so the loop goes on and lets the
    // next state see the end too. It stops only when a state has accepted the end itself.
    if (c == -1 && p >= n) break;
  }
  return url;
}

// Each segment gets a slash in front, so an empty last segment shows as a trailing slash.
std::string Url::pathname() const {
  std::string out;
  for (const auto& segment : path) {
    out += '/';
    out += segment;
  }
  return out;
}

// The port appears only when it is not the default for the scheme, since parseUrl leaves a default
// one unset.
std::string Url::origin() const {
  if (opaque) return "null";
  std::string out = scheme + "://" + host;
  if (port) out += ":" + std::to_string(*port);
  return out;
}

// The parts are stored already encoded and are joined as they are. An opaque Url gives only its
// scheme and colon, because the rest of its input was not kept. A query or fragment that is
// present but empty still writes its "?" or "#".
std::string Url::href() const {
  if (opaque) return scheme + ":";
  std::string out = scheme + "://";
  if (!username.empty() || !password.empty()) {
    out += username;
    if (!password.empty()) out += ":" + password;
    out += '@';
  }
  out += host;
  if (port) out += ":" + std::to_string(*port);
  out += pathname();
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

// Unlike href, this gives an empty string for a lone "?", and hash does the same for a lone "#".
std::string Url::search() const { return (query && !query->empty()) ? "?" + *query : std::string(); }

std::string Url::hash() const { return (fragment && !fragment->empty()) ? "#" + *fragment : std::string(); }

// Works on the bytes as given, without repairing malformed UTF-8, and writes a space as "%20". Use
// encodeFormComponent for form data, where the rules differ.
std::string encodeUriComponent(std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      std::string_view("-_.!~*'()").find(static_cast<char>(c)) != std::string_view::npos;
    if (keep) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Malformed UTF-8 is repaired before encoding, so the escapes spell valid text. A space becomes
// "+" and a real "+" becomes "%2B", which lets decodeFormPiece tell them apart.
std::string encodeFormComponent(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const std::string s = toWellFormedUtf8(text);
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
        c == '.' || c == '_') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string serializeForm(const FormPairs& pairs) {
  std::string out;
  for (const auto& [name, value] : pairs) {
    // Even a pair with empty name and value writes "=", so the text is empty only before the first
    // pair.
    if (!out.empty()) out += '&';
    out += encodeFormComponent(name);
    out += '=';
    out += encodeFormComponent(value);
  }
  return out;
}

namespace {

// An overload for plain char that, unlike the unsigned char one above, reports a non-hex character
// as -1. The argument type picks between them, so a cast at a call changes how bad digits are
// handled.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The repair comes after all escapes are decoded, because a character such as "%C3%A9" is whole
// only once its bytes stand together. A broken escape stays as literal text.
std::string decodeFormPiece(std::string_view piece) {
  std::string out;
  out.reserve(piece.size());
  for (std::size_t i = 0; i < piece.size(); ++i) {
    const char c = piece[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < piece.size() && hexValue(piece[i + 1]) >= 0 && hexValue(piece[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(piece[i + 1]) * 16 + hexValue(piece[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return toWellFormedUtf8(out);
}

}  // namespace

// Splits on "&" and on the first "=" before decoding, so an escaped "%26" or "%3D" stays inside
// its name or value. "a=b=c" gives "a" with "b=c", and "a" alone gets an empty value. Empty
// pieces, as in "a&&b", are skipped, while duplicate names are kept in order.
FormPairs parseForm(std::string_view query) {
  if (!query.empty() && query.front() == '?') query.remove_prefix(1);
  FormPairs pairs;
  while (true) {
    const auto amp = query.find('&');
    const std::string_view piece = query.substr(0, amp);
    if (!piece.empty()) {
      const auto eq = piece.find('=');
      if (eq == std::string_view::npos)
        pairs.emplace_back(decodeFormPiece(piece), std::string());
      else
        pairs.emplace_back(decodeFormPiece(piece.substr(0, eq)), decodeFormPiece(piece.substr(eq + 1)));
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return pairs;
}

}  // namespace kirav::runtime
