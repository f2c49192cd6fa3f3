/*
 * Runs the client side of the SSH 2 transport over a connected socket: version lines, key
 * exchange, then packets that are encrypted and authenticated. Bytes read by Fill gather in in_,
 * Decode cuts one packet at a time from its front, and Next answers or skips transport messages
 * before handing the rest to Receive or Poll. Outgoing payloads go through Send, which pads and
 * seals them. Both directions keep their own keys and sequence number, and RunExchange replaces
 * the keys at the exact packet where the protocol says they change. Versions must be exchanged
 * before the first key exchange, as Start does.
 */
#include "pkg/ssh/transport.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "pkg/crypto/openssl_init.h"
#include "pkg/crypto/wipe.h"
#include "pkg/fs/path_error.h"
#include "pkg/ssh/keys.h"
#include "pkg/ssh/wire.h"

namespace pkg::ssh {

using fendral::errors::Error;
using fendral::errors::Result;

namespace {

// The largest packet taken from the server, as OpenSSH bounds its own.
constexpr uint32_t kMaxPacket = 256 * 1024;
// Lines a server may send before its version line, and their length.
constexpr int kMaxPreambleLines = 1024;
// Bounds in_ while no newline has arrived, so a server that sends an endless line cannot make the
// buffer grow without limit.
constexpr size_t kMaxLine = 8192;

// Order is preference: Choose takes the first name here that the server also lists. Both names
// stand for the same X25519 exchange with SHA-256, which is why RunExchange has a single path for
// them.
constexpr char kKexAlgorithms[] = "curve25519-sha256,curve25519-sha256@libssh.org";
// Asked for in the first key exchange only: the server's signature
// algorithms, and the strict key exchange.
constexpr char kFirstKexExtras[] = ",ext-info-c,kex-strict-c-v00@openssh.com";
// The name chosen from this list is handed to Verify, so an entry added here needs support there
// too.
constexpr char kHostKeyAlgorithms[] =
    "ssh-ed25519,ecdsa-sha2-nistp256,ecdsa-sha2-nistp384,ecdsa-sha2-nistp521,rsa-sha2-512,rsa-sha2-256";
// Every name here needs a row in kCipherSpecs, because RunExchange uses the result of Find without
// a null check.
constexpr char kCiphers[] = "aes256-gcm@openssh.com,aes128-gcm@openssh.com,aes256-ctr,aes192-ctr,aes128-ctr";
// Consulted for a direction only when its cipher is not GCM. As with the ciphers, every name needs
// its row in kMacSpecs.
constexpr char kMacs[] = "hmac-sha2-256-etm@openssh.com,hmac-sha2-512-etm@openssh.com,hmac-sha2-256,hmac-sha2-512";

// Sizes are in bytes. iv_len is the 12-byte nonce for GCM and the 16-byte initial counter block
// for CTR; both it and key_len tell DeriveKey how much to produce.
struct CipherSpec {
  std::string_view name;
  const EVP_CIPHER* (*cipher)();
  size_t key_len, iv_len;
  bool gcm;
};
constexpr CipherSpec kCipherSpecs[] = {
    {"aes256-gcm@openssh.com", EVP_aes_256_gcm, 32, 12, true},
    {"aes128-gcm@openssh.com", EVP_aes_128_gcm, 16, 12, true},
    {"aes256-ctr", EVP_aes_256_ctr, 32, 16, false},
    {"aes192-ctr", EVP_aes_192_ctr, 24, 16, false},
    {"aes128-ctr", EVP_aes_128_ctr, 16, 16, false},
};

// len is both the length of the derived MAC key and of the tag on the wire. etm means
// encrypt-then-MAC: the length field stays readable and the tag covers the ciphertext, which
// changes padding, sealing and decoding.
struct MacSpec {
  std::string_view name;
  const EVP_MD* (*md)();
  size_t len;
  bool etm;
};
constexpr MacSpec kMacSpecs[] = {
    {"hmac-sha2-256-etm@openssh.com", EVP_sha256, 32, true},
    {"hmac-sha2-512-etm@openssh.com", EVP_sha512, 64, true},
    {"hmac-sha2-256", EVP_sha256, 32, false},
    {"hmac-sha2-512", EVP_sha512, 64, false},
};

// Returns a pointer into the static table, so it stays valid for the life of the program, or null
// for an unknown name.
template <class Spec, size_t N>
const Spec* Find(const Spec (&specs)[N], std::string_view name) {
  for (const auto& s : specs) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

// Wraps the text as an SSH string so that the wire parser does the splitting, and local lists are
// cut by the same code as the server's. The results are copies and do not depend on the temporary
// buffer.
std::vector<std::string> Split(std::string_view list) {
  std::vector<std::string> out;
  Builder b;
  b.String(list);
  Parser(b.data()).NameList(&out);
  return out;
}

// Matches whole names, so "aes256-ctr" is not found inside a longer name.
bool Contains(const std::vector<std::string>& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// The first of the client's algorithms that the server has too.
Result<std::string> Choose(std::string_view what, std::string_view client, const std::vector<std::string>& server) {
  // The outer loop runs over the client's list, so the client's preference wins. If the client has
  // a,b,c and the server c,b, the answer is b.
  for (const auto& name : Split(client)) {
    if (Contains(server, name)) return name;
  }
  return fendral::errors::Plain(fmt::format("the server offers no {} this client has", what));
}

// Writes exactly 32 bytes to `out`, which must have room for them. Writing in place lets DeriveKey
// fill its output block by block without temporary strings that hold key material.
void Sha256Into(std::string_view data, char* out) {
  EVP_Digest(data.data(), data.size(), reinterpret_cast<unsigned char*>(out), nullptr, EVP_sha256(), nullptr);
}

std::string Sha256(std::string_view data) {
  std::string out(32, '\0');
  Sha256Into(data, out.data());
  return out;
}

// One key of a new set into `out`: HASH(K || H || letter || session_id),
// extended by HASH(K || H || all so far) to `need` bytes. Every buffer is
// sized up front, so no copy of K is left behind by a reallocation; the
// caller wipes `out`.
void DeriveKey(std::string_view shared, std::string_view hash, char letter, std::string_view session_id, size_t need,
               std::string* out) {
  // Rounds up to whole SHA-256 blocks. A need of 64 gives 2 blocks, while a need of 12 gives (12 +
  // 31) / 32 = 1 block, cut back to 12 bytes at the end.
  const size_t blocks = (need + 31) / 32;
  out->assign(blocks * 32, '\0');
  std::string in;
  pkg::crypto::WipeOnExit wipe(&in);
  // Room for the longer of the two input forms: K and H followed by the letter and session id, or
  // K and H followed by the output so far.
  in.reserve(shared.size() + hash.size() + std::max(1 + session_id.size(), out->size()));
  in.append(shared).append(hash).push_back(letter);
  in.append(session_id);
  Sha256Into(in, out->data());
  for (size_t i = 1; i < blocks; ++i) {
    // Drops the tail but keeps K and H in front, then adds the 32 * i bytes made so far. For a
    // 64-byte key the second block is HASH(K || H || first 32 bytes).
    in.resize(shared.size() + hash.size());
    in.append(out->data(), 32 * i);
    Sha256Into(in, out->data() + 32 * i);
  }
  out->resize(need);
}

std::string Random(size_t n) {
  std::string out(n, '\0');
  RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(n));
  return out;
}

// Reads the first 4 bytes, which the caller must have checked are there. The cast to uint8_t keeps
// bytes of 0x80 and above from being sign-extended: 00 00 00 8c gives 140.
uint32_t BigEndian32(std::string_view bytes) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<uint8_t>(bytes[i]);
  return v;
}

// The sequence number as 4 big-endian bytes, the form in which the MAC takes it ahead of the
// packet.
std::string Seq(uint32_t seq) { return Builder().U32(seq).Take(); }

Error Malformed(std::string_view what) {
  return fendral::errors::Plain(fmt::format("malformed {} from the server", what));
}

}  // namespace

// Builds the offer with one cipher list and one MAC list repeated for both directions. The caller
// must keep the exact bytes it sends, because they go into the exchange hash and a rebuilt message
// with another cookie would not match.
std::string KexInitMessage(std::string_view cookie, std::string_view kex, std::string_view host_keys,
                           std::string_view ciphers, std::string_view macs) {
  return Builder()
      .Byte(kMsgKexInit)
      .Raw(cookie)
      .String(kex)
      .String(host_keys)
      .String(ciphers)
      .String(ciphers)
      .String(macs)
      .String(macs)
      .String("none")
      .String("none")
      .String("")
      .String("")
      .Bool(false)
      .U32(0)
      .Take();
}

// Hands out one static error, shared by Fill, Send and Disconnected for a connection that ended
// with nothing more to report.
const Error& PeerGone() {
  static const Error err = fendral::errors::Plain("the server closed the connection");
  return err;
}

// One direction's keys: a cipher, and a MAC unless the cipher is GCM.
struct Transport::Keys {
  ~Keys() {
    EVP_CIPHER_CTX_free(ctx);
    crypto::Wipe(iv);
    crypto::Wipe(mac_key);
  }
  // Owned here and freed by the destructor. For CTR it also carries the running key stream
  // position from packet to packet, so bytes must pass through it once and in wire order.
  EVP_CIPHER_CTX* ctx = nullptr;
  bool gcm = false;
  std::string iv;  // GCM: the fixed part and the invocation counter
  // Stays null for GCM, whose tag comes from the cipher itself; Mac must not be called then.
  const EVP_MD* mac = nullptr;
  std::string mac_key;
  size_t mac_len = 0;
  bool etm = false;
  // CTR without encrypt-then-MAC: the first block of the packet being read,
  // decrypted to learn its length.
  std::string first_block;

