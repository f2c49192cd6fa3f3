/*
 * Runs an SSH server on a loopback port in a thread of its own, serving one connection at a time,
 * and records who logged in, the client's version line and the bytes it sent. The constructor
 * makes the host key, the listener and the wake pipe and then starts Serve, where libssh calls
 * back into the functions here. Callers read the records under a mutex and steer the thread by
 * writing single-byte commands to the pipe. The destructor sends the quit command and joins the
 * thread before it frees anything.
 */
#include "tests/testcloud/serial_gateway.h"

#include <arpa/inet.h>
#include <libssh/callbacks.h>
#include <libssh/libssh.h>
#include <libssh/server.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <fmt/format.h>

#include "tests/testcloud/loopback_listener.h"

namespace tests::testcloud {

void LinkGSSAPIStub();

// Kept behind a pointer, so its address stays fixed while libssh callbacks hold it as their
// userdata.
struct SerialGateway::State {
  Options options;
  ssh_bind bind = nullptr;
  std::string host_key_line;  // "ssh-ed25519 AAAA..."
  int listen_fd = -1;
  int wake[2] = {-1, -1};  // 'c': close the channel, 'd': drop the connection, 'q': quit
  // Guards user, client_version and received, which the gateway thread writes and callers on other
  // threads read.
  mutable std::mutex mu;
  mutable std::condition_variable changed;
  std::string user;
  std::string client_version;
  std::string received;

