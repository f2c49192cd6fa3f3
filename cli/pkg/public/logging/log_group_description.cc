#include "cli/pkg/public/logging/logging.h"
#include "cli/pkg/resolver/combinators.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::public_::logging {

const resolver::Description& LogGroupDescription() {
  static const resolver::Description* const kDesc = new resolver::Description{
      .Args = resolver::SimpleArgNames("log-group"),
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
  return *kDesc;
}

}  // namespace cli::public_::logging
