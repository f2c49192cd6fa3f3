/*
 * Lists the process's writable regions from /proc/self/maps, then reads each in chunks through
 * /proc/self/mem and searches the copy. A match counts only when it starts outside the left-out
 * ranges. An empty needle and a memory file that cannot be opened both give true, so a test that
 * expects false fails instead of passing without a scan.
 */
#include "tests/support/memory_scan.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace oru::testing {

bool MemoryHolds(std::string_view needle, const std::vector<std::pair<uintptr_t, uintptr_t>>& skip) {
  if (needle.empty()) return true;
  // Regions larger than this are a sanitizer's shadow memory, not the heap.
  constexpr uintptr_t kLargest = uintptr_t{1} << 30;
  constexpr size_t kChunk = 1 << 20;
  std::vector<char> buf(kChunk + needle.size());
  std::vector<std::pair<uintptr_t, uintptr_t>> left_out = skip;
  // The buffer receives copies of what is read, so a match in it would prove nothing.
  left_out.emplace_back(reinterpret_cast<uintptr_t>(buf.data()), reinterpret_cast<uintptr_t>(buf.data() + buf.size()));

  std::vector<std::pair<uintptr_t, uintptr_t>> regions;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    std::istringstream in(line);
    std::string range, perms, offset, device, inode, path;
    in >> range >> perms >> offset >> device >> inode;
    std::getline(in >> std::ws, path);
    // The main thread's stack is listed as "[stack]" and drops out here, as do mappings of files.
    if (perms != "rw-p" || !(path.empty() || path == "[heap]")) continue;
    const size_t dash = range.find('-');
    const uintptr_t begin = std::stoull(range.substr(0, dash), nullptr, 16);
    const uintptr_t end = std::stoull(range.substr(dash + 1), nullptr, 16);
    if (end - begin <= kLargest) regions.emplace_back(begin, end);
  }

  const int mem = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
  if (mem < 0) return true;  // nothing can be shown clean
  bool found = false;
  for (auto [begin, end] : regions) {
    for (uintptr_t at = begin; at < end && !found; at += kChunk) {
      // Chunks overlap by one byte less than the needle, so a match across a boundary is seen
      // whole: for 32 bytes, each read takes up to 1048576 + 31 while `at` moves by 1048576.
      const size_t want = std::min<uintptr_t>(kChunk + needle.size() - 1, end - at);
      ssize_t got = ::pread(mem, buf.data(), want, static_cast<off_t>(at));
      if (got <= 0) break;
      for (const char* p = buf.data(); !found;) {
        const char* last = buf.data() + got;
        p = static_cast<const char*>(memmem(p, static_cast<size_t>(last - p), needle.data(), needle.size()));
        if (p == nullptr) break;
        const uintptr_t where = at + static_cast<uintptr_t>(p - buf.data());
        found = std::none_of(left_out.begin(), left_out.end(),
                             [&](const auto& r) { return where >= r.first && where < r.second; });
        // A match in a left-out range does not end the search; it goes on one byte further.
        ++p;
      }
    }
    if (found) break;
  }
  ::close(mem);
  return found;
}

}  // namespace oru::testing
