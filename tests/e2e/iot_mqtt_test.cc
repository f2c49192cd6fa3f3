// iot mqtt publish and subscribe end to end: the real oru against a real
// mosquitto over TLS on loopback, with mosquitto's own clients on the other
// side, and against a scripted broker that breaks the protocol.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/fake_mqtt_broker.h"
#include "tests/support/hang_guard.h"
#include "tests/support/mosquitto_fixture.h"
#include "tests/support/pty_run.h"
#include "tests/support/ports.h"
#include "tests/support/run_oru.h"

namespace oru::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

constexpr const char* kTraceID = "11111111-2222-4333-8444-555555555555";
// The largest payload the service carries, and the address space a
// subscribe is given where it must not grow.
constexpr size_t kMaxMessage = 262144;
constexpr long kMemoryMib = 1024;
// The address space a publish of the largest file is given: the program's
// own and room for the file read once (grown from a pipe), not for copies
// of it in its packet.
constexpr long kPublishMemoryMib = 768;
constexpr const char* kGoodPassword = "Passw0rd-Passw0rd";
constexpr const char* kRuleLine =
    "Invalid password: password should be at least 14 characters long and contain at least 3 of 4 ASCII character "
    "groups: upper case latin, lower case latin, numbers and special symbols";

std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

class IotMqttTest : public ::testing::Test {
 protected:
  void SetUp() override {
    broker_ = MosquittoFixture::Start();
    ASSERT_NE(broker_, nullptr);
    dir_ = MakeTempDir();
  }

  std::map<std::string, std::string> Env() const {
    auto env = broker_->Env();
    env["ORU_TEST_X_CLIENT_TRACE_ID"] = kTraceID;
    return env;
  }

  std::vector<std::string> CertFlags() const {
    return {"--cert", broker_->client_cert(), "--key", broker_->client_key()};
  }

  // oru iot mqtt <verb> with a client certificate.
  RunResult RunWithCert(std::vector<std::string> args, const std::string& stdin_text = "") {
    args.insert(args.begin(), {"iot", "mqtt"});
    auto flags = CertFlags();
    args.insert(args.end(), flags.begin(), flags.end());
    return RunOru(args, {.stdin_text = stdin_text, .env = Env(), .home = broker_->Home(broker_->cert_port())});
  }

  // A mosquitto_sub that prints each message as topic, qos and payload in
  // hex, started once the broker has its subscription.
  // `format` is mosquitto_sub's (%l: the payload's length).
  std::unique_ptr<BackgroundProcess> MosquittoSub(const std::vector<std::string>& topics, int count,
                                                  const std::string& format = "%t %q %x") {
    auto argv = broker_->ClientArgs("mosquitto_sub");
    const std::string id = "observer-" + std::to_string(observers_++);
    argv.insert(argv.end(), {"-i", id, "-q", "1", "-C", std::to_string(count), "-W", std::to_string(kHangGuard.count()),
                             "-F", format});
    for (const auto& t : topics) argv.insert(argv.end(), {"-t", t});
    auto sub = std::make_unique<BackgroundProcess>(argv, std::map<std::string, std::string>{},
                                                   dir_ + "/" + id + ".out", dir_ + "/" + id + ".err");
    EXPECT_TRUE(broker_->WaitForSubscriptions(id, 1, kHangGuard)) << broker_->Log();
    return sub;
  }

  // A running `oru iot mqtt subscribe` with a client certificate, started
  // once the broker has its subscription (the `before`-th one of oru's
  // sessions counted in the log).
  std::unique_ptr<BackgroundProcess> OruSubscribe(std::vector<std::string> flags, size_t before = 0) {
    std::vector<std::string> argv = {ORU_BINARY, "iot", "mqtt", "subscribe"};
    argv.insert(argv.end(), flags.begin(), flags.end());
    auto cert = CertFlags();
    argv.insert(argv.end(), cert.begin(), cert.end());
    auto env = Env();
    env["HOME"] = broker_->Home(broker_->cert_port());
    const std::string name = "oru-sub-" + std::to_string(observers_++);
    auto sub = std::make_unique<BackgroundProcess>(argv, env, dir_ + "/" + name + ".out", dir_ + "/" + name + ".err");
    EXPECT_TRUE(broker_->WaitForSubscriptions("AAMXzeCtgo", before + 1, kHangGuard)) << broker_->Log() << sub->Err();
    return sub;
  }