  // Copies what it keeps; the caller wipes its own strings.
  static Result<std::unique_ptr<Keys>> Make(const CipherSpec& c, const MacSpec* m, const std::string& key,
                                            const std::string& iv, const std::string& mac_key, bool encrypt) {
    auto k = std::make_unique<Keys>();
    k->gcm = c.gcm;
    k->ctx = EVP_CIPHER_CTX_new();
    // The steps build on each other: the cipher is chosen first, then the GCM nonce length, then
    // the key. CTR gets its IV here once, while GCM gets none, because Seal and Decode set a fresh
    // nonce for each packet. On failure the unique_ptr frees the context.
    if (k->ctx == nullptr || EVP_CipherInit_ex(k->ctx, c.cipher(), nullptr, nullptr, nullptr, encrypt ? 1 : 0) != 1 ||
        (c.gcm && EVP_CIPHER_CTX_ctrl(k->ctx, EVP_CTRL_GCM_SET_IVLEN, 12, nullptr) != 1) ||
        EVP_CipherInit_ex(k->ctx, nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                          c.gcm ? nullptr : reinterpret_cast<const unsigned char*>(iv.data()), encrypt ? 1 : 0) != 1) {
      return fendral::errors::Plain("cannot set up the session's cipher");
    }
    k->iv.assign(iv);
    if (!c.gcm) {
      k->mac = m->md();
      k->mac_len = m->len;
      k->mac_key.assign(mac_key);
      k->etm = m->etm;
    }
    return k;
  }

