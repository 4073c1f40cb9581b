#pragma once
// Text for the manual pages both programs write (kirav(1), kirav-sh(1)).

#include <string>
#include <string_view>

namespace kirav::runtime {

// `text` safe in roff: a backslash and a minus sign are escaped, and a line's leading dot or
// quote loses its meaning as a request.
std::string roffText(std::string_view text);

}  // namespace kirav::runtime
