#include "sdk/dial/name_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string_view>

#include "pkg/fs/path_error.h"
#include "pkg/ldnsutil/ldns.h"
#include "pkg/netconn/conn.h"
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
// The largest answer over UDP without extensions (RFC 1035, section 4.2.1):
// the channel's resolver asks again over TCP for one that is longer.
constexpr size_t kMaxPlainAnswer = 512;
// The largest message there is, over UDP or TCP: its length is 16 bits.
constexpr size_t kMaxMessage = 65535;
constexpr size_t kHeader = 12;
// The most aliases followed from the name asked for.
constexpr int kMaxAliases = 16;

constexpr uint16_t kTypeIPv4 = 1;
constexpr uint16_t kTypeIPv6 = 28;
constexpr uint16_t kClassInternet = 1;
// Answer codes of a header.
constexpr int kNoError = 0;
constexpr int kNameError = 3;
// The code given here to an answer over UDP cut short to fit a datagram
// (or longer than one without extensions), which is asked for again over TCP.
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

// The most pointers the channel's resolver follows in one name: it refuses
// an answer with a name that leads through more.
constexpr size_t kMaxPointers = 50;

using pkg::ldnsutil::RdfPtr;
using pkg::ldnsutil::RrPtr;

// Whether the name at `at` leads through more pointers than the channel's
// resolver follows (a loop among them), said as why the answer is refused;
// empty for one that does not. Only the pointers are looked at: the name
// itself is ldns's to read, and what is wrong with it else is its to say.
std::string TooManyPointers(std::string_view m, size_t at) {
  std::array<size_t, kMaxPointers + 1> pointed{};
  size_t pointers = 0;
  // Past the longest name there is (255 bytes) ldns refuses it.
  size_t length = 0;
  while (at < m.size()) {
    const auto size = static_cast<unsigned char>(m[at]);
    if (size == 0 || (size & 0xc0) == 0x40 || (size & 0xc0) == 0x80) return {};
    if ((size & 0xc0) == 0) {
      length += 1 + size;
      if (length > 255) return {};
      at += 1 + size;
      continue;
    }
    if (at + 2 > m.size()) return {};
    const size_t to = (size & 0x3fu) << 8 | static_cast<unsigned char>(m[at + 1]);
    if (std::find(pointed.begin(), pointed.begin() + pointers, to) != pointed.begin() + pointers) {
      return "a name's pointers loop";
    }
    pointed[pointers++] = to;
    if (pointers > kMaxPointers) return "a name leads through more than " + std::to_string(kMaxPointers) + " pointers";
    at = to;
  }
  return {};
}

// Why ldns refused a part of an answer, in plain words.
std::string WireProblem(ldns_status status) {
  switch (status) {
    case LDNS_STATUS_INVALID_POINTER:
      return "a name points past the end of the answer";
    case LDNS_STATUS_DOMAINNAME_OVERFLOW:
      return "a name is longer than 255 bytes";
    case LDNS_STATUS_LABEL_OVERFLOW:
      return "a name holds a label longer than 63 bytes";
    case LDNS_STATUS_PACKET_OVERFLOW:
    case LDNS_STATUS_WIRE_INCOMPLETE_QUESTION:
    case LDNS_STATUS_WIRE_INCOMPLETE_ANSWER:
      return "a record runs past the end of the answer";
    case LDNS_STATUS_WIRE_RDATA_ERR:
      return "a record's data cannot be read";
    default:
      return "the answer cannot be read";
  }
}

// One question's answer: its code (kCut for one cut short) and the
// addresses it gives for the name; or, when asking again over TCP failed,
// why.
struct Answer {
  int code = kNoError;
  std::vector<sockaddr_storage> addresses;
  fendral::errors::Error failure;
};

// What a message is to a question: no answer to it (another id, a question,
// another question, which the resolver leaves be as it does), its answer,
// an answer the resolver refuses, with why, or one whose reading the time
// of the lookup ended.
struct Reading {
  enum Kind { kOther, kAnswer, kRefused, kLate };
  Kind kind = kOther;
  Answer answer;
  std::string fault;
};

