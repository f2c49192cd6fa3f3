/*
 * Plays the server side of SSH over one accepted socket, building and taking apart the packets
 * here so that a script can cut or bend the traffic at any point. The constructor's thread accepts
 * the client and hands a Conn to the script, whose first call should be Handshake, since it reads
 * the version line and runs the exchange that sets up the ciphers. Conn's calls work on a State,
 * which holds the socket, the unread bytes, the packet counts and one Direction each way. Building
 * a packet moves the count and the cipher on, so packets must go out in the order they were built.
 */
#include "tests/testcloud/scripted_ssh_server.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "pkg/crypto/wipe.h"
#include "pkg/ssh/transport.h"
#include "pkg/ssh/wire.h"
#include "tests/testcloud/loopback_listener.h"

namespace tests::testcloud {

namespace ssh = ::pkg::ssh;

namespace {

constexpr char kServerVersion[] = "SSH-2.0-scripted";
// None is longer than a SHA-256 digest (32 bytes), so Exchange gets each key from one hash cut to
// length.
constexpr size_t kKeyLen = 16, kIvLen = 16, kMacLen = 32;  // aes128-ctr, hmac-sha2-256

std::string Sha256(std::string_view data) {
  std::string out(32, '\0');
  EVP_Digest(data.data(), data.size(), reinterpret_cast<unsigned char*>(out.data()), nullptr, EVP_sha256(), nullptr);
  return out;
}

// Takes the first four bytes unchecked, so the caller must have them: 00 00 01 0C gives 268.
uint32_t BigEndian32(std::string_view bytes) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<uint8_t>(bytes[i]);
  return v;
}

// 0 stands for an absent or empty message. No SSH message has that number, so a match with a kMsg
// constant also proves that the optional can be dereferenced.
uint8_t TypeOf(const std::optional<std::string>& m) { return m && !m->empty() ? static_cast<uint8_t>((*m)[0]) : 0; }

}  // namespace

// One direction's cipher and MAC.
struct Direction {
  Direction(const std::string& key, const std::string& iv, const std::string& mac) : mac_key(mac) {
    ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(ctx, EVP_aes_128_ctr(), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                      reinterpret_cast<const unsigned char*>(iv.data()), 1);
  }
  ~Direction() {
    EVP_CIPHER_CTX_free(ctx);
    // Freeing the context clears the cipher key, but the MAC key is in an ordinary string and
    // would stay behind in freed memory.
    pkg::crypto::Wipe(mac_key);
  }
  // CTR: the same both ways.
  void Crypt(const char* in, size_t n, char* out) {
    int len = 0;
    EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char*>(out), &len, reinterpret_cast<const unsigned char*>(in),
                     static_cast<int>(n));
  }
  // Holds the CTR counter from one packet to the next: every byte of the stream must pass through
  // Crypt once and in order, or all that follows is garbled.
  EVP_CIPHER_CTX* ctx = nullptr;
  std::string mac_key;
};

struct ScriptedSSHServer::Conn::State {
  int fd = -1;
  const ssh::Signer* host_key = nullptr;
  Secrets* secrets = nullptr;
  std::string client_version;
  std::string in;  // received bytes not yet taken
  std::string session_id;
  // Packets sent in the clear count too, and a new key exchange does not start again from 0. The
  // client's MAC check uses its own count of the same packets, so the two must agree.
  uint32_t send_seq = 0, recv_seq = 0;
  // Null while that direction is still in the clear. The two are set at different moments of
  // Exchange.
  std::unique_ptr<Direction> send, recv;

  // At least `n` bytes in `in`; false at the end of the stream.
  bool Need(size_t n) {
    // One recv may bring more than was asked for; the surplus stays in `in` for the next packet.
    while (in.size() < n) {
      char buf[16384];
      ssize_t got = ::recv(fd, buf, sizeof buf, 0);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      in.append(buf, static_cast<size_t>(got));
    }
    return true;
  }

