/*
 * Checks the disk specifications against a fake cloud holding a few seeded objects. Most tests
 * feed key=value text through a table of cases: a fresh specification binds its keys, the text is
 * parsed, the resolvers run, and the final message as JSON or the error text is compared with one
 * string. The prefix of an error shows the stage that failed. Other tests look at what the strings
 * cannot show: the folder each lookup was sent to, the order of the resolvers and the order of the
 * keys.
 */
#include "cli/pkg/public/compute/diskspec/diskspec.h"

#include <gtest/gtest.h>

#include "tests/support/spec_cloud.h"
#include "tests/testcloud/compute_seeds.h"
#include "zarvok/cloud/compute/v1/disk_placement_group.pb.h"

namespace cli::public_::compute::diskspec {
namespace {

using ::zarvok::cloud::compute::v1::Disk;
using ::zarvok::cloud::compute::v1::DiskPlacementGroup;

// Objects the specs name: an image family in three folders (image-N, named
// base-N, in folder-N), a snapshot, a disk and a disk placement group of
// folder-1.
class DiskSpecTest : public oru::testing::SpecCloudTest {
 protected:
  // The base fixture has to be set up first, since the seeds go into its cloud_. All three images
  // share the family base-os, so the id that comes back reveals which folder was searched.
  void SetUp() override {
    SpecCloudTest::SetUp();
    for (const char* folder : {"folder-1", "folder-2", "folder-3"}) {
      // Skips the seven characters of "folder-", leaving the digit: "folder-2" gives "2", hence
      // image-2 named base-2.
      std::string n(folder + 7);
      tests::testcloud::SeedImage(*cloud_,
                                  {.id = "image-" + n, .folder_id = folder, .name = "base-" + n, .family = "base-os"});
    }
    tests::testcloud::SeedSnapshot(*cloud_, {.id = "snapshot-1", .folder_id = "folder-1", .name = "snap"});
    Seed<Disk>("zarvok.cloud.compute.v1.DiskService", "disk-1", "data");
    Seed<DiskPlacementGroup>("zarvok.cloud.compute.v1.DiskPlacementGroupService", "dpg-1", "spread");
  }

