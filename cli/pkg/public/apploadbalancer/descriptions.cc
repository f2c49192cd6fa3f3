// How backend groups, HTTP routers, load balancers and target groups are
// named: by id (read with the kind's Get) or by name in the profile's folder.
#include <fmt/format.h>

#include "cli/pkg/cmdcommon/descriptions/folder_kind.h"
#include "cli/pkg/public/apploadbalancer/alb.h"
#include "cli/pkg/resolver/combinators.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::public_::apploadbalancer {

namespace {

// Allocates a description that nobody deletes. The callers below keep the pointer in a
// function-local static, which is built once on first use and stays valid until the process ends,
// so references to it can be handed out freely.
resolver::Description* NewDescription(const std::string& kind, std::string name_usage, std::string id_usage,
                                      resolver::NameResolverConstructor by_name,
                                      cmdcommon::descriptions::IDResolverConstructor by_id) {
  return new resolver::Description(cmdcommon::descriptions::FolderKindDescription(
      kind, std::move(name_usage), std::move(id_usage), std::move(by_name), std::move(by_id)));
}

// The kind stores the address of desc and not a copy, so desc has to outlive it. That holds for
// the callers here, which pass the never-deleted statics above.
resourcecmd::Kind* NewKind(const resolver::Description& desc, const std::string& service, const std::string& id_field,
                           const std::string& resource) {
  // Service and resource are joined to kPackage without a separator, the same way Method builds
  // its names.
  return new resourcecmd::Kind{.description = &desc,
                               .service = std::string(kPackage) + service,
                               .id_field = id_field,
                               .resource = std::string(kPackage) + resource};
}

}  // namespace

// The first resolver passed here finds a group by name, the second takes an id argument. The other
// three descriptions follow the same pattern and differ in their wording and resolvers.
const resolver::Description& BackendGroupDescription() {
  static const resolver::Description* const kDesc =
      NewDescription("backend-group", "Backend group name.", "Backend group id.",
                     sdk::sdkresolvers::ALBBackendGroupResolver, resolver::ALBBackendGroupArgResolver);
  return *kDesc;
}

const resolver::Description& HTTPRouterDescription() {
  static const resolver::Description* const kDesc =
      NewDescription("http-router", "Name of the Http router.", "ID of the Http router.",
                     sdk::sdkresolvers::ALBHTTPRouterResolver, resolver::ALBHTTPRouterArgResolver);
  return *kDesc;
}

const resolver::Description& LoadBalancerDescription() {
  static const resolver::Description* const kDesc = NewDescription(
      "load-balancer", "Name of the Application load balancer.", "ID of the Application load balancer.",
      sdk::sdkresolvers::ApplicationLoadBalancerResolver, resolver::ApplicationLoadBalancerArgResolver);
  return *kDesc;
}

const resolver::Description& TargetGroupDescription() {
  static const resolver::Description* const kDesc =
      NewDescription("target-group", "Target group name.", "Target group id.",
                     sdk::sdkresolvers::ALBTargetGroupResolver, resolver::ALBTargetGroupArgResolver);
  return *kDesc;
}

// Calling BackendGroupDescription inside the initializer makes sure the description exists before
// the kind points at it, whichever of the two functions a command calls first.
const resourcecmd::Kind& BackendGroupKind() {
  static const resourcecmd::Kind* const kKind =
      NewKind(BackendGroupDescription(), "BackendGroupService", "backend_group_id", "BackendGroup");
  return *kKind;
}

const resourcecmd::Kind& HTTPRouterKind() {
  static const resourcecmd::Kind* const kKind =
      NewKind(HTTPRouterDescription(), "HttpRouterService", "http_router_id", "HttpRouter");
  return *kKind;
}

const resourcecmd::Kind& LoadBalancerKind() {
  static const resourcecmd::Kind* const kKind =
      NewKind(LoadBalancerDescription(), "LoadBalancerService", "load_balancer_id", "LoadBalancer");
  return *kKind;
}

const resourcecmd::Kind& TargetGroupKind() {
  static const resourcecmd::Kind* const kKind =
      NewKind(TargetGroupDescription(), "TargetGroupService", "target_group_id", "TargetGroup");
  return *kKind;
}

// For example, Method("LoadBalancerService", "Get") gives kPackage followed directly by
// LoadBalancerService.Get.
std::string Method(const std::string& service, const std::string& method) {
  return fmt::format("{}{}.{}", kPackage, service, method);
}

// Makes the SDK first and reads the configuration second. The first failure is returned as the
// error, so a caller never receives a half-filled Session.
fendral::errors::Result<Session> Start(const framework::Context& ctx, framework::Deps& deps) {
  Session run;
  ORU_ASSIGN_OR_RETURN(run.sdk, deps.SDK(ctx));
  ORU_ASSIGN_OR_RETURN(run.config, deps.Config(ctx));
  return run;
}

// Takes the list by value so that callers can move a list they have just built into it, as the
// listener commands do.
fendral::errors::Error ResolveAll(const framework::Context& ctx, sdk::SDK& sdk,
                                  std::vector<resolver::ResolverPtr> resolvers) {
  return resolver::ResolveAll(ctx, sdk, resolvers);
}

}  // namespace cli::public_::apploadbalancer
