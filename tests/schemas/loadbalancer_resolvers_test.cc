// The resolver rows of the load balancer kinds against the test cloud: a
// name found with one filtered listing in the profile's folder, a missing
// name reported with the kind's word, and an id proved by Get.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cli/pkg/resolver/id_kinds.h"
#include "sdk/sdkresolvers/name_kinds.h"
#include "tests/support/cloud_sdk.h"
#include "zarvok/cloud/apploadbalancer/v1/backend_group.pb.h"
#include "zarvok/cloud/apploadbalancer/v1/http_router.pb.h"
#include "zarvok/cloud/apploadbalancer/v1/load_balancer.pb.h"
#include "zarvok/cloud/apploadbalancer/v1/target_group.pb.h"
#include "zarvok/cloud/loadbalancer/v1/network_load_balancer.pb.h"
#include "zarvok/cloud/loadbalancer/v1/target_group.pb.h"

namespace {

namespace alb = zarvok::cloud::apploadbalancer::v1;
namespace nlb = zarvok::cloud::loadbalancer::v1;
namespace sr = sdk::sdkresolvers;
using fendral::errors::TextOf;

using LoadBalancerResolversTest = oru::testing::CloudClientsTest;

// Makes a factory, not a message, because the rows below are copied out of an initializer list and
// a unique_ptr cannot be copied. The lambda returns a unique_ptr to M, which std::function
// converts to one to the base Message. M needs an id, a name and a folder id.
template <typename M>
std::function<std::unique_ptr<google::protobuf::Message>()> Resource() {
  return [] {
    auto m = std::make_unique<M>();
    m->set_id("id-1");
    m->set_name("name-1");
    m->set_folder_id("folder-1");
    return m;
  };
}

// Each row stores one resource and then resolves it both ways, by name and by id, so a new kind
// needs only a new row.
TEST_F(LoadBalancerResolversTest, ByNameAndById) {
  struct Row {
    const char* service;  // the kind's service
    std::function<std::unique_ptr<google::protobuf::Message>()> resource;
    oru::testing::ResolverConstructor by_name, by_id;
    const char* kind_word;
  };
  const std::vector<Row> rows = {
      {"zarvok.cloud.apploadbalancer.v1.LoadBalancerService", Resource<alb::LoadBalancer>(),
       sr::ApplicationLoadBalancerResolver, cli::resolver::ApplicationLoadBalancerArgResolver,
       "application load balancer"},
      {"zarvok.cloud.apploadbalancer.v1.TargetGroupService", Resource<alb::TargetGroup>(), sr::ALBTargetGroupResolver,
       cli::resolver::ALBTargetGroupArgResolver, "alb target group"},
      {"zarvok.cloud.apploadbalancer.v1.BackendGroupService", Resource<alb::BackendGroup>(),
       sr::ALBBackendGroupResolver, cli::resolver::ALBBackendGroupArgResolver, "alb backend group"},
      {"zarvok.cloud.apploadbalancer.v1.HttpRouterService", Resource<alb::HttpRouter>(), sr::ALBHTTPRouterResolver,
       cli::resolver::ALBHTTPRouterArgResolver, "alb http router"},
      {"zarvok.cloud.loadbalancer.v1.NetworkLoadBalancerService", Resource<nlb::NetworkLoadBalancer>(),
       sr::NetworkLoadBalancerResolver, cli::resolver::NetworkLoadBalancerArgResolver, "network load balancer"},
      {"zarvok.cloud.loadbalancer.v1.TargetGroupService", Resource<nlb::TargetGroup>(), sr::TargetGroupResolver,
       cli::resolver::TargetGroupArgResolver, "target group"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.service);
    cloud_->Put(r.service, r.resource());
    // The record is emptied after Put, so the counts below cover this row's lookups only.
    cloud_->ClearCalls();
    EXPECT_EQ(oru::testing::ResolvedIds(*sdk_, r.by_name, "name-1", "folder-1", r.by_id, "id-1"),
              (std::pair<std::string, std::string>{"id-1", "id-1"}));
    const auto lists = cloud_->Calls("/" + std::string(r.service) + "/List");
    // One listing for the two lookups together: an id resolver that listed instead of calling Get
    // would make it two.
    ASSERT_EQ(lists.size(), 1u);
    const google::protobuf::Message& sent = lists[0].request();
    // The whole request is compared, so an extra field would fail too. Without the escapes the
    // filter reads name = "name-1".
    EXPECT_EQ(sent.ShortDebugString(), "folder_id: \"folder-1\" page_size: 100 filter: \"name = \\\"name-1\\\"\"");
    EXPECT_EQ(cloud_->Calls("/" + std::string(r.service) + "/Get").size(), 1u);

    // Only name-1 was stored. This lookup comes after the counts, so its own calls cannot enter
    // them. The kind's word tells similar kinds apart: "alb target group" for one package, plain
    // "target group" for the other. The resolver stays owned here while Resolve works through a
    // raw pointer.
    auto missing = r.by_name("name-2", {sr::FolderID("folder-1")});
    auto err = sdk_->Resolve(ctx_, {missing.get()});
    EXPECT_EQ(TextOf(err), std::string(r.kind_word) + " with name \"name-2\" not found");
  }
}

}  // namespace
