// The compute schemas of disks, disk placement groups, snapshots and snapshot
// schedules: every name registered on first use, the declaration order and
// number gaps, the method options, the rules of their requests, and one call
// of every service through its generated client against the test cloud.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "google/api/annotations.pb.h"
#include "pkg/genutil/masked_field.h"
#include "pkg/genutil/validate.h"
#include "pkg/protoregistry/registry.h"
#include "sdk/sdk.h"
#include "tests/support/cloud_sdk.h"
#include "tests/support/schema_files.h"
#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/api/operation.pb.h"
#include "zarvok/cloud/api/tools/options.pb.h"
#include "zarvok/cloud/compute/v1/disk_placement_group_service.oru.pb.h"
#include "zarvok/cloud/compute/v1/disk_service.oru.pb.h"
#include "zarvok/cloud/compute/v1/snapshot_schedule_service.oru.pb.h"
#include "zarvok/cloud/compute/v1/snapshot_service.oru.pb.h"

namespace {

namespace gp = google::protobuf;
namespace reg = pkg::protoregistry;
namespace compute = zarvok::cloud::compute::v1;
using pkg::genutil::Mask;
using pkg::genutil::MaskedField;
using pkg::genutil::Violations;

// The trailing dot lets a simple name be appended directly. Where that name is a C string it is
// wrapped in std::string first, since two char pointers cannot be added.
constexpr char kPackage[] = "zarvok.cloud.compute.v1.";

// Messages (map entries and nested ones included) and enumerations of a file.
void Count(const gp::Descriptor* m, int& messages, int& enums) {
  // Adds to the caller's counters and never resets them, so one pair can run over all top-level
  // messages of a file. Protobuf models a map field as a nested entry message, which is why a file
  // with maps counts more messages than it declares: snapshot has one top-level message but counts
  // 2.
  ++messages;
  enums += m->enum_type_count();
  for (int i = 0; i < m->nested_type_count(); ++i) Count(m->nested_type(i), messages, enums);
}

// What one schema file must contain. The rows are filled by position, with enums before messages,
// although the failure text prints the message count first.
struct File {
  const char* stem;
  int enums, messages;  // map entries and nested types included
  // Null when the file declares no service; methods is then 0 and is not looked at.
  const char* service;
  int methods;
  // Stems without directory and suffix, in the order of the import statements. Imports from other
  // packages are not listed.
  std::vector<std::string> same_package_imports;
  std::vector<std::string> top_level;  // in declaration order
};

// The table is built on first call and never deleted, so no destructor runs for it at exit. A new
// message needs its name in top_level, a higher messages count in its row, and a new total in the
// death test below.
const std::vector<File>& Files() {
  static const auto* files = new std::vector<File>{
      {"disk", 1, 4, nullptr, 0, {}, {"Disk", "DiskPlacementPolicy", "DiskPlacementPolicyChange"}},
      {"disk_placement_group", 1, 4, nullptr, 0, {},
       {"DiskPlacementGroup", "DiskSpreadPlacementStrategy", "DiskPartitionPlacementStrategy"}},
      {"disk_placement_group_service", 0, 15, "DiskPlacementGroupService", 10, {"disk", "disk_placement_group"},
       {"GetDiskPlacementGroupRequest", "ListDiskPlacementGroupsRequest", "ListDiskPlacementGroupsResponse",
        "CreateDiskPlacementGroupRequest", "CreateDiskPlacementGroupMetadata", "UpdateDiskPlacementGroupRequest",
        "UpdateDiskPlacementGroupMetadata", "DeleteDiskPlacementGroupRequest", "DeleteDiskPlacementGroupMetadata",
        "ListDiskPlacementGroupDisksRequest", "ListDiskPlacementGroupDisksResponse",
        "ListDiskPlacementGroupOperationsRequest", "ListDiskPlacementGroupOperationsResponse"}},
      {"disk_service", 0, 19, "DiskService", 12, {"disk", "snapshot_schedule"},
       {"GetDiskRequest", "ListDisksRequest", "ListDisksResponse", "CreateDiskRequest", "CreateDiskMetadata",
        "UpdateDiskRequest", "UpdateDiskMetadata", "DeleteDiskRequest", "DeleteDiskMetadata",
        "ListDiskOperationsRequest", "ListDiskOperationsResponse", "MoveDiskRequest", "MoveDiskMetadata",
        "RelocateDiskRequest", "RelocateDiskMetadata", "ListDiskSnapshotSchedulesRequest",
        "ListDiskSnapshotSchedulesResponse"}},
      {"snapshot", 1, 2, nullptr, 0, {}, {"Snapshot"}},
      {"snapshot_schedule", 1, 5, nullptr, 0, {}, {"SnapshotSchedule", "SchedulePolicy", "SnapshotSpec"}},
      {"snapshot_schedule_service", 0, 23, "SnapshotScheduleService", 14, {"disk", "snapshot", "snapshot_schedule"},
       {"GetSnapshotScheduleRequest", "ListSnapshotSchedulesRequest", "ListSnapshotSchedulesResponse",
        "CreateSnapshotScheduleRequest", "CreateSnapshotScheduleMetadata", "UpdateSnapshotScheduleRequest",
        "UpdateSnapshotScheduleMetadata", "DeleteSnapshotScheduleRequest", "DeleteSnapshotScheduleMetadata",
        "UpdateSnapshotScheduleDisksRequest", "UpdateSnapshotScheduleDisksMetadata",
        "DisableSnapshotScheduleRequest", "DisableSnapshotScheduleMetadata", "EnableSnapshotScheduleRequest",
        "EnableSnapshotScheduleMetadata", "ListSnapshotScheduleOperationsRequest",
        "ListSnapshotScheduleOperationsResponse", "ListSnapshotScheduleSnapshotsRequest",
        "ListSnapshotScheduleSnapshotsResponse", "ListSnapshotScheduleDisksRequest",
        "ListSnapshotScheduleDisksResponse"}},
      {"snapshot_service", 0, 13, "SnapshotService", 9, {"snapshot"},
       {"GetSnapshotRequest", "ListSnapshotsRequest", "ListSnapshotsResponse", "CreateSnapshotRequest",
        "CreateSnapshotMetadata", "UpdateSnapshotRequest", "UpdateSnapshotMetadata", "DeleteSnapshotRequest",
        "DeleteSnapshotMetadata", "ListSnapshotOperationsRequest", "ListSnapshotOperationsResponse"}},
  };
  return *files;
}

// Serves both to look a file up and to check which file a found type came from: the stem disk
// gives zarvok/cloud/compute/v1/disk.proto.
std::string FileName(const File& f) { return std::string("zarvok/cloud/compute/v1/") + f.stem + ".proto"; }

// Looks every name up, then every file, and exits 0 when all is as declared.
[[noreturn]] void SweepAndExit() {
  int bad = 0, found = 0;
  // Reports and goes on, so one run of the child process shows all mismatches on stderr.
  auto fail = [&](const std::string& what) {
    std::fprintf(stderr, "missing or wrong: %s\n", what.c_str());
    ++bad;
  };
  // Has to come before the first registry call, and asks the pool itself: a lookup through reg may
  // register the file, and the check would then say nothing about start-up.
  if (gp::DescriptorPool::generated_pool()->FindFileByName("zarvok/cloud/compute/v1/disk.proto") != nullptr) {
    fail("disk.proto registered at start-up");
  }
  // By full name first, each lookup registering what it needs.
  for (const File& f : Files()) {
    for (const std::string& m : f.top_level) {
      const gp::Descriptor* d = reg::FindMessageTypeByName(kPackage + m);
      // The null test stands first so that d->file() is not reached for a missing type. Comparing
      // the file name catches a message that exists but was declared in another file.
      if (d == nullptr || reg::Prototype(kPackage + m) == nullptr || d->file()->name() != FileName(f)) fail(m);
      // Counts the names tried, including those that failed, so the printed total guards the size
      // of the table while bad tells of the failures.
      ++found;
    }
    if (f.service != nullptr) {
      const auto* s = reg::FindServiceByName(kPackage + std::string(f.service));
      // A method added or dropped changes method_count, so the row in Files() has to change with
      // it.
      if (s == nullptr || s->method_count() != f.methods || s->file()->name() != FileName(f)) fail(f.service);
    }
  }
  // These enumerations are nested in their messages, hence the outer name before the dot.
  for (const char* e : {"Disk.Status", "DiskPlacementGroup.Status", "Snapshot.Status", "SnapshotSchedule.Status"}) {
    if (reg::FindEnumTypeByName(kPackage + std::string(e)) == nullptr) fail(e);
  }
  // Then each file: its type tables, declaration order and imports.
  for (const File& f : Files()) {
    // Files come after the names on purpose. Fetching a file first could register its types and
    // hide a name lookup that does not work by itself.
    const gp::FileDescriptor* file = reg::FindFileByName(FileName(f));
    if (file == nullptr) {
      fail(FileName(f));
      // Nothing further can be read from a missing file, so the sweep moves on to the next one.
      continue;
    }
    // The enum count starts from the enumerations declared at file level, because Count sees just
    // those inside messages.
    int message_count = 0, enum_count = file->enum_type_count();
    std::vector<std::string> top_level;
    for (int i = 0; i < file->message_type_count(); ++i) {
      Count(file->message_type(i), message_count, enum_count);
      top_level.push_back(file->message_type(i)->name());
    }
    if (message_count != f.messages || enum_count != f.enums) {
      fail(FileName(f) + " counts " + std::to_string(message_count) + "/" + std::to_string(enum_count));
    }
    // The vectors are compared element by element, so the same messages in another order fail too.
    if (top_level != f.top_level) fail(FileName(f) + " order");
    std::vector<std::string> imports;
    for (int i = 0; i < file->dependency_count(); ++i) {
      const std::string& dep = file->dependency(i)->name();
      // The prefix is 24 characters and .proto is 6, hence the 30. The 34 characters of
      // zarvok/cloud/compute/v1/disk.proto leave 34 - 30 = 4, which is disk. Moving the package
      // means changing the prefix and both numbers together.
      if (dep.starts_with("zarvok/cloud/compute/v1/")) imports.push_back(dep.substr(24, dep.size() - 30));
    }
    if (imports != f.same_package_imports) fail(FileName(f) + " imports");
  }
  // The death test matches this text, so its wording and the expected pattern have to change
  // together.
  std::fprintf(stderr, "messages: %d, wrong: %d\n", found, bad);
  // _Exit skips static destructors and atexit handlers, so the exit code depends on the sweep
  // alone. The messages are not lost, as stderr is unbuffered.
  std::_Exit(bad == 0 ? 0 : 1);
}

// Every message, enumeration, service and file found by name in a process
// that has used none of them, with the sizes of each file's type tables, its
// declaration order and its imports of the same package.
TEST(ComputeDiskSchemasDeathTest, EveryNameRegistersOnFirstLookup) {
  // In this style the child runs the test binary afresh instead of continuing from a fork. It
  // therefore starts with no schema used by an earlier test, which the start-up check in
  // SweepAndExit depends on.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // 72 is the sum of the top_level lists in table order: 3 + 3 + 13 + 17 + 1 + 3 + 21 + 11. Nested
  // messages and map entries are not part of it.
  EXPECT_EXIT(SweepAndExit(), ::testing::ExitedWithCode(0), "messages: 72, wrong: 0");
}

// Declaration order is not number order, and unused numbers are not reserved.
TEST(ComputeDiskSchemas, DeclarationOrderAndNumberGaps) {
  // Each entry is a field name with its number, in the order of the schema text. block_size=15
  // stands between size=9 and product_ids=10, so sorting by number would break the comparison.
  EXPECT_EQ(oru::testing::NumberedFields(compute::Disk::descriptor()),
            (std::vector<std::string>{"id=1", "folder_id=2", "created_at=3", "name=4", "description=5", "labels=6",
                                      "type_id=7", "zone_id=8", "size=9", "block_size=15", "product_ids=10",
                                      "status=11", "source_image_id=12", "source_snapshot_id=13",
                                      "instance_ids=14", "disk_placement_policy=16"}));
  EXPECT_EQ(oru::testing::NumberedFields(compute::DiskPlacementGroup::descriptor()),
            (std::vector<std::string>{"id=1", "folder_id=2", "created_at=3", "name=4", "description=5", "labels=6",
                                      "zone_id=7", "status=11", "spread_placement_strategy=8",
                                      "partition_placement_strategy=9"}));
  // Status skips from a value below 3 to DELETING at 4, and the descriptor gives no hint of the
  // gap. The checks pin both, so that a renumbering which closes the gap is noticed.
  EXPECT_EQ(compute::DiskPlacementGroup::descriptor()->reserved_range_count(), 0);
  EXPECT_EQ(compute::DiskPlacementGroup_Status_descriptor()->FindValueByNumber(3), nullptr);
  EXPECT_EQ(compute::DiskPlacementGroup_Status_descriptor()->FindValueByName("DELETING")->number(), 4);
  // The same kind of gap in a request: number 5 belongs to no field, nor is it reserved, and
  // labels keeps 6.
  EXPECT_EQ(compute::CreateSnapshotRequest::descriptor()->FindFieldByNumber(5), nullptr);
  EXPECT_EQ(compute::CreateSnapshotRequest::descriptor()->reserved_range_count(), 0);
  EXPECT_EQ(compute::CreateSnapshotRequest::descriptor()->FindFieldByName("labels")->number(), 6);

  // Plain oneofs: none of them asks for exactly one member.
  for (const gp::OneofDescriptor* o :
       {compute::Disk::descriptor()->FindOneofByName("source"),
        compute::DiskPlacementGroup::descriptor()->FindOneofByName("placement_strategy"),
        compute::CreateDiskRequest::descriptor()->FindOneofByName("source"),
        compute::SnapshotSchedule::descriptor()->FindOneofByName("retention_policy"),
        compute::UpdateSnapshotScheduleRequest::descriptor()->FindOneofByName("retention_policy")}) {
    // Stops here if a oneof was renamed, since the next line reads its options through the
    // pointer.
    ASSERT_NE(o, nullptr);
    // An extension that was never set reads as false, so a oneof without the option and one that
    // sets it to false both pass.
    EXPECT_FALSE(o->options().GetExtension(zarvok::cloud::exactly_one)) << o->full_name();
  }
  // The request is stricter than the resource: the same oneof name in DiskPlacementGroup is in the
  // plain list above. The placement_strategy cases of RequestRules show the effect.
  EXPECT_TRUE(compute::CreateDiskPlacementGroupRequest::descriptor()
                  ->FindOneofByName("placement_strategy")
                  ->options()
                  .GetExtension(zarvok::cloud::exactly_one));
}

TEST(ComputeDiskSchemas, MethodOptions) {
  // Uses EXPECT_NE because a failing ASSERT_NE returns without a value, which a lambda that
  // returns a pointer cannot do.
  auto method = [](const std::string& path) {
    const auto* m = reg::FindMethodByName(path);
    EXPECT_NE(m, nullptr) << path;
    return m;
  };
  // Joins both halves of the operation option so that one comparison covers them. An unset half
  // would show as nothing on its side of the arrow.
  auto op = [&](const std::string& path) {
    const auto& o = method(path)->options().GetExtension(zarvok::cloud::api::operation);
    return o.metadata() + " -> " + o.response();
  };
  const std::string disks = "/zarvok.cloud.compute.v1.DiskService/";
  // Empty is given by its full name, while Disk in the next check is relative to the package of
  // the service.
  EXPECT_EQ(op(disks + "Delete"), "DeleteDiskMetadata -> google.protobuf.Empty");
  EXPECT_EQ(op(disks + "Relocate"), "RelocateDiskMetadata -> Disk");
  // These names are relative as well, but resolve further out: access.SetAccessBindingsMetadata is
  // found under zarvok.cloud, not under compute.v1.
  EXPECT_EQ(op(disks + "SetAccessBindings"),
            "access.SetAccessBindingsMetadata -> access.AccessBindingsOperationResult");
  // The verb is part of what is checked: post() would be empty if Move were mapped to another one.
  EXPECT_EQ(method(disks + "Move")->options().GetExtension(google::api::http).post(),
            "/compute/v1/disks/{disk_id}:move");
  // Asks HasExtension because GetExtension would return an empty default rule and could not tell a
  // missing mapping from a blank one.
  EXPECT_FALSE(method(disks + "ListSnapshotSchedules")->options().HasExtension(google::api::http));

  const std::string schedules = "/zarvok.cloud.compute.v1.SnapshotScheduleService/";
  EXPECT_EQ(op(schedules + "UpdateDisks"), "UpdateSnapshotScheduleDisksMetadata -> SnapshotSchedule");
  EXPECT_EQ(op(schedules + "Disable"), "DisableSnapshotScheduleMetadata -> SnapshotSchedule");
  const auto& update_disks = method(schedules + "UpdateDisks")->options().GetExtension(google::api::http);
  EXPECT_EQ(update_disks.patch(), "/compute/v1/snapshotSchedules/{snapshot_schedule_id}:updateDisks");
  // In an HttpRule the body * sends the request fields that the path does not bind, here the rest
  // beside snapshot_schedule_id.
  EXPECT_EQ(update_disks.body(), "*");
  EXPECT_EQ(method(schedules + "Enable")->options().GetExtension(google::api::http).body(), "*");

  // The access binding methods follow one pattern in these four services: UpdateAccessBindings
  // carries the lint skip for its HTTP verb and SetAccessBindings does not. Copying the options
  // from one method to the other would fail here.
  for (const char* service : {"DiskService", "DiskPlacementGroupService", "SnapshotService",
                              "SnapshotScheduleService"}) {
    const std::string base = std::string("/zarvok.cloud.compute.v1.") + service + "/";
    const auto* update = method(base + "UpdateAccessBindings");
    EXPECT_TRUE(update->options().GetExtension(zarvok::cloud::api::tools::method).lint_skip().http_verb()) << service;
    EXPECT_EQ(op(base + "UpdateAccessBindings"),
              "access.UpdateAccessBindingsMetadata -> access.AccessBindingsOperationResult");
    EXPECT_FALSE(method(base + "SetAccessBindings")
                     ->options()
                     .GetExtension(zarvok::cloud::api::tools::method)
                     .lint_skip()
                     .http_verb())
        << service;
  }
}

// "path: message" for every violation, in order.
std::vector<std::string> Found(const gp::Message& m, const std::vector<std::string>& mask = {}) {
  Violations v;
  pkg::genutil::Validate(m, MaskedField::Root(mask.empty() ? nullptr : Mask::FromPaths(mask)), v);
  std::vector<std::string> out;
  for (const auto& d : v.Details()) out.push_back(d.field + ": " + d.description);
  return out;
}

// Hides the request type so that cases of different messages fit in one table. M has to be spelled
// out by the caller: a generic lambda gives nothing to deduce it from, and naming M is what fixes
// the type of its auto& parameter.
template <typename M>
std::function<std::unique_ptr<gp::Message>()> Make(std::function<void(M&)> fill) {
  return [fill] {
    // Each call builds a new message, so nothing is shared between runs of a case.
    auto m = std::make_unique<M>();
    fill(*m);
    return m;
  };
}

// One request with the violations it must give. An empty want says that the request passes, and
// the mask may be left out of a row because it defaults to none.
struct Case {
  const char* what;
  std::function<std::unique_ptr<gp::Message>()> make;
  // Compared as a whole, so the order and the number of violations matter, not just their
  // presence.
  std::vector<std::string> want;
  std::vector<std::string> mask = {};
};

// The upper bounds of size differ between create and update. The two range strings below spell the
// same numbers out, so a changed bound has to be changed in both places.
constexpr int64_t kCreateMax = 28587302322176;
constexpr int64_t kUpdateMax = 4398046511104;
const std::string kCreateRange = "size: Value must be in the range of 4194304 to 28587302322176";
const std::string kUpdateRange = "size: Value must be in the range of 4194304 to 4398046511104";
// Recorded under the name of the oneof rather than that of a field. Under a mask just the named
// members count: with spread set and a mask of partition_placement_strategy the violation is still
// recorded, while a mask of name skips the check.
const std::string kSelect = "placement_strategy: One of the options must be selected";

// Fills in the folder and the zone, so that in the size cases the size alone can be at fault. The
// Disks client test starts from it too.
void CreateDisk(compute::CreateDiskRequest& r, int64_t size) {
  r.set_folder_id("folder-1");
  r.set_zone_id("zone-1");
  r.set_size(size);
}

TEST(ComputeDiskSchemas, RequestRules) {
  // A size of 0 cannot be told from an unset one here, so create records two violations, the
  // required rule first and the range after it. Update has no required rule on size and records
  // just the range, even though the caller never set it. A mask that leaves size out silences the
  // range as well.
  const std::vector<Case> cases = {
      {"create size 0: required, then the range", Make<compute::CreateDiskRequest>([](auto& r) { CreateDisk(r, 0); }),
       {"size: Field is required", kCreateRange}},
      {"create size one below the range",
       Make<compute::CreateDiskRequest>([](auto& r) { CreateDisk(r, 4194303); }), {kCreateRange}},
      {"create size at both bounds passes",
       Make<compute::CreateDiskRequest>([](auto& r) { CreateDisk(r, kCreateMax); }), {}},
      {"create size one above the upper bound",
       Make<compute::CreateDiskRequest>([](auto& r) { CreateDisk(r, kCreateMax + 1); }), {kCreateRange}},
      {"update size 0 is out of range though not required",
       Make<compute::UpdateDiskRequest>([](auto& r) { r.set_disk_id("disk-1"); }), {kUpdateRange}},
      {"update size outside a mask of name",
       Make<compute::UpdateDiskRequest>([](auto& r) { r.set_size(kUpdateMax + 1); }), {}, {"name"}},
      {"update takes less than create",
       Make<compute::UpdateDiskRequest>([](auto& r) {
         r.set_disk_id("disk-1");
         // kUpdateMax + 1 is 4398046511105, which lies well inside the range that create takes.
         r.set_size(kUpdateMax + 1);
       }),
       {kUpdateRange}},
      {"a long source image id; no source passes",
       Make<compute::CreateDiskRequest>([](auto& r) {
         // 4194304 is the lower bound itself, so the row also shows that it passes. The one
         // violation left is the image id, with 51 characters against a limit of 50.
         CreateDisk(r, 4194304);
         r.set_image_id(std::string(51, 'i'));
       }),
       {"image_id: Length must be less than or equal to 50"}},
      {"the set source member outside the mask: nothing at all",
       Make<compute::CreateDiskRequest>([](auto& r) { r.set_image_id(std::string(51, 'i')); }), {}, {"snapshot_id"}},
      {"move: both ids in order", Make<compute::MoveDiskRequest>([](auto&) {}),
       {"disk_id: Field is required", "destination_folder_id: Field is required"}},
      {"label key and value rules",
       Make<compute::CreateDiskRequest>([](auto& r) {
         // The upper case E breaks the key pattern, and the violation names the entry in brackets.
         // The value holds the punctuation a label value may use and adds no violation.
         CreateDisk(r, 4194304);
         (*r.mutable_labels())["Env"] = "v@1./_-";
       }),
       {"labels[Env]: Field does not match the pattern /[a-z][-_./\\@0-9a-z]*/"}},
      {"a long label value records at the map",
       Make<compute::CreateSnapshotRequest>([](auto& r) {
         // The key env@host fits the pattern, so what fails is the value, 64 characters against
         // 63. Unlike a bad key, it is recorded at labels without naming the entry.
         r.set_folder_id("folder-1");
         r.set_disk_id("disk-1");
         (*r.mutable_labels())["env@host"] = std::string(64, 'v');
       }),
       {"labels: Length must be less than or equal to 63"}},
      {"an empty label key records both key rules at plain labels",
       Make<compute::UpdateSnapshotRequest>([](auto& r) {
         // An empty key breaks the minimum length of 1 and the pattern, which wants a letter
         // first. With no key to show, the path has no brackets. The empty value passes.
         r.set_snapshot_id("snapshot-1");
         (*r.mutable_labels())[""] = "";
       }),
       {"labels: Length must be in the range of 1 to 63",
        "labels: Field does not match the pattern /[a-z][-_./\\@0-9a-z]*/"}},
      {"snapshot names", Make<compute::CreateSnapshotRequest>([](auto& r) {
         // The name starts with a digit, and the pattern takes either nothing or a leading letter.
         // Both ids are left unset to show that they are reported before the name.
         r.set_name("1st");
       }),
       {"folder_id: Field is required", "disk_id: Field is required",
        "name: Field does not match the pattern /|[a-z]([-a-z0-9]{0,61}[a-z0-9])?/"}},
      {"disk placement group: no strategy, after the fields",
       Make<compute::CreateDiskPlacementGroupRequest>([](auto&) {}),
       {"folder_id: Field is required", "zone_id: Field is required", kSelect}},
      {"disk placement group: a strategy of any partition count passes",
       Make<compute::CreateDiskPlacementGroupRequest>([](auto& r) {
         r.set_folder_id("folder-1");
         r.set_zone_id("zone-1");
         // Taking the mutable member is what selects it. The partition count of 0 inside makes no
         // difference to the oneof check, and no rule limits it.
         r.mutable_partition_placement_strategy()->set_partitions(0);
       }),
       {}},
      {"disk placement group: the set member left out by the mask",
       Make<compute::CreateDiskPlacementGroupRequest>([](auto& r) { r.mutable_spread_placement_strategy(); }),
       {kSelect}, {"partition_placement_strategy"}},
      {"disk placement group: a mask naming no member skips the check",
       Make<compute::CreateDiskPlacementGroupRequest>([](auto&) {}), {}, {"name"}},
      {"disk placement group update has no oneof",
       Make<compute::UpdateDiskPlacementGroupRequest>([](auto& r) { r.set_disk_placement_group_id("dpg-1"); }), {}},
      {"disk schedules list: no rules",
       Make<compute::ListDiskSnapshotSchedulesRequest>([](auto& r) {
         // Both values are far beyond what the schedule list further down accepts for a page size,
         // yet this request takes them.
         r.set_page_size(5000);
         r.set_page_token(std::string(200, 't'));
       }),
       {}},
      {"schedule requests other than the list: no rules",
       Make<compute::UpdateSnapshotScheduleRequest>([](auto& r) {
         // The schedule id is missing, the name is malformed and the count is negative. Rules
         // added to this request would turn the empty want into a failure.
         r.set_name("Not A Name");
         r.set_snapshot_count(-1);
       }),
       {}},
      {"schedule list: the common rules",
       Make<compute::ListSnapshotSchedulesRequest>([](auto& r) {
         // Both values are one above their limits, 1001 against 1000 and 101 against 100. The
         // unset folder_id is reported first.
         r.set_page_size(1001);
         r.set_order_by(std::string(101, 'o'));
       }),
       {"folder_id: Field is required", "page_size: Value must be less than or equal to 1000",
        "order_by: Length must be less than or equal to 100"}},
      {"schedule list under a mask of page_size",
       Make<compute::ListSnapshotSchedulesRequest>([](auto& r) { r.set_page_size(-3); }), {}, {"page_size"}},
  };
  for (const auto& c : cases) {
    auto m = c.make();
    // The case text is streamed in because a failure would otherwise show two lists without saying
    // which row they belong to.
    EXPECT_EQ(Found(*m, c.mask), c.want) << c.what;
  }
  // Tells a message that has no rules from one whose rules happened to pass, which an empty
  // violation list cannot do.
  EXPECT_FALSE(pkg::genutil::HasRules(compute::GetSnapshotScheduleRequest::descriptor()));
  EXPECT_FALSE(pkg::genutil::HasRules(compute::Disk::descriptor()));
}

using ComputeDiskClientsTest = oru::testing::CloudClientsTest;

TEST_F(ComputeDiskClientsTest, Disks) {
  // Checked when the test is compiled, so a wrong service id breaks the build rather than a call.
  static_assert(compute::DiskServiceClient::kServiceId == std::string_view("compute"));
  auto disks = sdk_->ServiceClient<compute::DiskServiceClient>();
  compute::CreateDiskRequest create;
  CreateDisk(create, 4194304);
  create.set_name("data");
  // Selects a member of the source oneof, so setting an image id afterwards would clear it.
  create.set_snapshot_id("snapshot-1");
  create.mutable_disk_placement_policy()->set_placement_group_id("dpg-1");
  auto op = disks.Create(ctx_, create);
  ASSERT_TRUE(op.ok()) << fendral::errors::TextOf(op.error());
  compute::Disk disk;
  // The response is an Any and UnpackTo returns false when it holds another type. The test cloud
  // hands back a finished operation, so the disk is read without waiting.
  ASSERT_TRUE(op->response().UnpackTo(&disk));
  EXPECT_EQ(disk.zone_id(), "zone-1");
  EXPECT_EQ(disk.disk_placement_policy().placement_group_id(), "dpg-1");

  compute::GetDiskRequest get;
  get.set_disk_id(disk.id());
  auto got = disks.Get(ctx_, get);
  ASSERT_TRUE(got.ok()) << fendral::errors::TextOf(got.error());
  EXPECT_EQ(got->name(), "data");

  compute::ListDisksRequest list;
  list.set_folder_id("folder-1");
  // The request sets no page size. The iterator is asked for 3 items and puts that number into the
  // call, as the check on the sent request shows, while the folder holds just the one disk.
  auto listed = disks.DiskIterator(ctx_, list).Take(3);
  ASSERT_TRUE(listed.ok()) << fendral::errors::TextOf(listed.error());
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].id(), disk.id());
  EXPECT_EQ(Sent<compute::ListDisksRequest>("/zarvok.cloud.compute.v1.DiskService/List").page_size(), 3);

  compute::DeleteDiskRequest remove;
  remove.set_disk_id(disk.id());
  EXPECT_TRUE(disks.Delete(ctx_, remove).ok());
  // The same get request succeeded before the delete, so its failure now comes from the removal.
  EXPECT_FALSE(disks.Get(ctx_, get).ok());

  // The iterators of the other list methods, made without a call.
  EXPECT_EQ(disks.DiskSnapshotSchedulesIterator(ctx_, compute::ListDiskSnapshotSchedulesRequest()).request().page_size(), 0);
  // Building an iterator sends nothing; the call would come with the first item asked for.
  EXPECT_EQ(cloud_->Calls("/zarvok.cloud.compute.v1.DiskService/ListSnapshotSchedules").size(), 0u);
}

