// The cluster commands and flags every engine writes the same way.
#include "cli/pkg/public/mdb/internal/engine/engine.h"
#include "cli/pkg/password/rules.h"

namespace cli::public_::mdb::engine {

std::shared_ptr<framework::BindRunner> ClusterList(const resourcecmd::Kind& cluster, resourcecmd::Paging paging) {
  return resourcecmd::List(cluster, {.items_field = "clusters",
                                     .scope = {resourcecmd::ScopeSource::kFolder, "folder_id"},
                                     .paging = paging});
}

password::ConfigPasswordFlag AdminPasswordFlags() {
  return {.FlagPassword = "admin-password",
          .FlagReadPassword = "read-admin-password",
          .FlagGeneratePassword = "generate-admin-password",
          .Validate = [](const std::string&) -> fendral::errors::Error { return nullptr; },
          .Generate = password::GeneratePassword};
}


}  // namespace cli::public_::mdb::engine
