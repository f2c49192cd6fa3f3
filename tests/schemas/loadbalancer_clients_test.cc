// The network load balancer clients against the test cloud: a balancer made
// with its listeners and attached target group, listeners added and removed,
// the target group detached and attached again, start and stop ending with
// nothing, the target states of the attached group; a target group's
// targets; and the v1alpha clients, which reach their own package under the
// same endpoint id.
#include <gtest/gtest.h>

#include <google/protobuf/empty.pb.h>

#include <string>
#include <vector>

#include "tests/support/cloud_sdk.h"
#include "zarvok/cloud/loadbalancer/v1/network_load_balancer_service.oru.pb.h"
#include "zarvok/cloud/loadbalancer/v1/target_group_service.oru.pb.h"
#include "zarvok/cloud/loadbalancer/v1alpha/network_load_balancer_service.oru.pb.h"
#include "zarvok/cloud/loadbalancer/v1alpha/target_group_service.oru.pb.h"

namespace {

namespace nlb = zarvok::cloud::loadbalancer::v1;
namespace alpha = zarvok::cloud::loadbalancer::v1alpha;
using oru::testing::Outcome;
using oru::testing::Unpacked;

using NetworkLoadBalancerClientsTest = oru::testing::CloudClientsTest;

// One balancer and one target group go through every step here, so the order matters: the group's
// id from the first Create feeds the balancer, and each later step starts from the state the one
// before it left. Several request objects are sent twice, so that the same request succeeds once
// and fails once the state has changed.
TEST_F(NetworkLoadBalancerClientsTest, ListenersTargetGroupsAndTargetStates) {
  // With a string_view on one side the comparison is by content, and it happens at compile time.
  static_assert(nlb::NetworkLoadBalancerServiceClient::kServiceId == std::string_view("load-balancer"));
  auto groups = sdk_->ServiceClient<nlb::TargetGroupServiceClient>();
  auto balancers = sdk_->ServiceClient<nlb::NetworkLoadBalancerServiceClient>();

  nlb::CreateTargetGroupRequest create_group;
  create_group.set_folder_id("folder-1");
  create_group.set_region_id("region-1");
  // The pointer leads into create_group, which must stay alive and keep this element until the
  // target is copied below.
  nlb::Target* target = create_group.add_targets();
  target->set_subnet_id("subnet-1");
  target->set_address("10.0.0.1");
  auto group_op = groups.Create(ctx_, create_group);
  ASSERT_EQ(Outcome(group_op), "ok");
  // Create answers with an operation, and the resource is packed in its response. The ASSERT
  // before it ends the test on a failed call, so the result is not dereferenced without a value.
  const std::string group = Unpacked<nlb::TargetGroup>(group_op->response()).id();
  nlb::AddTargetsRequest add_targets;
  add_targets.set_target_group_id(group);
  *add_targets.add_targets() = *target;
  // The copy keeps subnet-1 and changes only the address, so the two targets differ by address
  // alone. One target from Create and one from here give the two expected below.
  add_targets.mutable_targets(0)->set_address("10.0.0.2");
  auto with_targets = groups.AddTargets(ctx_, add_targets);
  ASSERT_EQ(Outcome(with_targets), "ok");
  EXPECT_EQ(Unpacked<nlb::TargetGroup>(with_targets->response()).targets_size(), 2);

  nlb::CreateNetworkLoadBalancerRequest create;
  create.set_folder_id("folder-1");
  create.set_name("balancer-1");
  create.set_region_id("region-1");
  create.set_type(nlb::NetworkLoadBalancer::EXTERNAL);
  nlb::ListenerSpec* spec = create.add_listener_specs();
  spec->set_name("listener-1");
  spec->set_port(80);
  spec->set_protocol(nlb::Listener::TCP);
  spec->set_target_port(8080);
  // The address spec is a choice made per listener: this one is external and gives an IP version,
  // the second one further down is internal and gives a subnet. The listener that comes back shows
  // each as a plain field, ip_version or subnet_id.
  spec->mutable_external_address_spec()->set_ip_version(nlb::IPV4);
  // This entry of create is copied again for the attach step much later, so create must not be
  // changed or destroyed before then.
  nlb::AttachedTargetGroup* attached = create.add_attached_target_groups();
  attached->set_target_group_id(group);
  attached->add_health_checks()->set_name("check-1");
  auto created = balancers.Create(ctx_, create);
  ASSERT_EQ(Outcome(created), "ok");
  // This is a snapshot from creation time. Later steps take only its id and read the changed state
  // from fresh responses.
  const auto balancer = Unpacked<nlb::NetworkLoadBalancer>(created->response());
  EXPECT_EQ(balancer.status(), nlb::NetworkLoadBalancer::ACTIVE);
  // The size is asserted, not just expected, because the lines after it index into the list.
  ASSERT_EQ(balancer.listeners_size(), 1);
  EXPECT_EQ(balancer.listeners(0).target_port(), 8080);
  EXPECT_EQ(balancer.listeners(0).ip_version(), nlb::IPV4);
  EXPECT_EQ(balancer.attached_target_groups(0).health_checks(0).name(), "check-1");

  nlb::AddNetworkLoadBalancerListenerRequest add;
  add.set_network_load_balancer_id(balancer.id());
  add.mutable_listener_spec()->set_name("listener-2");
  add.mutable_listener_spec()->set_port(53);
  add.mutable_listener_spec()->set_protocol(nlb::Listener::UDP);
  add.mutable_listener_spec()->mutable_internal_address_spec()->set_subnet_id("subnet-1");
  auto added = balancers.AddListener(ctx_, add);
  ASSERT_EQ(Outcome(added), "ok");
  const auto two = Unpacked<nlb::NetworkLoadBalancer>(added->response());
  ASSERT_EQ(two.listeners_size(), 2);
  EXPECT_EQ(two.listeners(1).subnet_id(), "subnet-1");
  // The same request again: the listener's name is what collides, and the error names it.
  EXPECT_EQ(Outcome(balancers.AddListener(ctx_, add)),
            "rpc error: code = AlreadyExists desc = listener listener-2 already exists");
  nlb::RemoveNetworkLoadBalancerListenerRequest remove;
  remove.set_network_load_balancer_id(balancer.id());
  remove.set_listener_name("listener-1");
  auto removed = balancers.RemoveListener(ctx_, remove);
  ASSERT_EQ(Outcome(removed), "ok");
  // With two listeners before and listener-1 gone, listener-2 moves from index 1 to index 0.
  EXPECT_EQ(Unpacked<nlb::NetworkLoadBalancer>(removed->response()).listeners(0).name(), "listener-2");

  nlb::GetTargetStatesRequest states;
  states.set_network_load_balancer_id(balancer.id());
  states.set_target_group_id(group);
  auto got = balancers.GetTargetStates(ctx_, states);
  ASSERT_EQ(Outcome(got), "ok");
  ASSERT_EQ(got->target_states_size(), 2);
  // The states follow the order of the group's targets: index 0 is the target given at creation,
  // index 1 the one from AddTargets.
  EXPECT_EQ(got->target_states(1).address(), "10.0.0.2");
  EXPECT_EQ(got->target_states(1).status(), nlb::TargetState::HEALTHY);

  nlb::DetachNetworkLoadBalancerTargetGroupRequest detach;
  detach.set_network_load_balancer_id(balancer.id());
  detach.set_target_group_id(group);
  auto detached = balancers.DetachTargetGroup(ctx_, detach);
  ASSERT_EQ(Outcome(detached), "ok");
  EXPECT_EQ(Unpacked<nlb::NetworkLoadBalancer>(detached->response()).attached_target_groups_size(), 0);
  // The states request that succeeded above now fails. The group itself still exists; only its
  // link to the balancer is gone.
  EXPECT_EQ(Outcome(balancers.GetTargetStates(ctx_, states)),
            "rpc error: code = InvalidArgument desc = target group " + group +
                " is not attached to network load balancer " + balancer.id());
  // The entry from the creation request goes in whole, health check included, so the balancer
  // returns to its earlier attachment.
  nlb::AttachNetworkLoadBalancerTargetGroupRequest attach;
  attach.set_network_load_balancer_id(balancer.id());
  *attach.mutable_attached_target_group() = *attached;
  auto reattached = balancers.AttachTargetGroup(ctx_, attach);
  ASSERT_EQ(Outcome(reattached), "ok");
  // The group's id is read from the operation's metadata, which has a type of its own, apart from
  // the balancer in the response.
  EXPECT_EQ(Unpacked<nlb::AttachNetworkLoadBalancerTargetGroupMetadata>(reattached->metadata()).target_group_id(),
            group);
  EXPECT_EQ(Outcome(balancers.AttachTargetGroup(ctx_, attach)),
            "rpc error: code = AlreadyExists desc = attached target group " + group + " already exists");

  // Stop and start end with nothing; the balancer shows the change.
  nlb::StopNetworkLoadBalancerRequest stop;
  stop.set_network_load_balancer_id(balancer.id());
  auto stopped = balancers.Stop(ctx_, stop);
  ASSERT_EQ(Outcome(stopped), "ok");
  // The packed type is checked, not the content. As an Empty carries no status, the change has to
  // be read with a separate Get, and the same get request serves again after Start.
  EXPECT_TRUE(stopped->response().Is<google::protobuf::Empty>());
  nlb::GetNetworkLoadBalancerRequest get;
  get.set_network_load_balancer_id(balancer.id());
  EXPECT_EQ(balancers.Get(ctx_, get)->status(), nlb::NetworkLoadBalancer::STOPPED);
  nlb::StartNetworkLoadBalancerRequest start;
  start.set_network_load_balancer_id(balancer.id());
  ASSERT_EQ(Outcome(balancers.Start(ctx_, start)), "ok");
  EXPECT_EQ(balancers.Get(ctx_, get)->status(), nlb::NetworkLoadBalancer::ACTIVE);

  nlb::ListNetworkLoadBalancersRequest list;
  list.set_folder_id("folder-1");
  // TakeAll gathers what the iterator yields into one vector behind a result that can fail, hence
  // the check before its size.
  auto listed = balancers.NetworkLoadBalancerIterator(ctx_, list).TakeAll();
  ASSERT_EQ(Outcome(listed), "ok");
  ASSERT_EQ(listed->size(), 1u);
  // The attachment made before Stop and Start is still there after both.
  EXPECT_EQ((*listed)[0].attached_target_groups(0).target_group_id(), group);
}

// Both versions share the endpoint id load-balancer, so the id cannot tell them apart. The method
// path can: the test looks at which paths the cloud recorded.
TEST_F(NetworkLoadBalancerClientsTest, TheAlphaClientsReachTheirOwnPackage) {
  static_assert(alpha::TargetGroupServiceClient::kServiceId == std::string_view("load-balancer"));
  alpha::CreateNetworkLoadBalancerRequest create;
  create.set_folder_id("folder-1");
  create.set_region_id("region-1");
  create.set_type(alpha::NetworkLoadBalancer::EXTERNAL);
  auto created = sdk_->ServiceClient<alpha::NetworkLoadBalancerServiceClient>().Create(ctx_, create);
  ASSERT_EQ(Outcome(created), "ok");
  EXPECT_EQ(Unpacked<alpha::NetworkLoadBalancer>(created->response()).region_id(), "region-1");

  alpha::ListTargetGroupsRequest list;
  list.set_folder_id("folder-1");
  ASSERT_EQ(Outcome(sdk_->ServiceClient<alpha::TargetGroupServiceClient>().List(ctx_, list)), "ok");
  // The v1 path must have no calls; a client built on the wrong package would show up there, even
  // if its List succeeded.
  EXPECT_EQ(cloud_->Calls("/zarvok.cloud.loadbalancer.v1alpha.TargetGroupService/List").size(), 1u);
  EXPECT_TRUE(cloud_->Calls("/zarvok.cloud.loadbalancer.v1.TargetGroupService/List").empty());
}

}  // namespace
