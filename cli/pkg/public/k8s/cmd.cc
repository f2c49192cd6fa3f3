// The group itself, in its slot of the root table, and list-versions.

#include "cli/pkg/encoder/cells.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/public/k8s/bases.h"
#include "cli/pkg/public/k8s/commands.h"
#include "cli/pkg/public/k8s/names.h"
#include "cli/pkg/resourcecmd/described.h"
#include "sdk/gen/kubernetes/kubernetes.h"
#include "sdk/sdk.h"
#include "zarvok/cloud/k8s/v1/version_service.oru.pb.h"

namespace cli::public_::k8s {

namespace {

// Defines the managed-kubernetes command group and implements its list-versions command. Building
// the subcommands first registers the table layout for available versions, then returns the list
// of commands. When list-versions runs, it makes one service call and returns the versions as a
// list of that same message type, which ties the result to the registered columns.
void RegisterVersionsTable() {
  encoder::MustRegisterTableEncoder<v1::AvailableVersions>({
      {"RELEASE CHANNEL", [](const v1::AvailableVersions& v) { return v.release_channel(); }},
      {"VERSIONS", encoder::CommaSeparated(&v1::AvailableVersions::versions)},
  });
}

// Needs no flags or arguments, so both are ignored and the request is sent with its default
// values.
class ListVersions : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet&) override {}

  fendral::errors::Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                                              const framework::Args&) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(v1::ListVersionsResponse reply,
                         sdk->Kubernetes().Version().List(ctx, v1::ListVersionsRequest()));
    // Copies the repeated field into a vector that does not depend on the reply, which is local to
    // this function. A reply without versions gives an empty list, not an error.
    return encoder::Value::List(std::vector<v1::AvailableVersions>(reply.available_versions().begin(),
                                                                   reply.available_versions().end()));
  }

  std::vector<rc::MethodUse> Uses() const override {
    // Names the reply field that Run returns; change the two together.
    return {{.method = "zarvok.cloud.k8s.v1.VersionService.List",
             .reply_fields = {"available_versions"},
             .listed = "available_versions"}};
  }
};

}  // namespace

Command CMD() {
  return Command{
      .use = "managed-kubernetes",
      .aliases = {"k8s"},
      .short_help = "Manage Kubernetes clusters.",
      .make_sub_commands =
          [] {
            // Runs when the subcommands are built, not when the group is defined, so the columns
            // are in place before list-versions can return a result.
            RegisterVersionsTable();
            return std::vector<Command>{
                CreateTokenCommand(),
                ClusterCommand(),
                NodeGroupCommand(),
                Command{
                    .use = "list-versions",
                    .short_help = "List available kubernetes versions.",
                    .args = pkg::cmdline::NoArgs(),
                    .bind_runner = std::make_shared<ListVersions>(),
                },
            };
          },
  };
}

}  // namespace cli::public_::k8s
