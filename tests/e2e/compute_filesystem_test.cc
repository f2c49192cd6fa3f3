// Filesystems end to end: create's zone, type and size rules, update's size
// outside the mask, and resize.
#include <gtest/gtest.h>

#include "tests/support/cli_cases.h"
#include "tests/support/request_rows.h"
#include "zarvok/cloud/compute/v1/filesystem.pb.h"

namespace oru::testing {
namespace {

using tests::testcloud::TestCloud;

TEST(ComputeFilesystemTest, CreateSizes) {
  auto cloud = TestCloud::Start();
  const std::string base = R"({"folder_id":"folder-1","name":"fs","type_id":"fast",)";
  RunRequestRows(*cloud, {"compute", "filesystem", "create", "fs"}, {"--folder-id", "folder-1"},
                 "FilesystemService/Create",
                 {
                     // no --size: 150 GiB; no --block-size: 0; no zone: empty
                     {{"--type", "fast"}, base + R"("size":"161061273600"})"},
                     // a bare number counts bytes
                     {{"--type", "fast", "--size", "1073741824", "--zone", "zone-a"},
                      base + R"("zone_id":"zone-a","size":"1073741824"})"},
                     {{"--type", "fast", "--size", "1G", "--block-size", "4K"},
                      base + R"("size":"1073741824","block_size":"4096"})"},
                     {{"--size", "1G"}, "", "filesystem type (--type) must be specified"},
                     {{"--type", "fast", "--size", "x"}, "", "invalid argument \"x\" for \"--size\" flag"},
                 });
}

TEST(ComputeFilesystemTest, UpdateAndResize) {
  auto cloud = TestCloud::Start();
  auto fs = std::make_unique<zarvok::cloud::compute::v1::Filesystem>();
  fs->set_id("fs-1");
  fs->set_folder_id("folder-1");
  fs->set_name("shared");
  fs->set_size(int64_t{100} << 30);
  cloud->Put("zarvok.cloud.compute.v1.FilesystemService", std::move(fs));
  RunCases(*cloud,
           {
               {.name = "update with --size alone",
                .args = {"compute", "filesystem", "update", "--id", "fs-1", "--size", "200G", "--async"},
                .out_contains = "done: true",
                .calls = {{"FilesystemService/Update",
                           R"({"filesystem_id":"fs-1","update_mask":"size","size":"214748364800"})"}}},
               {.name = "update without --size sends size 0 outside the mask",
                .args = {"compute", "filesystem", "update", "--id", "fs-1", "--new-name", "n", "--async"},
                .out_contains = "done: true",
                .calls = {{"FilesystemService/Update", R"({"filesystem_id":"fs-1","update_mask":"name","name":"n"})"}}},
               {.name = "resize needs --size before the profile is read",
                .args = {"compute", "filesystem", "resize", "shared"},
                .exit_code = 1,
                .err_contains = "argument --size must be specified",
                .calls = {}},
               {.name = "resize sends the size under the mask size",
                .args = {"compute", "filesystem", "resize", "n", "--size", "200G", "--folder-id", "folder-1"},
                .out_contains = "size: \"214748364800\"",
                .calls = {{"FilesystemService/List", ""},
                          {"FilesystemService/Get", ""},
                          {"FilesystemService/Update",
                           R"({"filesystem_id":"fs-1","update_mask":"size","size":"214748364800"})"}}},
               {.name = "the table",
                .args = {"compute", "filesystem", "list", "--folder-id", "folder-1"},
                .out = "+------+------+--------------+------+--------------------+-------------+\n"
                       "|  ID  | NAME |     SIZE     | ZONE |       STATUS       | DESCRIPTION |\n"
                       "+------+------+--------------+------+--------------------+-------------+\n"
                       "| fs-1 | n    | 214748364800 |      | STATUS_UNSPECIFIED |             |\n"
                       "+------+------+--------------+------+--------------------+-------------+\n\n",
                .check_calls = false},
           });
  // get takes three though its use line shows two.
  auto three = RunCase(*cloud, {.args = {"compute", "filesystem", "get", "fs-1", "n", "fs-1", "--folder-id", "folder-1",
                                         "--format", "json"}});
  EXPECT_EQ(three.exit_code, 0) << three.err;
  int found = 0;
  for (size_t at = three.out.find("\"id\": \"fs-1\""); at != std::string::npos;
       at = three.out.find("\"id\": \"fs-1\"", at + 1)) {
    ++found;
  }
  EXPECT_EQ(found, 3) << three.out;
}

}  // namespace
}  // namespace oru::testing
