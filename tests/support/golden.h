// Expected texts kept in files (goldens) rather than in the test source.
// A check compares what a test got with its golden; with the environment
// switch ORU_UPDATE_GOLDENS=1 it writes what it got to the file instead, so a
// deliberate change of output is made by a run of the tests and reviewed as
// a diff (every test that checks a help golden has "Help" in its name):
//
//   cd build && ORU_UPDATE_GOLDENS=1 ctest -R Help && git diff ../tests/testdata
//
//   ExpectGolden("help/compute_disk.txt", r.out);
#pragma once

#include <filesystem>
#include <string>

namespace oru::testing {

// The switch that rewrites goldens instead of comparing with them.
inline constexpr char kUpdateGoldens[] = "ORU_UPDATE_GOLDENS";

// A golden named relative to tests/testdata ("help/vpc.txt").
std::filesystem::path TestdataPath(const std::string& name);

// Compares `got` with the golden file at `path`, byte for byte. A mismatch
// (or a missing file) fails the test with the first lines that differ, as a
// unified diff of the golden against what the test got. Under the switch the
// file (and its directory) is written atomically and nothing is compared.
void ExpectGoldenFile(const std::filesystem::path& path, const std::string& got);

// ExpectGoldenFile of the golden `name` under tests/testdata.
void ExpectGolden(const std::string& name, const std::string& got);

// The lines that differ between `want` and `got` as one unified hunk with up
// to three lines of context on each side, at most `max_lines` changed lines
// of each shown; "" when the two are equal.
std::string FirstDifference(const std::string& want, const std::string& got, size_t max_lines = 20);

}  // namespace oru::testing
