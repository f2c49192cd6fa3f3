// The commands shared by the API-key and access-key subgroups: get, list,
// create and delete of a service account's static key, over a traits type
// that names the service, its messages and the words of its messages.
//
//   Command{.use = "get ...", .bind_runner = std::make_shared<StaticKeyGet<ApiKeyTraits>>()}
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <google/protobuf/descriptor.h>

#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/cmdcommon/descriptions/account_description.h"
#include "cli/pkg/encoder/value.h"
#include "cli/pkg/flags/binding.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/framework/command.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/resolver/arg.h"
#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/each_cmds.h"
#include "cli/pkg/resourcecmd/read_cmds.h"
#include "cli/pkg/resourcecmd/wrappers.h"
#include "pkg/protofield/protofield.h"
#include "sdk/sdk.h"

namespace cli::public_::iam::internal {

// What a traits type gives (see api_key.cc):
//   Client, Resource, GetRequest, CreateRequest, DeleteRequest;
//   ClientOf(sdk), the client from the SDK's IAM group;
//   CreatedID(create response), the new key's id;
//   kService (full name), kWord ("api key"), kGroup ("api-key"), kIdField ("api_key_id"),
//   kIdUsage, kDescriptionUsage, kItemsField ("api_keys") and
//   kServiceAccountOptional.

using pkg::protofield::SetString;

// The key ids of get and delete: the positional arguments or --id.
template <class T>
class KeyCmdMultiple {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) { fs.String(&id_, "id", "", "", T::kIdUsage); }

  fendral::errors::Result<std::vector<std::string>> KeyIDs(const framework::Args& args) const {
    if (!args.empty() && !id_.empty()) {
      return framework::clierrors::Newf("{} id should be specified via --id flag or positional argument, but got both",
                                        T::kWord);
    }
    if (!args.empty()) return args;
    if (!id_.empty()) return std::vector<std::string>{id_};
    return framework::clierrors::Newf("{} id should be specified via --id flag or positional argument", T::kWord);
  }

 private:
  std::string id_;
};

// The service account of list and create, optional or required by the traits.
template <class T>
class KeyServiceAccountCmd {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) {
    flags::CommandLineFlags flags(fs);
    service_account_ = cmdcommon::descriptions::ServiceAccountDescription().BindFlag(flags);
  }

  fendral::errors::Result<std::string> ServiceAccountID(const framework::Context& ctx, sdk::SDK& sdk,
                                                        const config::Config& config) {
    std::vector<resolver::Option> options;
    if (T::kServiceAccountOptional) options.push_back(resolver::Optional());
    std::vector<resolver::ResolverPtr> resolvers;
    resolvers.push_back(service_account_->Resolver(config, options));
    ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, sdk, resolvers));
    return service_account_->ID();
  }

 private:
  std::shared_ptr<resolver::Flag> service_account_;
};

template <class T>
std::string MethodOf(const char* method) {
  return fmt::format("{}.{}", T::kService, method);
}

template <class T>
class StaticKeyGet : public framework::BindRunner, public resourcecmd::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override { keys_.BindFlags(fs); }

  fendral::errors::Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                                              const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(std::vector<std::string> ids, keys_.KeyIDs(args));
    ORU_ASSIGN_OR_RETURN(auto requests, resourcecmd::EachRequest<typename T::GetRequest>(ids, T::kIdField));
    std::vector<typename T::Resource> found;
    for (const auto& request : requests) {
      ORU_ASSIGN_OR_RETURN(typename T::Resource key, T::ClientOf(*sdk).Get(ctx, request));
      found.push_back(std::move(key));
    }
    if (found.size() == 1) return encoder::Value::Of(found.front());
    return encoder::Value::List(found);
  }

  std::vector<resourcecmd::MethodUse> Uses() const override {
    return {{.method = MethodOf<T>("Get"), .request_fields = {T::kIdField}}};
  }

 private:
  KeyCmdMultiple<T> keys_;
};

// The list: the service account's flags before --limit.
template <class T>
std::shared_ptr<framework::BindRunner> StaticKeyList() {
  return resourcecmd::InOrder(
             resourcecmd::List({.service = T::kService},
                               {.items_field = T::kItemsField,
                                .references = {{.description = &cmdcommon::descriptions::ServiceAccountDescription(),
                                                .path = "service_account_id",
                                                .optional = T::kServiceAccountOptional}}}),
             {"service-account-id", "service-account-name"});
}

// The response holds the key's secret: it goes to standard output once and
// is hidden from the trace log.
template <class T>
class StaticKeyCreate : public framework::BindRunner, public resourcecmd::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    service_account_.BindFlags(fs);
    fs.String(&description_, "description", "", "", T::kDescriptionUsage);
  }

  fendral::errors::Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                                              const framework::Args&) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    ORU_ASSIGN_OR_RETURN(std::string account, service_account_.ServiceAccountID(ctx, *sdk, config));
    typename T::CreateRequest request;
    request.set_service_account_id(account);
    request.set_description(description_);
    ORU_ASSIGN_OR_RETURN(auto response, T::ClientOf(*sdk).Create(ctx, request));
    // The secret is only ever printed: a run that cannot print it leaves a
    // key that nobody can use, and says so.
    const std::string id = T::CreatedID(response);
    return encoder::Value::Of(response).AsSecret().WithLostOutputNote(
        fmt::format("{} '{}' was created, but its secret was not printed; delete the key with '{} iam {} delete {}' "
                    "and create a new one",
                    T::kWord, id, buildtype::GetParams().BinName, T::kGroup, id));
  }

  std::vector<resourcecmd::MethodUse> Uses() const override {
    return {{.method = MethodOf<T>("Create"),
             .request_fields = {"service_account_id", "description"},
             .reply_fields = {"secret"},
             .fills = {{"description", "description"}}}};
  }

 private:
  KeyServiceAccountCmd<T> service_account_;
  std::string description_;
};

// Sends the deletions one after another without waiting for them.
template <class T>
class StaticKeyDelete : public framework::BindRunner, public resourcecmd::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override { keys_.BindFlags(fs); }

  fendral::errors::Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                                              const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(std::vector<std::string> ids, keys_.KeyIDs(args));
    ORU_ASSIGN_OR_RETURN(auto requests, resourcecmd::EachRequest<typename T::DeleteRequest>(ids, T::kIdField));
    for (const auto& request : requests) ORU_RETURN_IF_ERROR(T::ClientOf(*sdk).Delete(ctx, request));
    return encoder::Value();
  }

  std::vector<resourcecmd::MethodUse> Uses() const override {
    return {{.method = MethodOf<T>("Delete"), .request_fields = {T::kIdField}}};
  }

 private:
  KeyCmdMultiple<T> keys_;
};

}  // namespace cli::public_::iam::internal
