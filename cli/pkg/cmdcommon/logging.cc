/*
 * Finds a folder's default log group by running one name resolver through the SDK and returning
 * the id it produced.
 */
#include "cli/pkg/cmdcommon/logging.h"

#include "cli/pkg/resolver/combinators.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::cmdcommon {

namespace {
constexpr char kDefaultGroupName[] = "default";
}  // namespace

fendral::errors::Result<std::string> ResolveDefaultGroupID(const pkg::context::Context& ctx, sdk::SDK& sdk,
                                                           const std::string& folder_id) {
  std::string id;
  auto resolver = resolver::NameInFolderResolver(
      kDefaultGroupName, folder_id, sdk::sdkresolvers::ConstructorOf(sdk::sdkresolvers::NameKindOf("LogGroupResolver")),
      {sdk::sdkresolvers::Out(&id)});
  // The resolver writes through the pointer given to Out, so `id` is the answer only once Resolve
  // has succeeded.
  if (fendral::errors::Error err = sdk.Resolve(ctx, {resolver.get()})) return err;
  return id;
}

}  // namespace cli::cmdcommon
