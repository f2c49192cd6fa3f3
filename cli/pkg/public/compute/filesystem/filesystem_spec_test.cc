#include "cli/pkg/public/compute/filesystem/filesystem_spec.h"

#include <gtest/gtest.h>

#include "tests/support/spec_cloud.h"
#include "zarvok/cloud/compute/v1/filesystem.pb.h"

namespace cli::public_::compute::filesystem {
namespace {

class FilesystemSpecTest : public oru::testing::SpecCloudTest {};

TEST_F(FilesystemSpecTest, Parse) {
  Seed<::zarvok::cloud::compute::v1::Filesystem>("zarvok.cloud.compute.v1.FilesystemService", "fs-1", "shared");
  const std::pair<std::string, std::string> cases[] = {
      {"filesystem-id=fs-9", R"({"mode":"READ_WRITE","filesystem_id":"fs-9"})"},
      {"filesystem-name=shared,mode=ro,device-name=share",
       R"({"mode":"READ_ONLY","device_name":"share","filesystem_id":"fs-1"})"},
      {"filesystem-id=fs-9,mode=wo",
       "error: flag --attach-filesystem: value for 'mode' should be on of ('ro', 'rw'), not 'wo'"},
      {"mode=ro",
       "error: flag --attach-filesystem: exactly one of '--filesystem-name' or '--filesystem-id' should be set, but "
       "nothing is set"},
      {"filesystem-name=shared,filesystem-id=fs-1",
       "error: flag --attach-filesystem: exactly one of '--filesystem-name' or '--filesystem-id' should be set, but "
       "'--filesystem-name' and '--filesystem-id' are set"},
      {"filesystem-name=gone", R"(resolve: filesystem with name "gone" not found)"},
  };
  for (const auto& [text, want] : cases) {
    FilesystemSpec spec;
    EXPECT_EQ(Outcome(
                  "attach-filesystem", text, [&](auto fs) { spec.BindFlags(common::SpecFlags(fs)); },
                  [&] { return spec.Parse("folder-1"); }),
              want)
        << text;
  }
}

TEST_F(FilesystemSpecTest, ModeIsHidden) {
  auto fs = std::make_shared<keyvalue::FlagSet>();
  FilesystemSpec spec;
  spec.BindFlags(common::SpecFlags(fs));
  EXPECT_EQ(fs->Usage(),
            "device-name\tThis value can be used to reference the device for mounting, resizing, and so on, from "
            "within the instance.\n"
            "filesystem-name\tThe filesystem to attach to the instance.\n"
            "filesystem-id\tAn ID of the filesystem to attach to the instance.\n");
}

}  // namespace
}  // namespace cli::public_::compute::filesystem
