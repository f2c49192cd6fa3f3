#include "pkg/logutil/search_reads.h"

namespace pkg::logutil {
namespace {

thread_local size_t g_search_reads = 0;

}  // namespace

size_t SearchReads() { return g_search_reads; }

void CountSearchReads(size_t reads) { g_search_reads += reads; }

}  // namespace pkg::logutil
