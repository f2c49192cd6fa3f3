#include "pkg/netconn/transfer_codings.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "fendral/errors/wrapper.h"

namespace pkg::netconn {
namespace {

// `text` coded by zlib with this window: 31 gzip, 15 the zlib wrapper, -15
// the bare stream.
std::string Packed(const std::string& text, int window_bits) {
  z_stream z{};
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, text.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Each body is written a byte at a time, as a peer may split it: what it
// decodes to, or the first error of the writes and the end.
TEST(TransferDecodingTest, UndoesTheCodingsAndKnowsAStreamThatBrokeOff) {
  const std::string text(5000, 'x');
  const std::string gzip = Packed(text, MAX_WBITS + 16);
  struct Case {
    const char* name;
    const char* codings;
    std::string body;
    std::string decoded;
    std::string error;
  };
  const Case cases[] = {
      {"none", "chunked", "plain", "plain", ""},
      {"identity", "identity, chunked", "plain", "plain", ""},
      {"gzip", "gzip, chunked", gzip, text, ""},
      {"x-gzip", "X-Gzip", gzip, text, ""},
      {"deflate with its zlib wrapper", "deflate", Packed(text, MAX_WBITS), text, ""},
      {"deflate without it", "deflate", Packed(text, -MAX_WBITS), text, ""},
      {"two codings, undone last first", "deflate, gzip, chunked", Packed(Packed(text, MAX_WBITS), MAX_WBITS + 16),
       text, ""},
      {"no body at all", "gzip, chunked", "", "", ""},
      {"a gzip stream cut short", "gzip, chunked", gzip.substr(0, gzip.size() / 2), "",
       "the response body ends inside its coding \"gzip\""},
      {"bytes after the stream's end", "gzip, chunked", gzip + "more", text,
       "the response body cannot be decoded from its coding \"gzip\""},
      {"no gzip at all", "gzip", "plain text", "", "the response body cannot be decoded from its coding \"gzip\""},
      {"a coding it cannot undo", "x-squash, chunked", "abc", "",
       "the response's coding \"x-squash\" cannot be decoded (gzip and deflate can)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TransferDecoding decoding(c.codings);
    std::string decoded;
    fendral::errors::Error err;
    for (size_t i = 0; i < c.body.size() && !err; ++i) {
      err = decoding.Write(c.body.substr(i, 1), [&](std::string_view d) {
        decoded.append(d);
        return fendral::errors::Error();
      });
    }
    if (!err) err = decoding.Finish();
    EXPECT_EQ(err ? fendral::errors::TextOf(err) : "", c.error);
    if (c.error.empty() || !c.decoded.empty()) {
      EXPECT_EQ(decoded, c.decoded);
    }
  }
}

}  // namespace
}  // namespace pkg::netconn