TEST_F(ComputeDiskClientsTest, DiskPlacementGroups) {
  auto groups = sdk_->ServiceClient<compute::DiskPlacementGroupServiceClient>();
  compute::CreateDiskPlacementGroupRequest create;
  create.set_folder_id("folder-1");
  create.set_zone_id("zone-1");
  create.set_name("spread");
  // The strategy message has no field to fill in here. Calling the mutable accessor is enough to
  // select it, and the line looks unused but the exactly-one rule needs it.
  create.mutable_spread_placement_strategy();
  auto op = groups.Create(ctx_, create);
  ASSERT_TRUE(op.ok()) << fendral::errors::TextOf(op.error());
  // Looks at the request as the test cloud received it, so an empty strategy message lost in
  // encoding would be noticed.
  EXPECT_TRUE(Sent<compute::CreateDiskPlacementGroupRequest>(
                  "/zarvok.cloud.compute.v1.DiskPlacementGroupService/Create")
                  .has_spread_placement_strategy());
  compute::ListDiskPlacementGroupsRequest list;
  list.set_folder_id("folder-1");
  auto all = groups.DiskPlacementGroupIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(all.ok()) << fendral::errors::TextOf(all.error());
  ASSERT_EQ(all->size(), 1u);
  EXPECT_EQ((*all)[0].name(), "spread");
  // Shows that the choice also survives being stored and listed, not just being sent.
  EXPECT_TRUE((*all)[0].has_spread_placement_strategy());
  compute::ListDiskPlacementGroupDisksRequest disks;
  disks.set_page_size(20);
  // The page size set by the caller is still in the iterator's request, and no call is needed to
  // see it.
  EXPECT_EQ(groups.DiskPlacementGroupDisksIterator(ctx_, disks).request().page_size(), 20);
}

