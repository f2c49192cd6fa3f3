/*
 * Runs a small HTTPS server on a loopback port, with one background thread that serves one
 * connection at a time and one request per connection. The constructor prepares certificates, CA
 * file, listener and wake pipe before starting the thread; Loop then accepts, optionally plays a
 * CONNECT proxy, does the TLS handshake, looks the path up in the fixed answers and records what
 * it saw. The accessors read those records under the same mutex from the caller's thread. The
 * destructor wakes and joins the thread before releasing anything it uses.
 */
#include "tests/testcloud/https_files.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <vector>

#include <fmt/format.h>

#include "pkg/strutil/case.h"
#include "tests/testcloud/certs.h"
#include "tests/testcloud/loopback_listener.h"

namespace tests::testcloud {

// The answers, options, TLS context and descriptors are set before the thread starts and not
// changed while it runs. The four vectors grow during the run and are guarded by mu. paths and
// heads get one entry per request together, so equal indexes mean the same request.
struct HttpsFiles::State {
  std::map<std::string, Answer> answers;
  Options options;
  SSL_CTX* ctx = nullptr;
  int listen_fd = -1;
  int wake[2] = {-1, -1};
  mutable std::mutex mu;
  std::vector<std::string> paths;
  std::vector<std::string> heads;
  std::vector<std::string> tunnels;
  std::vector<std::string> roots_files;
};

HttpsFiles::HttpsFiles(std::map<std::string, Answer> answers, Options options) : state_(std::make_unique<State>()) {
  state_->answers = std::move(answers);
  state_->options = std::move(options);
  TestCertificates certs = state_->options.certificates ? *state_->options.certificates : MakeTestCertificates();
  state_->ctx = NewServerContext(certs.server_cert_pem, certs.server_key_pem);

  // mkstemp overwrites the X characters in place, so this has to be a writable array; afterwards
  // it holds the name of the created file.
  char tmpl[] = "/tmp/oru-https-ca-XXXXXX";
  int fd = mkstemp(tmpl);
  ca_file_ = tmpl;
  (void)!::write(fd, certs.ca_pem.data(), certs.ca_pem.size());
  ::close(fd);

  LoopbackListener listener = ListenOnLoopback();
  state_->listen_fd = listener.fd;
  address_ = listener.address;
  (void)!::pipe(state_->wake);
  // Started last, because Loop uses the context, the listener and the pipe straight away.
  thread_ = std::thread([this] { Loop(); });
}

HttpsFiles::~HttpsFiles() {
  (void)!::write(state_->wake[1], "x", 1);
  // Loop may still be using the descriptors and the context, so they are released only after it
  // has returned.
  thread_.join();
  for (int fd : {state_->listen_fd, state_->wake[0], state_->wake[1]}) ::close(fd);
  SSL_CTX_free(state_->ctx);
  std::remove(ca_file_.c_str());
  for (const std::string& file : state_->roots_files) std::remove(file.c_str());
}

std::string HttpsFiles::RootsWith(const std::string& other) const {
  std::string pem;
  for (const std::string& file : {ca_file_, other}) {
    std::ifstream in(file);
    // The added newline keeps the two PEM texts apart when the first lacks a final one. A file
    // that cannot be opened adds nothing else.
    pem += std::string(std::istreambuf_iterator<char>(in), {}) + "\n";
  }
  // The name depends on `other`, so the same argument gives the same path again and rewrites that
  // file.
  const std::string path = ca_file_ + "-with-" + std::to_string(std::hash<std::string>()(other));
  std::ofstream(path) << pem;
  std::lock_guard lock(state_->mu);
  state_->roots_files.push_back(path);
  return path;
}

std::vector<std::string> HttpsFiles::Paths() const {
  std::lock_guard lock(state_->mu);
  return state_->paths;
}

std::vector<std::string> HttpsFiles::Headers(const std::string& name) const {
  auto lower = [](std::string s) {
    s = pkg::strutil::ToLower(s);
    return s;
  };
  const std::string want = lower(name) + ":";
  std::lock_guard lock(state_->mu);
  std::vector<std::string> values;
  // Yields one value per request, empty where the header is absent, so the result lines up with
  // Paths(). The search starts after the first line break, which skips the request line. For "GET
  // / HTTP/1.1\r\nHost: a" and the name "host", the line "Host: a" matches "host:" and gives "a".
  for (const std::string& head : state_->heads) {
    std::string value;
    for (size_t at = head.find("\r\n"); at != std::string::npos && at + 2 < head.size();) {
      size_t end = head.find("\r\n", at + 2);
      std::string line = head.substr(at + 2, end == std::string::npos ? std::string::npos : end - at - 2);
      if (lower(line.substr(0, want.size())) == want) {
        value = line.substr(want.size());
        value.erase(0, value.find_first_not_of(' '));
        break;
      }
      at = end;
    }
    values.push_back(value);
  }
  return values;
}

std::vector<std::string> HttpsFiles::Tunnels() const {
  std::lock_guard lock(state_->mu);
  return state_->tunnels;
}

namespace {

// Reads a plain request head; nothing past its blank line is taken, so TLS
// can start on the same socket after a CONNECT.
std::string ReadPlainHead(int fd) {
  // Stops at the blank line, at 8192 bytes, or when the peer closes or recv fails; in the latter
  // cases the caller gets a partial head.
  std::string head;
  char c;
  while (head.size() < 8192 && head.find("\r\n\r\n") == std::string::npos && ::recv(fd, &c, 1, 0) == 1) head += c;
  return head;
}

}  // namespace

void HttpsFiles::Loop() {
  while (true) {
    char wake = 0;
    int c = AcceptOrWake(state_->listen_fd, state_->wake[0], &wake);
    if (wake != 0) return;
    if (c < 0) continue;
    // A proxy's client opens with "CONNECT host:port HTTP/1.1"; any other
    // client starts TLS at once, so its first byte is a handshake record.
    char first = 0;
    // Peeking leaves the byte in the socket, so whichever reader comes next, ReadPlainHead or the
    // TLS handshake, still sees it.
    if (::recv(c, &first, 1, MSG_PEEK) == 1 && first == 'C') {
      std::string head = ReadPlainHead(c);
      // In "CONNECT host:443 HTTP/1.1" the spaces are at 7 and 16, so the 8 characters from index
      // 8, "host:443", are recorded. No onward connection is made: this server itself answers the
      // handshake that follows on the same socket.
      size_t sp1 = head.find(' ');
      size_t sp2 = sp1 == std::string::npos ? sp1 : head.find(' ', sp1 + 1);
      {
        std::lock_guard lock(state_->mu);
        state_->tunnels.push_back(sp2 == std::string::npos ? "" : head.substr(sp1 + 1, sp2 - sp1 - 1));
      }
      const std::string ok = "HTTP/1.1 200 Connection established\r\n\r\n";
      (void)!::send(c, ok.data(), ok.size(), MSG_NOSIGNAL);
    }
    SSL* ssl = SSL_new(state_->ctx);
    SSL_set_fd(ssl, c);
    // A client that breaks off the handshake leaves no path or head behind; the connection is just
    // freed and closed.
    if (SSL_accept(ssl) == 1) {
      std::string head;
      char buf[2048];
      while (head.find("\r\n\r\n") == std::string::npos) {
        int n = SSL_read(ssl, buf, sizeof buf);
        if (n <= 0) break;
        head.append(buf, static_cast<size_t>(n));
      }
      // "GET /path HTTP/1.1"
      const std::string method = head.substr(0, head.find(' '));
      size_t sp1 = head.find(' ');
      size_t sp2 = sp1 == std::string::npos ? sp1 : head.find(' ', sp1 + 1);
      std::string path = sp2 == std::string::npos ? "" : head.substr(sp1 + 1, sp2 - sp1 - 1);
      Answer answer{.status = 404, .reason = "Not Found", .body = "no such file\n"};
      {
        std::lock_guard lock(state_->mu);
        state_->paths.push_back(path);
        state_->heads.push_back(head.substr(0, head.find("\r\n\r\n")));
        // The answer is copied, so the changes made for a 401 below do not reach the table. The
        // match is on the whole request target, including any query string.
        if (auto it = state_->answers.find(path); it != state_->answers.end()) answer = it->second;
      }
      const std::string& realm = state_->options.basic_realm;
      // Headers locks mu itself, so the block above must have released it. The last value belongs
      // to this request, since only this thread adds heads. With a realm set, a missing or empty
      // header turns whatever was found, even a 404, into a 401.
      if (!realm.empty() && Headers("Authorization").back().empty()) {
        answer.status = 401;
        answer.reason = "Unauthorized";
        answer.body = "{}\n";
        answer.headers.push_back(fmt::format("WWW-Authenticate: Basic realm=\"{}\"", realm));
      }
      std::string out = fmt::format("HTTP/1.1 {} {}\r\nContent-Length: {}\r\nConnection: close\r\n", answer.status,
                                    answer.reason, answer.body.size());
      for (const std::string& h : answer.headers) out += h + "\r\n";
      out += "\r\n";
      // A HEAD reply keeps the Content-Length of the body it leaves out.
      if (method != "HEAD") out += answer.body;
      SSL_write(ssl, out.data(), static_cast<int>(out.size()));
      SSL_shutdown(ssl);
    }
    SSL_free(ssl);
    ::close(c);
  }
}

}  // namespace tests::testcloud
