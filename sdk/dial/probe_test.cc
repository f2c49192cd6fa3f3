#include "sdk/dial/probe.h"

#include <unistd.h>

#include <grpcpp/generic/async_generic_service.h>
#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include "tests/support/hang_guard.h"
#include "tests/support/loopback_name_server.h"
#include "tests/support/ports.h"
#include "tests/support/resolver_stand_in.h"
#include "tests/support/testing_http_server.h"
#include "tests/testcloud/loopback_listener.h"

namespace sdk::dial {
namespace {

// The probe of a target as its reading says.
std::optional<std::string> ConnectFailureOf(const std::string& target, std::chrono::milliseconds timeout) {
  auto read = ReadTarget(target);
  EXPECT_TRUE(read.ok()) << target << ": " << fendral::errors::TextOf(read.error());
  if (!read.ok()) return "not read";
  return ConnectFailure(pkg::context::Context::Background(), *read, timeout);
}

TEST(ConnectFailureTest, NamesWhyTheAddressTakesNoConnection) {
  // A port nothing listens on refuses; a listening one takes the connect.
  const std::string closed = "127.0.0.1:" + std::to_string(oru::testing::FreePort());
  const tests::testcloud::LoopbackListener open = tests::testcloud::ListenOnLoopback();
  struct Row {
    std::string address;
    std::optional<std::string> want;
  };
  const Row rows[] = {
      {closed, "connection refused"},
      {"dns:///" + closed, "connection refused"},
      {"ipv4:" + closed, "connection refused"},
      {open.address, std::nullopt},  // connected: the cause lies beyond the connect
      {"unix:/nonexistent/oru.sock", "no such socket"},
      {"unix-abstract:oru-nothing-listens", "connection refused"},
      // Each address in turn: the first one that takes the connect ends it.
      {"ipv4:" + closed + "," + closed, "connection refused"},
      {"ipv4:" + closed + "," + open.address, std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(ConnectFailureOf(row.address, oru::testing::kHangGuard), row.want);
  ::close(open.fd);
}

// A name is looked up within the probe's time: one of the hosts file is
// tried as its address is, one the name server never answers ends the
// probe at its time.
TEST(ConnectFailureTest, LooksUpNamesWithinItsTime) {
  oru::testing::ResolverStandIn names({{"gateway.hosts.test", "127.0.0.1"}});
  ASSERT_TRUE(names.ok());
  const std::string port = std::to_string(oru::testing::FreePort());
  EXPECT_EQ(ConnectFailureOf("dns:///gateway.hosts.test:" + port, oru::testing::kHangGuard), "connection refused");
  // Without a port, the port the channel dials (443, closed here).
  EXPECT_EQ(ConnectFailureOf("gateway.hosts.test", oru::testing::kHangGuard), "connection refused");
  // A name for a name server of the target's own is asked of that one, not
  // of the system's.
  const oru::testing::LoopbackNameServer own_names;
  EXPECT_EQ(ConnectFailureOf("dns://" + own_names.address() + "/gateway-1.test:" + port, oru::testing::kHangGuard),
            "connection refused");
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(ConnectFailureOf("gateway.silent.test:" + port, std::chrono::milliseconds(300)),
            "host name lookup timed out");
  EXPECT_LT(std::chrono::steady_clock::now() - started, oru::testing::kHangGuard);
}

// Attempts like the channel's go to each address it dials, in its order,
// connect and handshakes each, each in its own share of the time, until one
// passes; the failure is the last one's, lasting only when every one's is.
// Before the channel dials, a name for the target's own name server is asked
// of it, and a lookup that gives no address says why.
TEST(ChannelAttemptFailureTest, TriesEachAddressTheChannelDials) {
  const std::string closed = "127.0.0.1:" + std::to_string(oru::testing::FreePort());
  // Answers to a question: with `flags` in the header's third and fourth
  // bytes, `records` answer records counted, and `after` the question.
  using Reply = std::function<std::string(const std::string&)>;
  auto reply = [](char flags, char code, char records, std::function<std::string(size_t)> after) -> Reply {
    return [=](const std::string& question) {
      std::string m = question;
      m[2] = flags;
      m[3] = code;
      m[7] = records;
      return m + after(question.size());
    };
  };
  // Name servers that answer so, over UDP and TCP alike.
  auto answering = [&](char flags, char code, char records, std::function<std::string(size_t)> after) {
    return std::make_unique<oru::testing::LoopbackNameServer>(
        oru::testing::LoopbackNameServer::Options{.reply = reply(flags, code, records, std::move(after))});
  };
  const std::string address_record("\0\x01\0\x01\0\0\0\x3c\0\x04\x7f\0\0\x01", 14);
  // A name's labels, and a record of the alias `owner` that leads to `alias`.
  auto labels = [](const std::string& name) {
    std::string out;
    for (size_t start = 0; start < name.size();) {
      const size_t dot = std::min(name.find('.', start), name.size());
      out += static_cast<char>(dot - start) + name.substr(start, dot - start);
      start = dot + 1;
    }
    return out + '\0';
  };
  auto alias_record = [&](const std::string& owner, const std::string& alias) {
    const std::string to = labels(alias);
    return owner + std::string("\0\x05\0\x01\0\0\0\x3c\0", 9) + static_cast<char>(to.size()) + to;
  };
  const std::string question_name("\xc0\x0c", 2);
  std::string many_records;
  for (int i = 0; i < 36; ++i) many_records += question_name + address_record;
  // Seventeen aliases, in a datagram without extensions.
  std::string long_chain = alias_record(question_name, "c1.t");
  for (int i = 1; i <= 16; ++i) {
    long_chain += alias_record(labels("c" + std::to_string(i) + ".t"), "c" + std::to_string(i + 1) + ".t");
  }
  // Good answers that do not fit a datagram without extensions, with the
  // same answer or a cut one over UDP.
  const auto many = answering('\x81', '\x80', 36, [&](size_t) { return many_records; });
  const oru::testing::LoopbackNameServer cut_then_whole(
      {.reply = reply('\x83', '\x80', 0, [](size_t) { return std::string(); }),
       .tcp_reply = reply('\x81', '\x80', 1, [&](size_t) { return question_name + address_record; })});
  // Addresses of other names only, of a name an alias leads to (before the
  // alias and after it), of a name of an alias loop, and of a name past the
  // aliases followed.
  const auto other_owner = answering('\x81', '\x80', 1, [&](size_t) { return labels("other.test") + address_record; });
  const auto aliased_before = answering('\x81', '\x80', 3, [&](size_t) {
    return labels("alias-1.test") + address_record + labels("other.test") + address_record +
           alias_record(question_name, "alias-1.test");
  });
  const auto aliased = answering('\x81', '\x80', 3, [&](size_t) {
    return labels("other.test") + address_record + alias_record(question_name, "alias-1.test") +
           labels("alias-1.test") + address_record;
  });
  const auto alias_loop = answering('\x81', '\x80', 3, [&](size_t) {
    return alias_record(question_name, "alias-1.test") + alias_record(labels("alias-1.test"), "api-1.test") +
           labels("alias-1.test") + address_record;
  });
  // An address whose owner is the question's name reached through
  // `pointers` pointers: a record of a kind the resolver leaves unread holds
  // a chain of them, each to the next, the last to the question's name.
  auto through = [&](size_t pointers) {
    return answering('\x81', '\x80', 2, [=](size_t at) {
      auto pointer = [](size_t to) { return std::string{static_cast<char>(0xc0 | to >> 8), static_cast<char>(to)}; };
      const size_t start = at + 12;  // past the first record's owner, type, class, time and length
      std::string chain;
      for (size_t i = 1; i + 1 < pointers; ++i) chain += pointer(start + 2 * i);
      chain += pointer(12);
      return pointer(12) + std::string("\0\x63\0\x01\0\0\0\x3c\0", 9) + static_cast<char>(chain.size()) + chain +
             pointer(start) + address_record;
    });
  };
  const auto through_50 = through(50), through_51 = through(51);
  const auto far_aliased =
      answering('\x81', '\x80', 18, [&](size_t) { return long_chain + labels("c17.t") + address_record; });
  std::string long_name;
  for (int i = 0; i < 5; ++i) long_name += '\x3f' + std::string(63, 'a');
  long_name += '\0';
  const auto looping = answering('\x81', '\x80', 1, [&](size_t at) {
    return std::string{'\xc0', static_cast<char>(at)} + address_record;  // a pointer to itself
  });
  const auto past_end = answering('\x81', '\x80', 1, [&](size_t) { return "\xff\xff" + address_record; });
  const auto half_record = answering('\x81', '\x80', 1, [](size_t) { return std::string("\xc0\x0c\0\x01\0\x01", 6); });
  const auto long_owner = answering('\x81', '\x80', 1, [&](size_t) { return long_name + address_record; });
  // An answer as long as TCP carries, cut over UDP: a record whose data is
  // a chain of pointers, each to the next as far as a pointer reaches, then
  // as many records as fit, each owned by the chain's start. Each owner
  // leads through more pointers than a name holds labels.
  const oru::testing::LoopbackNameServer chained(
      {.reply = reply('\x83', '\x80', 0, [](size_t) { return std::string(); }),
       .tcp_reply = [](const std::string& question) {
         auto pointer = [](size_t to) { return std::string{static_cast<char>(0xc0 | to >> 8), static_cast<char>(to)}; };
         const size_t start = question.size() + 12;  // past the first record's owner, type, class, time and length
         std::string chain;
         for (size_t to = start + 2; to < 0x4000; to += 2) chain += pointer(to);
         chain += pointer(12);  // the question's name
         std::string m = question + pointer(12) + std::string("\0\x10\0\x01\0\0\0\x3c", 8) +
                         static_cast<char>(chain.size() >> 8) + static_cast<char>(chain.size()) + chain;
         const std::string owned = pointer(start) + std::string("\0\x01\0\x01\0\0\0\x3c\0\0", 10);
         size_t records = 1;
         for (; m.size() + owned.size() <= 65535; ++records) m += owned;
         m[2] = '\x81';
         m[3] = '\x80';
         m[6] = static_cast<char>(records >> 8);
         m[7] = static_cast<char>(records);
         return m;
       }});
  const oru::testing::LoopbackNameServer cut(
      {.reply = reply('\x83', '\x80', 0, [](size_t) { return std::string(); }), .tcp = false});
  const auto failing = answering('\x81', '\x82', 0, [](size_t) { return std::string(); });
  const std::string failed = "host name lookup failed: ";
  const std::string malformed = failed + "the name server's answer is malformed: ";
  auto asking = [](const oru::testing::LoopbackNameServer& server) {
    return "dns://" + server.address() + "/api-1.test:443";
  };
  const tests::testcloud::LoopbackListener silent = tests::testcloud::ListenOnLoopback();
  const oru::testing::LoopbackNameServer names({.names = {"api-1.test"}}), quiet_names({.silent = true});
  const oru::testing::TestingHttpServer http1({}), other_http1({});
  const std::string h1 = "127.0.0.1:" + std::to_string(http1.port());
  const std::string other_h1 = "127.0.0.1:" + std::to_string(other_http1.port());
  int port = 0;
  grpc::CallbackGenericService service;
  grpc::ServerBuilder builder;
  builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
  builder.RegisterCallbackGenericService(&service);
  const auto server = builder.BuildAndStart();
  ASSERT_NE(server, nullptr);
  const std::string http2 = "127.0.0.1:" + std::to_string(port);
  constexpr char kHTTP1[] = "the server answered in HTTP/1, not HTTP/2";
  constexpr char kSilent[] = "the server sent no HTTP/2 settings";
  constexpr auto kTime = std::chrono::seconds(2);
  struct Row {
    std::string target;
    std::vector<std::string> dialled;  // the channel's addresses, as its registry names them
    std::optional<AttemptFailure> want;
  };
  const Row rows[] = {
      {h1, {}, AttemptFailure{kHTTP1, true}},
      {h1, {"ipv4:" + h1}, AttemptFailure{kHTTP1, true}},
      {"ipv4:" + h1 + "," + other_h1, {}, AttemptFailure{kHTTP1, true}},
      // An address that may yet come up: the failure does not last.
      {"ipv4:" + h1 + "," + closed, {}, AttemptFailure{"connection refused", false}},
      {"ipv4:" + closed + "," + h1, {}, AttemptFailure{kHTTP1, false}},
      // The addresses the channel dials, not those of the target's reading.
      {"ipv4:" + closed, {"ipv4:" + h1}, AttemptFailure{kHTTP1, true}},
      {"dns://127.0.0.1:53/api.test:443", {"ipv4:" + closed, "ipv4:" + h1}, AttemptFailure{kHTTP1, false}},
      // A silent address leaves the next one time of its own.
      {"ipv4:" + silent.address + "," + h1, {}, AttemptFailure{kHTTP1, false}},
      {"ipv4:" + silent.address + "," + silent.address, {}, AttemptFailure{kSilent, false}},
      // The first address to pass ends the attempts.
      {"ipv4:" + closed + "," + http2 + "," + h1, {}, std::nullopt},
      // The target's own name server, before the channel dials: the
      // addresses it gives, or why it gives none.
      {"dns://" + names.address() + "/api-1.test:" + std::to_string(http1.port()), {}, AttemptFailure{kHTTP1, true}},
      {"dns://" + names.address() + "/api-2.test:443", {}, AttemptFailure{"host name not found", false}},
      {"dns://" + quiet_names.address() + "/api-1.test:443", {}, AttemptFailure{"host name lookup timed out", false}},
      {"dns://" + closed + "/api-1.test:443", {}, AttemptFailure{"host name lookup failed: connection refused", false}},
      // Answers the channel's resolver refuses, at once and saying why.
      {asking(*looping), {}, AttemptFailure{malformed + "a name's pointers loop", false}},
      {asking(*past_end), {}, AttemptFailure{malformed + "a name points past the end of the answer", false}},
      {asking(*half_record), {}, AttemptFailure{malformed + "a record runs past the end of the answer", false}},
      {asking(*long_owner), {}, AttemptFailure{malformed + "a name is longer than 255 bytes", false}},
      // A cut answer is asked for again over TCP, as the channel's resolver
      // asks, and so is one too long for a datagram.
      {asking(cut),
       {},
       AttemptFailure{failed +
                          "the answer does not fit a datagram, and asking again over TCP failed: "
                          "cannot connect to " +
                          cut.address() + ": connection refused",
                      false}},
      {asking(cut_then_whole), {}, AttemptFailure{"connection refused", false}},
      // Read in steps that grow as the answer does, it is refused at once.
      {asking(chained), {}, AttemptFailure{malformed + "a name leads through more than 50 pointers", false}},
      {asking(*many), {}, AttemptFailure{"connection refused", false}},
      // Only the addresses of the name, and of the names its aliases lead to.
      {asking(*other_owner), {}, AttemptFailure{"host name not found", false}},
      {asking(*aliased), {}, AttemptFailure{"connection refused", false}},
      // As the channel's resolver reads them: the records in turn, each
      // alias leading on from the name it has come to.
      {asking(*aliased_before), {}, AttemptFailure{"host name not found", false}},
      {asking(*alias_loop), {}, AttemptFailure{"host name not found", false}},
      // The pointers the channel's resolver follows in a name, and one more.
      {asking(*through_50), {}, AttemptFailure{"connection refused", false}},
      {asking(*through_51), {}, AttemptFailure{malformed + "a name leads through more than 50 pointers", false}},
      {asking(*far_aliased), {}, AttemptFailure{"host name not found", false}},
      {asking(*failing), {}, AttemptFailure{failed + "the name server answered with error code 2", false}},
  };
  for (const Row& row : rows) {
    auto target = ReadTarget(row.target);
    ASSERT_TRUE(target.ok()) << row.target;
    std::vector<Target> dialled;
    for (const std::string& address : row.dialled) dialled.push_back(*ReadTarget(address));
    const auto started = pkg::context::Clock::now();
    const auto got =
        ChannelAttemptFailure(pkg::context::Context::Background(), *target, dialled, false, started + kTime);
    // However many addresses, the attempts end.
    EXPECT_LT(pkg::context::Clock::now() - started, oru::testing::kHangGuard) << row.target;
    ASSERT_EQ(got.has_value(), row.want.has_value()) << row.target << ": " << (got ? got->reason : "");
    if (!got) continue;
    EXPECT_EQ(got->reason, row.want->reason) << row.target;
    EXPECT_EQ(got->lasting, row.want->lasting) << row.target;
  }
  server->Shutdown();
  ::close(silent.fd);
}

}  // namespace
}  // namespace sdk::dial
