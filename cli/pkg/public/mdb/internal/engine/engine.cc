// The engine's cluster as the commands name, call and list it, and the
// admin password flags of the engines with an admin user.
#include "cli/pkg/public/mdb/internal/engine/engine.h"

#include "cli/pkg/password/rules.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "cli/pkg/resourcecmd/read_cmds.h"

namespace cli::public_::mdb::engine {

std::string ClusterMethod(const Engine& engine, const std::string& method) {
  return engine.cluster.service + "." + method;
}

resourcecmd::Kind ClusterKind(const Engine& engine, resourcecmd::Naming naming) {
  resourcecmd::Kind kind = engine.cluster;
  kind.naming = naming;
  return kind;
}

std::shared_ptr<framework::BindRunner> ClusterList(const resourcecmd::Kind& cluster, resourcecmd::Paging paging) {
  return resourcecmd::List(
      cluster,
      {.items_field = "clusters", .scope = {resourcecmd::ScopeSource::kFolder, "folder_id"}, .paging = paging});
}

password::ConfigPasswordFlag AdminPasswordFlags() {
  return {.FlagPassword = "admin-password",
          .FlagReadPassword = "read-admin-password",
          .FlagGeneratePassword = "generate-admin-password",
          .Validate = [](const std::string&) -> fendral::errors::Error { return nullptr; },
          .Generate = password::GeneratePassword};
}

}  // namespace cli::public_::mdb::engine