// The address an IPv4 or IPv6 address record gives, with `port`.
sockaddr_storage AddressOf(const ldns_rr* rr, int port) {
  const ldns_rdf* data = ldns_rr_rdf(rr, 0);
  sockaddr_storage address{};
  if (ldns_rr_get_type(rr) == LDNS_RR_TYPE_A) {
    auto* in = reinterpret_cast<sockaddr_in*>(&address);
    in->sin_family = AF_INET;
    in->sin_port = htons(static_cast<uint16_t>(port));
    std::memcpy(&in->sin_addr, ldns_rdf_data(data), 4);
  } else {
    auto* in = reinterpret_cast<sockaddr_in6*>(&address);
    in->sin6_family = AF_INET6;
    in->sin6_port = htons(static_cast<uint16_t>(port));
    std::memcpy(&in->sin6_addr, ldns_rdf_data(data), 16);
  }
  return address;
}

// The message `m` read by ldns as the answer to the question `id` for the
// addresses of `type` of `name`, with `port` in each address (kCut for an
// answer over UDP, not `over_tcp`, that does not fit a datagram), unless
// `until` passes first. As the channel's resolver reads the answer: its
// records in turn, each alias whose owner is the name it has come to
// leading on to the next name (up to kMaxAliases of them), an address
// owned by the name it has come to being the name's own.
Reading ReadAnswer(std::string_view m, uint16_t id, const ldns_rdf* name, uint16_t type, int port, bool over_tcp,
                   Clock::time_point until) {
  if (m.size() < kHeader || Read16(m, 0) != id || (m[2] & 0x80) == 0 || Read16(m, 4) != 1) return {};
  const auto* wire = reinterpret_cast<const uint8_t*>(m.data());
  size_t at = kHeader;
  ldns_rr* read_rr = nullptr;
  if (!TooManyPointers(m, at).empty() ||
      ldns_wire2rr(&read_rr, wire, m.size(), &at, LDNS_SECTION_QUESTION) != LDNS_STATUS_OK) {
    return {};
  }
  const RrPtr question(read_rr);
  if (ldns_dname_compare(ldns_rr_owner(question.get()), name) != 0 || ldns_rr_get_type(question.get()) != type ||
      ldns_rr_get_class(question.get()) != LDNS_RR_CLASS_IN) {
    return {};
  }
  auto refused = [](std::string why) { return Reading{.kind = Reading::kRefused, .answer = {}, .fault = why}; };
  // An answer cut short (the header's flag, which a server sets when it
  // would have given more) or longer than a datagram without extensions:
  // over UDP the channel's resolver takes neither, and asks again over TCP.
  const bool cut = !over_tcp && ((m[2] & 0x02) != 0 || m.size() > kMaxPlainAnswer);
  Reading read{.kind = Reading::kAnswer, .answer = {.code = cut ? kCut : m[3] & 0x0f, .addresses = {}, .failure = {}}};
  if (read.answer.code != kNoError) return read;
  // The records read so far, which the name the answer has come to may be
  // one of.
  std::vector<RrPtr> records;
  const ldns_rdf* current = name;
  int aliases = 0;
  for (uint16_t n = Read16(m, 6); n > 0; --n) {
    if (Clock::now() >= until) return {.kind = Reading::kLate, .answer = {}, .fault = {}};
    // The names the resolver reads, its owner and an alias's data, within
    // its bound of pointers before ldns reads them.
    if (std::string why = TooManyPointers(m, at); !why.empty()) return refused(why);
    size_t past_owner = at;
    ldns_rdf* owner = nullptr;
    if (ldns_status status = ldns_wire2dname(&owner, wire, m.size(), &past_owner); status != LDNS_STATUS_OK) {
      return refused(WireProblem(status));
    }
    ldns_rdf_deep_free(owner);
    // The type, class, time to live and the data's length, then the data.
    constexpr char kCutRecord[] = "a record runs past the end of the answer";
    if (past_owner + 10 > m.size()) return refused(kCutRecord);
    const uint16_t record_type = Read16(m, past_owner);
    const uint16_t size = Read16(m, past_owner + 8);
    const size_t past = past_owner + 10 + size;
    if (past > m.size()) return refused(kCutRecord);
    // What the resolver does not use (another kind or class, an address of
    // another length) is its to leave unread.
    const bool used = Read16(m, past_owner + 2) == kClassInternet &&
                      (record_type == LDNS_RR_TYPE_CNAME || (record_type == kTypeIPv4 && size == 4) ||
                       (record_type == kTypeIPv6 && size == 16));
    if (!used) {
      at = past;
      continue;
    }
    if (record_type == LDNS_RR_TYPE_CNAME) {
      if (std::string why = TooManyPointers(m, past_owner + 10); !why.empty()) return refused(why);
    }
    if (ldns_status status = ldns_wire2rr(&read_rr, wire, m.size(), &at, LDNS_SECTION_ANSWER);
        status != LDNS_STATUS_OK) {
      return refused(WireProblem(status));
    }
    if (at != past) return refused(kCutRecord);
    records.emplace_back(read_rr);
    const ldns_rr* rr = read_rr;
    if (ldns_rr_rd_count(rr) != 1 || ldns_dname_compare(ldns_rr_owner(rr), current) != 0) continue;
    if (record_type != LDNS_RR_TYPE_CNAME) {
      read.answer.addresses.push_back(AddressOf(rr, port));
    } else if (aliases < kMaxAliases) {
      current = ldns_rr_rdf(rr, 0);
      ++aliases;
    }
  }
  return read;
}

