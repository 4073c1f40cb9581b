// Outside text as an authored body: the tag scanner, the Markdown tree and the destination rules.
// None may crash, hang or leave its bounds, and a checked tree never holds a refused destination.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kirav/literature/authored.hpp"
#include "kirav/runtime/json-text.hpp"

namespace kl = kirav::literature;
using kirav::runtime::Json;

namespace {

void checkDestinations(const Json& node) {
  if (!node.is_object()) return;
  const std::string& name = node["name"].get_ref<const std::string&>();
  if (node.contains("attributes")) {
    for (const auto& [key, value] : node["attributes"].items()) {
      const bool source =
          key == "href" || ((name == "img" || name == "image") &&
                            (key == "src" || key == "srcDark" || key == "mobileSrc" || key == "mobileSrcDark"));
      if (!source || !value.is_string()) continue;
      const std::string& href = value.get_ref<const std::string&>();
      const bool https = href.rfind("https://", 0) == 0;
      const bool mail = name == "a" && href.rfind("mailto:", 0) == 0;
      if (!https && !mail) std::abort();
      if (name != "a" && href.rfind("https://kirav.sh/", 0) != 0) std::abort();  // the one image origin
    }
  }
  for (const auto& child : node["children"]) checkDestinations(child);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  static const kl::AuthoredContext context{"https://kirav.sh/blog/post", "https://kirav.sh", {"https://kirav.sh"}};
  kl::AuthoredLimits limits;
  limits.maxBytes = 64 * 1024;
  const auto raw = kl::readAuthoredTree(body, limits);
  const auto checked = kl::authoredContentTree(body, context, limits);
  if (raw.tree.has_value() != checked.tree.has_value()) std::abort();
  if (checked.tree) {
    checkDestinations(*checked.tree);
    (void)kirav::runtime::writeJson(*checked.tree);
  }
  (void)kl::authoredUrl(body, "https://kirav.sh/blog/post", kl::AuthoredUrlKind::Link);
  return 0;
}
