/*
 * Drives the binding handlers through the SDK's folder client, each call building on the bindings
 * that the one before it left in the cloud.
 */
#include "tests/testcloud/access_bindings.h"

#include <gtest/gtest.h>

#include "tests/support/cloud_sdk.h"
#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/resourcemanager/v1/folder_service.oru.pb.h"

namespace tests::testcloud {
namespace {

namespace access = ::zarvok::cloud::access;
namespace rm = ::zarvok::cloud::resourcemanager::v1;

// The subject type is fixed, so two bindings made here are the same exactly when role and subject
// id agree.
access::AccessBinding Binding(const std::string& role, const std::string& subject_id) {
  access::AccessBinding b;
  b.set_role_id(role);
  b.mutable_subject()->set_type("userAccount");
  b.mutable_subject()->set_id(subject_id);
  return b;
}

TEST(AccessBindingsTest, SetAndUpdateChangeTheBindingsOfOneResource) {
  auto cloud = TestCloud::Start();
  auto table = AccessBindings::Install(*cloud);
  auto sdk = oru::testing::ConnectSDK(*cloud);
  // Stops the test before the null pointer would be dereferenced below.
  ASSERT_NE(sdk, nullptr);
  auto client = sdk->ServiceClient<rm::FolderServiceClient>();
  auto ctx = pkg::context::Context::Background();

  access::SetAccessBindingsRequest set;
  set.set_resource_id("f1");
  *set.add_access_bindings() = Binding("viewer", "u1");
  ASSERT_TRUE(client.SetAccessBindings(ctx, set).ok());

  access::UpdateAccessBindingsRequest update;
  update.set_resource_id("f1");
  auto* add = update.add_access_binding_deltas();
  add->set_action(access::ADD);
  *add->mutable_access_binding() = Binding("editor", "u2");
  // The removal has to repeat role, subject type and subject id of the binding set earlier, or it
  // would match nothing.
  auto* remove = update.add_access_binding_deltas();
  remove->set_action(access::REMOVE);
  *remove->mutable_access_binding() = Binding("viewer", "u1");
  ASSERT_TRUE(client.UpdateAccessBindings(ctx, update).ok());

  access::ListAccessBindingsRequest list;
  list.set_resource_id("f1");
  auto listed = client.ListAccessBindings(ctx, list);
  ASSERT_TRUE(listed.ok());
  // A count of one shows that the viewer binding is gone, and guards the access to element 0.
  ASSERT_EQ(listed->access_bindings_size(), 1);
  EXPECT_EQ(listed->access_bindings(0).role_id(), "editor");
  // Nothing was ever written for f2, so its list has to come back empty.
  list.set_resource_id("f2");
  EXPECT_EQ(client.ListAccessBindings(ctx, list)->access_bindings_size(), 0) << "bindings are per resource";
}

}  // namespace
}  // namespace tests::testcloud
