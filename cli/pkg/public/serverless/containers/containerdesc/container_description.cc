#include "cli/pkg/public/serverless/containers/containerdesc/container_description.h"

#include "cli/pkg/resolver/combinators.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::public_::serverless::containers::containerdesc {

const resolver::Description& ContainerDescription() {
  static const resolver::Description* const kDesc = new resolver::Description{
      .Args = resolver::SimpleArgNames("container"),
      .NameDescription = "Container name.",
      .IDDescription = "Container id.",
      .GetByNameResolver =
          [](const config::Config& config, std::string* out, const std::string& name) {
            return resolver::NameInFolderResolver(name, config.FolderID, sdk::sdkresolvers::ContainerResolver,
                                                  {sdk::sdkresolvers::Out(out)});
          },
      .GetByIDResolver =
          [](std::string* out, const std::string& id) {
            return resolver::ContainerArgResolver(id, {sdk::sdkresolvers::Out(out)});
          },
  };
  return *kDesc;
}

}  // namespace cli::public_::serverless::containers::containerdesc
