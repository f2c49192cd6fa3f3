// A count of what the searches for the run's secrets and own words read of
// the texts they are given, kept for each thread: what a test of their cost
// counts, where a clock would count the machine's load with it.
//
//   const size_t before = pkg::logutil::SearchReads();
//   (void)pkg::logutil::HideSecrets(text);
//   EXPECT_LT(pkg::logutil::SearchReads() - before, 4 * text.size());
#pragma once

#include <cstddef>

namespace pkg::logutil {

// How much of the texts this thread's searches have compared with a secret
// or an own word since the thread began, from the places where a scan of
// the text stopped: a byte compared as it stands counts one, and so does a
// character of a secret read in one of its spellings. The scans themselves
// (one pass of the text for each secret and spelling looked for) are not
// counted.
size_t SearchReads();

// Adds what one search read; a search calls it once, when it ends.
void CountSearchReads(size_t reads);

}  // namespace pkg::logutil
