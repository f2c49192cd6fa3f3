#include "pkg/netconn/transfer_codings.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "fendral/errors/wrapper.h"
#include "pkg/netconn/peer_text.h"
#include "pkg/strutil/case.h"

namespace pkg::netconn {

using fendral::errors::Error;

namespace {

// What one inflate call writes at most before its output is passed on.
constexpr size_t kDecodedPiece = 16 * 1024;
// A deflate body sent without its zlib wrapper may end in up to this many
// bytes of no meaning, which are passed over.
constexpr size_t kRawDeflateTail = 4;
// The bytes of a zlib wrapper's head.
constexpr uLong kZlibHeader = 2;

}  // namespace

struct TransferDecoding::Stage {
  enum class Kind { kGzip, kDeflate, kUnknown };
  Kind kind = Kind::kUnknown;
  std::string name;
  z_stream z{};
  bool open = false;
  bool begun = false;
  bool ended = false;
  bool raw = false;
  size_t tail_left = 0;
  // The first bytes of a deflate stream, while they may yet turn out to
  // have no zlib wrapper.
  std::string start;

  Stage(Kind k, std::string n) : kind(k), name(std::move(n)) {
    if (kind == Kind::kUnknown) return;
    // gzip takes a zlib wrapper too, as every reader of the coding does.
    open = inflateInit2(&z, kind == Kind::kGzip ? MAX_WBITS + 32 : MAX_WBITS) == Z_OK;
  }
  ~Stage() {
    if (open) inflateEnd(&z);
  }
  // A deflate body that does not start with its zlib wrapper, read again
  // from its first byte as the bare stream.
  bool StartRaw() {
    if (open) inflateEnd(&z);
    z = z_stream{};
    open = inflateInit2(&z, -MAX_WBITS) == Z_OK;
    raw = true;
    tail_left = kRawDeflateTail;
    return open;
  }
};

TransferDecoding::TransferDecoding(std::string_view codings) {
  std::vector<std::unique_ptr<Stage>> applied;
  for (size_t at = 0; at <= codings.size();) {
    const size_t comma = std::min(codings.find(',', at), codings.size());
    std::string coding = pkg::strutil::ToLower(TrimBlanks(codings.substr(at, comma - at)));
    at = comma + 1;
    if (coding.empty() || coding == "chunked") continue;
    named_ += (named_.empty() ? "" : ", ") + coding;
    if (coding == "identity") continue;
    const Stage::Kind kind = coding == "gzip" || coding == "x-gzip" ? Stage::Kind::kGzip
                             : coding == "deflate"                  ? Stage::Kind::kDeflate
                                                                    : Stage::Kind::kUnknown;
    applied.push_back(std::make_unique<Stage>(kind, coding));
  }
  stages_.assign(std::make_move_iterator(applied.rbegin()), std::make_move_iterator(applied.rend()));
}

TransferDecoding::~TransferDecoding() = default;
TransferDecoding::TransferDecoding(TransferDecoding&&) noexcept = default;
TransferDecoding& TransferDecoding::operator=(TransferDecoding&&) noexcept = default;

Error TransferDecoding::Write(std::string_view piece, const Sink& sink) { return Through(0, piece, sink); }

Error TransferDecoding::Through(size_t index, std::string_view in, const Sink& sink) {
  if (in.empty()) return nullptr;
  if (index == stages_.size()) return sink(in);
  Stage& st = *stages_[index];
  auto undecodable = [&] {
    return fendral::errors::Newf("the response body cannot be decoded from its coding {}", QuotedPeerText(named_));
  };
  if (st.kind == Stage::Kind::kUnknown) {
    return fendral::errors::Newf("the response's coding {} cannot be decoded (gzip and deflate can)",
                                 QuotedPeerText(st.name));
  }
  if (st.ended) {
    // Past its end a stream takes only a bare deflate stream's tail.
    if (in.size() > st.tail_left) return undecodable();
    st.tail_left -= in.size();
    return nullptr;
  }
  if (!st.open) return fendral::errors::Plain("cannot set up the decoding of the response body");
  st.begun = true;
  // Until its wrapper is read, a deflate stream's bytes are kept to be
  // read again as a bare stream.
  const bool unsure = st.kind == Stage::Kind::kDeflate && !st.raw && st.z.total_in < kZlibHeader;
  if (unsure) st.start.append(in);
  std::string again;
  st.z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  st.z.avail_in = static_cast<uInt>(in.size());
  char out[kDecodedPiece];
  for (;;) {
    st.z.next_out = reinterpret_cast<Bytef*>(out);
    st.z.avail_out = sizeof out;
    const int rc = inflate(&st.z, Z_NO_FLUSH);
    const size_t produced = sizeof out - st.z.avail_out;
    if (rc == Z_DATA_ERROR && unsure && !st.raw && st.z.total_out == 0) {
      if (!st.StartRaw()) return undecodable();
      again = std::move(st.start);
      st.z.next_in = reinterpret_cast<Bytef*>(again.data());
      st.z.avail_in = static_cast<uInt>(again.size());
      continue;
    }
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) return undecodable();
    if (Error err = Through(index + 1, std::string_view(out, produced), sink)) return err;
    if (rc == Z_STREAM_END) {
      st.ended = true;
      const size_t left = st.z.avail_in;
      if (left > st.tail_left) return undecodable();
      st.tail_left -= left;
      return nullptr;
    }
    // Room left over: zlib has taken all it can of this piece.
    if (st.z.avail_in == 0 && st.z.avail_out > 0) return nullptr;
    if (rc == Z_BUF_ERROR) return nullptr;
  }
}

Error TransferDecoding::Finish() const {
  for (const auto& st : stages_) {
    if (st->kind != Stage::Kind::kUnknown && st->begun && !st->ended) {
      return fendral::errors::Newf("the response body ends inside its coding {}", QuotedPeerText(st->name));
    }
  }
  return nullptr;
}

}  // namespace pkg::netconn
