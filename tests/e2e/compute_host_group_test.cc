// Host groups and host types end to end: create's checks and fixed values,
// update's scale policy, the hosts of a group and their replacement
// deadlines, and host types read by id.
#include <google/protobuf/util/time_util.h>
#include <gtest/gtest.h>

#include <chrono>

#include "tests/support/cli_cases.h"
#include "tests/support/request_rows.h"
#include "tests/testcloud/compute_placement_handlers.h"
#include "zarvok/cloud/compute/v1/host_group.pb.h"
#include "zarvok/cloud/compute/v1/host_type.pb.h"

namespace oru::testing {
namespace {

namespace cv = zarvok::cloud::compute::v1;
using google::protobuf::util::TimeUtil;
using tests::testcloud::TestCloud;

class ComputeHostGroupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    hosts_ = tests::testcloud::ComputePlacementHandlers::Install(*cloud_);
    auto g = std::make_unique<cv::HostGroup>();
    g->set_id("hg-1");
    g->set_folder_id("folder-1");
    g->set_name("dedicated");
    g->set_zone_id("zone-a");
    g->set_status(cv::HostGroup::READY);
    g->set_type_id("type-1");
    g->mutable_scale_policy()->mutable_fixed_scale()->set_size(2);
    cloud_->Put("zarvok.cloud.compute.v1.HostGroupService", std::move(g));
    cv::Host replaced;
    replaced.set_id("host-1");
    replaced.set_server_id("server-1");
    replaced.mutable_replacement()->set_host_id("host-9");
    *replaced.mutable_replacement()->mutable_deadline_at() = TimeUtil::SecondsToTimestamp(1893456000);  // 2030-01-01
    hosts_->AddHost("hg-1", replaced);
    cv::Host plain;
    plain.set_id("host-2");
    plain.set_server_id("server-2");
    hosts_->AddHost("hg-1", plain);
    cv::Host at_epoch;
    at_epoch.set_id("host-3");
    at_epoch.mutable_replacement()->set_host_id("host-8");
    hosts_->AddHost("hg-1", at_epoch);
  }

  std::unique_ptr<TestCloud> cloud_;
  std::shared_ptr<tests::testcloud::ComputePlacementHandlers> hosts_;
};

std::vector<std::string> HostGroups(std::vector<std::string> args) {
  args.insert(args.begin(), {"compute", "host-group"});
  args.insert(args.end(), {"--folder-id", "folder-1"});
  return args;
}

TEST_F(ComputeHostGroupTest, CreateChecksAndFixedValues) {
  RunRequestRows(
      *cloud_, {"compute", "host-group", "create"}, {"--folder-id", "folder-1"}, "HostGroupService/Create",
      {
          // maintenance RESTART and a scale policy of size 0 always go out; no zone stays empty
          {{"hg1", "--type", "type-1"},
           R"({"folder_id":"folder-1","name":"hg1","type_id":"type-1","maintenance_policy":"RESTART",)"
           R"("scale_policy":{"fixed_scale":{}}})"},
          {{"--name", "hg1", "--type", "type-1", "--zone", "zone-b", "--fixed-size", "4", "--labels", "k=v"},
           R"({"folder_id":"folder-1","name":"hg1","labels":{"k":"v"},"zone_id":"zone-b","type_id":"type-1",)"
           R"("maintenance_policy":"RESTART","scale_policy":{"fixed_scale":{"size":"4"}}})"},
          {{"hg1", "--fixed-size", "-1"}, "", "host type (--type) must be specified"},
          {{"--type", "type-1", "--fixed-size", "-1"}, "", "host group size must be non-negative"},
      });
}

TEST_F(ComputeHostGroupTest, Update) {
  RunCases(*cloud_, {
                        {.name = "--fixed-size replaces the whole scale policy",
                         .args = HostGroups({"update", "--id", "hg-1", "--fixed-size", "3", "--format", "json"}),
                         .out_contains = "\"size\": \"3\"",
                         .calls = {{"HostGroupService/Update", R"({"host_group_id":"hg-1","update_mask":"scalePolicy",)"
                                                               R"("scale_policy":{"fixed_scale":{"size":"3"}}})"}}},
                        {.name = "the scale policy is filled but outside the mask",
                         .args = HostGroups({"update", "--id", "hg-1", "--description", "x", "--format", "json"}),
                         .out_contains = "\"size\": \"3\"",
                         .calls = {{"HostGroupService/Update",
                                    R"({"host_group_id":"hg-1","update_mask":"description","description":"x",)"
                                    R"("scale_policy":{"fixed_scale":{}}})"}}},
                        {.name = "a negative size fails before the group named by name is looked up",
                         .args = HostGroups({"update", "dedicated", "--fixed-size", "-1"}),
                         .exit_code = 1,
                         .err_contains = "host group size must be non-negative",
                         .calls = {}},
                    });
}

