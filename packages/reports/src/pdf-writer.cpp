/*
 * Collects PDF objects in memory and writes them out as one file. Callers reserve or add objects,
 * use the returned numbers in references, and call finish last; it lays the objects out in number
 * order and records their byte offsets for the cross-reference table. The free functions format
 * numbers, strings and compressed data for object bodies. No clock or random value enters the
 * output.
 */
#include "pdf-writer.hpp"

#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "kirav/reports/report-assets.hpp"
#include "kirav/runtime/bytes.hpp"

namespace kirav::reports::pdf {

int Writer::reserve() {
  objects_.emplace_back();
  filled_.push_back(false);
  // The size after the push is the number, so numbering starts at 1; PDF keeps object 0 for the
  // free list.
  return static_cast<int>(objects_.size());
}

void Writer::set(int id, std::string body) {
  // at() throws on a number that was never reserved. Setting the same number again replaces the
  // body.
  objects_.at(static_cast<std::size_t>(id - 1)) = std::move(body);
  filled_.at(static_cast<std::size_t>(id - 1)) = true;
}

int Writer::add(std::string body) {
  const int id = reserve();
  set(id, std::move(body));
  return id;
}

void Writer::setStream(int id, std::string_view dict, std::string_view data, bool compress) {
  std::string body = "<<";
  body += dict;
  std::string packed;
  std::string_view payload = data;
  if (compress) {
    packed = deflate(data);
    payload = packed;
    body += "/Filter/FlateDecode";
  }
  // Length counts the payload after compression and leaves out the line break before endstream.
  body += "/Length " + std::to_string(payload.size()) + ">>\nstream\n";
  body.append(payload);
  body += "\nendstream";
  set(id, std::move(body));
}

int Writer::addStream(std::string_view dict, std::string_view data, bool compress) {
  const int id = reserve();
  setStream(id, dict, data, compress);
  return id;
}

std::string Writer::finish(int catalog, int info) const {
  std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets(objects_.size());
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    // A reserved but unfilled object would leave references to it dangling, so the whole file is
    // refused.
    if (!filled_[i]) throw RenderError("encoding_failed", "PDF object unavailable");
    offsets[i] = out.size();
    out += std::to_string(i + 1) + " 0 obj\n";
    out += objects_[i];
    out += "\nendobj\n";
  }
  const std::size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objects_.size() + 1) + "\n0000000000 65535 f \n";
  char line[24];
  for (std::size_t off : offsets) {
    // A cross-reference entry must be exactly 20 bytes: 10 offset digits, 5 generation digits, the
    // letter, separators and a two-byte ending. Readers find entries by that fixed size.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
    out += line;
  }
  // The identifier is a digest of everything above, so it changes exactly when the content does.
  const std::string id = runtime::sha256Hex(std::string_view(out)).substr(0, 32);
  out += "trailer\n<</Size " + std::to_string(objects_.size() + 1) + "/Root " + std::to_string(catalog) + " 0 R/Info " +
         std::to_string(info) + " 0 R/ID[<" + id + "><" + id + ">]>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

std::string deflate(std::string_view data) {
  // compressBound gives the worst case; compress2 then puts the real length into size, and the
  // string is cut to it.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                static_cast<uLong>(data.size()), 6) != Z_OK) {
    throw RenderError("encoding_failed", "PDF stream compression failed");
  }
  out.resize(size);
  return out;
}

void appendNum(std::string& out, double v) {
  if (!std::isfinite(v)) v = 0;
  // Such values would print as 0.0000 or -0.0000, so they are written as a plain 0.
  if (std::abs(v) < 5e-5) {
    out += '0';
    return;
  }
  char buf[40];
  // 12.5 prints as 12.5000 and is trimmed to 12.5. For 100 the trimming stops at the point, which
  // is then removed, so the zeros of 100 stay.
  std::snprintf(buf, sizeof buf, "%.4f", v);
  std::size_t len = std::char_traits<char>::length(buf);
  while (len > 0 && buf[len - 1] == '0') --len;
  if (len > 0 && buf[len - 1] == '.') --len;
  out.append(buf, len);
}

std::string num(double v) {
  std::string s;
  appendNum(s, v);
  return s;
}

void appendUtf16Hex(std::string& out, char32_t cp) {
  char buf[16];
  if (cp >= 0x10000) {
    // Characters beyond the 16-bit range become a surrogate pair: U+1F600 leaves 0xF600, which
    // gives D83D and DE00.
    const char32_t v = cp - 0x10000;
    std::snprintf(buf, sizeof buf, "%04X%04X", static_cast<unsigned>(0xD800 + (v >> 10)),
                  static_cast<unsigned>(0xDC00 + (v & 0x3FF)));
  } else {
    std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(cp));
  }
  out += buf;
}

std::string utf16HexString(std::u32string_view text) {
  std::string out = "<FEFF";
  for (char32_t cp : text) appendUtf16Hex(out, cp);
  out += '>';
  return out;
}

std::string literalString(std::string_view text) {
  std::string out = "(";
  // The unsigned type keeps bytes above 0x7F positive for the range test and the octal format.
  for (unsigned char c : text) {
    if (c == '(' || c == ')' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c > 0x7E) {
      char buf[8];
      // Three digits are written each time, so a digit following in the text isn't read as part of
      // the escape; a line feed becomes \012.
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += ')';
  return out;
}

}  // namespace kirav::reports::pdf
