// The `snapshot-schedule` subgroup: schedules that take snapshots of their
// disks by a cron expression and keep a number of them or a period's worth.

#include "cli/pkg/encoder/table.h"
#include "cli/pkg/public/compute/common/access_bindings.h"
#include "cli/pkg/public/compute/common/grouping.h"
#include "cli/pkg/public/compute/snapshotschedule/runners.h"
#include "cli/pkg/public/compute/snapshotschedule/snapshotschedule.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "zarvok/cloud/compute/v1/snapshot_schedule.pb.h"

namespace cli::public_::compute::snapshotschedule {

namespace {

namespace rc = resourcecmd;
using framework::Command;
using ::zarvok::cloud::compute::v1::SnapshotSchedule;

constexpr const char* kResource = "zarvok.cloud.compute.v1.SnapshotSchedule";

const rc::Kind& Kind() {
  static const rc::Kind* const kKind = new rc::Kind{
      .description = &Description(),
      .service = "zarvok.cloud.compute.v1.SnapshotScheduleService",
      .id_field = "snapshot_schedule_id",
      .resource = kResource,
  };
  return *kKind;
}

void RegisterTable() {
  encoder::MustRegisterTableEncoder<SnapshotSchedule>({
      {"ID", [](const SnapshotSchedule& s) { return s.id(); }},
      {"NAME", [](const SnapshotSchedule& s) { return s.name(); }},
      {"STATUS", [](const SnapshotSchedule& s) { return s.status(); }},
      {"DESCRIPTION", [](const SnapshotSchedule& s) { return s.description(); }},
  });
}

}  // namespace

Command CMD() {
  RegisterTable();
  const rc::Kind& kind = Kind();
  const common::Grouping g{kind, "SNAPSHOT-SCHEDULE"};
  const rc::UseWords words = g.Words();
  // A call on the schedule alone, or with the disk ids of --disk-id.
  auto action = [&](std::string verb, std::string short_help, rc::ActionSpec spec) {
    spec.response = kResource;
    return Command{
        .use = verb + " " + words.one + " [Flags...] [Global Flags...]",
        .short_help = std::move(short_help),
        .args = pkg::cmdline::MaximumNArgs(1),
        .bind_runner = rc::InOrder(rc::Action(kind, std::move(spec)), {"id", "name", "async"}),
    };
  };
  auto disks = [](std::string path, std::string usage) {
    return std::vector<rc::Field>{
        {.flag = "disk-id", .type = rc::ValueType::kCommaList, .usage = std::move(usage), .path = std::move(path)}};
  };
  return Command{
      .use = "snapshot-schedule",
      .aliases = {"snapshot-schedules"},
      .short_help = "Manage snapshot schedules",
      .sub_commands = common::WithAccessBindings(
          {
              g.Get("Show information about the specified snapshot schedule"),
              g.List("List snapshot schedules", "snapshot_schedules"),
              g.Create("Create a snapshot schedule", CreateRunner()),
              action("disable", "Disable the specified snapshot schedule", {.method = "Disable"}),
              action("enable", "Enable the specified snapshot schedule", {.method = "Enable"}),
              rc::UpdateLeaf(words, "Update the specified snapshot schedule", UpdateRunner()),
              action("add-disks", "Add disks to the specified snapshot schedule",
                     {.method = "UpdateDisks",
                      .fields = disks("add",
                                      "Disk ids to add to the specified snapshot schedule, --disk-id id1 "
                                      "--disk-id=id2")}),
              action("remove-disks", "Remove disks from the specified snapshot schedule",
                     {.method = "UpdateDisks",
                      .fields = disks("remove",
                                      "Disk ids to remove from the specified snapshot schedule, --disk-id "
                                      "id1 --disk-id=id2")}),
              g.AddLabels("Add labels to specified snapshot schedule"),
              g.RemoveLabels("Remove labels from specified snapshot schedule"),
              g.Delete("Delete the specified snapshot schedule"),
              g.ListOperations("List operations for the specified snapshot schedule"),
              g.Items("list-disks", {}, "List disks attached to the specified snapshot schedule",
                      {.method = "ListDisks", .items_field = "disks"}),
              g.Items("list-snapshots", {}, "List snapshots created by specified snapshot schedule",
                      {.method = "ListSnapshots", .items_field = "snapshots"}),
          },
          kind, "SNAPSHOT-SCHEDULE", "snapshot schedule"),
  };
}

}  // namespace cli::public_::compute::snapshotschedule
