#include "cli/pkg/cmdcommon/descriptions/folder_kind.h"

#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::cmdcommon::descriptions {

resolver::Description FolderKindDescription(const std::string& kind, std::string name_usage, std::string id_usage,
                                            resolver::NameResolverConstructor by_name, IDResolverConstructor by_id) {
  return FolderKindDescription(resolver::SimpleArgNames(kind), std::move(name_usage), std::move(id_usage),
                               std::move(by_name), by_id);
}

resolver::Description FolderKindDescription(resolver::ArgsDesc args, std::string name_usage, std::string id_usage,
                                            resolver::NameResolverConstructor by_name, IDResolverConstructor by_id) {
  return resolver::Description{
      .Args = std::move(args),
      .NameDescription = std::move(name_usage),
      .IDDescription = std::move(id_usage),
      .GetByNameResolver =
          [by_name](const config::Config& config, std::string* out, const std::string& name) {
            return resolver::NameInFolderResolver(name, config.FolderID, by_name, {sdk::sdkresolvers::Out(out)});
          },
      .GetByIDResolver = [by_id](std::string* out,
                                 const std::string& id) { return by_id(id, {sdk::sdkresolvers::Out(out)}); },
  };
}

}  // namespace cli::cmdcommon::descriptions