  // Frames a payload and, once `send` is set, encrypts it and adds the MAC. Padding is at least 4
  // bytes and fills the last block: in the clear, a 1-byte payload gives 8 - 6 = 2, raised to 10,
  // so the length field says 12 and the packet is 16 bytes.
  std::string Wire(std::string_view payload) {
    const size_t block = send ? 16 : 8;
    size_t pad = block - (5 + payload.size()) % block;
    if (pad < 4) pad += block;
    std::string packet = ssh::Builder()
                             .U32(static_cast<uint32_t>(1 + payload.size() + pad))
                             .Byte(static_cast<uint8_t>(pad))
                             .Raw(payload)
                             .Raw(std::string(pad, '\0'))
                             .Take();
    const uint32_t seq = send_seq++;
    if (!send) return packet;
    // The MAC covers the count and the packet before encryption, and is itself sent unencrypted
    // after the ciphertext.
    std::string mac_input = ssh::Builder().U32(seq).Raw(packet).Take();
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int mac_len = 0;
    HMAC(EVP_sha256(), send->mac_key.data(), static_cast<int>(send->mac_key.size()),
         reinterpret_cast<const unsigned char*>(mac_input.data()), mac_input.size(), mac, &mac_len);
    std::string wire(packet.size(), '\0');
    send->Crypt(packet.data(), packet.size(), wire.data());
    wire.append(reinterpret_cast<char*>(mac), mac_len);
    return wire;
  }

