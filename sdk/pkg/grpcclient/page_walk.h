// The rule every paging loop of the program follows: a walk through a
// listing ends with an error when a reply hands back a page token the walk
// has already followed (the same page again, or a loop over a few pages),
// and when it goes past kMaxPages pages, instead of calling for ever.
//
//   PageWalk walk("zarvok.cloud.sample.v1.InventoryService.List");
//   walk.Begin(request.page_token());
//   ... ORU_RETURN_IF_ERROR(walk.Follow(reply.next_page_token()));
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "fendral/errors/error.h"

namespace sdk::grpcclient {

class PageWalk {
 public:
  // Far more pages than any listing of the cloud has; the tokens of a walk
  // this long take a few megabytes.
  static constexpr size_t kMaxPages = 100000;

  // `listing` names the list method in the errors.
  explicit PageWalk(std::string listing) : listing_(std::move(listing)) {}

  // Starts the walk again at `start`, the token of the first request ("" for
  // the first page); a reply that hands `start` back repeats it.
  void Begin(std::string_view start);
  // Takes the token a reply gave for the next page. An empty token ends the
  // walk and is never an error; a token followed before in this walk is, and
  // so is a page past kMaxPages.
  fendral::errors::Error Follow(std::string_view token);

 private:
  std::string listing_;
  // The tokens as 64-bit hashes: a few bytes a page however long the
  // server makes its tokens.
  std::unordered_set<uint64_t> followed_;
  size_t pages_ = 0;
};

}  // namespace sdk::grpcclient
