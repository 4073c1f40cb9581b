#pragma once
// A small PDF 1.7 object writer: numbered objects, Flate-compressed streams, a classic
// cross-reference table, and a file identifier from a digest of the body, so the same
// drawing gives the same bytes.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kirav::reports::pdf {

class Writer {
 public:
  // Reserves an object number to fill in later (so pages can be named before they exist).
  int reserve();
  void set(int id, std::string body);
  int add(std::string body);
  // A stream object; `dict` is the dictionary's inner keys without /Length and /Filter.
  void setStream(int id, std::string_view dict, std::string_view data, bool compress = true);
  int addStream(std::string_view dict, std::string_view data, bool compress = true);
  // The whole file; every reserved object must have been set.
  std::string finish(int catalog, int info) const;

 private:
  std::vector<std::string> objects_;  // index = id - 1
  std::vector<bool> filled_;
};

std::string deflate(std::string_view data);
// A PDF number with at most four decimals and no exponent.
std::string num(double v);
void appendNum(std::string& out, double v);
// <FEFF...> hex text string of UTF-32 characters as UTF-16BE.
std::string utf16HexString(std::u32string_view text);
void appendUtf16Hex(std::string& out, char32_t cp);
// A literal string with its delimiters and backslashes escaped; bytes above 0x7E as octal.
std::string literalString(std::string_view text);

}  // namespace kirav::reports::pdf