  bool Write(std::string_view bytes) {
    while (!bytes.empty()) {
      // MSG_NOSIGNAL makes a client that has gone a plain false; otherwise SIGPIPE would end the
      // whole test process. A send may take only part of the bytes, hence the loop.
      ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }

  std::optional<std::string> ReadPacket() {
    if (!recv) {
      // In the clear the length can be read at once. With length 12 and padding 10, the payload is
      // the 12 - 1 - 10 = 1 byte at offset 5.
      if (!Need(4) || !Need(4 + BigEndian32(in))) return std::nullopt;
      const uint32_t len = BigEndian32(in);
      const size_t pad = static_cast<uint8_t>(in[4]);
      std::string payload = in.substr(5, len - 1 - pad);
      in.erase(0, 4 + len);
      ++recv_seq;
      return payload;
    }
    // The length is encrypted as well, so the first block is decrypted to learn how much to wait
    // for. A length of 28 means 4 + 28 + 32 = 64 bytes with the MAC.
    if (!Need(16)) return std::nullopt;
    std::string plain(16, '\0');
    recv->Crypt(in.data(), 16, plain.data());
    const uint32_t len = BigEndian32(plain);
    if (!Need(4 + len + kMacLen)) return std::nullopt;
    plain.resize(4 + len);
    // Goes on from byte 16: the first block has already used its keystream, and a second pass
    // would put the cipher out of step.
    recv->Crypt(in.data() + 16, 4 + len - 16, plain.data() + 16);
    in.erase(0, 4 + len + kMacLen);
    ++recv_seq;
    const size_t pad = static_cast<uint8_t>(plain[4]);
    return plain.substr(5, len - 1 - pad);
  }

  // A key exchange in which the server shows `key`; the client's answer to
  // the server's new keys.
  std::optional<std::string> Exchange(const ssh::Signer& key) {
    // Kept as sent, because the exchange hash covers both sides' offers byte for byte.
    const std::string server_init =
        ssh::KexInitMessage(std::string(16, 's'), "curve25519-sha256", "ssh-ed25519", "aes128-ctr", "hmac-sha2-256");
    if (!Write(Wire(server_init))) return std::nullopt;
    std::optional<std::string> client_init, ecdh;
    // During a rekey the client may have sent channel messages before it saw the server's offer;
    // they are read, so that the cipher keeps step, and dropped.
    do {
      client_init = ReadPacket();
    } while (client_init && TypeOf(client_init) != ssh::kMsgKexInit);
    if (!client_init) return std::nullopt;
    ecdh = ReadPacket();
    std::string_view client_point;
    // The type is checked first, which makes the dereference valid. `client_point` is a view into
    // `ecdh`, which therefore has to live until the reply is built.
    if (TypeOf(ecdh) != ssh::kMsgKexEcdhInit || !ssh::Parser(std::string_view(*ecdh).substr(1)).String(&client_point)) {
      return std::nullopt;
    }

    ssh::EvpKey ephemeral(EVP_PKEY_Q_keygen(nullptr, nullptr, "X25519"));
    std::string server_point(32, '\0');
    size_t point_len = 32;
    EVP_PKEY_get_raw_public_key(ephemeral.get(), reinterpret_cast<unsigned char*>(server_point.data()), &point_len);
    ssh::EvpKey peer(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_X25519, nullptr, reinterpret_cast<const unsigned char*>(client_point.data()), client_point.size()));
    std::string secret(32, '\0'), shared, exchange, derived[6];
    // Set up before the first secret is computed, so that the early returns below wipe as well.
    pkg::crypto::WipeOnExit wipe(&secret, &shared, &exchange, &derived[0], &derived[1], &derived[2], &derived[3],
                                 &derived[4], &derived[5]);
    EVP_PKEY_CTX* derive = EVP_PKEY_CTX_new(ephemeral.get(), nullptr);
    size_t secret_len = 32;
    const bool derived_ok = derive != nullptr && EVP_PKEY_derive_init(derive) == 1 &&
                            EVP_PKEY_derive_set_peer(derive, peer.get()) == 1 &&
                            EVP_PKEY_derive(derive, reinterpret_cast<unsigned char*>(secret.data()), &secret_len) == 1;
    EVP_PKEY_CTX_free(derive);
    if (!derived_ok) return std::nullopt;
    // An mpint has no fixed size: a secret whose first byte is 0x80 or more gets a zero byte in
    // front, and leading zeros are dropped. The hash and the keys need this form, not the raw 32
    // bytes.
    shared = ssh::Builder().Mpint(secret).Take();
    exchange = ssh::Builder()
                   .String(client_version)
                   .String(kServerVersion)
                   .String(*client_init)
                   .String(server_init)
                   .String(key.PublicBlob())
                   .String(client_point)
                   .String(server_point)
                   .Take();
    // Room is made before the secret goes in; an append that had to reallocate would leave a copy
    // in freed memory, out of reach of the wipe.
    exchange.reserve(exchange.size() + shared.size());
    exchange.append(shared);
    const std::string hash = Sha256(exchange);
    // Set by the first exchange only. Later ones mix in their own hash but keep this id, as SSH
    // requires.
    if (session_id.empty()) session_id = hash;
    // The hash covers the blob of the same key, so a rekey with another host key still carries a
    // valid signature and the client has to notice the key itself.
    auto signature = key.Sign("ssh-ed25519", hash);
    if (!signature.ok()) return std::nullopt;
    // Key, IV and MAC key from client to server, then the same three from server to client.
    const size_t lens[6] = {kKeyLen, kIvLen, kMacLen, kKeyLen, kIvLen, kMacLen};
    for (int i = 0; i < 6; ++i) {
      std::string input;
      pkg::crypto::WipeOnExit wipe_input(&input);
      input.reserve(shared.size() + hash.size() + 1 + session_id.size());
      // Each value is the hash of the secret, the exchange hash, one letter and the session id.
      // For i = 1 the letter is A, and the digest is cut to the 16 bytes of the client's IV.
      input.append(shared).append(hash).push_back("CAEDBF"[i]);
      input.append(session_id);
      derived[i] = Sha256(input);
      derived[i].resize(lens[i]);
    }
    if (secrets != nullptr) {
      std::memcpy(secrets->shared, secret.data(), 32);
      for (int i = 0; i < 6; ++i) std::memcpy(secrets->derived[i], derived[i].data(), lens[i]);
      // Cleared so that a rekey does not overwrite the first exchange's secrets.
      secrets = nullptr;
    }

    // Both messages still go out under the old keys, or in the clear the first time; `send`
    // changes only after the new keys message.
    if (!Write(Wire(ssh::Builder()
                        .Byte(ssh::kMsgKexEcdhReply)
                        .String(key.PublicBlob())
                        .String(server_point)
                        .String(*signature)
                        .Take())) ||
        !Write(Wire(ssh::Builder().Byte(ssh::kMsgNewKeys).Take()))) {
      return std::nullopt;
    }
    send = std::make_unique<Direction>(derived[3], derived[4], derived[5]);
    // Read with the old `recv`, since the client also switches only after its new keys message. If
    // it answers with anything else, its direction keeps the old keys.
    std::optional<std::string> answer = ReadPacket();
    if (TypeOf(answer) == ssh::kMsgNewKeys) recv = std::make_unique<Direction>(derived[0], derived[1], derived[2]);
    return answer;
  }
};