  // AES has 16-byte blocks, and packets are padded to that size in GCM and CTR alike.
  size_t block() const { return 16; }

  // The MAC of `data` under sequence number `seq`.
  std::string Mac(uint32_t seq, std::string_view data) const {
    std::string in = Seq(seq);
    in.append(data);
    std::string out(EVP_MAX_MD_SIZE, '\0');
    unsigned int len = 0;
    HMAC(mac, mac_key.data(), static_cast<int>(mac_key.size()), reinterpret_cast<const unsigned char*>(in.data()),
         in.size(), reinterpret_cast<unsigned char*>(out.data()), &len);
    out.resize(len);
    return out;
  }

  // Encrypts or decrypts according to how the context was set up. `out` needs room for in.size()
  // bytes, and a call that yields a different number of bytes counts as a failure.
  bool Crypt(std::string_view in, char* out) {
    int len = 0;
    return EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char*>(out), &len,
                            reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(in.size())) == 1 &&
           static_cast<size_t>(len) == in.size();
  }

  // GCM: the invocation counter, the last 8 bytes of the nonce, counts up.
  void NextIV() {
    // Adds one with carry, from byte 11 up to byte 4: a last byte of ff becomes 00 and byte 10
    // goes up. Bytes 0 to 3 are the fixed part and never change. Both sides count, so the nonce is
    // not sent.
    for (int i = 11; i >= 4; --i) {
      if (++reinterpret_cast<unsigned char&>(iv[i]) != 0) break;
    }
  }

  // Encrypts a packet whose length field and body are `packet`.
  std::string Seal(uint32_t seq, std::string packet) {
    if (gcm) {
      int len = 0;
      std::string out = packet.substr(0, 4);
      out.resize(packet.size() + 16);
      auto* o = reinterpret_cast<unsigned char*>(out.data());
      const auto* p = reinterpret_cast<const unsigned char*>(packet.data());
      EVP_EncryptInit_ex(ctx, nullptr, nullptr, nullptr, reinterpret_cast<const unsigned char*>(iv.data()));
      // A null output marks the 4-byte length field as additional data: it travels in the clear
      // but is covered by the tag.
      EVP_EncryptUpdate(ctx, nullptr, &len, p, 4);
      EVP_EncryptUpdate(ctx, o + 4, &len, p + 4, static_cast<int>(packet.size() - 4));
      EVP_EncryptFinal_ex(ctx, o + packet.size(), &len);
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, o + packet.size());
      NextIV();
      return out;
    }
    std::string out(packet.size(), '\0');
    // With encrypt-then-MAC the length stays in the clear and the MAC covers the bytes as sent.
    // Otherwise the length is encrypted too and the MAC covers the plain packet, so its input is
    // `packet`, not `out`.
    if (etm) {
      std::memcpy(out.data(), packet.data(), 4);
      Crypt(std::string_view(packet).substr(4), out.data() + 4);
      out += Mac(seq, out);
    } else {
      Crypt(packet, out.data());
      out += Mac(seq, packet);
    }
    return out;
  }
};

// Does nothing for the socket after Close, which leaves fd_ at -1.
Transport::~Transport() {
  if (fd_ >= 0) ::close(fd_);
}