TEST_F(ComputeHostGroupTest, HostsAndTheirDeadlines) {
  RunCases(*cloud_,
           {
               {.name = "no replacement, or a deadline at the epoch, leaves the cells empty",
                .args = HostGroups({"hosts", "dedicated", "--limit", "10"}),
                .out = "+--------+-----------+---------------------+----------------------------+\n"
                       "|   ID   | SERVER ID | REPLACEMENT HOST ID |    REPLACEMENT DEADLINE    |\n"
                       "+--------+-----------+---------------------+----------------------------+\n"
                       "| host-1 | server-1  | host-9              | 2030-01-01 00:00:00.000+00 |\n"
                       "| host-2 | server-2  |                     |                            |\n"
                       "| host-3 |           | host-8              |                            |\n"
                       "+--------+-----------+---------------------+----------------------------+\n\n",
                .calls = {{"HostGroupService/List", ""},
                          {"HostGroupService/Get", ""},
                          {"HostGroupService/ListHosts", R"({"host_group_id":"hg-1","page_size":"10"})"}}},
               {.name = "update-host needs --replacement-deadline before anything",
                .args = HostGroups({"update-host", "nosuch", "--host-id", "host-2"}),
                .exit_code = 1,
                .err_contains = "no fields to update",
                .calls = {}},
               {.name = "update-host needs --host-id once the group is resolved",
                .args = HostGroups({"update-host", "--id", "hg-1", "--replacement-deadline", "2031-02-03T04:05:06Z"}),
                .exit_code = 1,
                .err_contains = "--host-id is required",
                .calls = {}},
               {.name = "a time is sent as given, under the mask deadline_at",
                .args = HostGroups({"update-host", "--id", "hg-1", "--host-id", "host-2", "--replacement-deadline",
                                    "2031-02-03T04:05:06Z", "--format", "json"}),
                .out_contains = "\"deadline_at\": \"2031-02-03T04:05:06Z\"",
                .calls = {{"HostGroupService/UpdateHost",
                           R"({"host_group_id":"hg-1","host_id":"host-2","update_mask":"deadlineAt",)"
                           R"("deadline_at":"2031-02-03T04:05:06Z"})"}}},
               {.name = "an empty value clears the deadline",
                .args = HostGroups(
                    {"update-host", "--id", "hg-1", "--host-id", "host-1", "--replacement-deadline", "", "--async"}),
                .out_contains = "done: true",
                .calls = {{"HostGroupService/UpdateHost",
                           R"({"host_group_id":"hg-1","host_id":"host-1","update_mask":"deadlineAt"})"}}},
           });
  EXPECT_FALSE(hosts_->Host("hg-1", "host-1").replacement().has_deadline_at());
}

// A bare duration is a deadline ahead of now; "... ago" still counts back.
TEST_F(ComputeHostGroupTest, ReplacementDeadlineDurations) {
  const int64_t now = TimeUtil::TimestampToSeconds(TimeUtil::GetCurrentTime());
  for (auto [value, offset] : {std::pair{"2h", 7200}, std::pair{"2h ago", -7200}}) {
    SCOPED_TRACE(value);
    auto r = RunCase(
        *cloud_,
        {.args = HostGroups({"update-host", "--id", "hg-1", "--host-id", "host-2", "--replacement-deadline", value})});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const int64_t deadline = TimeUtil::TimestampToSeconds(hosts_->Host("hg-1", "host-2").replacement().deadline_at());
    EXPECT_NEAR(deadline, now + offset, 60);
  }
}

TEST(ComputeHostTypeTest, GetByIdsAndList) {
  auto cloud = TestCloud::Start();
  for (auto [id, cores] : {std::pair{"type-1", 32}, std::pair{"type-2", 64}}) {
    auto t = std::make_unique<cv::HostType>();
    t->set_id(id);
    t->set_cores(cores);
    t->set_memory(int64_t{cores} << 32);
    t->set_disks(2);
    t->set_disk_size(int64_t{1} << 40);
    cloud->Put("zarvok.cloud.compute.v1.HostTypeService", std::move(t));
  }
  const std::string table =
      "+--------+-------+--------------+-------+---------------+\n"
      "|   ID   | CORES |    MEMORY    | DISKS |   DISK SIZE   |\n"
      "+--------+-------+--------------+-------+---------------+\n"
      "| type-2 |    64 | 274877906944 |     2 | 1099511627776 |\n"
      "| type-1 |    32 | 137438953472 |     2 | 1099511627776 |\n"
      "+--------+-------+--------------+-------+---------------+\n\n";
  RunCases(*cloud, {
                       {.name = "get takes ids as given, with no name lookup and no folder",
                        .args = {"compute", "host-type", "get", "type-2", "type-1"},
                        .out = table,
                        .calls = {{"HostTypeService/Get", R"({"host_type_id":"type-2"})"},
                                  {"HostTypeService/Get", R"({"host_type_id":"type-1"})"}}},
                       {.name = "get needs an id",
                        .args = {"compute", "host-types", "show"},
                        .exit_code = 1,
                        .err_contains = "requires at least 1 arg(s), only received 0",
                        .calls = {}},
                       {.name = "list is one page of --limit",
                        .args = {"compute", "host-type", "list", "--limit", "1", "--format", "json"},
                        .out_contains = "\"id\": \"type-1\"",
                        .calls = {{"HostTypeService/List", R"({"page_size":"1"})"}}},
                   });
}

}  // namespace
}  // namespace oru::testing