  // Waits up to the hang guard for `what` in the process's standard output.
  static void WaitForOutput(BackgroundProcess& p, const std::string& what) {
    WaitUntil([&] { return p.Out().find(what) != std::string::npos; }, milliseconds(10));
  }

  void MosquittoPub(const std::vector<std::string>& args) {
    auto argv = broker_->ClientArgs("mosquitto_pub");
    argv.insert(argv.end(), args.begin(), args.end());
    auto r = RunBash([&] {
      std::string script = "exec";
      for (const auto& a : argv) script += " '" + a + "'";
      return script;
    }());
    EXPECT_EQ(r.exit_code, 0) << r.err;
  }

  std::unique_ptr<MosquittoFixture> broker_;
  std::string dir_;
  int observers_ = 0;
};

TEST_F(IotMqttTest, ValidationFailsBeforeAnyConnection) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string err;
    // Set over the fixture's environment.
    std::map<std::string, std::string> env = {};
    // The run's home, when not one naming the broker's certificate port.
    std::string home = "";
  };
  // A profile's broker address with a user and password, which the broker
  // takes only in its CONNECT packet.
  const std::string user_home = MakeTempDir();
  std::filesystem::create_directories(user_home + "/.config/zarvok-cloud");
  std::ofstream(user_home + "/.config/zarvok-cloud/config.yaml")
      << "current: p\nprofiles:\n  p:\n    folder-id: folder-1\n    mqtt: alice:Mq77Passw0rd99@127.0.0.1:"
      << broker_->cert_port() << "\n";
  const std::string publish = "ERROR: unable to publish telemetry\n";
  // A publish whose flags all pass, so that only the trust anchor is left.
  const std::vector<std::string> password_publish = {"publish", "-t", "a", "-m", "x", "-u", "u", "-P", kGoodPassword};
  const std::string not_pem = dir_ + "/not-a-certificate.pem";
  std::ofstream(not_pem) << "no certificate here\n";
  const std::vector<Case> cases = {
      {"qos 2", {"publish", "-t", "a", "-m", "x", "-q", "2", "-u", "u"}, publish + "invalid --qos value\n"},
      {"qos names are exact",
       {"publish", "-t", "a", "-m", "x", "--qos", "AT-MOST-ONCE"},
       publish + "invalid --qos value\n"},
      {"qos comes before the topic", {"publish", "-q", "x"}, publish + "invalid --qos value\n"},
      {"no topic", {"publish", "-m", "x", "-q", "at-least-once"}, publish + "--topic is required\n"},
      {"user name with a certificate",
       {"publish", "-t", "a", "-u", "u", "--cert", "c.pem"},
       publish + "--cert isn't used with password authentication\n"},
      {"user name with a key",
       {"publish", "-t", "a", "-u", "u", "--key", "c.key"},
       publish + "--key isn't used with password authentication\n"},
      {"a password of 13 characters",
       {"publish", "-t", "a", "-m", "x", "-u", "u", "-P", "Abcdefgh1234!"},
       publish + kRuleLine + "\n"},
      {"no credentials at all",
       {"publish", "-t", "a", "-m", "x"},
       publish + "invalid certificate! cannot open \"\": no such file or directory\n"},
      {"a key that is not the certificate's",
       {"publish", "-t", "a", "-m", "x", "--cert", broker_->client_cert(), "--key", broker_->dir() + "/ca.key"},
       publish + "invalid certificate! the private key does not match the certificate\n"},
      {"no message source",
       {"publish", "-t", "a", "-u", "u", "-P", "Passw0rd-Passw0rd"},
       publish + "one of [stdin, file, message] flags should be used\n"},
      {"subscribe has its own line",
       {"subscribe", "-q", "2"},
       "ERROR: unable to subscribe telemetry\ninvalid --qos value\n"},
      // Longer than the two length bytes of an MQTT string announce.
      {"a topic too long for MQTT",
       {"subscribe", "-t", std::string(65536, 't'), "--cert", broker_->client_cert(), "--key", broker_->client_key()},
       "ERROR: unable to subscribe telemetry\n--topic is too long for MQTT: 65536 bytes, at most 65535\n"},
      // Refused by its flag before the password is asked for.
      {"a user name too long for MQTT",
       {"publish", "-t", "a", "-m", "x", "-u", std::string(65536, 'u')},
       publish + "--username is too long for MQTT: 65536 bytes, at most 65535\n"},
      // What MQTT keeps out of its strings, which the broker drops the
      // connection for: a control, a tab, U+0085, the noncharacters.
      {"a topic with a control character",
       {"publish", "-t", "a\001b", "-m", "m", "-u", "u", "-P", kGoodPassword},
       publish + "--topic holds the control character U+0001, which an MQTT string may not hold\n"},
      {"every line of standard input to a topic with a tab",
       {"publish", "-t", "a\tb", "--stdin", "-u", "u", "-P", kGoodPassword},
       publish + "--topic holds the control character U+0009, which an MQTT string may not hold\n"},
      {"a topic filter with a C1 control",
       {"subscribe", "-t", "a/\xc2\x85", "-q", "1", "--cert", broker_->client_cert(), "--key", broker_->client_key()},
       "ERROR: unable to subscribe telemetry\n--topic holds the control character U+0085, which an MQTT string may "
       "not hold\n"},
      {"a topic with the last code point",
       {"publish", "-t", "\xf4\x8f\xbf\xbf", "-m", "m", "-q", "1", "-u", "u", "-P", kGoodPassword},
       publish + "--topic holds the noncharacter U+10FFFF, which an MQTT string may not hold\n"},
      {"a user name with a noncharacter, with no password",
       {"publish", "-t", "a", "-m", "x", "-u", "reg\xef\xbf\xbe"},
       publish + "--username holds the noncharacter U+FFFE, which an MQTT string may not hold\n"},
      // MQTT wants its topics and user names as UTF-8 text; the user name is
      // refused before the password is asked for.
      {"a topic that is not UTF-8",
       {"publish", "-t", "a\xff", "-m", "x", "-u", "u", "-P", kGoodPassword},
       "ERROR: value of --topic is not valid UTF-8\n"},
      {"a topic filter that is not UTF-8",
       {"subscribe", "-t", "a/\xc3", "--cert", broker_->client_cert(), "--key", broker_->client_key()},
       "ERROR: value of --topic is not valid UTF-8\n"},
      {"a user name that is not UTF-8",
       {"subscribe", "-t", "a", "-u", "reg\xff", "-P", kGoodPassword},
       "ERROR: value of --username is not valid UTF-8\n"},
      {"a user name that is not UTF-8, with no password",
       {"publish", "-t", "a", "-m", "x", "-u", "reg\xff"},
       "ERROR: value of --username is not valid UTF-8\n"},
      {"a password too long for MQTT",
       {"publish", "-t", "a", "-m", "x", "-u", "u", "-P", kGoodPassword + std::string(65536 - 17, 'p')},
       publish + "--password is too long for MQTT: 65536 bytes, at most 65535\n"},
      // The tests' own trust anchor, when it cannot be had, ends the run as
      // an error (it used to abort the program).
      {"a test CA file that does not exist",
       password_publish,
       publish + "invalid certificate! cannot open " + dir_ + "/missing.pem: no such file or directory\n",
       {{"ORU_TEST_MQTT_CA_FILE", dir_ + "/missing.pem"}}},
      {"a test CA file without a certificate",
       password_publish,
       publish + "invalid certificate! PEM certificate ivalid\n",
       {{"ORU_TEST_MQTT_CA_FILE", not_pem}}},
      {"a test CA file that is a directory",
       {"subscribe", "-t", "a", "--cert", broker_->client_cert(), "--key", broker_->client_key()},
       "ERROR: unable to subscribe telemetry\ninvalid certificate! cannot read " + dir_ + ": is a directory\n",
       {{"ORU_TEST_MQTT_CA_FILE", dir_}}},
      {"a broker address with a user and password: refused, named without them",
       {"publish", "-t", "a", "-m", "x", "--cert", broker_->client_cert(), "--key", broker_->client_key()},
       publish + "can't connect to MQTT broker\nthe address \"tcps://127.0.0.1:" +
           std::to_string(broker_->cert_port()) + "\" holds a user name, which is not supported\n",
       {},
       user_home},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"iot", "mqtt"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto env = Env();
    for (const auto& [name, value] : c.env) env[name] = value;
    auto r = RunOru(args, {.env = env,
                           .home = c.home.empty() ? broker_->Home(broker_->cert_port()) : c.home,
                           .secrets = {{"password", "Mq77Passw0rd99"}}});
    EXPECT_EQ(r.exit_code, 1) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
  }
  EXPECT_EQ(broker_->Log().find("New connection"), std::string::npos) << broker_->Log();
}

