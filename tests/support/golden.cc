#include "tests/support/golden.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run_oru.h"

namespace oru::testing {

namespace {

namespace fs = std::filesystem;

// The lines of a text, each with its line feed; the last one lacks it when
// the text does not end in one.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    end = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end);
  }
  return lines;
}

void AddLine(std::ostringstream& out, char mark, std::string_view line) {
  out << mark;
  if (line.ends_with('\n')) {
    out << line;
  } else {
    out << line << "\n\\ No newline at end of file\n";
  }
}

bool Updating() {
  const char* v = std::getenv(kUpdateGoldens);
  return v != nullptr && std::string_view(v) == "1";
}

// Writes to a temporary file beside `path` and renames it over `path`.
void WriteFile(const fs::path& path, const std::string& text) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  ASSERT_FALSE(ec) << "cannot make " << path.parent_path() << ": " << ec.message();
  const fs::path tmp = path.string() + ".tmp-" + std::to_string(getpid());
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    ASSERT_TRUE(out) << "cannot write " << tmp;
  }
  fs::rename(tmp, path, ec);
  if (ec) fs::remove(tmp);
  ASSERT_FALSE(ec) << "cannot replace " << path << ": " << ec.message();
}

}  // namespace

fs::path TestdataPath(const std::string& name) { return fs::path(ORU_SOURCE_DIR) / "tests" / "testdata" / name; }

std::string FirstDifference(const std::string& want, const std::string& got, size_t max_lines) {
  if (want == got) return "";
  const auto a = Lines(want);
  const auto b = Lines(got);
  size_t prefix = 0;
  while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) ++prefix;
  size_t suffix = 0;
  while (suffix < a.size() - prefix && suffix < b.size() - prefix &&
         a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix]) {
    ++suffix;
  }
  constexpr size_t kContext = 3;
  const size_t from = prefix - std::min(prefix, kContext);
  const size_t a_end = a.size() - suffix;
  const size_t b_end = b.size() - suffix;
  const size_t after = std::min(suffix, kContext);
  std::ostringstream out;
  // A range of no lines starts at the line before it, as in any unified diff.
  auto range = [&](size_t lines) {
    const size_t count = prefix - from + lines + after;
    return std::to_string(count == 0 ? from : from + 1) + "," + std::to_string(count);
  };
  out << "@@ -" << range(a_end - prefix) << " +" << range(b_end - prefix) << " @@\n";
  for (size_t i = from; i < prefix; ++i) AddLine(out, ' ', a[i]);
  auto changed = [&](char mark, const std::vector<std::string_view>& lines, size_t end) {
    const size_t shown = std::min(end - prefix, max_lines);
    for (size_t i = prefix; i < prefix + shown; ++i) AddLine(out, mark, lines[i]);
    if (end - prefix > shown) out << mark << "... (" << (end - prefix - shown) << " more)\n";
  };
  changed('-', a, a_end);
  changed('+', b, b_end);
  for (size_t i = a_end; i < a_end + after; ++i) AddLine(out, ' ', a[i]);
  return out.str();
}

void ExpectGoldenFile(const fs::path& path, const std::string& got) {
  if (Updating()) {
    WriteFile(path, got);
    return;
  }
  if (FileMode(path.string()) < 0) {
    ADD_FAILURE() << "golden " << path.string() << " cannot be read; " << kUpdateGoldens << "=1 writes it";
    return;
  }
  const std::string want = ReadWholeFile(path.string());
  if (want == got) return;
  ADD_FAILURE() << "golden " << path.string() << " differs from what the test got (" << kUpdateGoldens
                << "=1 rewrites it after a deliberate change):\n--- " << path.filename().string() << "\n+++ got\n"
                << FirstDifference(want, got);
}

void ExpectGolden(const std::string& name, const std::string& got) { ExpectGoldenFile(TestdataPath(name), got); }

}  // namespace oru::testing
