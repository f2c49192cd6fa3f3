// The image subgroup end to end against the test cloud: the sources of a new
// image and where their names are looked up, the family lookup, update masks,
// the delete loop and the paged lists.
#include <gtest/gtest.h>

#include "tests/support/cli_cases.h"
#include "tests/support/golden.h"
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
               {.name = "a name both positional and by flag",
                .args = Image({"create", "img", "--name", "other", "--source-uri", "u"}),
                .exit_code = 1,
                .err_contains = "positional argument can not be used with flag '--name'",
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
  const std::vector<std::pair<std::vector<std::string>, std::string>> goldens = {
      {{"compute", "image", "--help"},
       "Manage images\n"
       "\n"
       "Usage:\n"
       "  oru compute image <command>\n"
       "\n"
       "Aliases:\n"
       "  images\n"
       "\n"
       "Commands:\n"
       "  get                    Show information about the specified image\n"
       "  list                   List images\n"
       "  get-latest-from-family Show information about the latest image that is part of an image family\n"
       "  create                 Create an image\n"
       "  update                 Update the specified image\n"
       "  add-labels             Add labels to specified image\n"
       "  remove-labels          Remove labels from specified image\n"
       "  delete                 Delete the specified image\n"
       "  list-operations        List operations for the specified image\n"
       "  list-access-bindings   List access bindings for the specified image\n"
       "  set-access-bindings    Set access bindings for the specified image and delete all existing access bindings "
       "if there were any\n"
       "  add-access-binding     Add access binding for the specified image\n"
       "  remove-access-binding  Remove access binding for the specified image\n"
       "\n"
       "Use \"oru help [command]\" for more information about a command and global flags.\n"},
      {{"compute", "images", "create", "--help"},
       "Create an image\n"
       "\n"
       "Usage:\n"
       "  oru compute image create <IMAGE-NAME> [Flags...] [Global Flags...]\n"
       "\n"
       "Flags:\n"
       "      --name string                       \n"
       "                A name of the image.\n"
       "      --description string                \n"
       "                Specifies a textual description of the image.\n"
       "      --labels key=value[,key=value...]   \n"
       "                A list of label KEY=VALUE pairs to add. For example, to add two labels named 'foo' and 'bar', both with the value 'baz', use '--labels foo=baz,bar=baz'.\n"
       "      --family string                     \n"
       "                The family of the image.\n"
       "      --min-disk-size byteSize            \n"
       "                Specify minimum size of the disk which will be created from this image.\n"
       "      --product-ids value[,value]         \n"
       "                A list of product license IDs. Used for billing purposes.\n"
       "      --pooled                            \n"
       "                Create image pool for this image.\n"
       "      --os-type string                    \n"
       "                OS type (optional). Values: 'linux', 'windows'\n"
       "      --source-image-name string          \n"
       "                A source image used to create the image.\n"
       "      --source-image-id string            \n"
       "                An ID of the source image used to create the image.\n"
       "      --source-family string              \n"
       "                The family of the source image.\n"
       "      --source-snapshot-name string       \n"
       "                A source snapshot to create the image from.\n"
       "      --source-snapshot-id string         \n"
       "                An ID of the source snapshot to create the image from.\n"
       "      --source-disk-name string           \n"
       "                A source disk to create the image from.\n"
       "      --source-disk-id string             \n"
       "                An ID of the source disk to create the image from.\n"
       "      --source-uri string                 \n"
       "                The full Zarvok Object Storage URI where the disk image is stored.\n"
       "      --source-image-folder-id string     \n"
       "                The folder ID against which all image and image family references will be resolved.\n"
       "      --async                             \n"
       "                Display information about the operation in progress, without waiting for the operation to complete.\n"
       "\n"
       "Use \"oru help [command]\" for more information about a command and global flags.\n"},
  };
  for (const auto& [args, want] : goldens) {
    SCOPED_TRACE(args[2]);
    auto r = RunOru(args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, want);
    ExpectGolden(HelpGoldenFromUsage(r.out), r.out);
  }
}

}  // namespace
}  // namespace oru::testing
