// The scope of a list or create, and the request paths the parts of such a
// command set.
#pragma once

#include <string>
#include <vector>

#include <google/protobuf/message.h>

#include "cli/pkg/cmdcommon/organization.h"
#include "cli/pkg/config/config.h"
#include "cli/pkg/resourcecmd/field_values.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "cli/pkg/resourcecmd/reference_values.h"

namespace cli::resourcecmd::pieces {

using fendral::errors::Error;

// The scope value of a list or create. In a kind scoped by
// --organization-id the kind binds the flag and an organization scope takes
// the run's organization.
class ScopeValue {
 public:
  ScopeValue(Scope scope, bool kind_scoped) : scope_(std::move(scope)), kind_scoped_(kind_scoped) {}
  void BindFlags(pkg::cmdline::FlagSet& fs);
  // The scope's user error when it is empty and the scope says so.
  Error Apply(const config::Config& config, google::protobuf::Message& request) const;
  std::vector<std::string> Paths() const;

 private:
  Scope scope_;
  bool kind_scoped_;
  cmdcommon::OrganizationCmd organization_;
};

// The request paths of a list or create: the scope's, the extra ones (the
// name), the references' and the field rows', in this order.
std::vector<std::string> RequestPaths(const ScopeValue& scope, const std::vector<std::string>& extra,
                                      const ReferenceValues& refs, const FieldValues& fields);

}  // namespace cli::resourcecmd::pieces
