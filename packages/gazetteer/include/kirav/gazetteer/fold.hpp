#pragma once
// The search form of a place name, shared by the packer that builds the index and the search
// that reads it: compatibility-decomposed, case-folded, Latin diacritics and the Devanagari
// nukta removed, the letters that do not decompose (ø, ł, æ, ...) spelt in plain Latin, and
// punctuation and spacing reduced to single spaces. "Zürich", "ZURICH" and "zurich" fold alike;
// so do "São Paulo" and "Sao-Paulo".

#include <string>
#include <string_view>

namespace kirav::gazetteer {

// Any bytes: invalid UTF-8 reads as U+FFFD, never a failure.
std::string foldForSearch(std::string_view text);

}  // namespace kirav::gazetteer
