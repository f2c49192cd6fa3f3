#include "cli/pkg/public/logging/logging.h"
#include "cli/pkg/resolver/combinators.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::public_::logging {

namespace {

resolver::Description LogGroupKind(resolver::ArgsDesc args) {
  return resolver::Description{
      .Args = std::move(args),
      .NameDescription = "Log group name.",
      .IDDescription = "Log group id.",
      .GetByNameResolver =
          [](const config::Config& config, std::string* out, const std::string& name) {
            return resolver::NameInFolderResolver(name, config.FolderID, sdk::sdkresolvers::LogGroupResolver,
                                                  {sdk::sdkresolvers::Out(out)});
          },
      .GetByIDResolver =
          [](std::string* out, const std::string& id) {
            return resolver::LogGroupResolver(id, {sdk::sdkresolvers::Out(out)});
          },
  };
}

}  // namespace

const resolver::Description& LogGroupDescription() {
  static const resolver::Description* const kDesc = new resolver::Description(LogGroupKind(resolver::SimpleArgNames("log-group")));
  return *kDesc;
}

const resolver::Description& LogGroupForDplDescription() {
  static const resolver::Description* const kDesc = new resolver::Description(LogGroupKind(
      {.ArgName = "group", .Short = {"group-id", "group-name"}, .Full = {"group-id", "group-name"}}));
  return *kDesc;
}

}  // namespace cli::public_::logging
