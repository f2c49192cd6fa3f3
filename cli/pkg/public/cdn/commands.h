// What the cdn subgroups share: their builders, the start of a run, the id
// lists of get and delete and the tables of the group's messages.
#pragma once

#include <vector>

#include "cli/pkg/config/config.h"
#include "cli/pkg/encoder/value.h"
#include "cli/pkg/framework/command.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/public/cdn/cdn.h"
#include "cli/pkg/resolver/arg.h"
#include "sdk/sdk.h"

namespace cli::public_::cdn {

framework::Command ResourceCommand();
framework::Command OriginCommand();
framework::Command OriginGroupCommand();
framework::Command ProviderCommand();
framework::Command CacheCommand();

void RegisterTables();

// The SDK, then, where the command needs it, the run's configuration.
struct RunStart {
  sdk::SDK* sdk = nullptr;
  config::Config config;

  fendral::errors::Error Load(const framework::Context& ctx, framework::Deps& deps, bool with_config = true);
};

// "limit has negative value" for a negative --limit.
fendral::errors::Error CheckLimit(int64_t limit);

// The first `limit` items of one reply (a limit of 0 keeps none).
template <class List>
void KeepFirst(List* items, int64_t limit) {
  if (items->size() > limit) items->DeleteSubrange(static_cast<int>(limit), items->size() - static_cast<int>(limit));
}

// Runs the one resolver of an id argument.
fendral::errors::Error ResolveOne(const framework::Context& ctx, sdk::SDK& sdk, resolver::ResolverPtr resolver);

// The ids of get and delete: the positional arguments, or the one --id;
// used as typed, nothing is looked up.
class IdList {
 public:
  explicit IdList(const resolver::Description& desc) : desc_(desc) {}
  void BindFlags(pkg::cmdline::FlagSet& fs);
  fendral::errors::Result<std::vector<std::string>> Collect(const framework::Context& ctx, sdk::SDK& sdk,
                                                            const framework::Args& args);

 private:
  const resolver::Description& desc_;
  resolver::MultipleObjectsNamelessArg arg_;
};

// A command's result: one message alone, several as a list.
template <class M>
encoder::Value OneOrList(const std::vector<M>& items) {
  if (items.size() == 1) return encoder::Value::Of(items.front());
  return encoder::Value::List(items);
}

}  // namespace cli::public_::cdn
