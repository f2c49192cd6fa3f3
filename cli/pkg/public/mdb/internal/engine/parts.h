// The small pieces every database group's subgroups of parts and catalogues
// are made of: a leaf command, the kinds of a cluster's parts and of the
// service's catalogues, a list of one page.
#pragma once

#include <memory>
#include <string>

#include "cli/pkg/framework/command.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"

namespace cli::public_::mdb::engine {

// A leaf: its use line, short help, argument rule and runner.
framework::Command Verb(std::string use, std::string short_help, pkg::cmdline::ArgsRule args,
                        std::shared_ptr<framework::BindRunner> runner);

// A part of a cluster (a database, a user) named by its plain name in
// `name_field`, the cluster by --cluster-id / --cluster-name. `package` ends
// with a dot ("zarvok.cloud.mdb.x.v1."); an empty `resource` accepts any
// response.
resourcecmd::Kind PartKind(const std::string& package, const std::string& service, const std::string& name_field,
                           const std::string& resource, const resolver::Description& cluster);

// A catalogue read by id (backups, resource presets); `global` reads no
// configuration, so a profile without a folder serves.
resourcecmd::Kind CatalogueKind(const std::string& package, const std::string& service, const std::string& id_field,
                                const std::string& resource, bool global);

// A list of one page of --limit.
resourcecmd::ListSpec OnePage(const std::string& items, const std::string& method = "List");

}  // namespace cli::public_::mdb::engine
