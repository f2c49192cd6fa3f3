// The data transfer clients against the test cloud: endpoints made, changed
// by a settings path and listed; a transfer between two of them made,
// activated, deactivated, renamed, listed and deleted.
#include <gtest/gtest.h>

#include <google/protobuf/empty.pb.h>

#include <string>

#include "fendral/errors/error.h"
#include "tests/support/cloud_sdk.h"
#include "zarvok/cloud/zedoradeduve/v1/endpoint_service.oru.pb.h"
#include "zarvok/cloud/zedoradeduve/v1/transfer_service.oru.pb.h"

namespace {

namespace dt = zarvok::cloud::zedoradeduve::v1;
using fendral::errors::TextOf;
using oru::testing::Unpacked;

using ZedoradeduveClientsTest = oru::testing::CloudClientsTest;

// The test is one sequence: ids returned by the creates feed later requests, so the order of the
// steps matters. ASSERT guards results that later lines unpack, while EXPECT lets the remaining
// checks run.
TEST_F(ZedoradeduveClientsTest, EndpointsAndATransferBetweenThem) {
  // Compared at compile time, so a changed service id breaks the build rather than a run.
  static_assert(dt::EndpointServiceClient::kServiceId == std::string_view("zedoradeduve"));
  static_assert(dt::TransferServiceClient::kServiceId == std::string_view("zedoradeduve"));
  auto endpoints = sdk_->ServiceClient<dt::EndpointServiceClient>();

  dt::CreateEndpointRequest source;
  source.set_folder_id("folder-1");
  source.set_name("pg-source");
  auto* pg = source.mutable_settings()->mutable_postgres_source();
  // Both mutable_on_premise() calls return the same submessage, so the port joins the host already
  // added.
  pg->mutable_connection()->mutable_on_premise()->add_hosts("db.example");
  pg->mutable_connection()->mutable_on_premise()->set_port(5432);
  pg->set_user("reader");
  pg->mutable_password()->set_raw("password-1");
  auto made = endpoints.Create(ctx_, source);
  ASSERT_TRUE(made.ok()) << TextOf(made.error());
  // The id comes from the operation's metadata and must match the response's. It is copied out
  // because made is overwritten by the second create.
  const std::string source_id = Unpacked<dt::CreateEndpointMetadata>(made->metadata()).endpoint_id();
  EXPECT_EQ(Unpacked<dt::Endpoint>(made->response()).id(), source_id);

  dt::CreateEndpointRequest target;
  target.set_folder_id("folder-1");
  target.set_name("ch-target");
  target.mutable_settings()->mutable_clickhouse_target()->mutable_connection()->mutable_connection_options()
      ->set_mdb_cluster_id("cluster-1");
  made = endpoints.Create(ctx_, target);
  ASSERT_TRUE(made.ok());
  const std::string target_id = Unpacked<dt::Endpoint>(made->response()).id();

  // An update naming one settings path changes that field alone.
  dt::UpdateEndpointRequest update;
  update.set_endpoint_id(source_id);
  // Only the port is filled in; hosts, user and password are absent from this request. An update
  // that replaced the whole settings message would lose them, which the checks on kept would
  // catch.
  update.mutable_settings()->mutable_postgres_source()->mutable_connection()->mutable_on_premise()->set_port(5432);
  update.mutable_update_mask()->add_paths("settings.postgres_source.connection.on_premise.port");
  auto updated = endpoints.Update(ctx_, update);
  ASSERT_TRUE(updated.ok()) << TextOf(updated.error());
  EXPECT_EQ(Unpacked<dt::UpdateEndpointMetadata>(updated->metadata()).endpoint_id(), source_id);
  const auto kept = Unpacked<dt::Endpoint>(updated->response()).settings().postgres_source();
  EXPECT_EQ(kept.connection().on_premise().port(), 5432);
  EXPECT_EQ(kept.connection().on_premise().hosts(0), "db.example");
  EXPECT_EQ(kept.user(), "reader");
  EXPECT_EQ(kept.password().raw(), "password-1");

  dt::ListEndpointsRequest list;
  list.set_folder_id("folder-1");
  // With one endpoint a page and two endpoints stored, TakeAll has to follow the page token to
  // reach both.
  list.set_page_size(1);
  auto listed = endpoints.EndpointIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(listed.ok()) << TextOf(listed.error());
  ASSERT_EQ(listed->size(), 2u);
  // Index 1 is the target because the listing is expected in creation order, source first.
  EXPECT_TRUE((*listed)[1].settings().has_clickhouse_target());

  auto transfers = sdk_->ServiceClient<dt::TransferServiceClient>();
  dt::CreateTransferRequest create;
  create.set_folder_id("folder-1");
  create.set_name("copy-1");
  create.set_source_id(source_id);
  create.set_target_id(target_id);
  create.set_type(dt::SNAPSHOT_ONLY);
  create.mutable_runtime()->mutable_oru_runtime()->set_job_count(2);
  auto created = transfers.Create(ctx_, create);
  ASSERT_TRUE(created.ok()) << TextOf(created.error());
  const auto transfer = Unpacked<dt::Transfer>(created->response());
  const std::string id = transfer.id();
  EXPECT_EQ(Unpacked<dt::CreateTransferMetadata>(created->metadata()).transfer_id(), id);
  EXPECT_EQ(transfer.source().id(), source_id);
  EXPECT_EQ(transfer.target().id(), target_id);
  EXPECT_EQ(transfer.type(), dt::SNAPSHOT_ONLY);
  EXPECT_EQ(transfer.status(), dt::CREATED);
  EXPECT_EQ(transfer.runtime().oru_runtime().job_count(), 2);

  // This one request serves every later look at the transfer: after activation, after deactivation
  // and after deletion.
  dt::GetTransferRequest get;
  get.set_transfer_id(id);
  dt::ActivateTransferRequest activate;
  activate.set_transfer_id(id);
  auto activated = transfers.Activate(ctx_, activate);
  ASSERT_TRUE(activated.ok()) << TextOf(activated.error());
  EXPECT_EQ(Unpacked<dt::ActivateTransferMetadata>(activated->metadata()).transfer_id(), id);
  // Activation yields Empty rather than a transfer, so the new status has to be read with a
  // separate Get.
  EXPECT_TRUE(activated->response().Is<google::protobuf::Empty>());
  EXPECT_EQ(transfers.Get(ctx_, get)->status(), dt::RUNNING);
  dt::DeactivateTransferRequest deactivate;
  deactivate.set_transfer_id(id);
  ASSERT_TRUE(transfers.Deactivate(ctx_, deactivate).ok());
  EXPECT_EQ(transfers.Get(ctx_, get)->status(), dt::STOPPED);

  dt::UpdateTransferRequest rename;
  rename.set_transfer_id(id);
  rename.set_name("copy-2");
  // The mask names the field to change; the new name is checked in the response here and again in
  // the listing.
  rename.mutable_update_mask()->add_paths("name");
  auto renamed = transfers.Update(ctx_, rename);
  ASSERT_TRUE(renamed.ok());
  EXPECT_EQ(Unpacked<dt::Transfer>(renamed->response()).name(), "copy-2");

  dt::ListTransfersRequest list_transfers;
  list_transfers.set_folder_id("folder-1");
  auto all = transfers.TransferIterator(ctx_, list_transfers).TakeAll();
  ASSERT_TRUE(all.ok()) << TextOf(all.error());
  ASSERT_EQ(all->size(), 1u);
  EXPECT_EQ((*all)[0].name(), "copy-2");

  dt::DeleteTransferRequest remove;
  remove.set_transfer_id(id);
  auto removed = transfers.Delete(ctx_, remove);
  ASSERT_TRUE(removed.ok());
  EXPECT_TRUE(removed->response().Is<google::protobuf::Empty>());
  // The deleted transfer must no longer be found, so Get has to return an error.
  EXPECT_FALSE(transfers.Get(ctx_, get).ok());
  dt::DeleteEndpointRequest drop;
  // The target is dropped only after the transfer that refers to it is gone.
  drop.set_endpoint_id(target_id);
  ASSERT_TRUE(endpoints.Delete(ctx_, drop).ok());
  dt::GetEndpointRequest get_endpoint;
  get_endpoint.set_endpoint_id(target_id);
  EXPECT_FALSE(endpoints.Get(ctx_, get_endpoint).ok());
  // The same request is pointed at the source, which must still exist: a delete removes just the
  // endpoint it names.
  get_endpoint.set_endpoint_id(source_id);
  EXPECT_TRUE(endpoints.Get(ctx_, get_endpoint).ok());
}

}  // namespace
