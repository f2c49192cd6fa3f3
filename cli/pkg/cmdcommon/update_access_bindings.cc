#include "cli/pkg/cmdcommon/update_access_bindings.h"

#include <cstdio>
#include <cstdlib>

#include "cli/pkg/cmdcommon/internal/accessspec/access_binding.h"
#include "cli/pkg/cmdcommon/internal/accessspec/subject.h"
#include "cli/pkg/flags/binding.h"
#include "cli/pkg/flags/flag_groups.h"

namespace cli::cmdcommon {

UpdateAccessBindingsCmd::UpdateAccessBindingsCmd(::zarvok::cloud::access::AccessBindingAction action)
    : action_(action) {}

void UpdateAccessBindingsCmd::BindFlags(pkg::cmdline::FlagSet& command_flags) {
  flag_set_ = &command_flags;
  flags::CommandLineFlags fs(command_flags);
  command_flags.String(&role_, "role", "", "", accessspec::kRoleUsage);
  service_account_ = accessspec::SubjectServiceAccountDescription().BindFlag(fs);
  user_account_ = accessspec::SubjectUserAccountDescription().BindFlag(fs);
  command_flags.Bool(&all_authenticated_users_, "all-authenticated-users", "", false,
                     accessspec::kAllAuthenticatedUsersUsage);
  command_flags.String(&subject_, "subject", "", "", accessspec::kSubjectUsage);
}

fendral::errors::Error UpdateAccessBindingsCmd::Validate() const {
  ORU_RETURN_IF_ERROR(flags::ExactlyOneFlagChanged(*flag_set_, accessspec::SubjectFlagNames()));
  return accessspec::CheckSubjectBeforeLookups(service_account_->NamesObject() || user_account_->NamesObject(),
                                               all_authenticated_users_, subject_);
}

std::vector<resolver::ResolverPtr> UpdateAccessBindingsCmd::Resolvers(const config::Config& config) {
  return accessspec::AccountResolvers(config, *service_account_, *user_account_);
}

fendral::errors::Result<std::vector<::zarvok::cloud::access::AccessBindingDelta>> UpdateAccessBindingsCmd::Deltas() {
  if (action_ == ::zarvok::cloud::access::ACCESS_BINDING_ACTION_UNSPECIFIED) {
    std::fprintf(stderr, "action must be set manually\n");
    std::abort();
  }
  ResolveSubject();
  ORU_ASSIGN_OR_RETURN(auto subject, accessspec::ParseSubject(subject_));
  ::zarvok::cloud::access::AccessBindingDelta delta;
  delta.set_action(action_);
  delta.mutable_access_binding()->set_role_id(role_);
  *delta.mutable_access_binding()->mutable_subject() = std::move(subject);
  return std::vector<::zarvok::cloud::access::AccessBindingDelta>{std::move(delta)};
}

void UpdateAccessBindingsCmd::ResolveSubject() {
  subject_ = accessspec::SubjectText(service_account_->ID(), user_account_->ID(), all_authenticated_users_, subject_);
}

}  // namespace cli::cmdcommon