TEST_F(IotMqttTest, PositionalArgumentsAreRefused) {
  auto r = RunOru({"iot", "mqtt", "publish", "extra"}, {.home = broker_->Home(broker_->cert_port())});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("unknown command \"extra\" for \"oru iot mqtt publish\""), std::string::npos) << r.err;
}

// The three sources in their order of precedence, each seen by
// mosquitto_sub byte for byte; the announcement comes first, at qos 1.
TEST_F(IotMqttTest, PublishesEachSourceAfterTheAnnouncement) {
  const std::string file = dir_ + "/payload.bin";
  std::ofstream(file, std::ios::binary) << std::string("line 1\nline 2\0end", 17);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string stdin_text;
    std::vector<std::string> payloads;
  };
  const std::vector<Case> cases = {
      {"a message", {"-m", "hello"}, "", {"hello"}},
      {"an empty message counts as given", {"-m", ""}, "", {""}},
      {"a file, whole, before a message", {"-f", file, "-m", "ignored"}, "", {std::string("line 1\nline 2\0end", 17)}},
      {"standard input before a file: empty, CRLF and unterminated lines",
       {"--stdin", "-f", file, "-m", "ignored"},
       "first\n\nsecond\r\na\rb\nlast",
       {"first", "", "second", "a\rb", "last"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto sub = MosquittoSub({"$ORU_CLI_Details", "tele/one"}, 1 + static_cast<int>(c.payloads.size()));
    auto args = c.args;
    args.insert(args.begin(), {"publish", "-t", "tele/one", "-q", "1"});
    auto r = RunWithCert(args, c.stdin_text);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    ASSERT_EQ(sub->Wait(kHangGuard), 0) << sub->Err();
    std::string want = "$ORU_CLI_Details 1 0a24" + Hex(kTraceID) + "\n";
    for (const auto& p : c.payloads) want += "tele/one 1 " + Hex(p) + "\n";
    EXPECT_EQ(sub->Out(), want);
  }
  // Each session has an id of its own: the fixed start and random letters
  // and digits, 23 characters in all.
  std::regex id("New client connected from 127\\.0\\.0\\.1:\\d+ as (AAMXzeCtgo[A-Za-z0-9]{13}) ");
  std::set<std::string> ids;
  const std::string log = broker_->Log();
  for (std::sregex_iterator it(log.begin(), log.end(), id), end; it != end; ++it) ids.insert((*it)[1]);
  EXPECT_EQ(ids.size(), cases.size()) << log;
  EXPECT_NE(log.find("Sending PUBACK to AAMXzeCtgo"), std::string::npos);
}

// A line that fills the 256 KiB buffer with its line feed is one message;
// a longer one ends the command, after the lines before it went out.
TEST_F(IotMqttTest, OverlongStdinLineEndsTheCommand) {
  auto sub = MosquittoSub({"tele/long"}, 2);
  const std::string fits(262143, 'x');
  auto r = RunWithCert({"publish", "-t", "tele/long", "-q", "1", "--stdin"},
                       "short\n" + fits + "\n" + std::string(262144, 'y') + "\nnever\n");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "ERROR: unable to publish telemetry\na line of standard input is longer than 262143 bytes\n");
  ASSERT_EQ(sub->Wait(kHangGuard), 0) << sub->Err();
  EXPECT_EQ(sub->Out(), "tele/long 1 " + Hex("short") + "\ntele/long 1 " + Hex(fits) + "\n");
}

