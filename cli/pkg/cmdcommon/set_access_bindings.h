// The shared part of a set-access-bindings command: the repeated
// --access-binding spec, the confirmation that all current bindings go, and
// the wire bindings built after the accounts are resolved. The embedding
// command adds its resource argument and calls its service.
//
//   ORU_RETURN_IF_ERROR(set_.Validate());
//   ORU_ASSIGN_OR_RETURN(bool proceed, set_.Confirm(deps));
//   if (!proceed) return encoder::Value::None();
//   auto resolvers = set_.Resolvers(config);   // plus the resource's, in one Resolve
//   ORU_ASSIGN_OR_RETURN(auto bindings, set_.AccessBindings());
#pragma once

#include <memory>
#include <vector>

#include "cli/pkg/cmdcommon/internal/accessspec/access_binding.h"
#include "cli/pkg/config/config.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/resolver/arg.h"
#include "fendral/errors/error.h"
#include "pkg/cmdline/flag.h"
#include "zarvok/cloud/access/access.pb.h"

namespace cli::cmdcommon {

class SetAccessBindingsCmd {
 public:
  // --access-binding (repeatable key=value spec), --yes/-y.
  void BindFlags(pkg::cmdline::FlagSet& flags);
  // The first spec, in command-line order, that breaks the exactly-one rule
  // or gives a subject that is not TYPE:ID (after "flag --access-binding").
  fendral::errors::Error Validate() const;
  // true: go on; false with no error: the user declined ("The operation was
  // canceled." already printed). A run that cannot ask only warns.
  fendral::errors::Result<bool> Confirm(framework::Deps& deps) const;
  // For each --access-binding entry, its service-account then its user-account resolver; an entry
  // is a resolver that yields nothing when the spec did not name the account.
  std::vector<resolver::ResolverPtr> Resolvers(const config::Config& config);
  // The bindings in spec order, after Resolvers ran; no specs give none.
  fendral::errors::Result<std::vector<::zarvok::cloud::access::AccessBinding>> AccessBindings();

 private:
  std::shared_ptr<accessspec::AccessBindingsArray> access_bindings_ =
      std::make_shared<accessspec::AccessBindingsArray>();
  bool confirmation_ = false;
};

}  // namespace cli::cmdcommon
