// The cells of the instance group tables, the log filter and the choice of
// managed instances.
#include <gtest/gtest.h>

#include <limits>
#include <utility>

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/public/compute/instancegroup/instancegroup.h"
#include "zarvok/cloud/compute/v1/instancegroup/instance_group.pb.h"

namespace cli::public_::compute::instancegroup {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

TEST(InstanceGroupCells, Size) {
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  struct Case {
    int64_t target, actual, outdated, processing;
    std::string want;
  } cases[] = {
      {3, 3, 0, 0, "3"},             // settled
      {3, 3, 1, 0, "3 -> 3"},        // one instance outdated
      {3, 3, 0, 1, "3 -> 3"},        // one being processed
      {5, 3, 0, 0, "3 -> 5"},        // growing
      {0, 0, 0, 0, "0"},             // empty
      {3, 3, kMin, kMin, "3 -> 3"},  // counts whose sum wraps to 0 in 64 bits
      {3, 3, -1, 1, "3"},            // counts that do sum to 0
  };
  for (const Case& c : cases) {
    ig::InstanceGroup g;
    auto* s = g.mutable_managed_instances_state();
    s->set_target_size(c.target);
    s->set_running_actual_count(c.actual);
    s->set_running_outdated_count(c.outdated);
    s->set_processing_count(c.processing);
    EXPECT_EQ(SizeCell(g), c.want) << c.want;
  }
  EXPECT_EQ(SizeCell(ig::InstanceGroup()), "0") << "no state counts as all zero";
}

TEST(InstanceGroupCells, Age) {
  struct Case {
    std::chrono::nanoseconds age;
    std::string want;
  } cases[] = {
      {seconds(0), "0s"},
      {seconds(20), "20s"},
      {milliseconds(20500), "21s"},              // halves round up
      {minutes(4) + seconds(5), "4m5s"},
      {minutes(5), "5m0s"},                      // five minutes still counts seconds
      {minutes(5) + seconds(1), "5m"},           // past five minutes: to the minute
      {minutes(7) + seconds(40), "8m"},
      {hours(1) + minutes(5) + seconds(20), "1h5m"},
      {hours(1) + seconds(10), "1h0m"},
      {hours(4), "4h0m"},                        // four hours still counts minutes
      {hours(5) + minutes(20), "5h"},
      {hours(5) + minutes(31), "6h"},
      {-seconds(3), "-3s"},                      // a clock behind the service's
      {-hours(5), "-5h0m0s"},                    // negative ages are never above a threshold
  };
  for (const Case& c : cases) EXPECT_EQ(FormatAge(c.age), c.want) << c.want;
}

TEST(InstanceGroupCells, StatusAndAddresses) {
  ig::ManagedInstance mi;
  mi.set_status(ig::ManagedInstance::RUNNING_ACTUAL);
  mi.mutable_status_changed_at()->set_seconds(1'000'000);
  const auto now = std::chrono::system_clock::time_point(seconds(1'000'000) + minutes(7) + seconds(40));
  EXPECT_EQ(StatusCell(mi, now), "RUNNING_ACTUAL [8m]");
  mi.set_status(static_cast<ig::ManagedInstance::Status>(99));
  EXPECT_EQ(StatusCell(mi, now), "99 [8m]") << "an undeclared status prints its number";
  // A stamp centuries away either way, or no time at all, gives the whole
  // age, however far beyond the span of nanoseconds (about 292 years).
  const std::pair<int64_t, std::string> far[] = {
      {253402300799, "99 [-70389250h5m38s]"},  // 9999-12-31
      {-62135596800, "99 [17260166h]"},        // 0001-01-01
      {std::numeric_limits<int64_t>::min(), "99 [2562047788015493h]"},
      {std::numeric_limits<int64_t>::max(), "99 [-2562047788014937h35m46s]"},
  };
  for (const auto& [stamp, want] : far) {
    mi.mutable_status_changed_at()->set_seconds(stamp);
    mi.mutable_status_changed_at()->set_nanos(-999999999);
    EXPECT_EQ(StatusCell(mi, now), want) << stamp;
  }

  EXPECT_TRUE(ExternalIPs(mi).empty());
  EXPECT_TRUE(InternalIPs(mi).empty());
  auto* nic = mi.add_network_interfaces();
  nic->mutable_primary_v4_address()->set_address("10.0.0.5");
  nic->mutable_primary_v6_address()->set_address("fd00::5");
  EXPECT_TRUE(ExternalIPs(mi).empty()) << "no NAT, no external address";
  EXPECT_EQ(InternalIPs(mi), (std::vector<std::string>{"10.0.0.5", "fd00::5"}));
  nic->mutable_primary_v6_address()->mutable_one_to_one_nat()->set_address("2001:db8::5");
  nic->mutable_primary_v4_address()->mutable_one_to_one_nat()->set_address("198.51.100.5");
  EXPECT_EQ(ExternalIPs(mi), (std::vector<std::string>{"198.51.100.5", "2001:db8::5"})) << "IPv4 first";
  mi.add_network_interfaces()->mutable_primary_v4_address()->set_address("10.1.0.5");
  EXPECT_EQ(InternalIPs(mi).size(), 2u) << "only the first interface counts";
}

TEST(InstanceGroupLogs, Filter) {
  google::protobuf::Timestamp since, until;
  since.set_seconds(1706745598);  // 2024-01-31T23:59:58Z
  since.set_nanos(500'000'000);
  until.set_seconds(1706745600);
  struct Case {
    const google::protobuf::Timestamp* since;
    const google::protobuf::Timestamp* until;
    std::string filter;
    std::string want;
  } cases[] = {
      {nullptr, nullptr, "", ""},
      {nullptr, nullptr, "  \t", ""},
      {&since, nullptr, " x ", "timestamp>=2024-01-31T23:59:58.5Z AND x"},
      {&since, &until, "", "timestamp>=2024-01-31T23:59:58.5Z AND timestamp<=2024-02-01T00:00:00Z"},
      {nullptr, &until, "level = \"ERROR\"", "timestamp<=2024-02-01T00:00:00Z AND level = \"ERROR\""},
  };
  for (const Case& c : cases) EXPECT_EQ(BuildEventFilter(c.since, c.until, c.filter), c.want) << c.want;
  since.set_nanos(123'456'789);
  EXPECT_EQ(FormatRFC3339Nano(since), "2024-01-31T23:59:58.123456789Z");
  since.set_nanos(120'000);
  EXPECT_EQ(FormatRFC3339Nano(since), "2024-01-31T23:59:58.00012Z");
}

TEST(InstanceGroupInstances, Choose) {
  std::vector<ig::ManagedInstance> list(3);
  list[0].set_id("mi-1");
  list[0].set_instance_id("instance-1");
  list[1].set_id("mi-2");
  list[1].set_instance_id("mi-1");  // a compute id equal to another's managed id
  list[2].set_id("mi-3");
  list[2].set_name("vm-3");
  auto chosen = ChooseManagedInstances(list, {"instance-1", "mi-1", "mi-3", "mi-3"});
  ASSERT_TRUE(chosen.ok());
  // "mi-1" matches the instance id of the second before the id of the first.
  EXPECT_EQ(*chosen, (std::vector<std::string>{"mi-1", "mi-2", "mi-3", "mi-3"}));
  auto missing = ChooseManagedInstances(list, {"mi-1", "vm-3"});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(framework::clierrors::ExtractMessages(missing.error()),
            std::vector<std::string>{"instance with id 'vm-3' is not found"})
      << "names are not matched";
}

}  // namespace
}  // namespace cli::public_::compute::instancegroup
