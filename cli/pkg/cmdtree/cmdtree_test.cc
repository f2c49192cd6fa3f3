#include "cli/pkg/cmdtree/cmdtree.h"

#include <gtest/gtest.h>

#include "cli/pkg/flags/key_value_flag.h"

namespace cli::cmdtree {
namespace {

struct Disk {
  int64_t size = 0;
  std::string type;
  bool boot = false;
};

TEST(CmdTreeTest, KeyValueFlagsShowTheirKeys) {
  pkg::cmdline::Command root;
  root.use = "create";
  auto disks = std::make_shared<flags::KeyValueSpecs<Disk>>([](Disk& d, keyvalue::FlagSet& fs) {
    fs.Int64Var(&d.size, "size", 10, "Size in GB.");
    fs.StringVar(&d.type, "type", "hdd", "Disk type.");
    fs.BoolVar(&d.boot, "boot", false, "Boot disk.");
    (void)fs.MarkHidden("boot");
  });
  flags::KeyValueFlagSetVar(root.PersistentFlags(), disks, "disk", "Attach a disk.");
  std::string name;
  root.PersistentFlags().String(&name, "name", "", "", "The name.");

  EXPECT_EQ(api::yamlutil::EmitYAML(Short(root)), "--disk:\n    --size: int64\n    --type: string\n--name: string\n");
}

// Every level is a map of its visible children, then of its own flags; a
// leaf without flags is an empty map.
TEST(CmdTreeTest, ShortTreeIsNested) {
  pkg::cmdline::Command root;
  root.use = "oru";
  std::string profile;
  root.PersistentFlags().String(&profile, "profile", "", "", "The profile.");
  auto* group = root.AddCommand(std::make_unique<pkg::cmdline::Command>());
  group->use = "compute";
  group->aliases = {"c"};
  group->short_help = "Manage compute";
  auto* instance = group->AddCommand(std::make_unique<pkg::cmdline::Command>());
  instance->use = "instance";
  auto* create = instance->AddCommand(std::make_unique<pkg::cmdline::Command>());
  create->use = "create <NAME>";
  auto disks = std::make_shared<flags::KeyValueSpecs<Disk>>(
      [](Disk& d, keyvalue::FlagSet& fs) { fs.Int64Var(&d.size, "size", 10, "Size in GB."); });
  flags::KeyValueFlagSetVar(create->Flags(), disks, "disk", "Attach a disk.");
  auto* list = instance->AddCommand(std::make_unique<pkg::cmdline::Command>());
  list->use = "list";
  auto* secret = group->AddCommand(std::make_unique<pkg::cmdline::Command>());
  secret->use = "secret";
  secret->hidden = true;

  EXPECT_EQ(api::yamlutil::EmitYAML(Short(root)),
            "compute|c:\n"
            "    instance:\n"
            "        create:\n"
            "            --disk:\n"
            "                --size: int64\n"
            "        list: {}\n"
            "--profile: string\n");
}

}  // namespace
}  // namespace cli::cmdtree