// The name server as the target's reading takes it: its host and port,
// and its socket address.
struct Server {
  Target::Address at;
  sockaddr_storage address{};
};

std::optional<Server> ReadServer(const std::string& server) {
  auto read = ReadNameServer(server);
  if (!read.ok()) return std::nullopt;
  Server out{.at = *read};
  auto* v4 = reinterpret_cast<sockaddr_in*>(&out.address);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&out.address);
  if (::inet_pton(AF_INET, read->host.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<uint16_t>(read->port));
  } else if (::inet_pton(AF_INET6, read->host.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<uint16_t>(read->port));
  } else {
    return std::nullopt;
  }
  return out;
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

// The answer to `a` asked again over TCP by `until`, as the channel's
// resolver asks again for an answer cut short over UDP: each message after
// two bytes of its length (RFC 1035, section 4.2.2). Fails with the
// context's error when it ends first, and with a LookupError (kFailed)
// when the resolver refuses the answer; an answer that does not come holds
// why (kTimedOut when `until` passed).
fendral::errors::Result<Answer> AskOverTcp(const pkg::context::Context& ctx, const Server& server,
                                           const std::string& name, const ldns_rdf* asked_name, const Asked& a,
                                           int port, Clock::time_point until) {
  auto [bounded, cancel] = ctx.WithDeadline(until);
  auto failed = [&](const fendral::errors::Error& err) -> fendral::errors::Result<Answer> {
    if (ctx.Done()) return ctx.Err();
    return Answer{.code = kNoError,
                  .addresses = {},
                  .failure = bounded.Done() ? Failure(name, LookupError::kTimedOut, "timed out")
                                            : Failure(name, LookupError::kFailed,
                                                      "the answer does not fit a datagram, and asking again over "
                                                      "TCP failed: " +
                                                          fendral::errors::TextOf(err))};
  };
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
  auto conn = pkg::netconn::Conn::Dial(bounded, server.at.host, server.at.port, left);
  if (!conn.ok()) return failed(conn.error());
  std::string message;
  Put16(message, static_cast<uint16_t>(a.question.size()));
  message += a.question;
  if (auto err = (*conn)->WriteAll(bounded, message)) return failed(err);
  message.clear();
  while (message.size() < 2 || message.size() - 2 < Read16(message, 0)) {
    auto n = (*conn)->ReadSome(bounded, &message);
    if (!n.ok()) return failed(n.error());
    if (*n == 0) return failed(fendral::errors::Plain("the connection ended within the answer"));
  }
  Reading read = ReadAnswer(std::string_view(message).substr(2, Read16(message, 0)), a.id, asked_name, a.type, port,
                            /*over_tcp=*/true, until);
  if (read.kind == Reading::kLate) {
    return Answer{.code = kNoError, .addresses = {}, .failure = Failure(name, LookupError::kTimedOut, "timed out")};
  }
  if (read.kind == Reading::kRefused) {
    return Failure(name, LookupError::kFailed, "the name server's answer is malformed: " + read.fault);
  }
  if (read.kind == Reading::kOther) return failed(fendral::errors::Plain("the answer is to another question"));
  return read.answer;
}

}  // namespace

