/*
 * Checks how the test cloud shapes a done operation from a method's option, its request and the
 * stored resource. The first test calls OptionType directly on registered method descriptors. The
 * others drive service clients of an SDK connected to a TestCloud, so they see the packed metadata
 * and response as a caller receives them. Each of those starts its own cloud, so folders,
 * operations and added effect rows do not carry over from one test to the next.
 */
#include "tests/testcloud/operations.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/empty.pb.h>
#include <gtest/gtest.h>

#include "pkg/protoregistry/registry.h"
#include "sdk/sdk.h"
#include "tests/support/cloud_sdk.h"
#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/access/access.pb.h"
#include "zarvok/cloud/iam/v1/service_account_service.oru.pb.h"
#include "zarvok/cloud/resourcemanager/v1/folder_service.oru.pb.h"
#include "zarvok/cloud/vpc/v1/subnet_service.oru.pb.h"

namespace tests::testcloud {
namespace {

namespace reg = pkg::protoregistry;
namespace rm = zarvok::cloud::resourcemanager::v1;
namespace iam = zarvok::cloud::iam::v1;

// The last two rows form a pair: the leading dot finds Subnet in the vpc package from a
// resourcemanager method, while the bare name finds nothing, because neither that method's
// packages nor its request's hold a Subnet.
TEST(OperationOptionNames, ResolveFromTheMethodsPackageOutwards) {
  struct Row {
    const char* method;
    const char* name;
    const char* want;  // "" for none
  };
  for (const Row& r : {
           Row{"zarvok.cloud.vpc.v1.SubnetService.Create", "CreateSubnetMetadata",
               "zarvok.cloud.vpc.v1.CreateSubnetMetadata"},
           Row{"zarvok.cloud.vpc.v1.SubnetService.Delete", "google.protobuf.Empty", "google.protobuf.Empty"},
           // A relative name one package up, and a bare one found from the request's package.
           Row{"zarvok.cloud.iam.v1.ServiceAccountService.SetAccessBindings", "access.SetAccessBindingsMetadata",
               "zarvok.cloud.access.SetAccessBindingsMetadata"},
           Row{"zarvok.cloud.resourcemanager.v1.FolderService.SetAccessBindings", "AccessBindingsOperationResult",
               "zarvok.cloud.access.AccessBindingsOperationResult"},
           Row{"zarvok.cloud.resourcemanager.v1.FolderService.Create", ".zarvok.cloud.vpc.v1.Subnet",
               "zarvok.cloud.vpc.v1.Subnet"},
           Row{"zarvok.cloud.resourcemanager.v1.FolderService.Create", "Subnet", ""},
       }) {
    const auto* method = reg::FindMethodByName(r.method);
    // Ends the test at an unknown method, since the next line dereferences the pointer; a wrong
    // type below is recorded and the remaining rows still run.
    ASSERT_NE(method, nullptr) << r.method;
    const auto* type = OptionType(*method, r.name);
    // A null type becomes "", the table's mark for a name that must not resolve.
    EXPECT_EQ(type ? type->full_name() : "", r.want) << r.method << " " << r.name;
  }
}

class OperationAnswersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::StartPlain();
    sdk_ = oru::testing::ConnectSDK(*cloud_);
    // A fatal failure in SetUp keeps gtest from running the test body, so the tests use sdk_
    // unchecked.
    ASSERT_NE(sdk_, nullptr);
  }
  // Returns the folder unpacked from the Create response, which carries the id that later requests
  // need. On failure it records the failure and returns a folder with empty fields, as a gtest
  // ASSERT cannot be used in a function that returns a value.
  rm::Folder CreateFolder(const std::string& name) {
    rm::CreateFolderRequest create;
    create.set_cloud_id("cloud-1");
    create.set_name(name);
    auto op = sdk_->ServiceClient<rm::FolderServiceClient>().Create(ctx_, create);
    rm::Folder folder;
    EXPECT_TRUE(op.ok() && op->response().UnpackTo(&folder));
    return folder;
  }
  pkg::context::Context ctx_ = pkg::context::Context::Background();
  // Declared before sdk_, so members are destroyed in the order that drops the fixture's SDK
  // reference while the cloud still exists.
  std::unique_ptr<TestCloud> cloud_;
  std::shared_ptr<sdk::SDK> sdk_;
};

