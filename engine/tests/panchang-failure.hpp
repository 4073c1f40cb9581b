#pragma once
// "CODE: message" of the PanchangError that `f` raises, or "" when it returns normally, so a
// table of cases can name the expected failure in one text.

#include <string>

#include "kirav/engine/errors.hpp"

namespace kirav::engine {

template <class F>
std::string failure(F&& f) {
  try {
    f();
  } catch (const PanchangError& e) {
    return std::string(e.codeText()) + ": " + e.what();
  }
  return "";
}

}  // namespace kirav::engine