fendral::errors::Result<std::vector<sockaddr_storage>> AskNameServer(const pkg::context::Context& ctx,
                                                                     const std::string& server, const std::string& name,
                                                                     int port, Clock::time_point until) {
  const std::optional<Server> at = ReadServer(server);
  if (!at) return Failure(name, LookupError::kFailed, "the name server is not given as an IP address");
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
  // The name as ldns reads the answers' names, to be compared with them.
  const RdfPtr asked_rdf(ldns_dname_new_frm_str(name.c_str()));
  if (!asked_rdf) return Failure(name, LookupError::kNotFound, "not a name that can be looked up");
  const ldns_rdf* asked_name = asked_rdf.get();

  const int fd = ::socket(at->address.ss_family, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return Failure(name, LookupError::kFailed, pkg::fs::ErrnoText(errno));
  struct Close {
    int fd;
    ~Close() { ::close(fd); }
  } close_fd{fd};
  // Connected, the socket hears of a port that nothing listens on.
  const socklen_t size = at->address.ss_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&at->address), size) != 0) {
    return Failure(name, LookupError::kFailed, pkg::fs::ErrnoText(errno));
  }

  auto answered = [&] { return asked[0].answer && asked[1].answer; };
  // Every datagram is read whole, however long.
  std::string buf(kMaxMessage, '\0');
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
    const ssize_t n = ::recv(fd, buf.data(), buf.size(), 0);
    if (n < 0 && errno == ECONNREFUSED) return Failure(name, LookupError::kFailed, "connection refused");
    if (n <= 0) continue;
    for (Asked& a : asked) {
      if (a.answer) continue;
      Reading read = ReadAnswer(std::string_view(buf.data(), static_cast<size_t>(n)), a.id, asked_name, a.type, port,
                                /*over_tcp=*/false, until);
      // Past its time the lookup ends unanswered, as the loop's next turn finds.
      if (read.kind == Reading::kLate) break;
      // What the channel's resolver refuses gives it no address either.
      if (read.kind == Reading::kRefused) {
        return Failure(name, LookupError::kFailed, "the name server's answer is malformed: " + read.fault);
      }
      if (read.kind == Reading::kAnswer) a.answer = std::move(read.answer);
    }
  }
  for (Asked& a : asked) {
    if (!a.answer || a.answer->code != kCut) continue;
    ORU_ASSIGN_OR_RETURN(a.answer, AskOverTcp(ctx, *at, name, asked_name, a, port, until));
  }

  std::vector<sockaddr_storage> found;
  int code = kNoError;
  fendral::errors::Error failure;
  for (const Asked& a : asked) {
    if (!a.answer) continue;
    found.insert(found.end(), a.answer->addresses.begin(), a.answer->addresses.end());
    if (code == kNoError) code = a.answer->code;
    if (!failure) failure = a.answer->failure;
  }
  if (!found.empty()) return found;
  if (failure) return failure;
  if (!answered()) return Failure(name, LookupError::kTimedOut, "timed out");
  if (code == kNoError || code == kNameError) {
    return Failure(name, LookupError::kNotFound, "the name server knows no address for it");
  }
  return Failure(name, LookupError::kFailed, "the name server answered with error code " + std::to_string(code));
}

}  // namespace sdk::dial