// A file is taken up to what one PUBLISH packet carries with the topic at
// the qos (a packet id only at qos 1), whatever its source, and held once in
// memory; one byte more is refused, naming that limit, before it is read.
TEST_F(IotMqttTest, PublishesAFileAsLargeAsOnePacketCarries) {
  const std::string topic = "tele/file";
  constexpr size_t kAtQos1 = 268435455 - 2 - 9 - 2;
  auto sparse = [&](const std::string& name, size_t size) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path).close();
    EXPECT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0);
    return path;
  };
  const std::string over = sparse("over", kAtQos1 + 1);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    // A command whose output is the publish's standard input.
    std::string input;
    int exit_code;
    std::string err;
    std::string delivered;
  };
  const std::vector<Case> cases = {
      {"a file of the most a packet carries at qos 1", {"-q", "1", "-f", sparse("full", kAtQos1)}, "", 0, "",
       "tele/file 1 " + std::to_string(kAtQos1) + "\n"},
      {"one byte more", {"-q", "1", "-f", over}, "", 1,
       "ERROR: unable to publish telemetry\ncannot read " + over + ": it is larger than the limit of 268435442 bytes\n",
       ""},
      {"standard input by its path, past 100 MiB", {"-f", "/dev/stdin"}, "head -c 157286400 /dev/zero", 0, "",
       "tele/file 0 157286400\n"},
  };
  auto env = Env();
  env["HOME"] = broker_->Home(broker_->cert_port());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto sub = MosquittoSub({"$ORU_CLI_Details", topic}, c.delivered.empty() ? 1 : 2, "%t %q %l");
    std::string script = c.input.empty() ? "exec" : c.input + " | exec";
    std::vector<std::string> argv = {ORU_BINARY, "iot", "mqtt", "publish", "-t", topic};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    for (const auto& f : CertFlags()) argv.push_back(f);
    for (const auto& a : argv) script += " '" + a + "'";
    RunResult r = RunBash(script, env, kPublishMemoryMib);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_EQ(r.err, c.err);
    ASSERT_EQ(sub->Wait(kHangGuard), 0) << sub->Err();
    EXPECT_EQ(sub->Out(), "$ORU_CLI_Details 1 38\n" + c.delivered);
  }
}

