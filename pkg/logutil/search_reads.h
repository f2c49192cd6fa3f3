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
// character of a secret read in one of its spellings. The passes over the
// text that find those places are counted apart (SearchPasses).
size_t SearchReads();

// How many bytes of the texts this thread's searches for the run's secrets
// have passed over to find the places where a secret may stand: each pass of
// the run's matcher over a text counts its size (a few passes, however many
// secrets the run holds, Matcher::ScanKeys), and a secret looked for on its
// own (one that keeps no byte a key could hold) counts it once more.
size_t SearchPasses();

// Adds what one search read and passed over; a search calls it once, when
// it ends.
void CountSearchReads(size_t reads, size_t passes = 0);

}  // namespace pkg::logutil
