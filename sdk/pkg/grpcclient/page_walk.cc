#include "sdk/pkg/grpcclient/page_walk.h"

#include <functional>

#include <fmt/format.h>

namespace sdk::grpcclient {

namespace {

uint64_t Hash(std::string_view token) { return std::hash<std::string_view>{}(token); }

}  // namespace

void PageWalk::Begin(std::string_view start) {
  followed_.clear();
  pages_ = 0;
  if (!start.empty()) followed_.insert(Hash(start));
}

fendral::errors::Error PageWalk::Follow(std::string_view token) {
  ++pages_;
  if (token.empty()) return nullptr;
  if (!followed_.insert(Hash(token)).second) {
    return fendral::errors::Plain(fmt::format(
        "the listing of {} does not end: page {} hands back a page token the listing has already followed", listing_,
        pages_));
  }
  if (pages_ >= kMaxPages) {
    return fendral::errors::Plain(
        fmt::format("the listing of {} does not end: the server still sends a page token after {} pages", listing_,
                    pages_));
  }
  return nullptr;
}

}  // namespace sdk::grpcclient
