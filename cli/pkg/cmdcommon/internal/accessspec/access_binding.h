// One access binding as the set-access-bindings command reads it from a
// repeated --access-binding key=value spec, the collector of those specs, and
// the subject flags that the add and remove commands share with them.
//
//   auto specs = std::make_shared<AccessBindingsArray>();
//   flags::KeyValueFlagSetVar(fs, specs, "access-binding", "Access binding to set. ...");
//   for (const auto& b : specs->Values()) { b->ResolveSubject(); ORU_ASSIGN_OR_RETURN(auto m, b->Parse()); }
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/pkg/config/config.h"
#include "cli/pkg/flags/key_value_flag.h"
#include "cli/pkg/keyvalue/flag_set.h"
#include "cli/pkg/resolver/arg.h"
#include "fendral/errors/error.h"
#include "zarvok/cloud/access/access.pb.h"

namespace cli::cmdcommon::accessspec {

inline constexpr char kRoleUsage[] = "Binding role ID.";
inline constexpr char kAllAuthenticatedUsersUsage[] = "Access will be updated for all authenticated users";
inline constexpr char kSubjectUsage[] =
    "Subject whose access will be updated; in TYPE:ID format, e.g. userAccount:<ID>, serviceAccount:<ID>, "
    "system:<ID>.";

// The subject sources of which exactly one must be given, in the order the
// rule names them.
const std::vector<std::string>& SubjectFlagNames();

// The account descriptions with the usage texts of the subject flags; kept
// for the life of the program.
const resolver::Description& SubjectServiceAccountDescription();
const resolver::Description& SubjectUserAccountDescription();

// The two optional account resolvers of a subject (service account, then
// user account); an account pair that was not given resolves to nothing.
std::vector<resolver::ResolverPtr> AccountResolvers(const config::Config& config, resolver::Flag& service_account,
                                                     resolver::Flag& user_account);

// One --access-binding spec. Filled while its text is parsed, resolved with
// the command's other resolvers, then turned into the wire binding.
struct AccessBinding {
  std::string Role;
  std::shared_ptr<resolver::Flag> ServiceAccount;
  std::shared_ptr<resolver::Flag> UserAccount;
  bool AllAuthenticatedUsers = false;
  std::string Subject;

  // Declares the spec's properties on `fs` and keeps it for Validate.
  void BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs);
  // Exactly one subject source was named in the spec (an empty value counts).
  fendral::errors::Error Validate() const;
  // What the spec alone decides of its subject (CheckSubjectBeforeLookups),
  // before any account is looked up.
  fendral::errors::Error CheckSubject() const;
  // The binding of Role and the parsed Subject.
  fendral::errors::Result<::zarvok::cloud::access::AccessBinding> Parse() const;
  std::vector<resolver::ResolverPtr> Resolvers(const config::Config& config);
  // Replaces Subject by the text of the resolved account, if any.
  void ResolveSubject();

 private:
  std::shared_ptr<keyvalue::FlagSet> flag_set_;
};

// The key=value callback of --access-binding: one AccessBinding per
// occurrence, each with the property set its own text was parsed into.
class AccessBindingsArray : public flags::KeyValueCallback {
 public:
  void BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) override;
  void FlagsParsed() override;

  // The finished specs in command-line order.
  const std::vector<std::shared_ptr<AccessBinding>>& Values() const { return array_; }

 private:
  std::shared_ptr<AccessBinding> elem_;
  std::vector<std::shared_ptr<AccessBinding>> array_;
};

}  // namespace cli::cmdcommon::accessspec
