#include "cli/pkg/public/mdb/internal/engine/parts.h"

namespace cli::public_::mdb::engine {

framework::Command Verb(std::string use, std::string short_help, pkg::cmdline::ArgsRule args,
                        std::shared_ptr<framework::BindRunner> runner) {
  return framework::Command{.use = std::move(use),
                            .short_help = std::move(short_help),
                            .args = std::move(args),
                            .bind_runner = std::move(runner)};
}

resourcecmd::Kind PartKind(const std::string& package, const std::string& service, const std::string& name_field,
                           const std::string& resource, const resolver::Description& cluster) {
  return resourcecmd::Kind{.service = package + service,
                           .id_field = name_field,
                           .resource = resource.empty() ? "" : package + resource,
                           .parent = &cluster,
                           .parent_field = "cluster_id"};
}

resourcecmd::Kind CatalogueKind(const std::string& package, const std::string& service, const std::string& id_field,
                                const std::string& resource, bool global) {
  return resourcecmd::Kind{.service = package + service,
                           .id_field = id_field,
                           .resource = package + resource,
                           .naming = resourcecmd::Naming::kPlain,
                           .global = global};
}

resourcecmd::ListSpec OnePage(const std::string& items, const std::string& method) {
  return {.method = method, .items_field = items, .paging = resourcecmd::Paging::kOnePage};
}

}  // namespace cli::public_::mdb::engine
