// kirav search route: what a search address holds (its state read with the defaults), the address
// written back from that state, and the multi_search body the search screen sends for it.

#include <string>

#include "command.hpp"
#include "kirav/literature/search.hpp"
#include "kirav/runtime/json-text.hpp"
#include "kirav/runtime/number-text.hpp"

namespace kirav::cli {
namespace {

namespace kl = literature;
using Json = nlohmann::ordered_json;

// Takes one search address, reads it into a search state, and derives from that state a rewritten
// address and a request body, printed as text or JSON. The address is parsed once and the later
// values come from the parsed state, so the printed url can differ from the text that was typed. A
// missing or oversized address is a usage error, while one that does not parse as a search address
// ends with status 1.
constexpr std::size_t kMaxAddressBytes = 65536;

int runRoute(Invocation& inv) {
  std::span<const std::string> rest = inv.args;
  std::optional<std::string> address;
  // A bare first word is the address and is cut from rest, so that Options::parse sees only what
  // follows it. A first argument starting with "--" is left to the parser.
  if (!rest.empty() && !rest.front().starts_with("--")) {
    address = rest.front();
    rest = rest.subspan(1);
  }
  const Options o = Options::parse(rest);
  o.expectOnly({"address"});
  // The bare word wins: --address is read only when no word was given.
  if (!address) address = o.get("address");
  if (!address) throw UsageError("Give the search address, such as \"/search?verse%5Bquery%5D=agni\".");
  // The size is that of the encoded text, so %5B counts as three bytes. Exactly 65536 bytes still
  // pass.
  if (address->size() > kMaxAddressBytes) throw UsageError("The address is longer than 65536 bytes.");
  const auto state = kl::searchRouteFromAddress(*address);
  if (!state) {
    if (o.json())
      printJson(inv.out, {{"address", address->substr(0, 8192)}, {"search", false}});
    else
      inv.out << "not a search address (the path must be /search)\n";
    return 1;
  }
  const std::string url = kl::searchRouteURL(*state);
  // Alpha goes into the request as it stands, but similarity is first turned into a distance
  // threshold. The state printed below keeps the similarity value itself.
  const kl::SearchRequest request{state->query, state->page, state->literature, state->controls.alpha,
                                  kl::searchDistanceThreshold(state->controls.similarity)};
  const Json body = kl::multiSearchBody(request);
  Json literature = Json::array();
  for (const auto& n : state->literature) literature.push_back(n);
  Json stateJson = {{"query", state->query},
                    {"page", state->page},
                    {"literature", literature},
                    {"alpha", state->controls.alpha},
                    {"similarity", state->controls.similarity},
                    {"script", std::string(kl::searchScriptName(state->controls.script))}};
  if (o.json()) {
    // The echoed address is cut to 8192 bytes; the state, url and body come from the full one.
    printJson(
        inv.out,
        {{"address", address->substr(0, 8192)}, {"search", true}, {"state", stateJson}, {"url", url}, {"body", body}});
    return 0;
  }
  inv.out << "query: " << state->query << "\n"
          << "page: " << state->page << "\n"
          << "literature: ";
  for (std::size_t i = 0; i < state->literature.size(); ++i) inv.out << (i ? ", " : "") << state->literature[i];
  inv.out << "\n"
          << "intelligence: " << runtime::numberToString(state->controls.alpha) << "\n"
          << "similarity: " << runtime::numberToString(state->controls.similarity) << "\n"
          << "script: " << kl::searchScriptName(state->controls.script) << "\n"
          << "url: " << url << "\n"
          << "body: " << runtime::writeJson(body) << "\n";
  return 0;
}

const Registrar kRoute{{"search route", "the state, address and request of a search address",
                        "Usage: kirav search route ADDRESS [--json]\n\n"
                        "Reads a verse search address such as\n"
                        "/search?verse%5Bquery%5D=agni&alpha=0.5 the way the search screen does\n"
                        "(out-of-range values take their defaults), and prints its state, the\n"
                        "address written back from it and the multi_search body sent to the\n"
                        "search service (the search-only key travels in a header and is not\n"
                        "part of it). Exits 1 when the path is not /search.\n",
                        &runRoute}};

}  // namespace
}  // namespace kirav::cli
