// The rules file of a lifecycle policy: a JSON array of rule objects, read
// into the rules sent to the service.
//
//   [{"description": "old builds", "expire_period": "48h", "tag_regexp": ".*",
//     "untagged": true, "retained_top": 5}]
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fendral/errors/error.h"
#include "google/protobuf/duration.pb.h"
#include "zarvok/cloud/containerregistry/v1/lifecycle_policy.pb.h"

namespace cli::public_::container {

// The whole text of a rules file: an array of objects (JSON null: no rules),
// keys matched without regard to letter case, other keys ignored.
fendral::errors::Result<std::vector<::zarvok::cloud::containerregistry::v1::LifecycleRule>> ParseRules(
    std::string_view text);

// The file at `path` read whole, then ParseRules.
fendral::errors::Result<std::vector<::zarvok::cloud::containerregistry::v1::LifecycleRule>> ReadRulesFile(
    const std::string& path);

// An expiry period: empty gives none; "<n>d" counts days of 86400 seconds;
// anything else is a duration ("48h", "1h30m").
fendral::errors::Result<std::optional<google::protobuf::Duration>> ParseExpirePeriod(std::string_view text);

}  // namespace cli::public_::container
