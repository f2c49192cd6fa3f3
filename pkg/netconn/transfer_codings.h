// The transfer codings of an HTTP answer's body (gzip, x-gzip, deflate,
// identity), undone as the body arrives, with zlib: the codings a head names
// are undone from the last to the first, and a body whose coded stream does
// not end is known to have broken off. "chunked" is the HTTP client's own.
//
//   ORU_ASSIGN_OR_RETURN(auto decoding, TransferDecoding::For("gzip, chunked"));
//   ORU_RETURN_IF_ERROR(decoding.Write(piece, sink));  // as each piece arrives
//   ORU_RETURN_IF_ERROR(decoding.Finish());           // at the body's end
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fendral/errors/error.h"

namespace pkg::netconn {

class TransferDecoding {
 public:
  using Sink = std::function<fendral::errors::Error(std::string_view decoded)>;

  // The decoding of a body whose Transfer-Encoding values are `codings`
  // (comma-separated, in the order they were applied). A coding it cannot
  // undo is refused once the body has a byte, as the body cannot be read.
  explicit TransferDecoding(std::string_view codings);
  ~TransferDecoding();
  TransferDecoding(TransferDecoding&&) noexcept;
  TransferDecoding& operator=(TransferDecoding&&) noexcept;

  // Whether the body is coded at all (beside "chunked" and "identity").
  bool coded() const { return !stages_.empty(); }
  // The next piece of the body as it arrived; what it decodes to goes to
  // `sink`, whose error ends the decoding and is returned as it is.
  fendral::errors::Error Write(std::string_view piece, const Sink& sink);
  // The body has ended: an error when a coded stream it began has not.
  fendral::errors::Error Finish() const;

 private:
  struct Stage;
  fendral::errors::Error Through(size_t stage, std::string_view in, const Sink& sink);

  std::string named_;                           // the codings, as the errors name them
  std::vector<std::unique_ptr<Stage>> stages_;  // the last applied first
};

}  // namespace pkg::netconn