ScriptedSSHServer::Conn::Conn(std::unique_ptr<State> state) : state_(std::move(state)) {}

ScriptedSSHServer::Conn::~Conn() {
  // After Reset the descriptor is -1; closing the old number again could hit one that another
  // thread has since opened.
  if (state_->fd >= 0) ::close(state_->fd);
}

bool ScriptedSSHServer::Conn::Handshake() {
  State& s = *state_;
  if (!s.Write(std::string(kServerVersion) + "\r\n")) return false;
  size_t end = std::string::npos;
  while ((end = s.in.find('\n')) == std::string::npos) {
    // Asks for one byte more than is there, so each round waits for new data.
    if (!s.Need(s.in.size() + 1)) return false;
  }
  s.client_version = s.in.substr(0, end);
  if (!s.client_version.empty() && s.client_version.back() == '\r') s.client_version.pop_back();
  // Only the line is removed: the client's key exchange offer may have arrived with it. The
  // version is hashed without its line ending.
  s.in.erase(0, end + 1);
  return TypeOf(s.Exchange(*s.host_key)) == ssh::kMsgNewKeys;
}

bool ScriptedSSHServer::Conn::SignInAndOpen(uint32_t window) {
  if (TypeOf(Read()) != ssh::kMsgServiceRequest ||
      !Send(ssh::Builder().Byte(ssh::kMsgServiceAccept).String("ssh-userauth").Take()) ||
      TypeOf(Read()) != ssh::kMsgUserauthRequest || !Send(ssh::Builder().Byte(ssh::kMsgUserauthSuccess).Take())) {
    return false;
  }
  std::optional<std::string> open = Read();
  ssh::Parser p(open ? std::string_view(*open).substr(1) : std::string_view());
  std::string_view type;
  uint32_t sender = 0;
  if (TypeOf(open) != ssh::kMsgChannelOpen || !p.String(&type) || !p.U32(&sender)) return false;
  // Addressed to the client's own channel number, then the server's 7, the window and a maximum
  // packet of 32768 bytes.
  return Send(ssh::Builder().Byte(ssh::kMsgChannelOpenConfirmation).U32(sender).U32(7).U32(window).U32(32768).Take());
}

std::optional<std::string> ScriptedSSHServer::Conn::Read() { return state_->ReadPacket(); }

bool ScriptedSSHServer::Conn::Send(std::string_view payload) { return state_->Write(state_->Wire(payload)); }

bool ScriptedSSHServer::Conn::SendPartial(std::string_view payload, size_t n) {
  // The packet uses up its count and keystream in full even when cut short, so a later Send cannot
  // repair the stream. An `n` past the end sends it all.
  const std::string wire = state_->Wire(payload);
  return state_->Write(std::string_view(wire).substr(0, std::min(n, wire.size())));
}