  // Runs one specification from text to outcome, with folder-1 as the caller's folder. Each call
  // makes its own CreateDisk, because parsing writes into the fields and a reused object would
  // carry values over to the next case.
  std::string Create(const std::string& text, const std::vector<Option>& opts = {}) {
    CreateDisk disk;
    return Outcome(
        "create-disk", text, [&](auto fs) { disk.BindFlags(common::SpecFlags(fs)); },
        [&] { return disk.Parse("folder-1", opts); });
  }
};

// Wraps the expected disk_spec in the fields around it. The optional part goes between mode and
// disk_spec, where device_name and auto_delete are printed, and must bring its own trailing comma.
// Fields at their default value are not printed, so a false auto_delete is expected as absent.
std::string DiskSpec(const std::string& disk_spec, const std::string& before = "") {
  return R"({"mode":"READ_WRITE",)" + before + R"("disk_spec":)" + disk_spec + "}";
}

// Covers the precedence rules of CreateDisk::Parse one case at a time. The three family cases walk
// the folder chain: key folder-2 over option folder-3 gives image-2, the option alone gives
// image-3, and an empty option falls back to folder-1 and image-1.
TEST_F(DiskSpecTest, CreateDisk) {
  struct Case {
    std::string comment;
    std::string text;
    std::vector<Option> opts;
    std::string want;
  };
  // The message names all five keys in the order Parse passes them to the check, whichever two
  // were written.
  const std::string kSources =
      "maximum one of '--snapshot-name', '--snapshot-id', '--image-name', '--image-id' or '--image-family' should be set";
  const Case cases[] = {
      {"a size alone: the default type, no source", "size=20", {},
       DiskSpec(R"({"type_id":"network-hdd","size":"21474836480"})")},
      {"two sources", "image-name=base,image-family=base-os", {}, "error: flag --create-disk: " + kSources},
      {"a source given empty still counts", "snapshot-id=,image-id=image-9", {}, "error: flag --create-disk: " + kSources},
      {"both placement keys", "disk-placement-group-id=dpg-7,disk-placement-group-name=spread", {},
       "error: flag --create-disk: maximum one of '--disk-placement-group-id' or '--disk-placement-group-name' should "
       "be set"},
      {"the family in the folder of the key, over the option's", "image-family=base-os,image-folder-id=folder-2",
       {ImageFolder("folder-3")}, DiskSpec(R"({"type_id":"network-hdd","image_id":"image-2"})")},
      {"the family in the option's folder", "image-family=base-os", {ImageFolder("folder-3")},
       DiskSpec(R"({"type_id":"network-hdd","image_id":"image-3"})")},
      {"the family in the given folder", "image-family=base-os", {ImageFolder("")},
       DiskSpec(R"({"type_id":"network-hdd","image_id":"image-1"})")},
      {"an image name in the image folder", "image-name=base-2", {ImageFolder("folder-2")},
       DiskSpec(R"({"type_id":"network-hdd","image_id":"image-2"})")},
      {"a snapshot name always in the given folder", "snapshot-name=snap,image-folder-id=folder-2",
       {ImageFolder("folder-3")}, DiskSpec(R"({"type_id":"network-hdd","snapshot_id":"snapshot-1"})")},
      {"ids go as given", "snapshot-id=snapshot-9", {},
       DiskSpec(R"({"type_id":"network-hdd","snapshot_id":"snapshot-9"})")},
      {"name, type, block size", "image-id=image-9,name=boot,type=network-ssd,block-size=4K,device-name=vda", {},
       DiskSpec(R"({"name":"boot","type_id":"network-ssd","image_id":"image-9","block_size":"4096"})",
                R"("device_name":"vda",)")},
      {"an empty type is sent empty", "type=", {}, DiskSpec(R"({})")},
      {"the auto-delete option", "name=boot", {AutoDelete()},
       DiskSpec(R"({"name":"boot","type_id":"network-hdd"})", R"("auto_delete":true,)")},
      {"the key over the option", "auto-delete=false", {AutoDelete()}, DiskSpec(R"({"type_id":"network-hdd"})")},
      {"the key alone", "auto-delete", {}, DiskSpec(R"({"type_id":"network-hdd"})", R"("auto_delete":true,)")},
      {"read-only disks do not exist", "mode=ro", {}, "error: flag --create-disk: value for 'mode' should be 'rw', not 'ro'"},
      {"an empty mode is given", "mode=", {}, "error: flag --create-disk: value for 'mode' should be 'rw', not ''"},
      {"a placement group by name with its partition", "disk-placement-group-name=spread,disk-placement-group-partition=2",
       {}, DiskSpec(R"({"type_id":"network-hdd","disk_placement_policy":{"placement_group_id":"dpg-1","placement_group_partition":"2"}})")},
      {"a placement group by id", "disk-placement-group-id=dpg-7", {},
       DiskSpec(R"({"type_id":"network-hdd","disk_placement_policy":{"placement_group_id":"dpg-7"}})")},
      {"a partition without a group is ignored", "disk-placement-group-partition=2", {},
       DiskSpec(R"({"type_id":"network-hdd"})")},
      {"a name that is not there", "image-name=missing", {},
       R"(resolve: image with name "missing" not found)"},
  };
  // The comment of a case is printed on failure, and EXPECT lets the remaining cases run.
  for (const Case& c : cases) EXPECT_EQ(Create(c.text, c.opts), c.want) << c.comment;

  // Image names are looked up in the folder the chain picked, the other
  // names in the given folder.
  cloud_->ClearCalls();
  // The lookup finds nothing, as folder-2 holds only base-2. The outcome is ignored on purpose:
  // only the folder in the recorded request matters.
  Create("image-name=base-1,image-folder-id=folder-2", {ImageFolder("folder-3")});
  // One text with two names gives one list call to each of two services, and neither goes to the
  // option's folder-3.
  Create("snapshot-name=snap,disk-placement-group-name=spread", {ImageFolder("folder-3")});
  const std::pair<std::string, std::string> lists[] = {
      {"ImageService", R"({"folder_id":"folder-2","page_size":"100","filter":"name = \"base-1\""})"},
      {"SnapshotService", R"({"folder_id":"folder-1","page_size":"100","filter":"name = \"snap\""})"},
      {"DiskPlacementGroupService", R"({"folder_id":"folder-1","page_size":"100","filter":"name = \"spread\""})"},
  };
  for (const auto& [service, want] : lists) {
    auto calls = cloud_->Calls("/zarvok.cloud.compute.v1." + service + "/List");
    // A count of exactly one also shows that no second folder was tried, and it guards the index
    // on the next line.
    ASSERT_EQ(calls.size(), 1u) << service;
    EXPECT_EQ(Json(calls[0].request()), want);
  }
}

