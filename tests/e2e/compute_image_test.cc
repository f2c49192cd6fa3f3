// The image subgroup end to end against the test cloud: the sources of a new
// image and where their names are looked up, the family lookup, update masks,
// the delete loop and the paged lists.
#include <gtest/gtest.h>

#include "tests/support/cli_cases.h"
#include "tests/testcloud/compute_seeds.h"
#include "zarvok/cloud/compute/v1/image_service.pb.h"

namespace oru::testing {
namespace {

using tests::testcloud::SeedImage;
using tests::testcloud::SeedSnapshot;
using tests::testcloud::TestCloud;

std::vector<std::string> Image(std::vector<std::string> args) {
  args.insert(args.begin(), {"compute", "image"});
  args.insert(args.end(), {"--folder-id", "folder-1"});
  return args;
}

constexpr char kExactlyOne[] =
    "exactly one of '--source-image-name', '--source-image-id', '--source-family', '--source-snapshot-name', "
    "'--source-snapshot-id', '--source-disk-name', '--source-disk-id' or '--source-uri' should be set";

class ComputeImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    SeedImage(*cloud_, {.id = "image-1", .folder_id = "folder-1", .name = "base", .family = "os", .created_at = 10});
    SeedImage(*cloud_, {.id = "image-2", .folder_id = "folder-1", .name = "newer", .family = "os", .created_at = 20});
    SeedImage(*cloud_, {.id = "image-3", .folder_id = "folder-2", .name = "far", .family = "os", .created_at = 5});
    SeedSnapshot(*cloud_, {.id = "snapshot-1", .folder_id = "folder-1", .name = "snap"});
  }

  std::unique_ptr<TestCloud> cloud_;
};

TEST_F(ComputeImageTest, CreateRules) {
  RunCases(*cloud_,
           {
               {.name = "no source",
                .args = Image({"create", "img"}),
                .exit_code = 1,
                .err_contains = kExactlyOne,
                .calls = {}},
               {.name = "two sources",
                .args = Image({"create", "img", "--source-uri", "u", "--source-disk-id", "disk-1"}),
                .exit_code = 1,
                .err_contains = kExactlyOne,
                .calls = {}},
               {.name = "an image id needs no folder",
                .args = Image({"create", "img", "--source-image-id", "image-1", "--source-image-folder-id", "f"}),
                .exit_code = 1,
                .err_contains = "flag '--source-image-id' cannot be used with '--source-image-folder-id'. Please "
                                "remove '--source-image-folder-id' because '--source-image-id' is sufficient.",
                .calls = {}},
               {.name = "the folder applies to image names and families only",
                .args = Image({"create", "img", "--source-snapshot-id", "s", "--source-image-folder-id", "f"}),
                .exit_code = 1,
                .err_contains = "in order to specify '--source-image-folder-id' exactly one of "
                                "'--source-image-name' or '--source-family' should be set",
                .calls = {}},
               {.name = "a bad os type",
                .args = Image({"create", "img", "--source-uri", "u", "--os-type", "plan9"}),
                .exit_code = 1,
                .err_contains = "os-type",
                .calls = {}},
           });
}

TEST_F(ComputeImageTest, CreateSources) {
  const std::string fixed = R"({"folder_id":"folder-1","name":"img",)";
  RunCases(
      *cloud_,
      {
          {.name = "an image id is sent unchanged; os left unset without --os-type",
           .args = Image({"create", "img", "--source-image-id", "image-x", "--async"}),
           .out_contains = "id:",
           .calls = {{"ImageService/Create", fixed + R"("image_id":"image-x"})"}}},
          {.name = "an image name is looked up in the image folder",
           .args = Image({"create", "img", "--source-image-name", "far", "--source-image-folder-id", "folder-2"}),
           .out_contains = "id:",
           .calls = {{"ImageService/List", R"({"folder_id":"folder-2","page_size":"100","filter":"name = \"far\""})"},
                     {"ImageService/Create", fixed + R"("image_id":"image-3"})"}}},
          {.name = "a family gives its newest image, in the profile's folder without the folder flag",
           .args = Image({"create", "img", "--source-family", "os"}),
           .out_contains = "id:",
           .calls = {{"ImageService/GetLatestByFamily", R"({"folder_id":"folder-1","family":"os"})"},
                     {"ImageService/Create", fixed + R"("image_id":"image-2"})"}}},
          {.name = "a snapshot name is looked up in the profile's folder",
           .args = Image({"create", "img", "--source-snapshot-name", "snap"}),
           .out_contains = "id:",
           .calls = {{"SnapshotService/List",
                      R"({"folder_id":"folder-1","page_size":"100","filter":"name = \"snap\""})"},
                     {"ImageService/Create", fixed + R"("snapshot_id":"snapshot-1"})"}}},
          {.name = "os type in any case, product ids kept whole, sizes in GB",
           .args = Image({"create", "--name", "img", "--source-uri", "https://storage/f.img", "--os-type", "Windows",
                          "--product-ids", "p1,p2", "--product-ids", "p3", "--min-disk-size", "5", "--pooled",
                          "--async"}),
           .out_contains = "id:",
           .calls = {{"ImageService/Create", fixed + R"("min_disk_size":"5368709120","product_ids":["p1,p2","p3"],)"
                                                     R"("uri":"https://storage/f.img","os":{"type":"WINDOWS"},)"
                                                     R"("pooled":true})"}}},
      });
}

