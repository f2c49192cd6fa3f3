/*
 * Supplies the descriptors through which container commands accept a registry or repository by
 * name or id and other things by id alone, sharing one registry and one repository descriptor per
 * process while building a new kind on each IdOnlyKind call.
 */
#include "cli/pkg/cmdcommon/descriptions/folder_kind.h"
#include "cli/pkg/public/container/container.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::public_::container {

const resolver::Description& RegistryDescription() {
  // Held through a pointer that is never deleted, so no destructor runs at exit while other
  // statics may still refer to the object.
  static const resolver::Description* const kDesc =
      new resolver::Description(cmdcommon::descriptions::FolderKindDescription(
          "registry", "Registry name.", "Registry id.", sdk::sdkresolvers::RegistryResolver,
          resolver::RegistryArgResolver));
  return *kDesc;
}

const resolver::Description& RepositoryDescription() {
  static const resolver::Description* const kDesc = new resolver::Description{
      .Args = resolver::SimpleArgNames("repository"),
      .NameDescription = "Repository name.",
      .IDDescription = "Repository id.",
      .GetByNameResolver =
          [](const config::Config&, std::string* out, const std::string& name) {
            return sdk::sdkresolvers::RepositoryResolver(name, {sdk::sdkresolvers::Out(out)});
          },
      .GetByIDResolver =
          [](std::string* out, const std::string& id) {
            return resolver::RepositoryResolver(id, {sdk::sdkresolvers::Out(out)});
          },
  };
  return *kDesc;
}

// Each call allocates a kind and a description that are never freed, so callers bind the result to
// a function-local static and call this once.
const resourcecmd::Kind& IdOnlyKind(const std::string& kind_word, std::string id_usage, std::string service,
                                    std::string id_field, std::string resource) {
  const auto* description =
      new resolver::Description{.Args = resolver::SimpleArgNames(kind_word), .IDDescription = std::move(id_usage)};
  return *new resourcecmd::Kind{
      .description = description,
      .service = std::move(service),
      .id_field = std::move(id_field),
      .resource = std::move(resource),
      .naming = resourcecmd::Naming::kIdOnly,
  };
}

}  // namespace cli::public_::container
