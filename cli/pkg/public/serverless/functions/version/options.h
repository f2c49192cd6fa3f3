// The option groups of version create: named service accounts, secrets,
// storage mounts, log options and asynchronous invocation, each turned into
// its field of the create request once the flags are parsed.
#pragma once

#include <memory>
#include <string>

#include "cli/pkg/config/config.h"
#include "cli/pkg/flags/key_value_flag.h"
#include "cli/pkg/framework/command.h"
#include "cli/pkg/public/serverless/common/secret_use.h"
#include "cli/pkg/resourcecmd/extra.h"
#include "sdk/sdk.h"
#include "zarvok/cloud/serverless/functions/v1/function_service.pb.h"

namespace cli::public_::serverless::functions::version {

// One use of --add-service-account.
struct namedServiceAccount {
  std::string alias;
  std::string serviceAccountID;
  std::string serviceAccountName;
};

// One use of --storage-mounts.
struct storageMount {
  std::string mountPoint;
  std::string bucket;
  std::string prefix;
  bool readOnly = true;
};

class OptionGroups {
 public:
  // Binds --add-service-account, --secret, --storage-mounts, the six log
  // flags and the six asynchronous-invocation flags, in that order.
  void BindFlags(pkg::cmdline::FlagSet& fs);

  // What the groups' flags tell by themselves, before anything is looked
  // up: one log destination at most, and an asynchronous target's two flags
  // together.
  fendral::errors::Error Before() const;

  // Fills the request's named service accounts, secrets, storage mounts,
  // log options and asynchronous invocation, in that order; names are
  // looked up in the profile's folder (a log folder in its cloud) and a
  // secret without a version is pinned to its current one. The first error
  // ends it.
  fendral::errors::Error Fill(const framework::Context& ctx, framework::Deps& deps, sdk::SDK& sdk,
                              const config::Config& config,
                              ::zarvok::cloud::serverless::functions::v1::CreateFunctionVersionRequest& request);

  // The request paths Fill sets, for the self-check.
  static std::vector<std::string> Paths();
  // Its flags that fill a request field, and the field.
  static std::vector<std::pair<std::string, std::string>> Fills();

 private:
  fendral::errors::Error ServiceAccounts(const framework::Context& ctx, sdk::SDK& sdk, const config::Config& config,
                                         ::zarvok::cloud::serverless::functions::v1::CreateFunctionVersionRequest& r);
  fendral::errors::Error Secrets(const framework::Context& ctx, sdk::SDK& sdk, const config::Config& config,
                                 ::zarvok::cloud::serverless::functions::v1::CreateFunctionVersionRequest& r);
  void StorageMounts(::zarvok::cloud::serverless::functions::v1::CreateFunctionVersionRequest& r) const;
  fendral::errors::Error AsyncInvocation(
      ::zarvok::cloud::serverless::functions::v1::CreateFunctionVersionRequest& r) const;

  // The uses of --add-service-account; what their keys tell (exactly one of
  // id and name, an alias, each alias once) is checked with the command's
  // flags, before anything is looked up.
  class AccountSpecs : public flags::KeyValueSpecs<namedServiceAccount> {
   public:
    using KeyValueSpecs::KeyValueSpecs;
    fendral::errors::Error Check() const override;
  };
  using MountSpecs = flags::KeyValueSpecs<storageMount>;
  std::shared_ptr<AccountSpecs> accounts_;
  std::shared_ptr<common::SecretUses> secrets_;
  std::shared_ptr<MountSpecs> mounts_;
  std::shared_ptr<resourcecmd::Extra> log_options_;

  pkg::cmdline::FlagSet* fs_ = nullptr;
  int64_t retries_ = 0;
  std::string async_service_account_;
  std::string success_arn_;
  std::string success_account_;
  std::string failure_arn_;
  std::string failure_account_;
};

}  // namespace cli::public_::serverless::functions::version
