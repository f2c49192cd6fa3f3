/*
 * Runs update checks against a local HTTP server and a fake clock, so the age of a record is
 * exact. Each test has its own temporary directory, and the record in it is written and read back
 * as raw text, which pins down the file's exact content. The number of requests the server has
 * seen tells whether a check asked or relied on the record. The cases cover age, force, checks
 * running at once, version order and failed fetches.
 */
#include "cli/pkg/components/update_check.h"

#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/testing_http_server.h"
#include "pkg/fs/fs.h"
#include "tests/support/run_oru.h"

namespace cli::components {
namespace {

using oru::testing::TestingHttpServer;
using fendral::errors::TextOf;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// 2024-05-01T10:00:00Z
const auto kNow = pkg::clock::Time(std::chrono::seconds(1714557600));

// Uses EXPECT because ASSERT cannot be used in a function that returns a value; a bad text fails
// the test but does not stop it.
version::SemVer V(const std::string& text) {
  version::SemVer v;
  EXPECT_TRUE(version::ParseSemVer(text, &v)) << text;
  return v;
}

class UpdateCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = oru::testing::MakeTempDir();
    // Only names the path: "cfg" does not exist yet, so a first check also shows that saving the
    // record creates its directory.
    loader_ = std::make_unique<config::Loader>(config::NewLoader({config::File(dir_ + "/cfg/config.yaml")}));
  }
  // A missing record reads as "".
  std::string Record() {
    std::ifstream in(dir_ + "/cfg/.last_update_check.json");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void WriteRecord(const std::string& text) {
    pkg::fs::OsFileSystem::Instance().MkdirAll(dir_ + "/cfg", 0755);
    // Replaces any earlier record and writes the string by its length, so a NUL byte inside it
    // reaches the file.
    std::ofstream(dir_ + "/cfg/.last_update_check.json") << text;
  }
  // The clock and the record's directory come from the fixture; a test varies the server, the
  // force flag and the running version.
  fendral::errors::Result<CheckResult> Run(TestingHttpServer& srv, bool force, const std::string& current) {
    return PerformCheck(pkg::context::Context::Background(), *api::log::NewNop(), *loader_, srv.URL(), force, clock_,
                        V(current));
  }

  std::string dir_;
  std::unique_ptr<config::Loader> loader_;
  pkg::clock::FakeClock clock_{kNow};
};

TEST_F(UpdateCheckTest, FirstCheckAsksAndRecordsTime) {
  // The answer ends in a newline, which must appear neither in the version nor in the download URL
  // below.
  TestingHttpServer srv({{"/release/stable", {200, "OK", "0.123.0\n"}}});
  auto res = Run(srv, false, "0.122.0");
  ASSERT_TRUE(res.ok()) << TextOf(res.error());
  EXPECT_TRUE(res->Outdated());
  EXPECT_EQ(res->NewVersion(), "0.123.0");
  EXPECT_EQ(res->UpdateURL(), srv.URL() + "/release/0.123.0/linux/amd64/oru");
  EXPECT_EQ(Record(), R"({"check-timestamp":"2024-05-01T10:00:00Z"})");
  struct stat st;
  ASSERT_EQ(::stat((dir_ + "/cfg/.last_update_check.json").c_str(), &st), 0);
  // A new record is readable and writable by its owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(UpdateCheckTest, AsksAtMostOncePerDay) {
  TestingHttpServer srv({{"/release/stable", {200, "OK", "0.123.0"}}});
  struct Case {
    std::string record;
    bool force;
    bool asks;
  };
  // The clock stands at 10:00Z on May 1, so the limit is 10:00Z the day before. 12:00 at +02:00 is
  // 10:00Z, an age of zero. A record that cannot be read counts as no check at all, so those cases
  // ask.
  const Case cases[] = {
      {R"({"check-timestamp":"2024-04-30T11:00:00Z"})", false, false},       // 23 hours ago
      {R"({"check-timestamp":"2024-04-30T09:00:00Z"})", false, true},        // 25 hours ago
      {R"({"check-timestamp":"2024-05-01T12:00:00+02:00"})", false, false},  // just now, in another zone
      {R"({"check-timestamp":"2024-04-30T11:00:00Z"})", true, true},         // forced
      {R"({"check-timestamp":"yesterday"})", false, true},
      // Beyond the clock's range: kept at its ends, far ahead or far back.
      {R"({"check-timestamp":"9999-12-31T00:00:00Z"})", false, false},
      {R"({"check-timestamp":"1600-01-01T00:00:00Z"})", false, true},
      {"not json", false, true},
      // A record fresh up to a NUL byte is no record.
      {std::string(R"({"check-timestamp":"2024-04-30T11:00:00Z"})") + '\0' + "{", false, true},
  };
  for (const auto& c : cases) {
    WriteRecord(c.record);
    // The cases share one server, so each counts only the requests added since this point.
    size_t before = srv.Requests().size();
    auto res = Run(srv, c.force, "0.122.0");
    ASSERT_TRUE(res.ok()) << c.record;
    EXPECT_EQ(srv.Requests().size() - before, c.asks ? 1u : 0u) << c.record;
    // The published version is newer in each case, so a check that asks is outdated, and one that
    // does not ask reads as up to date.
    EXPECT_EQ(res->Outdated(), c.asks) << c.record;
    if (c.asks) {
      EXPECT_EQ(Record(), R"({"check-timestamp":"2024-05-01T10:00:00Z"})") << c.record;
    }
  }
}

// Checks that start together, none of them forced: each that finds the
// record due asks, and the record is written whole under its lock.
TEST_F(UpdateCheckTest, ChecksAtOnceKeepTheRecordWhole) {
  // No record exists at the start, so at least one of the eight checks has to ask; the others may
  // ask too or find the record already renewed.
  TestingHttpServer srv({{"/release/stable", {200, "OK", "0.123.0"}}});
  std::vector<std::thread> checks;
  std::atomic<int> outdated = 0;
  std::atomic<int> failed = 0;
  for (int i = 0; i < 8; ++i) {
    checks.emplace_back([&] {
      auto res = Run(srv, false, "0.122.0");
      if (!res.ok()) ++failed;
      if (res.ok() && res->Outdated()) ++outdated;
    });
  }
  // The threads use the server and the counters by reference, so they must end before the counts
  // are read and the locals go away.
  for (auto& t : checks) t.join();
  EXPECT_EQ(failed, 0);
  EXPECT_GE(outdated, 1);
  // Each check that asks ends up outdated and each that does not ends up up to date, so the counts
  // agree whether one thread asked or all eight did.
  EXPECT_EQ(srv.Requests().size(), static_cast<size_t>(outdated.load()));
  EXPECT_EQ(Record(), R"({"check-timestamp":"2024-05-01T10:00:00Z"})");
}

// The record holds the time the fetch ended, on success and on failure: the
// clock reads an hour later once the source has been asked.
TEST_F(UpdateCheckTest, RecordIsRenewedAfterTheFetch) {
  // The time moves with the server's list of requests, as the test itself has no chance to step in
  // between the fetch and the saving of the record.
  class MovedByRequest : public pkg::clock::FakeClock {
   public:
    explicit MovedByRequest(TestingHttpServer& srv) : FakeClock(kNow), srv_(srv) {}
    pkg::clock::Time Now() const override {
      return FakeClock::Now() + (srv_.Requests().empty() ? std::chrono::hours(0) : std::chrono::hours(1));
    }

   private:
    TestingHttpServer& srv_;
  };
  // Both answers carry the same valid version, so the status alone makes the second one fail.
  for (int status : {200, 404}) {
    TestingHttpServer srv({{"/release/stable", {status, status == 200 ? "OK" : "Not Found", "0.123.0"}}});
    MovedByRequest clock(srv);
    // Its age of 25 hours makes an unforced check due. It also replaces the 11:00 record left by
    // the first round, which would keep the second from asking.
    WriteRecord(R"({"check-timestamp":"2024-04-30T09:00:00Z"})");
    auto res = PerformCheck(pkg::context::Context::Background(), *api::log::NewNop(), *loader_, srv.URL(), false, clock,
                            V("0.122.0"));
    EXPECT_EQ(res.ok(), status == 200);
    EXPECT_EQ(srv.Requests().size(), 1u) << status;
    EXPECT_EQ(Record(), R"({"check-timestamp":"2024-05-01T11:00:00Z"})") << status;
  }
}

TEST_F(UpdateCheckTest, ComparesBySemanticVersionPrecedence) {
  struct Case {
    const char* published;
    const char* running;
    bool outdated;
  };
  // A release ranks above its own pre-release, so 0.123.0 is newer than 0.123.0-rc1. Build
  // metadata does not count, so 0.123.0+build.5 ties with 0.123.0.
  const Case cases[] = {
      {"0.123.0", "0.122.0", true},       {"0.122.0", "0.122.0", false},
      {"0.121.9", "0.122.0", false},      {"0.123.0", "0.123.0-rc1", true},
      {"0.122.0", "0.123.0-rc1", false},  {" 0.123.0+build.5 \n", "0.123.0", false},
  };
  for (const auto& c : cases) {
    TestingHttpServer srv({{"/release/stable", {200, "OK", c.published}}});
    // Forced, because the case before has just renewed the record at the same clock time.
    auto res = Run(srv, true, c.running);
    ASSERT_TRUE(res.ok()) << c.published;
    EXPECT_EQ(res->Outdated(), c.outdated) << c.published << " vs " << c.running;
  }
}

TEST_F(UpdateCheckTest, FailuresCountAsACheck) {
  // With no answers set up, the server replies 404 to the request.
  TestingHttpServer srv({});
  auto res = Run(srv, false, "0.122.0");
  ASSERT_FALSE(res.ok());
  EXPECT_EQ(TextOf(res.error()), "perform version check: error making a request\t{\"url\": \"" + srv.URL() +
                                     "/release/stable\", \"status\": \"404 Not Found\", "
                                     "\"body\": \"no answer for this path\\n\"}");
  // The record was renewed: an unforced check the same day asks nothing.
  auto again = Run(srv, false, "0.122.0");
  ASSERT_TRUE(again.ok());
  EXPECT_FALSE(again->Outdated());
  EXPECT_EQ(srv.Requests().size(), 1u);

  // Answers of status 200 that hold no version. Trimming works only at the ends, so the space
  // inside "0.123 .0" stays and the text is refused.
  for (const char* body : {"", "latest", "0.123 .0"}) {
    TestingHttpServer bad({{"/release/stable", {200, "OK", body}}});
    auto r = Run(bad, true, "0.122.0");
    ASSERT_FALSE(r.ok()) << body;
    EXPECT_THAT(TextOf(r.error()), StartsWith("perform version check: ")) << body;
  }
}

TEST_F(UpdateCheckTest, UnreachableSourceIsAnAPICallError) {
  int port;
  {
    // The server lives only for this block; afterwards its port has no listener and the connection
    // fails.
    TestingHttpServer gone({});
    port = gone.port();
  }
  auto res = PerformCheck(pkg::context::Context::Background(), *api::log::NewNop(), *loader_,
                          "http://127.0.0.1:" + std::to_string(port), true, clock_, V("0.122.0"));
  ASSERT_FALSE(res.ok());
  // The inner prefix marks a request that got no answer; an answer with a bad status lacks it, as
  // the 404 text in the test above shows.
  EXPECT_THAT(TextOf(res.error()), StartsWith("perform version check: api call: "));
}

TEST(CheckResultDeathTest, NewVersionOfUpToDateResultAborts) {
  // The call runs in a child process, so the abort does not end the test run; the text is matched
  // against what the child wrote to stderr.
  EXPECT_DEATH(CheckResult().NewVersion(), "current version is not outdated");
}

}  // namespace
}  // namespace cli::components