Error Transport::Close() {
  // fd_ is cleared before the close, so a failed close is not tried again on a descriptor number
  // the system may have reused.
  int fd = fd_;
  fd_ = -1;
  if (fd >= 0 && ::close(fd) != 0) {
    return fendral::errors::Plain("cannot close the connection: " + fs::ErrnoText(errno));
  }
  return nullptr;
}

Result<std::unique_ptr<Transport>> Transport::Start(int fd, TransportOptions options) {
  crypto::InitOpenSSL();
  std::unique_ptr<Transport> t(new Transport());
  // From here the transport owns the descriptor: if a later step fails, destroying `t` closes it,
  // and the caller must not close it as well.
  t->fd_ = fd;
  t->options_ = std::move(options);
  ORU_RETURN_IF_ERROR(t->ExchangeVersions(t->StepDeadline()));
  ORU_RETURN_IF_ERROR(t->Exchange(std::nullopt, t->StepDeadline()));
  return t;
}

// Reads options_.wait, so the options must be in place first. Each call starts a new period, which
// gives the version exchange and the key exchange in Start a bound of their own.
Transport::Deadline Transport::StepDeadline() const { return std::chrono::steady_clock::now() + options_.wait; }

// Waits for the socket to become readable and then reads once. A return without error means more
// bytes came, not that a packet is complete, so callers loop back to Decode.
Error Transport::Wait(Deadline until) {
  pollfd p{.fd = fd_, .events = POLLIN, .revents = 0};
  int ready = 0;
  do {
    // Rounded up, so that a wait never ends before the deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    // The time left is worked out again after each interrupting signal, so signals cannot stretch
    // the wait. A deadline already past gives 0 here and ends as a timeout without polling.
    ready = left.count() > 0 ? ::poll(&p, 1, static_cast<int>(left.count())) : 0;
  } while (ready < 0 && errno == EINTR);
  if (ready == 0) return fendral::errors::Plain("the server did not answer in time");
  if (ready < 0) return fendral::errors::Plain("cannot wait for the server: " + fs::ErrnoText(errno));
  return Fill();
}

Error Transport::Fill() {
  char buf[16384];
  ssize_t n = 0;
  do {
    n = ::recv(fd_, buf, sizeof buf, 0);
  } while (n < 0 && errno == EINTR);
  // End of stream is a plain hang-up only when in_ is empty; leftover bytes mean a packet or line
  // was cut short.
  if (n == 0) {
    ended_ = true;
    return in_.empty() ? PeerGone()
                       : fendral::errors::Plain("the server closed the connection in the middle of a packet");
  }
  if (n < 0 && errno == ECONNRESET) {
    ended_ = true;
    return fendral::errors::Plain("the server reset the connection");
  }
  if (n < 0) return fendral::errors::Plain("cannot read from the server: " + fs::ErrnoText(errno));
  in_.append(buf, static_cast<size_t>(n));
  return nullptr;
}

// Sends one payload as a single packet under the current keys, and returns once the kernel has
// taken all its bytes. It refuses after a failed key exchange, when the two sides may no longer
// agree on the keys.
Error Transport::Send(std::string_view payload) {
  if (kex_failed_) return fendral::errors::Plain("the key exchange with the server failed: nothing more is sent");
  const bool aligned_without_length = send_ && (send_->gcm || send_->etm);
  const size_t block = send_ ? send_->block() : 8;
  // GCM and encrypt-then-MAC leave the 4-byte length out of the alignment. For a 10-byte payload
  // with GCM, 16 - 11 = 5 bytes of padding. With CTR and a plain MAC, 16 - 15 = 1 is under the
  // minimum of 4, so it becomes 17 and the packet fills 32 bytes.
  size_t pad = block - ((aligned_without_length ? 1 : 5) + payload.size()) % block;
  if (pad < 4) pad += block;
  std::string packet = Builder()
                           .U32(static_cast<uint32_t>(1 + payload.size() + pad))
                           .Byte(static_cast<uint8_t>(pad))
                           .Raw(payload)
                           .Raw(Random(pad))
                           .Take();
  std::string wire = send_ ? send_->Seal(send_seq_, std::move(packet)) : std::move(packet);
  // Counts packets sent before the keys as well, since the first MAC must use the number the
  // server has reached. It wraps to 0 after 2^32 packets.
  ++send_seq_;
  std::string_view rest = wire;
  while (!rest.empty()) {
    // MSG_NOSIGNAL turns a write to a closed connection into EPIPE instead of a SIGPIPE that could
    // end the process. The kernel may take fewer bytes than offered, hence the loop over `rest`.
    ssize_t n = ::send(fd_, rest.data(), rest.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EPIPE || errno == ECONNRESET)) {
      ended_ = true;
      return PeerGone();
    }
    if (n < 0) return fendral::errors::Plain("cannot write to the server: " + fs::ErrnoText(errno));
    rest.remove_prefix(static_cast<size_t>(n));
  }
  return nullptr;
}