// The text names the placement group before the snapshot, so the order found can only come from
// Parse and not from what the user typed.
TEST_F(DiskSpecTest, ResolversInOrderSourceThenPlacement) {
  auto fs = std::make_shared<keyvalue::FlagSet>();
  CreateDisk disk;
  disk.BindFlags(common::SpecFlags(fs));
  ASSERT_EQ(fs->Parse("disk-placement-group-name=spread,snapshot-name=snap"), nullptr);
  auto parsed = disk.Parse("folder-1");
  ASSERT_TRUE(parsed.ok());
  ASSERT_EQ(parsed->resolvers.size(), 2u);
  // Runs the first resolver alone. That separates the two: the snapshot gets its id while the
  // group's field must still be untouched.
  ASSERT_EQ(sdk_->Resolve(ctx_, {parsed->resolvers[0].get()}), nullptr);
  EXPECT_EQ(parsed->resolvers[0]->ID(), "snapshot-1");
  // Until it runs, the placement group's target stays empty.
  EXPECT_EQ(parsed->spec->disk_spec().disk_placement_policy().placement_group_id(), "");
}

// Pins the order in which keys are declared, for all four ways of binding them, including the
// hidden mark on mode. Adding or moving a key in a BindFlags method means changing the list here.
TEST_F(DiskSpecTest, KeysInDeclarationOrder) {
  // Each call binds into a new flag set and lists what VisitAll reports, so the sets do not mix.
  auto names = [](auto bind) {
    auto fs = std::make_shared<keyvalue::FlagSet>();
    bind(common::SpecFlags(fs));
    std::vector<std::string> out;
    fs->VisitAll([&](const keyvalue::Flag& f) { out.push_back(f.name + (f.hidden ? " (hidden)" : "")); });
    return out;
  };
  CreateDisk create, boot;
  AttachDisk attach;
  PlacementChange change;
  const std::vector<std::string> common = {"mode (hidden)", "device-name", "auto-delete"};
  // Takes the keys by value and appends the common ones, matching the BindFlags methods that
  // declare their own keys first. PlacementChange has no common keys and is compared without it.
  auto with_common = [&](std::vector<std::string> keys) {
    keys.insert(keys.end(), common.begin(), common.end());
    return keys;
  };
  EXPECT_EQ(names([&](auto fs) { create.BindFlags(fs); }),
            with_common({"name", "type", "size", "block-size", "snapshot-name", "snapshot-id", "image-name", "image-id",
                         "image-family", "image-folder-id", "disk-placement-group-id", "disk-placement-group-name",
                         "disk-placement-group-partition"}));
  EXPECT_EQ(names([&](auto fs) { boot.BindCOIFlags(fs); }), with_common({"name", "type", "size"}));
  EXPECT_EQ(names([&](auto fs) { attach.BindFlags(fs); }), with_common({"disk-name", "disk-id"}));
  EXPECT_EQ(names([&](auto fs) { change.BindFlags(fs); }),
            (std::vector<std::string>{"disk-name", "disk-id", "disk-placement-group-id", "disk-placement-group-name",
                                      "disk-placement-group-partition"}));
}

// An image key is refused while the text is parsed, as the "parse:" prefix shows, so
// CreateDisk::Parse is not reached. The second half shows that the same Parse works with the short
// key set: size=30 becomes 30 * 1024^3 = 32212254720 bytes.
TEST_F(DiskSpecTest, ContainerBootDiskTakesNoSource) {
  CreateDisk disk;
  EXPECT_EQ(Outcome(
                "create-boot-disk", "image-id=image-9", [&](auto fs) { disk.BindCOIFlags(common::SpecFlags(fs)); },
                [&] { return disk.Parse("folder-1", {AutoDelete()}); }),
            "parse: unknown property 'image-id'");
  CreateDisk sized;
  EXPECT_EQ(Outcome(
                "create-boot-disk", "size=30,type=network-ssd",
                [&](auto fs) { sized.BindCOIFlags(common::SpecFlags(fs)); },
                [&] { return sized.Parse("folder-1", {AutoDelete()}); }),
            DiskSpec(R"({"type_id":"network-ssd","size":"32212254720"})", R"("auto_delete":true,)"));
}

