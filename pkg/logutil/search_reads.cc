/*
 * Keeps two running totals for each thread; nothing resets them, so a caller measures a search by
 * the difference.
 */
#include "pkg/logutil/search_reads.h"

namespace pkg::logutil {
namespace {

thread_local size_t g_search_reads = 0;
thread_local size_t g_search_passes = 0;

}  // namespace

size_t SearchReads() { return g_search_reads; }

size_t SearchPasses() { return g_search_passes; }

void CountSearchReads(size_t reads, size_t passes) {
  g_search_reads += reads;
  g_search_passes += passes;
}

}  // namespace pkg::logutil