Error Transport::ExchangeVersions(Deadline until) {
  const std::string line = options_.version + "\r\n";
  for (std::string_view rest = line; !rest.empty();) {
    ssize_t n = ::send(fd_, rest.data(), rest.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fendral::errors::Plain("cannot send the version: " + fs::ErrnoText(errno));
    rest.remove_prefix(static_cast<size_t>(n));
  }
  for (int lines = 0; lines < kMaxPreambleLines;) {
    // Bytes after the newline stay in in_, because the server's first packet may arrive in the
    // same read as its version line.
    size_t end = in_.find('\n');
    if (end == std::string::npos) {
      if (in_.size() > kMaxLine) return Malformed("version line");
      ORU_RETURN_IF_ERROR(Wait(until));
      continue;
    }
    std::string text = in_.substr(0, end);
    in_.erase(0, end + 1);
    ++lines;
    // The line ending is removed because the exchange hash covers the version without CR and LF.
    // Lines that do not start with "SSH-" are skipped as preamble.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (!text.starts_with("SSH-")) continue;
    if (!text.starts_with("SSH-2.0-") && !text.starts_with("SSH-1.99-")) {
      return fendral::errors::Plain("the server does not speak SSH 2: " + text);
    }
    // SSH limits the version line to 255 bytes with CR and LF, which leaves 253 for the text.
    if (text.size() > 253) return Malformed("version line");
    server_version_ = std::move(text);
    return nullptr;
  }
  return Malformed("version line");
}

// Takes one packet from the front of in_ and returns its payload without padding, or an empty
// optional if more bytes are needed. It never reads the socket. On a partial packet in_ is left
// whole, so the call can be repeated after the next Fill.
Result<std::optional<std::string>> Transport::Decode() {
  const size_t mac_len = recv_ && !recv_->gcm ? recv_->mac_len : 0;
  const size_t tag_len = recv_ && recv_->gcm ? 16 : 0;
  std::string plain;  // the length field and the body, decrypted
  size_t total = 0;   // bytes the packet takes on the wire
  if (!recv_ || recv_->gcm || recv_->etm) {
    if (in_.size() < 4) return std::optional<std::string>();
    const uint32_t len = BigEndian32(in_);
    const size_t block = recv_ ? 16 : 8;
    // Before the first keys the length field counts towards the 8-byte alignment, so len % 8 must
    // be 4: a length of 20 makes 24 bytes. With GCM or encrypt-then-MAC it does not count, and len
    // must be a multiple of 16.
    if (len < 5 || len > kMaxPacket || len % block != (recv_ ? 0 : 4) % block) return Malformed("packet length");
    total = 4 + len + mac_len + tag_len;
    if (in_.size() < total) return std::optional<std::string>();
    std::string_view wire(in_.data(), total);
    plain.assign(wire.substr(0, 4));
    plain.resize(4 + len);
    if (!recv_) {
      plain = wire;
    } else if (recv_->gcm) {
      int out = 0;
      auto* ctx = recv_->ctx;
      const auto* w = reinterpret_cast<const unsigned char*>(wire.data());
      EVP_DecryptInit_ex(ctx, nullptr, nullptr, nullptr, reinterpret_cast<const unsigned char*>(recv_->iv.data()));
      EVP_DecryptUpdate(ctx, nullptr, &out, w, 4);
      EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()) + 4, &out, w + 4, static_cast<int>(len));
      // The expected tag must be set before the final call, which checks it. The plaintext is in
      // `plain` by then but is not returned unless that check passes.
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, const_cast<unsigned char*>(w + 4 + len));
      if (EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(plain.data()) + 4 + len, &out) != 1) {
        return fendral::errors::Plain("a packet from the server failed its integrity check");
      }
      recv_->NextIV();
    } else {
      const std::string mac = recv_->Mac(recv_seq_, wire.substr(0, 4 + len));
      // The MAC is checked before anything is decrypted, as it covers the ciphertext.
      // CRYPTO_memcmp takes the same time wherever the first difference lies.
      if (CRYPTO_memcmp(mac.data(), wire.data() + 4 + len, mac_len) != 0) {
        return fendral::errors::Plain("a packet from the server failed its integrity check");
      }
      if (!recv_->Crypt(wire.substr(4, len), plain.data() + 4)) return Malformed("packet");
    }
  } else {
    // CTR with the MAC over the plain packet: the first block tells the length.
    if (recv_->first_block.empty()) {
      if (in_.size() < 16) return std::optional<std::string>();
      recv_->first_block.resize(16);
      if (!recv_->Crypt(std::string_view(in_).substr(0, 16), recv_->first_block.data())) return Malformed("packet");
    }
    const uint32_t len = BigEndian32(recv_->first_block);
    // The length itself lies in the first block, so 4 + len must be a multiple of 16; 12 is the
    // smallest value, a packet of just one block.
    if (len < 12 || len > kMaxPacket || (4 + len) % 16 != 0) return Malformed("packet length");
    total = 4 + len + mac_len;
    if (in_.size() < total) return std::optional<std::string>();
    plain = recv_->first_block;
    plain.resize(4 + len);
    // Starts at byte 16, since the first block has already gone through the cipher.
    if (!recv_->Crypt(std::string_view(in_).substr(16, 4 + len - 16), plain.data() + 16)) return Malformed("packet");
    recv_->first_block.clear();
    const std::string mac = recv_->Mac(recv_seq_, plain);
    if (CRYPTO_memcmp(mac.data(), in_.data() + 4 + len, mac_len) != 0) {
      return fendral::errors::Plain("a packet from the server failed its integrity check");
    }
  }
  // `wire` points into in_, so the bytes are erased only after the last use of it.
  in_.erase(0, total);
  ++recv_seq_;
  const size_t pad = static_cast<uint8_t>(plain[4]);
  // The padding length byte and the padding must fit in the body, or the subtraction below would
  // wrap. With a body of 16 and padding of 5, the payload is 16 - 1 - 5 = 10 bytes.
  if (pad < 4 || pad + 1 > plain.size() - 4) return Malformed("packet padding");
  return std::optional<std::string>(plain.substr(5, plain.size() - 5 - pad));
}

