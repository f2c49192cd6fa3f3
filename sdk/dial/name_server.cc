#include "sdk/dial/name_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string_view>

#include "pkg/fs/path_error.h"
#include "pkg/netconn/lookup.h"
#include "sdk/dial/target.h"

namespace sdk::dial {

namespace {

using pkg::context::Clock;
using pkg::netconn::LookupError;

// How long one wait lasts before the context is looked at again.
constexpr std::chrono::milliseconds kSlice{100};
// How long a question waits for its answer before it is asked again.
constexpr std::chrono::seconds kAskAgain{1};
// The largest answer over UDP without extensions (RFC 1035, section 4.2.1).
constexpr size_t kMaxAnswer = 512;
constexpr size_t kHeader = 12;

constexpr uint16_t kTypeIPv4 = 1;
constexpr uint16_t kTypeIPv6 = 28;
constexpr uint16_t kTypeAlias = 5;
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

// The longest name a message may carry, its length bytes and the empty
// label at its end included (RFC 1035, section 2.3.4).
constexpr size_t kMaxName = 255;

// A name of a message as the resolver reads it: its labels followed through
// every pointer.
struct Name {
  std::string text;   // the labels joined by dots
  size_t past = 0;    // where the name ends where it stands: past its last label or its first pointer
  std::string fault;  // why it is no name; empty for one
};

Name ReadName(std::string_view m, size_t at) {
  Name name;
  auto fault = [&name](const char* why) {
    name.fault = why;
    return name;
  };
  size_t length = 0;
  std::optional<size_t> past;
  std::vector<size_t> pointed;  // each place a pointer led to
  for (;;) {
    if (at >= m.size()) return fault("a name runs past the end of the answer");
    const auto size = static_cast<unsigned char>(m[at]);
    if ((size & 0xc0) == 0xc0) {
      if (at + 2 > m.size()) return fault("a name runs past the end of the answer");
      const size_t to = (size & 0x3fu) << 8 | static_cast<unsigned char>(m[at + 1]);
      if (!past) past = at + 2;
      if (to >= m.size()) return fault("a name points past the end of the answer");
      if (std::find(pointed.begin(), pointed.end(), to) != pointed.end()) return fault("a name's pointers loop");
      pointed.push_back(to);
      at = to;
      continue;
    }
    if ((size & 0xc0) != 0) return fault("a name holds a label of an unknown kind");
    length += 1 + size;
    if (length > kMaxName) return fault("a name is longer than 255 bytes");
    if (size == 0) {
      name.past = past.value_or(at + 1);
      return name;
    }
    if (at + 1 + size > m.size()) return fault("a name runs past the end of the answer");
    if (!name.text.empty()) name.text += '.';
    name.text.append(m.substr(at + 1, size));
    at += 1 + size;
  }
}

// Whether two names are the same, letters in either case.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// One question's answer: its code (kCut for one cut short) and the
// addresses it gives.
struct Answer {
  int code = kNoError;
  std::vector<sockaddr_storage> addresses;
};

// What a message is to a question: no answer to it (another id, a question,
// another question, which the resolver leaves be as it does), its answer,
// or an answer the resolver refuses, with why.
struct Reading {
  enum Kind { kOther, kAnswer, kRefused };
  Kind kind = kOther;
  Answer answer;
  std::string fault;
};

// The message `m` read whole and strictly as the answer to the question
// `id` for the addresses of `type` of `name`, with `port` in each address.
Reading ReadAnswer(std::string_view m, uint16_t id, std::string_view name, uint16_t type, int port) {
  if (m.size() < kHeader || Read16(m, 0) != id || (m[2] & 0x80) == 0 || Read16(m, 4) != 1) return {};
  const Name asked = ReadName(m, kHeader);
  if (!asked.fault.empty() || asked.past + 4 > m.size() || !SameName(asked.text, name) ||
      Read16(m, asked.past) != type || Read16(m, asked.past + 2) != kClassInternet) {
    return {};
  }
  auto refused = [](std::string why) { return Reading{.kind = Reading::kRefused, .answer = {}, .fault = why}; };
  // The header's flag of an answer cut short, which a server sets when it
  // would have given more.
  Reading read{.kind = Reading::kAnswer, .answer = {.code = (m[2] & 0x02) != 0 ? kCut : m[3] & 0x0f, .addresses = {}}};
  if (read.answer.code != kNoError) return read;
  size_t at = asked.past + 4;
  for (uint16_t n = Read16(m, 6); n > 0; --n) {
    const Name owner = ReadName(m, at);
    if (!owner.fault.empty()) return refused(owner.fault);
    // The type, class, time to live and the data's length, then the data.
    constexpr char kCutRecord[] = "a record runs past the end of the answer";
    if (owner.past + 10 > m.size()) return refused(kCutRecord);
    const uint16_t record_type = Read16(m, owner.past);
    const uint16_t klass = Read16(m, owner.past + 2);
    const uint16_t size = Read16(m, owner.past + 8);
    const size_t data = owner.past + 10;
    if (data + size > m.size()) return refused(kCutRecord);
    at = data + size;
    if (record_type == kTypeAlias) {
      // The name the answer leads through, which the resolver reads too.
      const Name alias = ReadName(m, data);
      if (!alias.fault.empty()) return refused(alias.fault);
      if (alias.past > at) return refused(kCutRecord);
    }
    if (klass != kClassInternet) continue;
    sockaddr_storage address{};
    if (record_type == kTypeIPv4 && size == 4) {
      auto* in = reinterpret_cast<sockaddr_in*>(&address);
      in->sin_family = AF_INET;
      in->sin_port = htons(static_cast<uint16_t>(port));
      std::memcpy(&in->sin_addr, m.data() + data, 4);
    } else if (record_type == kTypeIPv6 && size == 16) {
      auto* in = reinterpret_cast<sockaddr_in6*>(&address);
      in->sin6_family = AF_INET6;
      in->sin6_port = htons(static_cast<uint16_t>(port));
      std::memcpy(&in->sin6_addr, m.data() + data, 16);
    } else {
      continue;  // another name the answer leads through, or another kind
    }
    read.answer.addresses.push_back(address);
  }
  return read;
}

// The socket address of the name server, as the target's reading takes it.
std::optional<sockaddr_storage> ServerAddress(const std::string& server) {
  auto read = ReadNameServer(server);
  if (!read.ok()) return std::nullopt;
  sockaddr_storage address{};
  auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
  if (::inet_pton(AF_INET, read->host.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<uint16_t>(read->port));
  } else if (::inet_pton(AF_INET6, read->host.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<uint16_t>(read->port));
  } else {
    return std::nullopt;
  }
  return address;
}

// A question in flight: its id, its text, when it was last sent, and its
// answer once one came.
struct Asked {
  uint16_t id = 0;
  uint16_t type = 0;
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
  std::string_view asked_name = name;
  if (asked_name.ends_with('.')) asked_name.remove_suffix(1);
  std::random_device random;
  Asked asked[2];
  const uint16_t types[2] = {kTypeIPv4, kTypeIPv6};
  for (int i = 0; i < 2; ++i) {
    asked[i].id = static_cast<uint16_t>(random());
    if (i > 0 && asked[i].id == asked[0].id) ++asked[i].id;
    asked[i].type = types[i];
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
      Reading read = ReadAnswer(std::string_view(buf, static_cast<size_t>(n)), a.id, asked_name, a.type, port);
      // What the channel's resolver refuses gives it no address either.
      if (read.kind == Reading::kRefused) {
        return Failure(name, LookupError::kFailed, "the name server's answer is malformed: " + read.fault);
      }
      if (read.kind == Reading::kAnswer) a.answer = std::move(read.answer);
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
