// A cloud that never ends a listing: every paging loop of the tool (the
// list commands, the generated iterators, the name lookups that read every
// page, the log reader and the job log) stops with an error when a reply
// hands back a page token it has already followed, after a bounded number
// of calls, in bounded time and memory.
#include <gtest/gtest.h>

#include <chrono>

#include "tests/support/cli_cases.h"
#include "zarvok/cloud/dataproc/v1/job.pb.h"
#include "zarvok/cloud/dataproc/v1/job_service.pb.h"
#include "zarvok/cloud/iam/v1/role.pb.h"
#include "zarvok/cloud/logging/v1/log_reading_service.pb.h"
#include "zarvok/cloud/logging/v1/sink.pb.h"
#include "zarvok/cloud/resourcemanager/v1/folder.pb.h"

namespace oru::testing {
namespace {

using tests::testcloud::LoopPageTokens;
using tests::testcloud::RecordedCall;
using tests::testcloud::Reply;
using tests::testcloud::TestCloud;

// Before the rule each of these ran until the memory bound or the time
// limit ended it; with it each makes a few calls.
constexpr long kCpuSeconds = 10;
constexpr long kMemoryMib = 2048;

constexpr const char* kNoEnd = "does not end: page ";

// A cloud holding one object of each kind listed below.
std::unique_ptr<TestCloud> SeededCloud() {
  auto cloud = TestCloud::Start();
  for (const char* id : {"folder-1", "folder-2"}) {
    auto f = std::make_unique<zarvok::cloud::resourcemanager::v1::Folder>();
    f->set_id(id);
    f->set_cloud_id("cloud-1");
    f->set_name(id);
    cloud->Put("zarvok.cloud.resourcemanager.v1.FolderService", std::move(f));
  }
  auto sink = std::make_unique<zarvok::cloud::logging::v1::Sink>();
  sink->set_id("sink-1");
  sink->set_folder_id("folder-1");
  sink->set_name("sink-1");
  cloud->Put("zarvok.cloud.logging.v1.SinkService", std::move(sink));
  auto role = std::make_unique<zarvok::cloud::iam::v1::Role>();
  role->set_id("role-1");
  cloud->Put("zarvok.cloud.iam.v1.RoleService", std::move(role));
  auto job = std::make_unique<zarvok::cloud::dataproc::v1::Job>();
  job->set_id("job-1");
  job->set_cluster_id("cluster-1");
  job->set_name("nightly");
  cloud->Put("zarvok.cloud.dataproc.v1.JobService", std::move(job));
  return cloud;
}

// One entry and `next` on every read, whatever the request.
tests::testcloud::Handler ReadAnswering(std::string next) {
  return [next](const RecordedCall&, Reply& reply) {
    auto* out = static_cast<zarvok::cloud::logging::v1::ReadResponse*>(reply.Add());
    out->add_entries()->set_message("entry-1");
    out->set_next_page_token(next);
    out->set_previous_page_token(next);
    return grpc::Status::OK;
  };
}

TEST(PageTokenLoopTest, ARepeatedTokenEndsTheWalk) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::function<void(TestCloud&)> setup;
    std::string method;  // the paged method, as the calls name it
    size_t calls;        // how many reached it
    std::string out_contains;
  };
  const std::vector<Case> cases = {
      {"a list command: the same token on every page",
       {"resource-manager", "folder", "list", "--cloud-id", "cloud-1", "--limit", "0"},
       [](TestCloud& c) { c.AddObserver("/zarvok.cloud.resourcemanager.v1.FolderService/List", LoopPageTokens({"t-1"})); },
       "FolderService/List", 2},
      {"a list command at its default limit: a loop over two pages",
       {"logging", "sink", "list", "--folder-id", "folder-1"},
       [](TestCloud& c) { c.AddObserver("/zarvok.cloud.logging.v1.SinkService/List", LoopPageTokens({"t-1", "t-2"})); },
       "SinkService/List", 3},
      {"a name lookup that reads every page of the folder",
       {"kms", "symmetric-key", "get", "--name", "key-1", "--folder-id", "folder-1"},
       [](TestCloud& c) { c.AddObserver("/zarvok.cloud.kms.v1.SymmetricKeyService/List", LoopPageTokens({"t-1"})); },
       "SymmetricKeyService/List", 2},
      {"a generated list iterator: a loop over two pages",
       {"iam", "role", "list", "--limit", "0"},
       [](TestCloud& c) { c.AddObserver("/zarvok.cloud.iam.v1.RoleService/List", LoopPageTokens({"t-1", "t-2"})); },
       "RoleService/List", 3},
      // The pages before the repeat are printed as they come and stay.
      {"the log reader printing pages as they come",
       {"logging", "read", "--folder-id", "folder-1", "--since", "2h"},
       [](TestCloud& c) { c.SetHandler("/zarvok.cloud.logging.v1.LogReadingService/Read", ReadAnswering("t-1")); },
       "LogReadingService/Read", 2, "entry-1"},
      {"the log reader gathering pages backwards",
       {"logging", "read", "--folder-id", "folder-1", "--limit", "5000"},
       [](TestCloud& c) { c.SetHandler("/zarvok.cloud.logging.v1.LogReadingService/Read", ReadAnswering("t-1")); },
       "LogReadingService/Read", 2},
      // The same token as asked with means no new output yet (a pause and
      // the same page again); going back to an earlier one is a loop.
      {"the job log going back to an earlier token",
       {"dataproc", "job", "log", "job-1", "--cluster-id", "cluster-1", "--folder-id", "folder-1"},
       [](TestCloud& c) {
         auto n = std::make_shared<int>(0);
         c.SetHandler("/zarvok.cloud.dataproc.v1.JobService/ListLog", [n](const RecordedCall&, Reply& reply) {
           auto* out = static_cast<zarvok::cloud::dataproc::v1::ListJobLogResponse*>(reply.Add());
           out->set_content("line-" + std::to_string(++*n) + "\n");
           out->set_next_page_token(*n % 2 ? "t-1" : "t-2");
           return grpc::Status::OK;
         });
       },
       "JobService/ListLog", 3, "line-1\nline-2\nline-3\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto cloud = SeededCloud();
    c.setup(*cloud);
    RunResult r = RunCase(*cloud, {.args = c.args, .memory_mib = kMemoryMib, .cpu_seconds = kCpuSeconds});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_NE(r.err.find(kNoEnd), std::string::npos) << r.err;
    EXPECT_EQ(CountCalls(*cloud, c.method), c.calls);
    if (!c.out_contains.empty()) EXPECT_NE(r.out.find(c.out_contains), std::string::npos) << r.out;
  }
}

}  // namespace
}  // namespace oru::testing