TEST_F(IotMqttTest, PublishesWithUserNameAndPassword) {
  auto sub = MosquittoSub({"tele/pw"}, 4);
  const std::string password = MosquittoFixture::kPassword;
  auto home = broker_->Home(broker_->password_port());
  // The password in its three flag forms, and read from standard input.
  struct Case {
    std::vector<std::string> args;
    std::string stdin_text;
  };
  for (const Case& c : {Case{{"-P", password, "-m", "one"}, ""}, Case{{"-P" + password, "-m", "two"}, ""},
                        Case{{"--password=" + password, "-m", "three"}, ""},
                        Case{{"--stdin"}, password + "\nfour\n"}}) {
    std::vector<std::string> args = {"--debug", "iot", "mqtt", "publish", "-t", "tele/pw", "-q", "1", "-u",
                                     MosquittoFixture::kUser};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // The scan of the trace log and standard error is told the password.
    auto r = RunOru(args, {.stdin_text = c.stdin_text, .env = Env(), .home = home,
                           .secrets = {{"MQTT password", password}}});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // --debug routes the client's own log to the run's logger.
    EXPECT_NE(r.err.find("sent CONNECT"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("received PUBACK"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, c.stdin_text.empty() ? "" : "Please, enter a password:\n");
  }
  ASSERT_EQ(sub->Wait(kHangGuard), 0) << sub->Err();
  EXPECT_EQ(sub->Out(), "tele/pw 1 " + Hex("one") + "\ntele/pw 1 " + Hex("two") + "\ntele/pw 1 " + Hex("three") +
                            "\ntele/pw 1 " + Hex("four") + "\n");
}

TEST_F(IotMqttTest, ConnectFailures) {
  struct Case {
    const char* name;
    std::vector<std::string> flags;
    std::map<std::string, std::string> env;
    int port;
    std::string err_regex;
    milliseconds at_least;
    // The connections the broker sees on the case's port.
    size_t min_connects, max_connects;
  };
  const std::vector<Case> cases = {
      // Pauses of 100 ms doubling to 1 s between the attempts: about a dozen
      // in the 9.15 s, never a burst.
      {"a refused password is retried after growing pauses until the deadline",
       {"-u", MosquittoFixture::kUser, "-P", "Wrong-Passw0rd-1"},
       broker_->Env(),
       broker_->password_port(),
       "can't connect to MQTT broker\ncontext deadline exceeded\n",
       milliseconds(8500),
       8,
       16},
      {"a broker of an unknown CA ends at once",
       {"--cert", broker_->client_cert(), "--key", broker_->client_key()},
       {{"ORU_TEST_MQTT_CA_FILE", broker_->other_ca_file()}},
       broker_->cert_port(),
       "can't connect to MQTT broker\ncannot verify the server's TLS certificate: [^\n]+\n",
       milliseconds(0),
       0,
       1},
      {"a port nobody listens on ends at once",
       {"--cert", broker_->client_cert(), "--key", broker_->client_key()},
       broker_->Env(),
       FreePort(),
       "can't connect to MQTT broker\ncannot connect to 127\\.0\\.0\\.1:\\d+: connection refused\n",
       milliseconds(0),
       0,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"iot", "mqtt", "publish", "-t", "tele/x", "-m", "x"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    const size_t connects = broker_->Connections(c.port);
    auto start = Clock::now();
    auto r = RunOru(args, {.env = c.env, .home = broker_->Home(c.port)});
    auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(std::regex_match(r.err, std::regex("ERROR: unable to publish telemetry\n" + c.err_regex))) << r.err;
    EXPECT_GE(took, c.at_least);
    const size_t seen = broker_->Connections(c.port) - connects;
    EXPECT_GE(seen, c.min_connects) << broker_->Log();
    EXPECT_LE(seen, c.max_connects) << broker_->Log();
  }
}

// mosquitto_pub's messages printed by two sessions at once, with and
// without details, binary payloads byte for byte; SIGINT ends each by the
// signal, with everything printed in its file.
TEST_F(IotMqttTest, SubscribersPrintWhatArrives) {
  auto plain = OruSubscribe({"-t", "tele/#", "-q", "1"});
  auto detailed = OruSubscribe({"-t", "tele/+", "--details"}, 1);
  const std::string binary = std::string("\0\x01\xff\n\r", 5);
  std::ofstream(dir_ + "/binary", std::ios::binary) << binary;
  MosquittoPub({"-t", "tele/a", "-m", "hello"});
  MosquittoPub({"-t", "tele/b", "-q", "1", "-f", dir_ + "/binary"});
  // And a publish of oru itself, whose announcement neither sees.
  ASSERT_EQ(RunWithCert({"publish", "-t", "tele/c", "-m", "from oru"}).exit_code, 0);

  WaitForOutput(*plain, "from oru\n");
  WaitForOutput(*detailed, "from oru\n");
  for (auto* p : {plain.get(), detailed.get()}) {
    p->Signal(SIGINT);
    EXPECT_EQ(p->Wait(kHangGuard), 128 + SIGINT) << p->Err();
    EXPECT_EQ(p->Err(), "");
  }
  EXPECT_EQ(plain->Out(), "hello\n" + binary + "\nfrom oru\n");
  // Subscribed at qos 0, every message arrives at qos 0 with id 0.
  EXPECT_EQ(detailed->Out(), "tele/a 0 0 hello\ntele/b 0 0 " + binary + "\ntele/c 0 0 from oru\n");
}

// On a terminal a payload's controls, and bytes that are not UTF-8, show as
// escapes, as the topic's do.
TEST_F(IotMqttTest, SubscriberOnATerminalShowsControlsAsEscapes) {
  std::vector<std::string> args = {"iot", "mqtt", "subscribe", "-t", "tele/+", "--details"};
  auto cert = CertFlags();
  args.insert(args.end(), cert.begin(), cert.end());
  PtyRun sub(args, {.env = Env(), .home = broker_->Home(broker_->cert_port())});
  ASSERT_TRUE(broker_->WaitForSubscriptions("AAMXzeCtgo", 1, kHangGuard)) << broker_->Log();
  std::ofstream(dir_ + "/controls", std::ios::binary) << "\x1b]0;T\x07\x1b[31mRED\rover\xff";
  MosquittoPub({"-t", "tele/a", "-f", dir_ + "/controls"});
  const std::string shown = "tele/a 0 0 \\x1b]0;T\\x07\\x1b[31mRED\\x0dover\\xff\r\n";
  EXPECT_TRUE(sub.WaitOutput(shown));
  // The terminal echoes the interrupt that ends the run as "^C".
  sub.Type("\x03");
  EXPECT_EQ(sub.Wait().out, shown + "^C");
}

TEST_F(IotMqttTest, SubscribeOutlivesABrokerRestart) {
  auto sub = OruSubscribe({"-t", "tele/r", "-q", "1"});
  MosquittoPub({"-t", "tele/r", "-m", "before"});
  ASSERT_TRUE(broker_->Restart());
  // The client comes back by itself and subscribes again.
  ASSERT_TRUE(broker_->WaitForSubscriptions("AAMXzeCtgo", 2, kHangGuard)) << broker_->Log() << sub->Err();
  MosquittoPub({"-t", "tele/r", "-q", "1", "-m", "after"});
  WaitForOutput(*sub, "after\n");
  sub->Signal(SIGTERM);
  EXPECT_EQ(sub->Wait(kHangGuard), 128 + SIGTERM);
  EXPECT_EQ(sub->Out(), "before\nafter\n") << sub->Err();
  // The lost connection is the client's own affair: nothing on standard error.
  EXPECT_EQ(sub->Err(), "");
}

// Messages larger than a line of standard input, one past the bytes the
// queue holds, are printed whole, and what is published right after each
// is not lost: the session keeps its one connection.
TEST_F(IotMqttTest, SubscriberTakesLargeMessagesWhole) {
  auto sub = OruSubscribe({"-t", "tele/big", "-q", "1"});
  auto pattern = [](size_t size) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>('a' + i % 26);
    return s;
  };
  const std::string medium = pattern(300000), large = pattern(5000000);
  std::ofstream(dir_ + "/medium", std::ios::binary) << medium;
  std::ofstream(dir_ + "/large", std::ios::binary) << large;
  MosquittoPub({"-t", "tele/big", "-q", "1", "-f", dir_ + "/medium"});
  MosquittoPub({"-t", "tele/big", "-q", "1", "-m", "right after"});
  MosquittoPub({"-t", "tele/big", "-q", "1", "-f", dir_ + "/large"});
  MosquittoPub({"-t", "tele/big", "-q", "1", "-m", "last"});
  WaitForOutput(*sub, "last\n");
  sub->Signal(SIGTERM);
  EXPECT_EQ(sub->Wait(kHangGuard), 128 + SIGTERM);
  const std::string out = sub->Out();
  EXPECT_TRUE(out == medium + "\nright after\n" + large + "\nlast\n")
      << out.size() << " bytes: " << out.substr(0, 100) << " ... "
      << out.substr(out.size() > 100 ? out.size() - 100 : 0);
  EXPECT_EQ(sub->Err(), "");
  EXPECT_FALSE(broker_->WaitForSubscriptions("AAMXzeCtgo", 2, milliseconds(0))) << broker_->Log();
}

// A TLS broker (with the fixture's server certificate) that answers the
// connect, the announcement and pings like any other, and answers each
// SUBSCRIBE (its packet id given) as the row says.
using OnSubscribe = std::function<void(FakeMqttConn& conn, const std::string& id)>;

FakeMqttBroker::Script BreakingBroker(OnSubscribe on_subscribe) {
  return [on_subscribe](FakeMqttConn& conn, int) {
    if (!conn.Read()) return;
    conn.Write(FakeConnack(0));
    while (auto p = conn.Read(kHangGuard)) {
      if (p->type() == 3 && (p->flags() & 0x06) == 0x02) {
        const size_t topic = (static_cast<unsigned char>(p->body[0]) << 8) | static_cast<unsigned char>(p->body[1]);
        conn.Write(std::string("\x40\x02", 2) + p->body.substr(2 + topic, 2));
      } else if (p->type() == 8) {
        on_subscribe(conn, p->body.substr(0, 2));
      } else if (p->type() == 12) {
        conn.Write(std::string("\xd0\x00", 2));
      } else if (p->type() == 14) {
        return;
      }
    }
  };
}

std::string Granted(const std::string& id) { return std::string("\x90\x03", 2) + id + std::string("\x00", 1); }

// The fixed header of a qos 0 PUBLISH whose remaining length says `size`.
std::string PublishHeader(size_t size) {
  std::string out = "\x30";
  do {
    unsigned char b = size % 128;
    size /= 128;
    if (size > 0) b |= 0x80;
    out += static_cast<char>(b);
  } while (size > 0);
  return out;
}

// Each row runs `oru iot mqtt subscribe --debug` against the broker until it
// ends or `run_for` has passed (then it is killed), in a memory bound where
// the build allows it, with its standard output a pipe that nobody reads.
// The client's notices of a lost connection reach the debug log.
TEST_F(IotMqttTest, ABrokerThatBreaksTheProtocol) {
  constexpr int kStillRunning = 128 + SIGKILL;
  // A row whose run ends by itself is killed only past this, which only
  // guards a hang and leaves room within the bound of the run itself.
  constexpr seconds kEndsByItself = kHangGuard / 2;
  struct Case {
    const char* name;
    OnSubscribe on_subscribe;
    seconds run_for;
    int exit_code;
    std::string err_contains;
    int max_connections;
  };
  const std::string big(kMaxMessage, 'p');
  const std::vector<Case> cases = {
      // Each connection is broken at once: the pauses grow from 100 ms, so
      // a handful of connections in 4 s (it was ten a second, in silence).
      {"a PUBLISH whose topic runs past the packet",
       [](FakeMqttConn& conn, const std::string& id) {
         conn.Write(Granted(id));
         conn.Write(PublishHeader(5) + std::string("\xff\xff", 2) + "abc");
       },
       seconds(4), kStillRunning,
       "lost the connection to the MQTT broker: malformed PUBLISH packet: topic or packet id past the end of the "
       "packet; trying again in ",
       7},
      // The subscription waits for a connection that takes it as long as
      // the first connect could take, then fails with the reason.
      {"a malformed SUBACK every time",
       [](FakeMqttConn& conn, const std::string& id) { conn.Write(std::string("\x90\x02", 2) + id); }, kEndsByItself, 1,
       "ERROR: unable to subscribe telemetry\nthe connection to the broker was lost: malformed SUBACK packet: 2 bytes "
       "for one filter\n",
       8},
      // The largest packet MQTT allows is taken, read as it arrives, within
      // the memory bound; its printing then waits for the reader.
      {"a PUBLISH of the largest size MQTT allows",
       [](FakeMqttConn& conn, const std::string& id) {
         conn.Write(Granted(id));
         constexpr size_t kPayload = 268435455 - 8;
         if (!conn.Write(PublishHeader(8 + kPayload) + std::string("\x00\x06", 2) + "tele/x")) return;
         const std::string chunk(1 << 20, 'x');
         for (size_t sent = 0; sent < kPayload; sent += chunk.size()) {
           if (!conn.Write(chunk.substr(0, std::min(chunk.size(), kPayload - sent)))) return;
         }
       },
       seconds(8), kStillRunning, "received PUBLISH (id 0, qos 0, topic \"tele/x\", 268435447 bytes)", 1},
      // A length past four bytes is more than any packet: the command ends
      // with the error at once, without another connection.
      {"a remaining length past four bytes",
       [](FakeMqttConn& conn, const std::string& id) {
         conn.Write(Granted(id));
         conn.Write(std::string("\x30\xff\xff\xff\xff\x01", 6));
       },
       kEndsByItself, 1,
       "ERROR: unable to subscribe telemetry\nthe broker sent a PUBLISH packet of more than 268435455 bytes, larger "
       "than an MQTT packet can be\n",
       1},
      // The queue and what waits before it are bounded by bytes: delivery
      // stops, the memory stays put, the broker waits.
      {"a reader of standard output that never reads",
       [big](FakeMqttConn& conn, const std::string& id) {
         conn.Write(Granted(id));
         const std::string message = PublishHeader(2 + 6 + big.size()) + std::string("\x00\x06", 2) + "tele/x" + big;
         while (conn.Write(message)) {
         }
       },
       seconds(5), kStillRunning, "", 1},
  };
  const std::string cert = broker_->client_cert(), key = broker_->client_key();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMqttBroker fake(BreakingBroker(c.on_subscribe), FakeMqttTls{broker_->dir() + "/server.pem", broker_->dir() + "/server.key"});
    auto env = Env();
    env["HOME"] = broker_->Home(fake.port());
    // The pipe is held open for reading by the shell, which never reads it.
    const std::string fifo = dir_ + "/stdout.fifo";
    ::unlink(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string script = "exec 4<>'" + fifo + "'; exec timeout -s KILL " + std::to_string(c.run_for.count()) +
                               " " ORU_BINARY " iot mqtt subscribe --debug -t tele/x --cert '" + cert + "' --key '" + key +
                               "' > '" + fifo + "'";
    auto start = Clock::now();
    RunResult r = RunBash(script, env, kMemoryMib);
    EXPECT_LT(Clock::now() - start, kHangGuard);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_NE(r.err.find(c.err_contains), std::string::npos) << r.err;
    EXPECT_GE(fake.connections(), 1);
    EXPECT_LE(fake.connections(), c.max_connections) << r.err;
  }
}

}  // namespace
}  // namespace oru::testing