  // The connection being served (gateway thread only).
  ssh_channel channel = nullptr;
  std::string pending_user;
};

namespace {

// Returns an empty string if the export fails. The text is allocated by libssh, so it is copied
// and then freed with libssh's own function.
std::string WireBase64(ssh_key key) {
  char* b64 = nullptr;
  if (ssh_pki_export_pubkey_base64(key, &b64) != SSH_OK) return "";
  std::string out(b64);
  ssh_string_free_char(b64);
  return out;
}

// The wire form of a key, decoded from libssh's Base64.
std::string Wire(ssh_key key) {
  const std::string b64 = WireBase64(key);
  // Base64 turns four characters into three bytes, so a buffer as long as the text is large
  // enough.
  std::string out(b64.size(), '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(b64.data()), static_cast<int>(b64.size()));
  if (n < 0) return "";
  // EVP_DecodeBlock counts padding as zero bytes, which must be cut off: "QUI=" gives n = 3 with
  // one "=", so two bytes, "AB", remain.
  size_t pad = b64.ends_with("==") ? 2 : b64.ends_with("=") ? 1 : 0;
  out.resize(static_cast<size_t>(n) - pad);
  return out;
}

}  // namespace

SerialGateway::SerialGateway(Options options) : state_(std::make_unique<State>()) {
  LinkGSSAPIStub();
  state_->options = std::move(options);
  ssh_key host_key = nullptr;
  const std::string& type = state_->options.host_key_type;
  // Any other type name, the empty one included, gives an Ed25519 key, whose size is fixed, hence
  // the 0 bits below.
  const ssh_keytypes_e key_type = type == "ssh-rsa"               ? SSH_KEYTYPE_RSA
                                  : type == "ecdsa-sha2-nistp256" ? SSH_KEYTYPE_ECDSA_P256
                                                                  : SSH_KEYTYPE_ED25519;
  const int bits = key_type == SSH_KEYTYPE_RSA ? 2048 : key_type == SSH_KEYTYPE_ECDSA_P256 ? 256 : 0;
  if (ssh_pki_generate(key_type, bits, &host_key) != SSH_OK) {
    std::fprintf(stderr, "serial gateway: no host key\n");
    std::abort();
  }
  // Made while the key is still held here, before the import hands it over.
  state_->host_key_line = std::string(ssh_key_type_to_char(ssh_key_type(host_key))) + " " + WireBase64(host_key);
  state_->bind = ssh_bind_new();
  ssh_bind_options_set(state_->bind, SSH_BIND_OPTIONS_IMPORT_KEY, host_key);  // the bind owns it
  const Options& o = state_->options;
  // An empty cipher or mac leaves libssh's defaults. A given one is set for both directions, so
  // that the whole connection uses it.
  if (!o.cipher.empty()) {
    ssh_bind_options_set(state_->bind, SSH_BIND_OPTIONS_CIPHERS_C_S, o.cipher.c_str());
    ssh_bind_options_set(state_->bind, SSH_BIND_OPTIONS_CIPHERS_S_C, o.cipher.c_str());
  }
  if (!o.mac.empty()) {
    ssh_bind_options_set(state_->bind, SSH_BIND_OPTIONS_HMAC_C_S, o.mac.c_str());
    ssh_bind_options_set(state_->bind, SSH_BIND_OPTIONS_HMAC_S_C, o.mac.c_str());
  }

  LoopbackListener listener = ListenOnLoopback();
  state_->listen_fd = listener.fd;
  address_ = listener.address;
  (void)!::pipe(state_->wake);
  // The thread comes last, because Serve uses the bind, the listener and the pipe at once.
  thread_ = std::thread([this] { Serve(); });
}

SerialGateway::~SerialGateway() {
  (void)!::write(state_->wake[1], "q", 1);
  // Serve uses the descriptors and the bind until it returns, so they may be closed and freed only
  // after the join.
  thread_.join();
  for (int fd : {state_->listen_fd, state_->wake[0], state_->wake[1]}) ::close(fd);
  ssh_bind_free(state_->bind);
}

std::string SerialGateway::KnownHostsLine() const {
  const size_t colon = address_.rfind(':');
  return fmt::format("[{}]:{} {}\n", address_.substr(0, colon), address_.substr(colon + 1), state_->host_key_line);
}

std::string SerialGateway::User() const {
  std::lock_guard lock(state_->mu);
  return state_->user;
}

std::string SerialGateway::ClientVersion() const {
  std::lock_guard lock(state_->mu);
  return state_->client_version;
}

std::string SerialGateway::Received() const {
  std::lock_guard lock(state_->mu);
  return state_->received;
}

// Waits for the whole text of the current connection to equal expected, not merely to contain it.
// Text already there returns at once; false means that the limit passed first.
bool SerialGateway::WaitReceived(const std::string& expected, std::chrono::milliseconds limit) const {
  std::unique_lock lock(state_->mu);
  return state_->changed.wait_for(lock, limit, [&] { return state_->received == expected; });
}

// Only queues the command: the call may return before the gateway thread has acted on it.
void SerialGateway::CloseChannel() { (void)!::write(state_->wake[1], "c", 1); }

void SerialGateway::DropConnection() { (void)!::write(state_->wake[1], "d", 1); }

namespace {

int OnAuth(ssh_session, const char* user, ssh_key key, char signature_state, void* userdata) {
  auto* state = static_cast<SerialGateway::State*>(userdata);
  // Without an authorize function every key is refused. A client may first ask whether a key would
  // do and then sign with it, so authorize can run twice for one login.
  if (!state->options.authorize || !state->options.authorize(user, Wire(key))) return SSH_AUTH_DENIED;
  // libssh verifies the signature before it reports a valid one.
  if (signature_state == SSH_PUBLICKEY_STATE_VALID) {
    // The user is recorded only for a proven key, so a mere query leaves User() empty.
    std::lock_guard lock(state->mu);
    state->user = user;
  }
  return signature_state == SSH_PUBLICKEY_STATE_VALID || signature_state == SSH_PUBLICKEY_STATE_NONE
             ? SSH_AUTH_SUCCESS
             : SSH_AUTH_DENIED;
}

int OnData(ssh_session, ssh_channel channel, void* data, uint32_t len, int, void* userdata) {
  auto* state = static_cast<SerialGateway::State*>(userdata);
  {
    std::lock_guard lock(state->mu);
    state->received.append(static_cast<const char*>(data), len);
  }
  // The echo goes out before the test learns of the bytes.
  if (state->options.echo) ssh_channel_write(channel, data, len);
  state->changed.notify_all();
  // Reports all bytes as consumed, or libssh would keep the rest and offer it again.
  return static_cast<int>(len);
}

}  // namespace

// Lives on Serve's stack for one connection. libssh keeps pointers to it and to channel_callbacks,
// so the channel and session must be freed before it goes out of scope.
struct GatewayConnection {
  SerialGateway::State* state;
  ssh_session session;
  ssh_channel_callbacks_struct channel_callbacks{};
  bool greet = false;
  bool quit = false;
  bool dropped = false;
};

namespace {

ssh_channel OnSessionChannel(ssh_session session, void* userdata) {
  auto* conn = static_cast<GatewayConnection*>(userdata);
  // Returning null refuses a second channel while one is held.
  if (conn->state->channel != nullptr) return nullptr;
  ssh_channel channel = ssh_channel_new(session);
  conn->channel_callbacks.userdata = conn->state;
  conn->channel_callbacks.channel_data_function = OnData;
  ssh_callbacks_init(&conn->channel_callbacks);
  ssh_set_channel_callbacks(channel, &conn->channel_callbacks);
  conn->state->channel = channel;
  // The greeting cannot be written here, as the channel opens only after this returns; the flag
  // leaves it to Serve's loop.
  conn->greet = !conn->state->options.silent;
  return channel;
}

int OnWake(socket_t fd, int, void* userdata) {
  auto* conn = static_cast<GatewayConnection*>(userdata);
  char c = 0;
  // Takes one command per call; if more are waiting, the next poll calls again.
  if (::read(fd, &c, 1) != 1) return 0;
  if (c == 'q') conn->quit = true;
  if (c == 'd') {
    // Nothing more gets out: neither the channel's close nor a disconnect.
    ::shutdown(ssh_get_fd(conn->session), SHUT_RDWR);
    conn->dropped = true;
  }
  if (c == 'c' && conn->state->channel != nullptr) {
    ssh_channel_send_eof(conn->state->channel);
    ssh_channel_close(conn->state->channel);
  }
  return 0;
}

}  // namespace

void SerialGateway::Serve() {
  State& st = *state_;
  while (true) {
    char wake = 0;
    int fd = AcceptOrWake(st.listen_fd, st.wake[0], &wake);
    if (wake == 'q') return;
    if (fd < 0) continue;
    {
      // Cleared when a connection begins, not when it ends, so the last one's records can still be
      // read afterwards.
      std::lock_guard lock(st.mu);
      st.user.clear();
      st.client_version.clear();
      st.received.clear();
    }
    ssh_session session = ssh_new();
    GatewayConnection conn{.state = &st, .session = session};
    ssh_server_callbacks_struct callbacks{};
    callbacks.userdata = &conn;
    // The server callbacks carry the connection as userdata, while OnAuth expects the state, so
    // this passes it on.
    callbacks.auth_pubkey_function = [](ssh_session s, const char* user, ssh_key key, char sig, void* ud) {
      return OnAuth(s, user, key, sig, static_cast<GatewayConnection*>(ud)->state);
    };
    callbacks.channel_open_request_session_function = OnSessionChannel;
    ssh_callbacks_init(&callbacks);
    if (ssh_bind_accept_fd(st.bind, session, fd) != SSH_OK) {
      ssh_free(session);
      continue;
    }
    if (st.options.rekey_seconds > 0) {
      uint32_t seconds = st.options.rekey_seconds;
      ssh_options_set(session, SSH_OPTIONS_REKEY_TIME, &seconds);
    }
    ssh_set_server_callbacks(session, &callbacks);
    ssh_set_auth_methods(session, SSH_AUTH_METHOD_PUBLICKEY);
    bool served = ssh_handle_key_exchange(session) == SSH_OK;
    if (served) {
      const char* banner = ssh_get_clientbanner(session);
      std::lock_guard lock(st.mu);
      st.client_version = banner != nullptr ? banner : "";
      // An empty option admits any client; otherwise a different version line ends the connection
      // before authentication.
      served = st.options.client_version.empty() || st.options.client_version == st.client_version;
    }
    if (served) {
      ssh_event event = ssh_event_new();
      ssh_event_add_session(event, session);
      // Polling the pipe together with the session lets a command interrupt the wait below, which
      // has no timeout.
      ssh_event_add_fd(event, st.wake[0], POLLIN, OnWake, &conn);
      while (!conn.quit && !conn.dropped && ssh_is_connected(session)) {
        if (ssh_event_dopoll(event, -1) == SSH_ERROR) break;
        if (conn.greet && st.channel != nullptr && ssh_channel_is_open(st.channel)) {
          conn.greet = false;
          ssh_channel_write(st.channel, "console> ", 9);
          ssh_channel_write_stderr(st.channel, "[err]", 5);
        }
        if (st.channel != nullptr && ssh_channel_is_closed(st.channel)) break;
      }
      ssh_event_remove_fd(event, st.wake[0]);
      ssh_event_remove_session(event, session);
      ssh_event_free(event);
    }
    // The channel goes before its session, and the null lets the next connection open one.
    if (st.channel != nullptr) {
      ssh_channel_free(st.channel);
      st.channel = nullptr;
    }
    ssh_disconnect(session);
    ssh_free(session);
    // OnWake has already taken the 'q' from the pipe, so going back to AcceptOrWake would wait for
    // a command that never comes and the destructor's join would hang.
    if (conn.quit) return;
  }
}

}  // namespace tests::testcloud
