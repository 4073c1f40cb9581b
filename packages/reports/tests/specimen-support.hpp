/*
 * Gives the PDF tests their common steps. pageFrame and textOp build a small DrawReport in memory,
 * writeFile puts the drawn bytes into a scratch directory, and run hands that file to an outside
 * tool and returns what it printed. scratchDir creates its directory but leaves the removal to the
 * calling test.
 */
#pragma once
// Shared by the PDF checks: building small reports to draw, running the Debian PDF tools, and
// reading files.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "kirav/reports/pdf-pages.hpp"

namespace kirav::reports::testing {

inline std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const std::filesystem::path& p, const std::string& bytes) {
  std::filesystem::create_directories(p.parent_path());
  // The unnamed stream closes at the end of this statement, so the bytes are in the file when a
  // tool is started on it.
  std::ofstream(p, std::ios::binary) << bytes;
}

// Runs a shell command built only from the test's own paths; returns its standard output and
// sets `status` to its exit status.
inline std::string run(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* f = popen(command.c_str(), "r");
  if (!f) return out;
  char buf[65536];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  const int rc = pclose(f);
  // A shell ended by a signal has no exit code and is given as -1. When popen fails, the function
  // has already returned and `status` keeps the caller's value.
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

inline std::filesystem::path scratchDir(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() / ("kirav-reports-" + name + "-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

inline std::filesystem::path artifactsDir() {
  return std::filesystem::path(KIRAV_SOURCE_ROOT) / "build" / "artifacts" / "reports";
}

inline DrawOperation textOp(double x, double y, std::string text, FontRole font = FontRole::regular, double size = 11) {
  DrawOperation op;
  op.kind = DrawKind::text;
  op.x = x;
  op.y = y;
  op.width = 400;
  // A line height of 1.3 times the size: 14.3 for the default of 11.
  op.height = size * 1.3;
  op.text = std::move(text);
  op.font = font;
  op.size = size;
  op.color = {0.09, 0.1, 0.12};
  return op;
}

inline DrawReport pageFrame(std::size_t pages) {
  DrawReport r;
  r.artworkVersion = std::string(REPORT_ARTWORK_VERSION);
  r.header.height = 30;
  r.header.operations.push_back(textOp(200, 4, "ॐ श्री गणेशाय नमः", FontRole::sanskrit, 12));
  r.footer.height = 18;
  r.footer.operations.push_back(textOp(470, 2, "kirav", FontRole::mono, 9));
  DrawOperation link;
  link.kind = DrawKind::link;
  link.x = 470;
  link.y = 2;
  link.width = 50;
  link.height = 12;
  link.href = "https://kirav.sh/";
  r.footer.operations.push_back(link);
  const double h = r.geometry.height - r.geometry.topBand - r.geometry.bottomBand;
  // Page p covers p * h to (p + 1) * h of one tall column, so the slices meet without gap or
  // overlap.
  for (std::size_t p = 0; p < pages; ++p) r.pages.push_back({p * h, (p + 1) * h});
  return r;
}

}  // namespace kirav::reports::testing