// Expects a non-empty packet with its type byte still in front. Without a readable reason and
// description it falls back to the plain hang-up error.
Error Transport::Disconnected(std::string_view packet) {
  ended_ = true;
  Parser p(packet.substr(1));
  uint32_t reason = 0;
  std::string_view description;
  if (!p.U32(&reason) || !p.String(&description)) return PeerGone();
  return fendral::errors::Plain(fmt::format("the server disconnected: {}", description));
}

// Returns the next message meant for the layer above, type byte included. Without a deadline it
// gives an empty optional as soon as in_ holds no full packet; with one it waits, so an empty
// optional never comes back.
Result<std::optional<std::string>> Transport::Next(std::optional<Deadline> until) {
  while (true) {
    ORU_ASSIGN_OR_RETURN(std::optional<std::string> packet, Decode());
    if (!packet) {
      if (!until) return packet;
      ORU_RETURN_IF_ERROR(Wait(*until));
      continue;
    }
    if (packet->empty()) return Malformed("message");
    switch (static_cast<uint8_t>((*packet)[0])) {
      case kMsgIgnore:
      case kMsgDebug:
      case kMsgUnimplemented:
        continue;
      case kMsgDisconnect:
        return Disconnected(*packet);
      case kMsgExtInfo: {
        Parser p(std::string_view(*packet).substr(1));
        uint32_t count = 0;
        if (!p.U32(&count)) return Malformed("extension list");
        // The count comes from the server, but a false one does little: the loop ends with an
        // error at the first entry that is not there.
        for (uint32_t i = 0; i < count; ++i) {
          std::string_view name, value;
          if (!p.String(&name) || !p.String(&value)) return Malformed("extension list");
          if (name == "server-sig-algs") server_sig_algs_ = Split(value);
        }
        continue;
      }
      case kMsgKexInit:
        // A new exchange has its own bound, within the waiting step's.
        ORU_RETURN_IF_ERROR(Exchange(std::move(*packet), until ? std::min(*until, StepDeadline()) : StepDeadline()));
        continue;
      default:
        return packet;
    }
  }
}

Result<std::string> Transport::Receive(Deadline until) {
  ORU_ASSIGN_OR_RETURN(std::optional<std::string> packet, Next(until));
  return std::move(*packet);
}

// Looks at bytes already in in_ and does not read the socket itself; new data has to come in
// through Fill first.
Result<std::optional<std::string>> Transport::Poll() { return Next(std::nullopt); }

// Used in place of Next during an exchange, where any message other than the expected one is an
// error, apart from the few skipped below. An empty packet counts as type 0 and is refused.
Result<std::string> Transport::ReceiveKexMessage(uint8_t expected, Deadline until) {
  while (true) {
    ORU_ASSIGN_OR_RETURN(std::optional<std::string> packet, Decode());
    if (!packet) {
      ORU_RETURN_IF_ERROR(Wait(until));
      continue;
    }
    const uint8_t type = packet->empty() ? 0 : static_cast<uint8_t>((*packet)[0]);
    if (type == expected) return std::move(*packet);
    // The strict key exchange allows nothing else before the first new keys.
    if ((type == kMsgIgnore || type == kMsgDebug || type == kMsgUnimplemented) && !(strict_ && !kex_done_)) continue;
    if (type == kMsgDisconnect) return Disconnected(*packet);
    return fendral::errors::Plain(fmt::format("unexpected message {} from the server during the key exchange", type));
  }
}

Error Transport::Exchange(std::optional<std::string> server_init, Deadline until) {
  // One place marks the failure for every early return in RunExchange. The flag is not cleared
  // again, so Send stays blocked for the rest of the connection.
  Error err = RunExchange(std::move(server_init), until);
  if (err) kex_failed_ = true;
  return err;
}

