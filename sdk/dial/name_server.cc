#include "sdk/dial/name_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string_view>

#include "pkg/fs/path_error.h"
#include "pkg/netconn/lookup.h"
#include "pkg/netconn/proxy.h"

namespace sdk::dial {

namespace {

using pkg::context::Clock;
using pkg::netconn::LookupError;

constexpr int kNameServerPort = 53;
// How long one wait lasts before the context is looked at again.
constexpr std::chrono::milliseconds kSlice{100};
// How long a question waits for its answer before it is asked again.
constexpr std::chrono::seconds kAskAgain{1};
// The largest answer over UDP without extensions (RFC 1035, section 4.2.1).
constexpr size_t kMaxAnswer = 512;
constexpr size_t kHeader = 12;

constexpr uint16_t kTypeIPv4 = 1;
constexpr uint16_t kTypeIPv6 = 28;
constexpr uint16_t kClassInternet = 1;
// Answer codes of a header.
constexpr int kNoError = 0;
constexpr int kNameError = 3;
// The code given here to an answer cut short to fit a datagram.
constexpr int kCut = -1;

fendral::errors::Error Failure(const std::string& name, LookupError::Reason reason, std::string detail) {
  return std::make_shared<LookupError>(name, reason, std::move(detail));
}

uint16_t Read16(std::string_view m, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(m[at]) << 8 | static_cast<unsigned char>(m[at + 1]));
}

void Put16(std::string& m, uint16_t v) {
  m += static_cast<char>(v >> 8);
  m += static_cast<char>(v & 0xff);
}

// The question (RFC 1035, section 4.1) for the addresses of `type` of
// `name`, recursion desired; nothing for a name that no question can carry
// (an empty label, a label over 63 bytes, more than 253 bytes in all).
std::optional<std::string> Question(uint16_t id, std::string_view name, uint16_t type) {
  if (name.ends_with('.')) name.remove_suffix(1);
  if (name.empty() || name.size() > 253) return std::nullopt;
  std::string m;
  Put16(m, id);
  Put16(m, 0x0100);  // a query, recursion desired
  Put16(m, 1);       // one question
  m.append(6, '\0');
  for (size_t start = 0; start <= name.size();) {
    const size_t dot = std::min(name.find('.', start), name.size());
    const size_t size = dot - start;
    if (size == 0 || size > 63) return std::nullopt;
    m += static_cast<char>(size);
    m.append(name.substr(start, size));
    start = dot + 1;
  }
  m += '\0';
  Put16(m, type);
  Put16(m, kClassInternet);
  return m;
}

// The offset past the name at `at`: its labels up to the empty one, or up
// to a pointer to a name earlier in the message.
std::optional<size_t> SkipName(std::string_view m, size_t at) {
  while (at < m.size()) {
    const auto size = static_cast<unsigned char>(m[at]);
    if ((size & 0xc0) == 0xc0) return at + 2 <= m.size() ? std::optional<size_t>(at + 2) : std::nullopt;
    if ((size & 0xc0) != 0) return std::nullopt;
    at += 1 + size;
    if (size == 0) return at;
  }
  return std::nullopt;
}

// One question's answer: its code (kCut for one cut short) and the
// addresses it gives.
struct Answer {
  int code = kNoError;
  std::vector<sockaddr_storage> addresses;
};

// The answer in `m` to the question `id`, with `port` in each address;
// nothing for a message that is not one (another id, a question, cut short).
std::optional<Answer> ReadAnswer(std::string_view m, uint16_t id, int port) {
  if (m.size() < kHeader || Read16(m, 0) != id || (m[2] & 0x80) == 0) return std::nullopt;
  // The header's flag of an answer cut short, which a server sets when it
  // would have given more.
  const bool cut = (m[2] & 0x02) != 0;
  Answer answer{.code = cut ? kCut : m[3] & 0x0f, .addresses = {}};
  size_t at = kHeader;
  for (uint16_t n = Read16(m, 4); n > 0; --n) {
    auto past = SkipName(m, at);
    if (!past || *past + 4 > m.size()) return std::nullopt;
    at = *past + 4;  // the type and class
  }
  for (uint16_t n = Read16(m, 6); n > 0; --n) {
    auto past = SkipName(m, at);
    // The type, class, time to live and the data's length, then the data.
    if (!past || *past + 10 > m.size()) return answer;  // a cut answer gives what came whole
    const uint16_t type = Read16(m, *past);
    const uint16_t klass = Read16(m, *past + 2);
    const uint16_t size = Read16(m, *past + 8);
    const size_t data = *past + 10;
    if (data + size > m.size()) return answer;
    at = data + size;
    if (klass != kClassInternet) continue;
    sockaddr_storage address{};
    if (type == kTypeIPv4 && size == 4) {
      auto* in = reinterpret_cast<sockaddr_in*>(&address);
      in->sin_family = AF_INET;
      in->sin_port = htons(static_cast<uint16_t>(port));
      std::memcpy(&in->sin_addr, m.data() + data, 4);
    } else if (type == kTypeIPv6 && size == 16) {
      auto* in = reinterpret_cast<sockaddr_in6*>(&address);
      in->sin6_family = AF_INET6;
      in->sin6_port = htons(static_cast<uint16_t>(port));
      std::memcpy(&in->sin6_addr, m.data() + data, 16);
    } else {
      continue;  // another name the answer leads through, or another kind
    }
    answer.addresses.push_back(address);
  }
  return answer;
}

// The socket address of the name server "host", "host:port" or "[v6]:port".
std::optional<sockaddr_storage> ServerAddress(const std::string& server) {
  auto [host, port_text] = pkg::netconn::SplitHostPort(server);
  int port = kNameServerPort;
  if (!port_text.empty()) {
    auto read = pkg::netconn::ParsePort(port_text, server);
    if (!read.ok()) return std::nullopt;
    port = *read;
  }
  sockaddr_storage address{};
  auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
  if (::inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<uint16_t>(port));
  } else if (::inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<uint16_t>(port));
  } else {
    return std::nullopt;
  }
  return address;
}

