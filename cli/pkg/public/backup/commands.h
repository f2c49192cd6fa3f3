// What the backup subgroups share: their builders, the descriptions of the
// two kinds named on the command line, the id arguments, the start of a run
// and how collected messages become a result.
#pragma once

#include <string>
#include <vector>

#include "cli/pkg/encoder/value.h"
#include "fendral/errors/wrapper.h"
#include "cli/pkg/framework/command.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/resolver/arg.h"
#include "sdk/sdk.h"

namespace cli::public_::backup {

framework::Command ResourceCommand();
framework::Command BackupCommand();
framework::Command PolicyCommand();

void RegisterTables();

const resolver::Description& ResourceDescription();
const resolver::Description& PolicyDescription();

inline constexpr const char* kPackage = "zarvok.cloud.backup.v1.";

// A leaf of the group: the verb part of its use line, then
// " [Flags...] [Global Flags...]".
framework::Command Leaf(const std::string& verb, std::string short_help,
                        std::shared_ptr<framework::BindRunner> runner);

// The SDK; a failure is "getting sdk: " and its cause.
fendral::errors::Result<sdk::SDK*> SetupSDK(const framework::Context& ctx, framework::Deps& deps);

// "limit has negative value" for a negative --limit.
fendral::errors::Error CheckLimit(int64_t limit);

// One id: the first positional argument, or --id; used as typed.
class OneId {
 public:
  explicit OneId(const resolver::Description& desc) : desc_(desc) {}
  void BindFlags(pkg::cmdline::FlagSet& fs) { arg_ = desc_.BindNamelessArg(fs); }
  // The resolver's message unprefixed.
  fendral::errors::Result<std::string> Resolve(const framework::Context& ctx, sdk::SDK& sdk,
                                               const framework::Args& args);

 private:
  const resolver::Description& desc_;
  std::shared_ptr<resolver::NamelessArg> arg_;
};

// Several ids: the positional arguments, or the one --id.
class ManyIds {
 public:
  explicit ManyIds(const resolver::Description& desc) : desc_(desc) {}
  void BindFlags(pkg::cmdline::FlagSet& fs);
  // A bad argument is "resolving ids: " and the resolver's message.
  fendral::errors::Result<std::vector<std::string>> Resolve(const framework::Context& ctx, sdk::SDK& sdk,
                                                            const framework::Args& args);

 private:
  const resolver::Description& desc_;
  resolver::MultipleObjectsNamelessArg arg_;
};

// Nothing for no item, the message for one, the list for more.
template <class M>
encoder::Value Collected(const std::vector<M>& items) {
  if (items.empty()) return encoder::Value();
  if (items.size() == 1) return encoder::Value::Of(items.front());
  return encoder::Value::List(items);
}

// One fetch per id, in order; the first error ends it.
template <class M, class Fetch>
fendral::errors::Result<encoder::Value> FetchEach(const std::vector<std::string>& ids, Fetch fetch) {
  std::vector<M> found;
  for (const auto& id : ids) {
    ORU_ASSIGN_OR_RETURN(M item, fetch(id));
    found.push_back(std::move(item));
  }
  return Collected(found);
}

}  // namespace cli::public_::backup
