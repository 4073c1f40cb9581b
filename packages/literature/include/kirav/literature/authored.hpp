#pragma once
// Authored content: the bodies of blog posts and document chapters. A body is Markdown with two
// self-closing tags in the stored texts' syntax,
//
//   {% devanagari text="धर्मक्षेत्रे" blockquote=true script="devanagari" /%}
//   {% image src="https://kirav.sh/images/gita.png" alt="A page" width=1200 height=800 /%}
//
// read into the JSON tree the page's AuthoredContent component draws. Raw HTML is never markup:
// it stays text. A body that cannot be read, or whose tags break the rules below, has no tree,
// and the page shows "Something went wrong" with the text's web address instead.
//
// The tree: the root is {"name": "article", "children": [...]}; an element is
// {"name", "attributes"?, "children"}, a text is a JSON string (see kirav/runtime/markdown.hpp
// for the Markdown elements). The tags are the elements "devanagari" (attributes `text`,
// `blockquote` (default false), `script` (default "devanagari")) and "image" (`src`, `srcDark`,
// `mobileSrc`, `mobileSrcDark`, `alt`, `trail` texts, `width`, `height` numbers), inside a
// paragraph when they share their line with other text, else blocks of their own.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kirav/runtime/json-text.hpp"

namespace kirav::literature {

struct AuthoredLimits {
  std::size_t maxBytes = 256'000;         // the body, in bytes
  std::size_t maxTags = 1'000;            // tags in one body
  std::size_t maxAttributeUnits = 8'192;  // one attribute's text, in UTF-16 units
  int maxDepth = 32;                      // blocks and inlines inside each other
  std::size_t maxNodes = 20'000;          // parts of the whole tree
};

// The tree, or why there is none (for diagnostics; never shown to the reader).
struct AuthoredResult {
  std::optional<runtime::Json> tree;
  std::string error;
};

// The body's tree as written: destinations unresolved, nothing removed. The same tree Markdoc
// gives with the two tags configured, but for the departures listed in authored.cpp.
AuthoredResult readAuthoredTree(std::string_view body, const AuthoredLimits& limits = {});

// Where links and images of a body may lead.
struct AuthoredContext {
  // The text's canonical web address, against which relative destinations are resolved:
  // "https://kirav.sh/blog/reading-the-gita", "https://kirav.sh/docs/reading-guide/1".
  std::string canonicalAddress;
  // The site's own origin ("https://kirav.sh"): links to it open inside the application.
  std::string siteOrigin;
  // Origins images may load from; empty allows every HTTPS origin.
  std::vector<std::string> imageOrigins;
};

enum class AuthoredUrlKind { Link, Image };

// A destination resolved against `base` (an absolute URL), kept only when it is HTTPS without a
// user name or password, or, for links only, a "mailto:" address. The resolved href as WHATWG
// URL serialises it, or nothing.
std::optional<std::string> authoredUrl(std::string_view target, std::string_view base, AuthoredUrlKind kind);

// The in-application path and query ("/bhagavad-gita/2/47?view=x") of a resolved link, or nothing
// when it must open outside: another origin, a fragment, a path under "/storage/" or a file
// (.pdf .png .jpg .jpeg .webp .gif .svg .mp3 .mp4 .ogg .wav .webm).
std::optional<std::string> authoredDestination(std::string_view href, std::string_view siteOrigin);

// A stored blog or document body as the page's tree, with every destination checked:
// - "a": `href` is the resolved destination, and `internal` its in-application path when it has
//   one; a link whose destination is refused becomes its content, as plain text;
// - "img" (Markdown images): `src` resolved, or the image becomes its alt text;
// - "image": each of the four sources resolved and kept only when allowed (an image origin of
//   the context); an image with none left is dropped.
// This is what the document and blog screens send to the page.
AuthoredResult authoredContentTree(std::string_view body, const AuthoredContext& context,
                                   const AuthoredLimits& limits = {});

// The same destination rules over any tree in the page's form, such as an assistant answer's
// Markdown (runtime::markdownRenderTree): links and images resolved against
// `context.canonicalAddress` (the site's origin for answers) and refused ones made text.
runtime::Json checkAuthoredDestinations(runtime::Json tree, const AuthoredContext& context);

}  // namespace kirav::literature
