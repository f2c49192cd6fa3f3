#include "cli/pkg/public/serverless/functions/functiondesc/function_description.h"

#include "cli/pkg/resolver/combinators.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::public_::serverless::functions::functiondesc {

const resolver::Description& FunctionDescription() {
  static const resolver::Description* const kDesc = new resolver::Description{
      .Args = resolver::SimpleArgNames("function"),
      .NameDescription = "Function name.",
      .IDDescription = "Function id.",
      .GetByNameResolver =
          [](const config::Config& config, std::string* out, const std::string& name) {
            return resolver::NameInFolderResolver(name, config.FolderID, sdk::sdkresolvers::FunctionResolver,
                                                  {sdk::sdkresolvers::Out(out)});
          },
      .GetByIDResolver = [](std::string* out,
                            const std::string& id) { return resolver::FunctionArgResolver(id, {sdk::sdkresolvers::Out(out)}); },
  };
  return *kDesc;
}

}  // namespace cli::public_::serverless::functions::functiondesc