TEST_F(ComputeImageTest, OtherCommands) {
  RunCases(
      *cloud_,
      {
          {.name = "the newest image of a family",
           .args = Image({"get-latest-from-family", "os"}),
           .out_contains = "id: image-2\n",
           .calls = {{"ImageService/GetLatestByFamily", R"({"folder_id":"folder-1","family":"os"})"}}},
          {.name = "a family with no image",
           .args = Image({"get-latest-from-family", "none"}),
           .exit_code = 1,
           .err_contains = "no Image with folder_id \"folder-1\" and family \"none\"",
           .calls = {{"ImageService/GetLatestByFamily", R"({"folder_id":"folder-1","family":"none"})"}}},
          {.name = "the family is one argument",
           .args = Image({"get-latest-from-family", "os", "os"}),
           .exit_code = 1,
           .err_contains = "accepts 1 arg(s), received 2",
           .calls = {}},
          {.name = "update with nothing to change",
           .args = Image({"update", "image-1"}),
           .exit_code = 1,
           .err_contains = "no fields to update",
           .calls = {}},
          {.name = "update of the labels alone",
           .args = Image({"update", "--id", "image-1", "--labels", "a=b", "--async"}),
           .out_contains = "id:",
           .calls = {{"ImageService/Update", R"({"image_id":"image-1","update_mask":"labels","labels":{"a":"b"}})"}}},
          {.name = "list prints the table",
           .args = Image({"list"}),
           .out_contains = "| image-1 | base  | os     |             | READY  |\n",
           .check_calls = false},
      });
}

TEST_F(ComputeImageTest, DeleteAnnouncesOnlySeveral) {
  auto one = RunCase(*cloud_, {.args = Image({"delete", "image-1"})});
  EXPECT_EQ(one.exit_code, 0) << one.err;
  EXPECT_EQ(one.err.find("is deleting"), std::string::npos) << one.err;
  auto two = RunCase(*cloud_, {.args = Image({"delete", "newer", "image-3"})});
  EXPECT_EQ(two.exit_code, 0) << two.err;
  const auto first = two.err.find("'newer' is deleting\n");
  const auto second = two.err.find("'image-3' is deleting\n");
  ASSERT_NE(first, std::string::npos) << two.err;
  ASSERT_NE(second, std::string::npos) << two.err;
  EXPECT_LT(first, second);
  auto gone = RunCase(*cloud_, {.args = Image({"list", "--format", "json"})});
  EXPECT_EQ(gone.out, "[]\n\n");
}

// Image operations are read page after page, up to --limit.
TEST_F(ComputeImageTest, ListOperationsPages) {
  cloud_->SetHandler("/zarvok.cloud.compute.v1.ImageService/ListOperations",
                     [](const tests::testcloud::RecordedCall& call, tests::testcloud::Reply& reply) {
                       const auto& request =
                           dynamic_cast<const zarvok::cloud::compute::v1::ListImageOperationsRequest&>(call.request());
                       zarvok::cloud::compute::v1::ListImageOperationsResponse page;
                       if (request.page_token().empty()) {
                         page.add_operations()->set_id("op-1");
                         page.add_operations()->set_id("op-2");
                         page.set_next_page_token("page-2");
                       } else {
                         page.add_operations()->set_id("op-3");
                       }
                       reply.Add()->CopyFrom(page);
                       return grpc::Status::OK;
                     });
  RunCases(*cloud_,
           {
               {.name = "every page",
                .args = Image({"list-operations", "--id", "image-1", "--limit", "0", "--format", "json"}),
                .out_contains = "\"id\": \"op-3\"",
                .calls = {{"ImageService/ListOperations", R"({"image_id":"image-1","page_size":"1000"})"},
                          {"ImageService/ListOperations",
                           R"({"image_id":"image-1","page_size":"1000","page_token":"page-2"})"}}},
           });
}

TEST_F(ComputeImageTest, ListLimits) {
  auto all = RunCase(*cloud_, {.args = Image({"list", "--limit", "0", "--format", "json"})});
  ASSERT_EQ(all.exit_code, 0) << all.err;
  EXPECT_NE(all.out.find("image-2"), std::string::npos) << all.out;
  cloud_->ClearCalls();
  auto none = RunCase(*cloud_, {.args = Image({"list", "--limit", "-1", "--format", "json"})});
  EXPECT_EQ(none.out, "[]\n\n");
  EXPECT_TRUE(RecordedCalls(*cloud_).empty());
}

TEST(ComputeImageHelpTest, GroupAndCreate) {
  ExpectHelp({
      {{"compute", "image"}},
      {{"compute", "images", "create"}, "compute_image_create"},
  });
}

}  // namespace
}  // namespace oru::testing
