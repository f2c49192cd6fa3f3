// Looks through the process's own writable memory for bytes that should no
// longer be anywhere: a secret that was to be wiped before it was freed.
// Freed heap blocks keep their bytes, so a secret that was not wiped is
// found after its owner has gone.
//
//   EXPECT_FALSE(oru::testing::MemoryHolds(std::string_view(key, 32), {server.StackRange()}));
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace oru::testing {

// Whether a private writable mapping of the process (the heaps, anonymous
// memory, thread stacks) holds `needle`; the main thread's stack, where a
// test keeps its needles, and the `skip` ranges are left out. Reads go
// through /proc/self/mem, so freed memory is read without touching it.
bool MemoryHolds(std::string_view needle, const std::vector<std::pair<uintptr_t, uintptr_t>>& skip = {});

}  // namespace oru::testing