Error Transport::RunExchange(std::optional<std::string> server_init, Deadline until) {
  // Decides three things that belong to the first exchange alone: the extra names in the offer,
  // the choice of strict mode, and the check that the server's offer was its first packet.
  const bool first = !kex_done_;
  const std::string kex_list = std::string(kKexAlgorithms) + (first ? kFirstKexExtras : "");
  const std::string client_init = KexInitMessage(Random(16), kex_list, kHostKeyAlgorithms, kCiphers, kMacs);
  ORU_RETURN_IF_ERROR(Send(client_init));
  if (!server_init) {
    ORU_ASSIGN_OR_RETURN(std::string init, ReceiveKexMessage(kMsgKexInit, until));
    server_init = std::move(init);
  }
  // recv_seq_ counts decoded packets, so 1 means the offer was the very first. It must be read
  // here, before any other packet is decoded.
  const bool init_came_first = recv_seq_ == 1;

  Parser p(std::string_view(*server_init).substr(1));
  std::string_view cookie;
  // In wire order: key exchange, host key, then pairs for client to server and server to client:
  // ciphers, MACs, compression, languages.
  std::vector<std::string> lists[10];
  bool guess_follows = false;
  uint32_t reserved = 0;
  if (p.rest().size() < 16) return Malformed("key exchange offer");
  cookie = p.rest().substr(0, 16);
  p = Parser(p.rest().substr(16));
  for (auto& list : lists) {
    if (!p.NameList(&list)) return Malformed("key exchange offer");
  }
  if (!p.Bool(&guess_follows) || !p.U32(&reserved)) return Malformed("key exchange offer");
  // Settled once and kept for later exchanges, whose offers are not searched for the marker again.
  if (first) strict_ = Contains(lists[0], "kex-strict-s-v00@openssh.com");
  if (first && strict_ && !init_came_first) {
    return fendral::errors::Plain("the server sent other messages before its key exchange offer");
  }

  ORU_ASSIGN_OR_RETURN(std::string kex, Choose("key exchange", kKexAlgorithms, lists[0]));
  ORU_ASSIGN_OR_RETURN(std::string host_key_alg, Choose("host key algorithm", kHostKeyAlgorithms, lists[1]));
  ORU_ASSIGN_OR_RETURN(std::string cipher_cs, Choose("cipher", kCiphers, lists[2]));
  ORU_ASSIGN_OR_RETURN(std::string cipher_sc, Choose("cipher", kCiphers, lists[3]));
  const CipherSpec* ccs = Find(kCipherSpecs, cipher_cs);
  const CipherSpec* csc = Find(kCipherSpecs, cipher_sc);
  const MacSpec *mcs = nullptr, *msc = nullptr;
  // GCM authenticates by itself, so no common MAC is required for that direction. The two
  // directions are chosen separately and may differ.
  if (!ccs->gcm) {
    ORU_ASSIGN_OR_RETURN(std::string mac, Choose("MAC", kMacs, lists[4]));
    mcs = Find(kMacSpecs, mac);
  }
  if (!csc->gcm) {
    ORU_ASSIGN_OR_RETURN(std::string mac, Choose("MAC", kMacs, lists[5]));
    msc = Find(kMacSpecs, mac);
  }
  if (!Contains(lists[6], "none") || !Contains(lists[7], "none")) {
    return fendral::errors::Plain("the server wants compression, which this client does not do");
  }
  // A guessed first message of another algorithm than the chosen one is
  // dropped unread.
  if (guess_follows && (lists[0].empty() || lists[0][0] != kex || lists[1].empty() || lists[1][0] != host_key_alg)) {
    // Decode is used directly because the packet's type does not matter, yet it must still be
    // taken from in_ and counted in recv_seq_.
    ORU_ASSIGN_OR_RETURN(std::optional<std::string> skipped, Decode());
    while (!skipped) {
      ORU_RETURN_IF_ERROR(Wait(until));
      ORU_ASSIGN_OR_RETURN(skipped, Decode());
    }
  }

  // A new key pair for each exchange, freed when this function returns, so later exchanges share
  // no private key with this one.
  std::unique_ptr<EVP_PKEY, EvpKeyFree> ephemeral(EVP_PKEY_Q_keygen(nullptr, nullptr, "X25519"));
  std::string client_point(32, '\0');
  size_t point_len = client_point.size();
  if (!ephemeral || EVP_PKEY_get_raw_public_key(ephemeral.get(), reinterpret_cast<unsigned char*>(client_point.data()),
                                                &point_len) != 1) {
    return fendral::errors::Plain("cannot make a key exchange key");
  }
  ORU_RETURN_IF_ERROR(Send(Builder().Byte(kMsgKexEcdhInit).String(client_point).Take()));
  ORU_ASSIGN_OR_RETURN(std::string reply, ReceiveKexMessage(kMsgKexEcdhReply, until));
  Parser r(std::string_view(reply).substr(1));
  std::string_view host_key, server_point, signature;
  if (!r.String(&host_key) || !r.String(&server_point) || !r.String(&signature) || server_point.size() != 32) {
    return Malformed("key exchange reply");
  }
  // Runs before the signature is checked, so acceptance here says only that the key is a wanted
  // one. Verify below proves that the server holds it.
  if (options_.check_host_key) ORU_RETURN_IF_ERROR(options_.check_host_key(std::string(host_key)));

  std::unique_ptr<EVP_PKEY, EvpKeyFree> peer(EVP_PKEY_new_raw_public_key(
      EVP_PKEY_X25519, nullptr, reinterpret_cast<const unsigned char*>(server_point.data()), server_point.size()));
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> derive(EVP_PKEY_CTX_new(ephemeral.get(), nullptr),
                                                                     EVP_PKEY_CTX_free);
  std::string secret(32, '\0'), shared, exchange;
  crypto::WipeOnExit wipe_secrets(&secret, &shared, &exchange);
  size_t secret_len = secret.size();
  // OpenSSL refuses the all-zero result of a point of small order.
  if (!peer || !derive || EVP_PKEY_derive_init(derive.get()) != 1 ||
      EVP_PKEY_derive_set_peer(derive.get(), peer.get()) != 1 ||
      EVP_PKEY_derive(derive.get(), reinterpret_cast<unsigned char*>(secret.data()), &secret_len) != 1) {
    return fendral::errors::Plain("the server's key exchange value is unusable");
  }
  // K as an mpint; the builder's buffer first moves to the heap for K's own
  // bytes, so no freed buffer held them.
  shared = Builder().Mpint(secret).Take();
  // The secret goes last into the exchange hash's input, which therefore
  // never moves once it holds it.
  Builder input;
  // Both sides must hash the same bytes in the same order, or the signature will not verify. The
  // two offers go in as complete payloads with their type bytes.
  input.String(options_.version)
      .String(server_version_)
      .String(client_init)
      .String(*server_init)
      .String(host_key)
      .String(client_point)
      .String(server_point);
  exchange = input.Take();
  exchange.reserve(exchange.size() + shared.size());
  exchange.append(shared);
  const std::string hash = Sha256(exchange);
  // Nothing is derived from the secret until the signature over the hash holds; this is what ties
  // the exchange to the host key.
  if (Error err = Verify(host_key, host_key_alg, signature, hash)) return err;
  // The first exchange hash remains the session id for the whole connection. Later exchanges use
  // their own hash as H but still derive keys with this id.
  if (session_id_.empty()) session_id_ = hash;

  // Keys, IVs and MAC keys: C, A, E from client to server, D, B, F back.
  std::string derived[6];
  crypto::WipeOnExit wipe_derived(&derived[0], &derived[1], &derived[2], &derived[3], &derived[4], &derived[5]);
  DeriveKey(shared, hash, 'C', session_id_, ccs->key_len, &derived[0]);
  DeriveKey(shared, hash, 'A', session_id_, ccs->iv_len, &derived[1]);
  if (mcs) DeriveKey(shared, hash, 'E', session_id_, mcs->len, &derived[2]);
  DeriveKey(shared, hash, 'D', session_id_, csc->key_len, &derived[3]);
  DeriveKey(shared, hash, 'B', session_id_, csc->iv_len, &derived[4]);
  if (msc) DeriveKey(shared, hash, 'F', session_id_, msc->len, &derived[5]);
  ORU_ASSIGN_OR_RETURN(std::unique_ptr<Keys> send_keys,
                       Keys::Make(*ccs, mcs, derived[0], derived[1], derived[2], true));
  ORU_ASSIGN_OR_RETURN(std::unique_ptr<Keys> recv_keys,
                       Keys::Make(*csc, msc, derived[3], derived[4], derived[5], false));

  // NEWKEYS itself still goes out under the old keys, and the new ones apply from the next packet
  // on. Swapping before the Send would make it unreadable to the server.
  ORU_RETURN_IF_ERROR(Send(Builder().Byte(kMsgNewKeys).Take()));
  send_ = std::move(send_keys);
  // In strict mode the count restarts at each change of keys, so packets sent before it cannot
  // shift the numbers used after it. Without strict mode it runs on.
  if (strict_) send_seq_ = 0;
  ORU_RETURN_IF_ERROR(ReceiveKexMessage(kMsgNewKeys, until));
  // Decode takes one packet at a time, so bytes that arrived behind the server's NEWKEYS are still
  // undecoded in in_ and will be read with the new keys.
  recv_ = std::move(recv_keys);
  if (strict_) recv_seq_ = 0;
  kex_done_ = true;
  return nullptr;
}

}  // namespace pkg::ssh
