// The role subgroup: roles are read by id only, one call per id.

#include "cli/pkg/encoder/table.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/listcmd/list_cmd.h"
#include "cli/pkg/public/iam/iam.h"
#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/each_cmds.h"
#include "sdk/gen/iam/iam.h"
#include "sdk/sdk.h"
#include "zarvok/cloud/iam/v1/role_service.oru.pb.h"

namespace cli::public_::iam {

namespace {

using fendral::errors::Result;
using framework::Command;
using ::zarvok::cloud::iam::v1::GetRoleRequest;
using ::zarvok::cloud::iam::v1::ListRolesRequest;
using ::zarvok::cloud::iam::v1::Role;
using ::zarvok::cloud::iam::v1::RoleServiceClient;

// Both get and list return Role messages, so this one table serves a single role and a list alike.
void RegisterRoleTable() {
  encoder::MustRegisterTableEncoder<Role>({
      {"ID", [](const Role& r) { return r.id(); }},
      {"DESCRIPTION", [](const Role& r) { return r.description(); }},
  });
}

// The positional words go into the requests as they are, with no resolver between, so a role
// cannot be given by name.
class RoleGet : public framework::BindRunner, public resourcecmd::Described {
 public:
  // Binds nothing: the ids come from the positional words alone, which is why RoleCMD demands at
  // least one.
  void BindFlags(pkg::cmdline::FlagSet&) override {}

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    // All requests are built before the first call, so an error here ends the run with no role
    // fetched.
    ORU_ASSIGN_OR_RETURN(auto requests, resourcecmd::EachRequest<GetRoleRequest>(args, "role_id"));
    std::vector<Role> roles;
    // Calls run one after another in the order of the words. If the second of "get a b" fails, the
    // run returns that error and role a is not printed.
    for (const GetRoleRequest& request : requests) {
      ORU_ASSIGN_OR_RETURN(Role role, sdk->IAM().Role().Get(ctx, request));
      roles.push_back(std::move(role));
    }
    // A single role is printed as an object, several as a list in argument order.
    if (roles.size() == 1) return encoder::Value::Of(roles.front());
    return encoder::Value::List(roles);
  }

  std::vector<resourcecmd::MethodUse> Uses() const override {
    return {{.method = "zarvok.cloud.iam.v1.RoleService.Get", .request_fields = {"role_id"}}};
  }
};

class RoleList : public framework::BindRunner, public resourcecmd::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override { limit_.BindFlags(fs); }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args&) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    // The request is left empty: the listing is not narrowed to the folder or the cloud of the
    // profile.
    auto it = sdk->IAM().Role().RoleIterator(ctx, ListRolesRequest());
    // Gathers the roles up to the limit before anything is printed, so an error on the way gives
    // the error and no partial list.
    ORU_ASSIGN_OR_RETURN(std::vector<Role> roles, it.Take(limit_.Limit));
    return encoder::Value::List(roles);
  }

  std::vector<resourcecmd::MethodUse> Uses() const override {
    return {{.method = "zarvok.cloud.iam.v1.RoleService.List", .reply_fields = {"roles"}, .listed = "roles"}};
  }

 private:
  // Bound by BindFlags and read by Run as the bound on the roles taken.
  listcmd::LimitFlag limit_;
};

}  // namespace

// The table is registered before the commands are built. The list command takes no positional
// words, so a stray role id there is an error and is not ignored.
Command RoleCMD() {
  RegisterRoleTable();
  return Command{
      .use = "role",
      .aliases = {"roles"},
      .short_help = "Manage roles",
      .sub_commands =
          {
              Command{
                  .use = "get <ROLE-ID> [<ROLE-ID>...] [Global Flags...]",
                  .aliases = {"describe", "show"},
                  .short_help = "Show information about the specified role",
                  .args = pkg::cmdline::MinimumNArgs(1),
                  .bind_runner = std::make_shared<RoleGet>(),
              },
              Command{
                  .use = "list [Flags...] [Global Flags...]",
                  .short_help = "List roles",
                  .args = pkg::cmdline::NoArgs(),
                  .bind_runner = std::make_shared<RoleList>(),
              },
          },
  };
}

}  // namespace cli::public_::iam
