#pragma once
// URL parsing after the WHATWG URL Standard, for the special schemes the service policy deals
// with (http, https, ws, wss, ftp): the same href, origin and pathname a browser or Node's
// `new URL()` gives, so that a URL test in the core agrees with the one in the page.
//
// Limits, each failing closed: hosts must be ASCII after percent-decoding (no IDNA mapping);
// "file:" and non-special schemes are recognised by their scheme only (`opaque` is set and
// nothing past the scheme is read); input must be valid UTF-8 and at most 65536 bytes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kirav::runtime {

struct Url {
  std::string scheme;                   // lower case, without ":"
  bool opaque = false;                  // a scheme this parser does not read past; only `scheme` is set
  std::string username;                 // percent-encoded
  std::string password;                 // percent-encoded
  std::string host;                     // serialised: domain in lower case, dotted IPv4, or "[v6]"
  std::optional<std::uint16_t> port;    // absent for the scheme's default port
  std::vector<std::string> path;        // percent-encoded segments
  std::optional<std::string> query;     // without "?"
  std::optional<std::string> fragment;  // without "#"

  std::string href() const;      // the full serialisation
  std::string origin() const;    // scheme://host[:port], or "null" for opaque URLs
  std::string pathname() const;  // "/" + segments joined by "/"
  std::string search() const;    // "" or "?" + query when the query is not empty (as URL.search)
  std::string hash() const;      // "" or "#" + fragment when the fragment is not empty (as URL.hash)
};

// Parses `input`, relative to `base` when given. Returns nothing where the standard fails.
std::optional<Url> parseUrl(std::string_view input, const Url* base = nullptr);

// Whether `scheme` is one of the special schemes read in full here.
bool isSpecialScheme(std::string_view scheme);

// encodeURIComponent of UTF-8 bytes: every byte but A-Z a-z 0-9 and -_.!~*'() percent-encoded.
std::string encodeUriComponent(std::string_view text);

// application/x-www-form-urlencoded, as URLSearchParams: serialising keeps A-Z a-z 0-9 and
// *-._, writes a space as "+" and percent-encodes every other byte (ill-formed UTF-8 first
// becomes U+FFFD); parsing splits on "&", drops empty pieces, splits each at its first "=",
// reads "+" as a space, decodes %XX and leaves any other "%" as it is.
using FormPairs = std::vector<std::pair<std::string, std::string>>;
std::string encodeFormComponent(std::string_view text);
std::string serializeForm(const FormPairs& pairs);
FormPairs parseForm(std::string_view query);

}  // namespace kirav::runtime
