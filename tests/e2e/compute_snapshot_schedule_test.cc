// Snapshot schedules end to end: create's count-and-period and cron rules,
// update's mask over the schedule and retention policies, enable and
// disable, the disks a schedule takes and the snapshots it made.
#include <google/protobuf/util/time_util.h>
#include <gtest/gtest.h>

#include "tests/support/cli_cases.h"
#include "tests/support/request_rows.h"
#include "tests/testcloud/compute_placement_handlers.h"
#include "zarvok/cloud/compute/v1/disk.pb.h"
#include "zarvok/cloud/compute/v1/snapshot_schedule.pb.h"

namespace oru::testing {
namespace {

namespace cv = zarvok::cloud::compute::v1;
using tests::testcloud::TestCloud;

class ComputeSnapshotScheduleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    handlers_ = tests::testcloud::ComputePlacementHandlers::Install(*cloud_);
    auto s = std::make_unique<cv::SnapshotSchedule>();
    s->set_id("ss-1");
    s->set_folder_id("folder-1");
    s->set_name("nightly");
    s->set_status(cv::SnapshotSchedule::INACTIVE);
    cloud_->Put("zarvok.cloud.compute.v1.SnapshotScheduleService", std::move(s));
    for (const char* id : {"disk-1", "disk-2", "disk-3"}) {
      auto d = std::make_unique<cv::Disk>();
      d->set_id(id);
      cloud_->Put("zarvok.cloud.compute.v1.DiskService", std::move(d));
    }
    cv::Snapshot made;
    made.set_id("snap-1");
    handlers_->AddScheduleSnapshot("ss-1", made);
  }

  std::unique_ptr<TestCloud> cloud_;
  std::shared_ptr<tests::testcloud::ComputePlacementHandlers> handlers_;
};

std::vector<std::string> Schedules(std::vector<std::string> args) {
  args.insert(args.begin(), {"compute", "snapshot-schedule"});
  args.insert(args.end(), {"--folder-id", "folder-1"});
  return args;
}

TEST_F(ComputeSnapshotScheduleTest, CreateRules) {
  const std::string base = R"({"folder_id":"folder-1","name":"s","schedule_policy":{"expression":"0 1 * * *"})";
  const std::string both = "cannot apply both snapshot count and retention policy at once.";
  RunRequestRows(
      *cloud_, {"compute", "snapshot-schedule", "create", "s"}, {"--folder-id", "folder-1"},
      "SnapshotScheduleService/Create",
      {
          // neither retention flag: no retention policy
          {{"--expression", "0 1 * * *"}, base + "}"},
          {{"--expression", "0 1 * * *", "--snapshot-count", "0", "--retention-period", "72h"},
           base + R"(,"retention_period":"259200s"})"},
          {{"--expression", "0 1 * * *", "--snapshot-count", "7"}, base + R"(,"snapshot_count":"7"})"},
          {{"--expression", "0 1 * * *", "--start-at", "2030-01-01T00:00:00Z"},
           R"({"folder_id":"folder-1","name":"s","schedule_policy":{"start_at":"2030-01-01T00:00:00Z",)"
           R"("expression":"0 1 * * *"}})"},
          // a zero period counts as given
          {{"--expression", "0 1 * * *", "--snapshot-count", "7", "--retention-period", "0s"}, "", both},
          // and so does an empty one
          {{"--expression", "0 1 * * *", "--snapshot-count", "7", "--retention-period="}, "", both},
          {{"--snapshot-count", "7", "--retention-period", "1h"}, "", both},
          {{"--snapshot-count", "7"}, "", "cron expression must be specified."},
          // the largest count the signed field holds, and one beyond it
          {{"--expression", "0 1 * * *", "--snapshot-count", "9223372036854775807"},
           base + R"(,"snapshot_count":"9223372036854775807"})"},
          {{"--expression", "0 1 * * *", "--snapshot-count", "9223372036854775808"},
           "",
           "invalid argument \"9223372036854775808\" for \"--snapshot-count\" flag: 9223372036854775808 is out of "
           "range: a snapshot count is at most 9223372036854775807"},
          // beyond 64 bits it is the same limit
          {{"--expression", "0 1 * * *", "--snapshot-count", "0x10000000000000000"},
           "",
           "invalid argument \"0x10000000000000000\" for \"--snapshot-count\" flag: 0x10000000000000000 is out of "
           "range: a snapshot count is at most 9223372036854775807"},

      });
}

