// An authored body read into the page's checked tree: a blog post of about 10 KB and one near
// the 256,000-byte limit, both with tags, links, images, lists and a table.

#include <benchmark/benchmark.h>

#include <string>

#include "kirav/literature/authored.hpp"

namespace kl = kirav::literature;

namespace {

std::string body(std::size_t bytes) {
  const std::string section =
      "## Chapter\n\nStart with {% devanagari text=\"धर्मक्षेत्रे कुरुक्षेत्रे समवेता युयुत्सवः\" /%} and read *slowly*, "
      "then follow [the verse](/bhagavad-gita/1/1) or [a note](https://example.org/n).\n\n"
      "{% image src=\"/images/gita.png\" srcDark=\"/images/gita-dark.png\" alt=\"A page\" width=1200 height=800 /%}\n\n"
      "- one\n- two `code`\n\n| a | b |\n|---|:-:|\n| 1 | {% devanagari text=\"योग\" /%} |\n\n";
  std::string out;
  while (out.size() + section.size() < bytes) out += section;
  return out;
}

void run(benchmark::State& state) {
  const std::string text = body(static_cast<std::size_t>(state.range(0)));
  const kl::AuthoredContext context{"https://kirav.sh/blog/post", "https://kirav.sh", {"https://kirav.sh"}};
  for (auto _ : state) {
    auto tree = kl::authoredContentTree(text, context);
    if (!tree.tree) state.SkipWithError(tree.error.c_str());
    benchmark::DoNotOptimize(tree);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

}  // namespace

BENCHMARK(run)->Name("authored_content_tree")->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);