void ScriptedSSHServer::Conn::Trickle(std::string_view bytes, std::chrono::milliseconds gap) {
  for (char c : bytes) {
    // The bytes bypass Wire: no framing, no encryption, no count.
    if (ClientGone() || !state_->Write(std::string_view(&c, 1))) return;
    std::this_thread::sleep_for(gap);
  }
}

std::optional<std::string> ScriptedSSHServer::Conn::Rekey(const ssh::Signer& host_key) {
  return state_->Exchange(host_key);
}

bool ScriptedSSHServer::Conn::ClientGone() {
  while (true) {
    char buf[4096];
    ssize_t n = ::recv(state_->fd, buf, sizeof buf, MSG_DONTWAIT);
    // Taken straight from the socket and not put in `in`, so a later Read would start in the wrong
    // place if anything was dropped here.
    if (n > 0) continue;
    // EAGAIN means an open connection with nothing waiting; other errors, apart from an
    // interruption, count as gone.
    return n == 0 || (errno != EAGAIN && errno != EINTR);
  }
}

void ScriptedSSHServer::Conn::AwaitEnd(std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!ClientGone() && std::chrono::steady_clock::now() < until) {
    // Wakes on data or after 50 ms, so the limit is overrun by little.
    pollfd p{.fd = state_->fd, .events = POLLIN, .revents = 0};
    ::poll(&p, 1, 50);
  }
}

// Ends only the sending half; the script can still read what the client sends.
void ScriptedSSHServer::Conn::Close() { ::shutdown(state_->fd, SHUT_WR); }

void ScriptedSSHServer::Conn::Reset() {
  // Lingering for zero seconds makes close drop unsent data and send a reset instead of an orderly
  // end.
  linger abort{.l_onoff = 1, .l_linger = 0};
  ::setsockopt(state_->fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  ::close(state_->fd);
  state_->fd = -1;
}

ScriptedSSHServer::ScriptedSSHServer(std::function<void(Conn&)> script, Options options) : host_key_(NewEd25519Key()) {
  LoopbackListener listener = ListenOnLoopback();
  // Listening starts before the thread does, so a client can connect as soon as the constructor
  // returns.
  listen_fd_ = listener.fd;
  address_ = listener.address;
  thread_ = std::thread([this, script = std::move(script), options] {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      void* base = nullptr;
      size_t size = 0;
      pthread_attr_getstack(&attr, &base, &size);
      // Lowest address and end of the stack. Written on the server thread, so it may be read only
      // after Join.
      stack_ = {reinterpret_cast<uintptr_t>(base), reinterpret_cast<uintptr_t>(base) + size};
      pthread_attr_destroy(&attr);
    }
    // A test that never connects leaves after a while.
    pollfd p{.fd = listen_fd_, .events = POLLIN, .revents = 0};
    if (::poll(&p, 1, 30000) <= 0) return;
    int fd = ::accept(listen_fd_, nullptr, nullptr);
    if (fd < 0) return;
    auto state = std::make_unique<Conn::State>();
    state->fd = fd;
    state->host_key = &host_key_;
    state->secrets = options.secrets;
    // Lives on this thread's stack and closes the socket when the script returns.
    Conn conn(std::move(state));
    script(conn);
  });
}

void ScriptedSSHServer::Join() {
  // The check lets the destructor join again after a test has already done so.
  if (thread_.joinable()) thread_.join();
}

ScriptedSSHServer::~ScriptedSSHServer() {
  // The thread polls and accepts on the listening descriptor, so it must have ended before that is
  // closed.
  Join();
  ::close(listen_fd_);
}

ssh::Signer NewEd25519Key() {
  auto key = ssh::Signer::FromKey(ssh::EvpKey(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")));
  return std::move(*key);
}

}  // namespace tests::testcloud
