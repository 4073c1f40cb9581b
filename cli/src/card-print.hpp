#pragma once
// Card contexts on a terminal: the title, then each detail as "key  value", lists one item a
// line (multi-line items indented).

#include <ostream>

#include "kirav/runtime/json-text.hpp"

namespace kirav::cli {

void printCardContext(std::ostream& out, const runtime::Json& context);

}  // namespace kirav::cli