// A start given as a duration lies that far back, with or without " ago".
TEST_F(ComputeSnapshotScheduleTest, StartAtCountsBack) {
  using google::protobuf::util::TimeUtil;
  const int64_t now = TimeUtil::TimestampToSeconds(TimeUtil::GetCurrentTime());
  for (const char* value : {"2h", "2h ago"}) {
    SCOPED_TRACE(value);
    auto r = RunCase(
        *cloud_,
        {.args = Schedules({"create", "s", "--expression", "0 1 * * *", "--start-at", value, "--format", "json"})});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    cv::SnapshotSchedule made;
    made.CopyFrom(*cloud_->Stored("zarvok.cloud.compute.v1.SnapshotScheduleService").back());
    EXPECT_NEAR(TimeUtil::TimestampToSeconds(made.schedule_policy().start_at()), now - 7200, 60);
  }
}

TEST_F(ComputeSnapshotScheduleTest, Update) {
  RunCases(*cloud_,
           {
               {.name = "nothing to update asks nothing",
                .args = Schedules({"update", "nightly"}),
                .exit_code = 1,
                .err_contains = "no fields to update",
                .calls = {}},
               {.name = "a zero count is in the mask with no retention value",
                .args = Schedules({"update", "--id", "ss-1", "--snapshot-count", "0", "--async"}),
                .out_contains = "done: true",
                .calls = {{"SnapshotScheduleService/Update",
                           R"({"snapshot_schedule_id":"ss-1","update_mask":"snapshotCount","schedule_policy":{}})"}}},
               {.name = "the expression alone: a schedule policy without a start",
                .args = Schedules({"update", "--id", "ss-1", "--expression", "0 2 * * *", "--async"}),
                .out_contains = "done: true",
                .calls = {{"SnapshotScheduleService/Update",
                           R"({"snapshot_schedule_id":"ss-1","update_mask":"schedulePolicy.expression",)"
                           R"("schedule_policy":{"expression":"0 2 * * *"}})"}}},
               {.name = "count and period together are not checked; the count goes out",
                .args = Schedules(
                    {"update", "--id", "ss-1", "--snapshot-count", "4", "--retention-period", "1h", "--async"}),
                .out_contains = "done: true",
                .calls = {{"SnapshotScheduleService/Update",
                           R"({"snapshot_schedule_id":"ss-1","update_mask":"retentionPeriod,snapshotCount",)"
                           R"("schedule_policy":{},"snapshot_count":"4"})"}}},
           });
}

TEST_F(ComputeSnapshotScheduleTest, EnableDisableAndDisks) {
  RunCases(
      *cloud_,
      {
          {.name = "enable",
           .args = Schedules({"enable", "nightly", "--format", "json"}),
           .out_contains = "\"status\": \"ACTIVE\"",
           .check_calls = false},
          {.name = "disable",
           .args = Schedules({"disable", "--id", "ss-1", "--format", "json"}),
           .out_contains = "\"status\": \"INACTIVE\"",
           .calls = {{"SnapshotScheduleService/Disable", R"({"snapshot_schedule_id":"ss-1"})"}}},
          {.name = "every --disk-id adds its comma-separated ids",
           .args = Schedules({"add-disks", "--id", "ss-1", "--disk-id", "disk-1,disk-2", "--disk-id=disk-3"}),
           .out_contains = "id: ss-1",
           .calls = {{"SnapshotScheduleService/UpdateDisks",
                      R"({"snapshot_schedule_id":"ss-1","add":["disk-1","disk-2","disk-3"]})"}}},
          {.name = "remove-disks without --disk-id sends empty lists",
           .args = Schedules({"remove-disks", "--id", "ss-1"}),
           .out_contains = "id: ss-1",
           .calls = {{"SnapshotScheduleService/UpdateDisks", R"({"snapshot_schedule_id":"ss-1"})"}}},
          {.name = "remove-disks",
           .args = Schedules({"remove-disks", "--id", "ss-1", "--disk-id", "disk-2"}),
           .out_contains = "id: ss-1",
           .calls = {{"SnapshotScheduleService/UpdateDisks",
                      R"({"snapshot_schedule_id":"ss-1","remove":["disk-2"]})"}}},
          {.name = "list-disks pages through the schedule's disks",
           .args = Schedules({"list-disks", "--id", "ss-1", "--format", "json"}),
           .out_contains = "\"id\": \"disk-3\"",
           .calls = {{"SnapshotScheduleService/ListDisks", R"({"snapshot_schedule_id":"ss-1","page_size":"1000"})"}}},
          {.name = "list-snapshots",
           .args = Schedules({"list-snapshots", "--id", "ss-1", "--limit", "5", "--format", "json"}),
           .out_contains = "\"id\": \"snap-1\"",
           .calls = {{"SnapshotScheduleService/ListSnapshots", R"({"snapshot_schedule_id":"ss-1","page_size":"5"})"}}},
      });
  EXPECT_EQ(handlers_->ScheduleDisks("ss-1"), (std::vector<std::string>{"disk-1", "disk-3"}));
}

}  // namespace
}  // namespace oru::testing