// Covers an id passed through unchecked, a name resolved to the seeded disk-1, and the exactly-one
// rule broken both ways, with both keys and with none. The mode case includes a disk id because
// the exactly-one check runs first and would otherwise hide the mode error.
TEST_F(DiskSpecTest, AttachDisk) {
  const std::pair<std::string, std::string> cases[] = {
      {"disk-id=disk-9", R"({"mode":"READ_WRITE","disk_id":"disk-9"})"},
      {"disk-name=data,device-name=vdb,auto-delete",
       R"({"mode":"READ_WRITE","device_name":"vdb","auto_delete":true,"disk_id":"disk-1"})"},
      {"disk-name=data,disk-id=disk-1",
       "error: flag --attach-disk: exactly one of '--disk-name' or '--disk-id' should be set, but '--disk-name' and "
       "'--disk-id' are set"},
      {"device-name=vdb",
       "error: flag --attach-disk: exactly one of '--disk-name' or '--disk-id' should be set, but nothing is set"},
      {"disk-id=disk-9,mode=ro", "error: flag --attach-disk: value for 'mode' should be 'rw', not 'ro'"},
  };
  for (const auto& [text, want] : cases) {
    AttachDisk disk;
    EXPECT_EQ(Outcome(
                  "attach-disk", text, [&](auto fs) { disk.BindFlags(common::SpecFlags(fs)); },
                  [&] { return disk.Parse("folder-1"); }),
              want)
        << text;
  }
}

// attach-disk binds the same keys as flags of its own.
TEST_F(DiskSpecTest, AttachDiskOnCommandFlags) {
  // Uses the SpecFlags form that wraps an ordinary command flag set, so the keys are typed as
  // separate --flags instead of one key=value text.
  pkg::cmdline::FlagSet fs("attach-disk");
  AttachDisk disk;
  disk.BindFlags(common::SpecFlags(fs));
  EXPECT_TRUE(fs.Lookup("mode")->hidden);
  // A hidden flag can still be given: --mode parses like the others. The bare --auto-delete means
  // true.
  ASSERT_EQ(fs.Parse({"--disk-name", "data", "--mode", "rw", "--auto-delete"}), nullptr);
  EXPECT_EQ(Resolved("disk-name", disk.Parse("folder-1")),
            R"({"mode":"READ_WRITE","auto_delete":true,"disk_id":"disk-1"})");
}

// Shows that a partition without a group leaves no policy in the change. In the case with both
// group keys the id dpg-7 is gone and dpg-1, found by name, is sent; no partition was written, so
// its zero is not printed.
TEST_F(DiskSpecTest, PlacementChange) {
  const std::pair<std::string, std::string> cases[] = {
      {"disk-id=disk-9,disk-placement-group-id=dpg-7,disk-placement-group-partition=3",
       R"({"disk_id":"disk-9","disk_placement_policy":{"placement_group_id":"dpg-7","placement_group_partition":"3"}})"},
      // No rule between the two group keys: the name wins.
      {"disk-name=data,disk-placement-group-id=dpg-7,disk-placement-group-name=spread",
       R"({"disk_id":"disk-1","disk_placement_policy":{"placement_group_id":"dpg-1"}})"},
      {"disk-id=disk-9,disk-placement-group-partition=3", R"({"disk_id":"disk-9"})"},
      {"disk-placement-group-id=dpg-7",
       "error: flag --secondary-disk-placement: exactly one of '--disk-name' or '--disk-id' should be set, but "
       "nothing is set"},
  };
  // A new PlacementChange for each text keeps a group or partition of one case out of the next.
  for (const auto& [text, want] : cases) {
    PlacementChange change;
    EXPECT_EQ(Outcome(
                  "secondary-disk-placement", text, [&](auto fs) { change.BindFlags(common::SpecFlags(fs)); },
                  [&] { return change.Parse("folder-1"); }),
              want)
        << text;
  }
}

}  // namespace
}  // namespace cli::public_::compute::diskspec
