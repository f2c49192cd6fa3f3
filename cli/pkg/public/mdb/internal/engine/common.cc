// The pieces of a group's tree that every engine writes the same way.
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/public/mdb/internal/engine/engine.h"
#include "cli/pkg/password/rules.h"

namespace cli::public_::mdb::engine {

void RegisterClusterTable(const std::string& cluster_type) {
  encoder::MustRegisterFieldTable(cluster_type, {{"ID", "id"},
                                                 {"NAME", "name"},
                                                 {"CREATED AT", "created_at", encoder::FieldCell::kTimestamp},
                                                 {"HEALTH", "health"},
                                                 {"STATUS", "status"}});
}

void RegisterBackupTable(const std::string& backup_type) {
  encoder::MustRegisterFieldTable(backup_type, {{"ID", "id"},
                                                {"CREATED AT", "created_at", encoder::FieldCell::kTimestamp},
                                                {"SOURCE CLUSTER ID", "source_cluster_id"},
                                                {"STARTED AT", "started_at", encoder::FieldCell::kTimestamp}});
}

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

framework::Command Leaf(std::string use, std::string short_help, pkg::cmdline::ArgsRule args,
                        std::shared_ptr<framework::BindRunner> runner) {
  return framework::Command{.use = std::move(use),
                            .short_help = std::move(short_help),
                            .args = std::move(args),
                            .bind_runner = std::move(runner)};
}

}  // namespace cli::public_::mdb::engine