// A response of another type is filled from the request; a resource's
// operations are its own, whatever method made them.
TEST_F(OperationAnswersTest, OtherResponsesAndOperationsPerResource) {
  auto folders = sdk_->ServiceClient<rm::FolderServiceClient>();
  const rm::Folder dev = CreateFolder("dev");
  // A second folder whose Create must stay out of dev's operation list below.
  CreateFolder("prod");
  zarvok::cloud::access::SetAccessBindingsRequest bind;
  bind.set_resource_id(dev.id());
  bind.add_access_bindings()->set_role_id("viewer");
  auto bound = folders.SetAccessBindings(ctx_, bind);
  ASSERT_TRUE(bound.ok()) << fendral::errors::TextOf(bound.error());
  zarvok::cloud::access::SetAccessBindingsMetadata metadata;
  ASSERT_TRUE(bound->metadata().UnpackTo(&metadata));
  EXPECT_EQ(metadata.resource_id(), dev.id());
  EXPECT_EQ(bound->response().type_url(), "type.googleapis.com/zarvok.cloud.access.AccessBindingsOperationResult");

  rm::ListFolderOperationsRequest list;
  list.set_folder_id(dev.id());
  auto ops = folders.ListOperations(ctx_, list);
  ASSERT_TRUE(ops.ok());
  // Two of the three operations so far belong to dev: its Create, then SetAccessBindings. The
  // checks below also fix the order, oldest first.
  ASSERT_EQ(ops->operations_size(), 2);
  EXPECT_EQ(ops->operations(0).metadata().type_url(),
            "type.googleapis.com/zarvok.cloud.resourcemanager.v1.CreateFolderMetadata");
  EXPECT_EQ(ops->operations(1).id(), bound->id());
  // An id that no folder has gives an empty list, not an error.
  list.set_folder_id("folder-none");
  EXPECT_EQ(folders.ListOperations(ctx_, list)->operations_size(), 0);

  iam::CreateServiceAccountRequest create_sa;
  create_sa.set_folder_id(dev.id());
  create_sa.set_name("robot");
  auto sa_op = sdk_->ServiceClient<iam::ServiceAccountServiceClient>().Create(ctx_, create_sa);
  ASSERT_TRUE(sa_op.ok());
  iam::ServiceAccount sa;
  ASSERT_TRUE(sa_op->response().UnpackTo(&sa));
  iam::DeleteServiceAccountRequest del;
  del.set_service_account_id(sa.id());
  auto deleted = sdk_->ServiceClient<iam::ServiceAccountServiceClient>().Delete(ctx_, del);
  ASSERT_TRUE(deleted.ok());
  iam::DeleteServiceAccountMetadata del_metadata;
  ASSERT_TRUE(deleted->metadata().UnpackTo(&del_metadata));
  EXPECT_EQ(del_metadata.service_account_id(), sa.id());
  EXPECT_TRUE(deleted->response().Is<google::protobuf::Empty>());
}

// Rows added for a method change the stored resource before the answer packs
// it; a row naming what the resource lacks fails the call loudly.
TEST_F(OperationAnswersTest, EffectRows) {
  cloud_->AddEffect({"zarvok.cloud.resourcemanager.v1.FolderService.Update", Change::kSet, "status", "DELETING"});
  cloud_->AddEffect({"zarvok.cloud.resourcemanager.v1.FolderService.Update", Change::kCopy, "description", "name"});
  auto folders = sdk_->ServiceClient<rm::FolderServiceClient>();
  const rm::Folder dev = CreateFolder("dev");
  // The rows are already in place, but they name Update, so Create leaves the status unset.
  EXPECT_EQ(dev.status(), rm::Folder::STATUS_UNSPECIFIED);
  rm::UpdateFolderRequest update;
  update.set_folder_id(dev.id());
  update.set_name("stage");
  // The mask covers the name alone, so a description of "stage" can come only from the kCopy row.
  update.mutable_update_mask()->add_paths("name");
  auto op = folders.Update(ctx_, update);
  ASSERT_TRUE(op.ok()) << fendral::errors::TextOf(op.error());
  rm::Folder changed;
  ASSERT_TRUE(op->response().UnpackTo(&changed));
  EXPECT_EQ(changed.status(), rm::Folder::DELETING);
  EXPECT_EQ(changed.description(), "stage");
  // Reading the folder back shows that the row changed the stored resource and not just the packed
  // response.
  rm::GetFolderRequest get;
  get.set_folder_id(dev.id());
  EXPECT_EQ(folders.Get(ctx_, get)->status(), rm::Folder::DELETING);

  // GONE is no value of the folder's status enumeration, so the same update that passed above now
  // fails with the method, field and value in its text.
  cloud_->AddEffect({"zarvok.cloud.resourcemanager.v1.FolderService.Update", Change::kSet, "status", "GONE"});
  EXPECT_EQ(fendral::errors::TextOf(folders.Update(ctx_, update).error()),
            "rpc error: code = Internal desc = effect row of zarvok.cloud.resourcemanager.v1.FolderService.Update on "
            "status: no enumeration value GONE");
}

}  // namespace
}  // namespace tests::testcloud
