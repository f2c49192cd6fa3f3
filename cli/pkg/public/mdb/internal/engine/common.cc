// The cluster commands and flags every engine writes the same way.
#include "cli/pkg/public/mdb/internal/engine/engine.h"
#include "cli/pkg/password/rules.h"

namespace cli::public_::mdb::engine {

std::shared_ptr<framework::BindRunner> ClusterList(const resourcecmd::Kind& cluster) {
  return resourcecmd::List(cluster, {.items_field = "clusters",
                                     .scope = {resourcecmd::ScopeSource::kFolder, "folder_id"},
                                     .paging = resourcecmd::Paging::kOnePage});
}

std::shared_ptr<framework::BindRunner> RescheduleMaintenance(const Engine& engine, bool future) {
  using resourcecmd::FieldType;
  return resourcecmd::Action(
      engine.cluster,
      {.method = "RescheduleMaintenance",
       .fields = {{.flag = "reschedule-type",
                   .type = FieldType::kEnum,
                   .usage = "Type of the reschedule of currently planned maintenance operation."},
                  {.flag = "delayed-until",
                   .type = FieldType::kTimestamp,
                   .usage = "New timestamp of currently maintenance operation when selected SPECIFIC_TIME reschedule "
                            "type. Format: RFC-3339, HH:MM:SS, or a moment of time relative to the current "
                            "time.\nExamples: '2006-01-02T15:04:05Z', '15:04:05', '2h' or '3h30m ago'.",
                   .future = future}},
       .response = engine.cluster.resource,
       .async_at = resourcecmd::AsyncAt::kAfterArg});
}

password::ConfigPasswordFlag AdminPasswordFlags() {
  return {.FlagPassword = "admin-password",
          .FlagReadPassword = "read-admin-password",
          .FlagGeneratePassword = "generate-admin-password",
          .Validate = [](const std::string&) -> fendral::errors::Error { return nullptr; },
          .Generate = password::GeneratePassword};
}


}  // namespace cli::public_::mdb::engine
