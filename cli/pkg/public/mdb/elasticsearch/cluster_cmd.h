// What the group's commands share: how a cluster is named on the command
// line, the engine row, the admin password of create, restore and update,
// and the text lines of the two logs.
#pragma once

#include <memory>
#include <string>

#include "cli/pkg/framework/command.h"
#include "cli/pkg/public/mdb/internal/engine/engine.h"
#include "cli/pkg/resolver/arg.h"
#include "cli/pkg/resourcecmd/extra.h"

namespace cli::public_::mdb::elasticsearch {

#define ES_PACKAGE "zarvok.cloud.mdb.elasticsearch.v1."

// The subgroups the group builds itself.
framework::Command ClusterCMD();
framework::Command BackupCMD();
framework::Command ExtensionCMD();

const resolver::Description& ClusterDescription();
const engine::Engine& ElasticsearchEngine();

// The admin password of create and restore (`required`: none is an error)
// and of update (set, and masked, only when a password flag was given);
// the edition of the request is checked after it.
std::shared_ptr<resourcecmd::Extra> AdminPassword(bool required);
// The hidden --service-account, another name of --service-account-id.
std::shared_ptr<resourcecmd::Extra> HiddenServiceAccount();

// A cluster's data-node settings without their default and effective views.
fendral::errors::Error ShortenConfig(google::protobuf::Message& cluster);

std::string FormatElasticsearchLogLine(const engine::LogRecord& record);
std::string FormatKibanaLogLine(const engine::LogRecord& record);

}  // namespace cli::public_::mdb::elasticsearch
