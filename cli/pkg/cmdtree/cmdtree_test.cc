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

}  // namespace
}  // namespace cli::cmdtree
