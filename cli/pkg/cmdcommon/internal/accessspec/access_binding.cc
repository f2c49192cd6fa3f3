#include "cli/pkg/cmdcommon/internal/accessspec/access_binding.h"

#include "cli/pkg/cmdcommon/descriptions/account_description.h"
#include "cli/pkg/cmdcommon/internal/accessspec/subject.h"
#include "cli/pkg/flags/flag_groups.h"

namespace cli::cmdcommon::accessspec {

namespace {

const resolver::Description* WithUsage(const resolver::Description& desc, const char* usage) {
  auto* copy = new resolver::Description(desc);
  copy->NameDescription = usage;
  copy->IDDescription = usage;
  return copy;
}

}  // namespace

const std::vector<std::string>& SubjectFlagNames() {
  static const std::vector<std::string>* const kNames = new std::vector<std::string>{
      "subject", "service-account-id", "service-account-name", "user-account-id", "user-zarvok-login",
      "all-authenticated-users",
  };
  return *kNames;
}

const resolver::Description& SubjectServiceAccountDescription() {
  static const resolver::Description* const kDesc =
      WithUsage(descriptions::ServiceAccountDescription(), "Service account, whose access will be updated.");
  return *kDesc;
}

const resolver::Description& SubjectUserAccountDescription() {
  static const resolver::Description* const kDesc =
      WithUsage(descriptions::UserAccountDescription(), "User account, whose access will be updated.");
  return *kDesc;
}

std::vector<resolver::ResolverPtr> AccountResolvers(const config::Config& config, resolver::Flag& service_account,
                                                     resolver::Flag& user_account) {
  std::vector<resolver::ResolverPtr> out;
  out.push_back(service_account.Resolver(config, {resolver::Optional()}));
  out.push_back(user_account.Resolver(config, {resolver::Optional()}));
  return out;
}

void AccessBinding::BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) {
  flag_set_ = fs;
  fs->StringVar(&Role, "role", "", kRoleUsage);
  ServiceAccount = SubjectServiceAccountDescription().BindFlag(*fs);
  UserAccount = SubjectUserAccountDescription().BindFlag(*fs);
  fs->BoolVar(&AllAuthenticatedUsers, "all-authenticated-users", false, kAllAuthenticatedUsersUsage);
  fs->StringVar(&Subject, "subject", "", kSubjectUsage);
}

fendral::errors::Error AccessBinding::Validate() const {
  return flags::ExactlyOneFlagChanged(*flag_set_, SubjectFlagNames());
}

fendral::errors::Error AccessBinding::CheckSubject() const {
  return CheckSubjectBeforeLookups(ServiceAccount->NamesObject() || UserAccount->NamesObject(), AllAuthenticatedUsers,
                                   Subject);
}

fendral::errors::Result<::zarvok::cloud::access::AccessBinding> AccessBinding::Parse() const {
  ORU_ASSIGN_OR_RETURN(auto subject, ParseSubject(Subject));
  ::zarvok::cloud::access::AccessBinding binding;
  binding.set_role_id(Role);
  *binding.mutable_subject() = std::move(subject);
  return binding;
}

std::vector<resolver::ResolverPtr> AccessBinding::Resolvers(const config::Config& config) {
  return AccountResolvers(config, *ServiceAccount, *UserAccount);
}

void AccessBinding::ResolveSubject() {
  Subject = SubjectText(ServiceAccount->ID(), UserAccount->ID(), AllAuthenticatedUsers, Subject);
}

void AccessBindingsArray::BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) {
  elem_ = std::make_shared<AccessBinding>();
  elem_->BindFlags(fs);
}

void AccessBindingsArray::FlagsParsed() { array_.push_back(std::move(elem_)); }

}  // namespace cli::cmdcommon::accessspec