TEST_F(ComputeDiskClientsTest, Snapshots) {
  auto snapshots = sdk_->ServiceClient<compute::SnapshotServiceClient>();
  compute::CreateSnapshotRequest create;
  create.set_folder_id("folder-1");
  create.set_disk_id("disk-1");
  create.set_name("nightly");
  auto op = snapshots.Create(ctx_, create);
  ASSERT_TRUE(op.ok()) << fendral::errors::TextOf(op.error());
  compute::Snapshot snapshot;
  ASSERT_TRUE(op->response().UnpackTo(&snapshot));
  compute::UpdateSnapshotRequest update;
  update.set_snapshot_id(snapshot.id());
  // The mask limits the update to the description. The request leaves the name empty, so without
  // the mask being honoured the name read back below could not still be nightly.
  update.mutable_update_mask()->add_paths("description");
  update.set_description("kept a week");
  auto updated = snapshots.Update(ctx_, update);
  ASSERT_TRUE(updated.ok()) << fendral::errors::TextOf(updated.error());
  compute::GetSnapshotRequest get;
  get.set_snapshot_id(snapshot.id());
  // Reads the snapshot back with a separate call, so the check covers what was stored and not just
  // the answer to the update.
  auto got = snapshots.Get(ctx_, get);
  ASSERT_TRUE(got.ok()) << fendral::errors::TextOf(got.error());
  EXPECT_EQ(got->name(), "nightly");
  EXPECT_EQ(got->description(), "kept a week");
}

