// The shared part of add-access-binding and remove-access-binding: the role
// and subject flags and the one delta the command sends. The embedding
// command fixes the action, adds its resource argument and calls its service.
//
//   UpdateAccessBindingsCmd update_{::zarvok::cloud::access::ADD};
//   ORU_RETURN_IF_ERROR(update_.Validate());
//   auto resolvers = update_.Resolvers(config);   // plus the resource's, in one Resolve
//   ORU_ASSIGN_OR_RETURN(auto deltas, update_.Deltas());
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/pkg/config/config.h"
#include "cli/pkg/resolver/arg.h"
#include "fendral/errors/error.h"
#include "pkg/cmdline/flag.h"
#include "zarvok/cloud/access/access.pb.h"

namespace cli::cmdcommon {

class UpdateAccessBindingsCmd {
 public:
  // The action is never a flag: the embedding command chooses it.
  explicit UpdateAccessBindingsCmd(::zarvok::cloud::access::AccessBindingAction action =
                                       ::zarvok::cloud::access::ACCESS_BINDING_ACTION_UNSPECIFIED);

  // --role, --service-account-id/-name, --user-account-id, --user-zarvok-login,
  // --all-authenticated-users, --subject. The set must outlive the command.
  void BindFlags(pkg::cmdline::FlagSet& flags);
  // Exactly one subject flag was given (an empty value counts), and what
  // the flags alone decide of the subject holds, before any lookup
  // (accessspec::CheckSubjectBeforeLookups).
  fendral::errors::Error Validate() const;
  // The service-account then the user-account resolver; one not given
  // resolves to nothing.
  std::vector<resolver::ResolverPtr> Resolvers(const config::Config& config);
  // The one delta of the command, after Resolvers ran. An unset action is a
  // programming error and aborts.
  fendral::errors::Result<std::vector<::zarvok::cloud::access::AccessBindingDelta>> Deltas();
  // Replaces the subject text by that of the resolved account, if any.
  void ResolveSubject();

 private:
  ::zarvok::cloud::access::AccessBindingAction action_;
  std::string role_;
  std::shared_ptr<resolver::Flag> service_account_;
  std::shared_ptr<resolver::Flag> user_account_;
  bool all_authenticated_users_ = false;
  std::string subject_;
  pkg::cmdline::FlagSet* flag_set_ = nullptr;
};

}  // namespace cli::cmdcommon