// A question in flight: its id, its text, when it was last sent, and its
// answer once one came.
struct Asked {
  uint16_t id = 0;
  std::string question;
  Clock::time_point sent;
  std::optional<Answer> answer;
};

}  // namespace

fendral::errors::Result<std::vector<sockaddr_storage>> AskNameServer(const pkg::context::Context& ctx,
                                                                     const std::string& server, const std::string& name,
                                                                     int port, Clock::time_point until) {
  const std::optional<sockaddr_storage> at = ServerAddress(server);
  if (!at) return Failure(name, LookupError::kFailed, "the name server is not given as an IP address");
  std::random_device random;
  Asked asked[2];
  const uint16_t types[2] = {kTypeIPv4, kTypeIPv6};
  for (int i = 0; i < 2; ++i) {
    asked[i].id = static_cast<uint16_t>(random());
    if (i > 0 && asked[i].id == asked[0].id) ++asked[i].id;
    auto question = Question(asked[i].id, name, types[i]);
    if (!question) return Failure(name, LookupError::kNotFound, "not a name that can be looked up");
    asked[i].question = *std::move(question);
  }

  const int fd = ::socket(at->ss_family, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return Failure(name, LookupError::kFailed, pkg::fs::ErrnoText(errno));
  struct Close {
    int fd;
    ~Close() { ::close(fd); }
  } close_fd{fd};
  // Connected, the socket hears of a port that nothing listens on.
  const socklen_t size = at->ss_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&*at), size) != 0) {
    return Failure(name, LookupError::kFailed, pkg::fs::ErrnoText(errno));
  }

  auto answered = [&] { return asked[0].answer && asked[1].answer; };
  while (!answered()) {
    if (ctx.Done()) return ctx.Err();
    const auto now = Clock::now();
    if (now >= until) break;
    for (Asked& a : asked) {
      if (a.answer || (a.sent != Clock::time_point() && now - a.sent < kAskAgain)) continue;
      a.sent = now;
      // A question lost on the way is asked again. The refusal of an
      // earlier one may come back here, or on the next receive.
      if (::send(fd, a.question.data(), a.question.size(), MSG_NOSIGNAL) < 0 && errno == ECONNREFUSED) {
        return Failure(name, LookupError::kFailed, "connection refused");
      }
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now) + std::chrono::milliseconds(1);
    pollfd p{.fd = fd, .events = POLLIN, .revents = 0};
    if (::poll(&p, 1, static_cast<int>(std::min(left, kSlice).count())) <= 0) continue;
    char buf[kMaxAnswer];
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == ECONNREFUSED) return Failure(name, LookupError::kFailed, "connection refused");
    if (n <= 0) continue;
    for (Asked& a : asked) {
      if (a.answer) continue;
      if (auto answer = ReadAnswer(std::string_view(buf, static_cast<size_t>(n)), a.id, port)) {
        a.answer = std::move(answer);
      }
    }
  }

  std::vector<sockaddr_storage> found;
  int code = kNoError;
  for (const Asked& a : asked) {
    if (!a.answer) continue;
    found.insert(found.end(), a.answer->addresses.begin(), a.answer->addresses.end());
    if (code == kNoError) code = a.answer->code;
  }
  if (!found.empty()) return found;
  if (!answered()) return Failure(name, LookupError::kTimedOut, "timed out");
  if (code == kNoError || code == kNameError) {
    return Failure(name, LookupError::kNotFound, "the name server knows no address for it");
  }
  // Over UDP alone, a cut answer gives no more than it holds.
  if (code == kCut) return Failure(name, LookupError::kFailed, "the answer was cut short to fit a datagram");
  return Failure(name, LookupError::kFailed, "the name server answered with error code " + std::to_string(code));
}

}  // namespace sdk::dial