TEST_F(ComputeDiskClientsTest, SnapshotSchedules) {
  auto schedules = sdk_->ServiceClient<compute::SnapshotScheduleServiceClient>();
  compute::CreateSnapshotScheduleRequest create;
  create.set_folder_id("folder-1");
  create.set_name("daily");
  create.mutable_schedule_policy()->set_expression("0 3 * * *");
  // Zero is chosen because a plain number field could not tell it from unset. A oneof member keeps
  // its presence, so the count is still the selected policy.
  create.set_snapshot_count(0);
  create.add_disk_ids("disk-1");
  auto op = schedules.Create(ctx_, create);
  ASSERT_TRUE(op.ok()) << fendral::errors::TextOf(op.error());
  // A count of 0 is still the member that is set, on the wire too.
  auto sent = Sent<compute::CreateSnapshotScheduleRequest>("/zarvok.cloud.compute.v1.SnapshotScheduleService/Create");
  // Compares the selected case and not the count, which would read 0 even if no policy had been
  // set.
  EXPECT_EQ(sent.retention_policy_case(), compute::CreateSnapshotScheduleRequest::kSnapshotCount);
  EXPECT_EQ(sent.disk_ids_size(), 1);
  compute::ListSnapshotSchedulesRequest list;
  list.set_folder_id("folder-1");
  auto all = schedules.SnapshotScheduleIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(all.ok()) << fendral::errors::TextOf(all.error());
  ASSERT_EQ(all->size(), 1u);
  EXPECT_EQ((*all)[0].schedule_policy().expression(), "0 3 * * *");
  // The zero count must also come back as the selected policy once the schedule has been stored
  // and listed.
  EXPECT_EQ((*all)[0].retention_policy_case(), compute::SnapshotSchedule::kSnapshotCount);
  // The iterators of the per-schedule lists exist under their names.
  EXPECT_EQ(schedules.SnapshotScheduleDisksIterator(ctx_, {}).request().page_token(), "");
  // The braces stand for a request with no field set, so the empty page token shows that making
  // the iterator adds none.
  EXPECT_EQ(schedules.SnapshotScheduleSnapshotsIterator(ctx_, {}).request().page_token(), "");
}

}  // namespace
