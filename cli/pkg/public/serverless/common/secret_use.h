// The --secret uses of a function version or a container revision: each a
// secret, named by exactly one of its id and its name, a key of it and the
// environment variable it is loaded to, and the version to mount, the one
// given or else the secret's current one.
//
//   auto secrets = std::make_shared<SecretUses>();
//   flags::KeyValueFlagSetVar(fs, secrets, "secret", "Version secret.");
//   ...  (names looked up into each use's id)
//   ORU_ASSIGN_OR_RETURN(std::string version, SecretVersion(ctx, sdk, *spec.value, *spec.properties));
#pragma once

#include <string>

#include "cli/pkg/flags/key_value_flag.h"
#include "cli/pkg/keyvalue/flag_set.h"
#include "fendral/errors/error.h"
#include "pkg/context/context.h"
#include "sdk/sdk.h"

namespace cli::public_::serverless::common {

// One --secret use as typed (its id the looked-up one once a name is).
struct SecretUse {
  std::string name;
  std::string id;
  std::string version_id;
  std::string key;
  std::string environment_variable;
};

// The uses of one --secret flag, with the keys name, id, version-id, key and
// environment-variable. What a use's keys tell by themselves is checked with
// the command's flags, before anything is looked up, in this order: exactly
// one of id and name, then key, then environment-variable given; a refusal
// is the user error "flag --secret " and the rule's message.
class SecretUses : public flags::KeyValueSpecs<SecretUse> {
 public:
  SecretUses();
  fendral::errors::Error Check() const override;
};

// The version to mount of the use whose properties are `given`: its
// version-id, or without one the secret `use.id` (a name looked up already)
// asked for its current version, one call. A secret without a current
// version is a user error; a failed call is the call's error.
fendral::errors::Result<std::string> SecretVersion(const pkg::context::Context& ctx, sdk::SDK& sdk,
                                                   const SecretUse& use, const keyvalue::FlagSet& given);

}  // namespace cli::public_::serverless::common
