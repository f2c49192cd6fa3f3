#include "cli/pkg/public/logging/logging.h"
#include "cli/pkg/resolver/combinators.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::public_::logging {

namespace {

using NameLookup = decltype(&sdk::sdkresolvers::LogGroupResolver);
using IdLookup = decltype(&resolver::LogGroupResolver);

// A kind of the logging service: looked up by name in the profile's folder,
// or read by id.
resolver::Description Kind(resolver::ArgsDesc args, std::string name_description, std::string id_description,
                           NameLookup by_name, IdLookup by_id) {
  return resolver::Description{
      .Args = std::move(args),
      .NameDescription = std::move(name_description),
      .IDDescription = std::move(id_description),
      .GetByNameResolver =
          [by_name](const config::Config& config, std::string* out, const std::string& name) {
            return resolver::NameInFolderResolver(name, config.FolderID, by_name, {sdk::sdkresolvers::Out(out)});
          },
      .GetByIDResolver = [by_id](std::string* out,
                                 const std::string& id) { return by_id(id, {sdk::sdkresolvers::Out(out)}); },
  };
}

resolver::Description LogGroupKind(resolver::ArgsDesc args) {
  return Kind(std::move(args), "Log group name.", "Log group id.", sdk::sdkresolvers::LogGroupResolver,
              resolver::LogGroupResolver);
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

const resolver::Description& SinkDescription() {
  static const resolver::Description* const kDesc =
      new resolver::Description(Kind(resolver::SimpleArgNames("sink"), "Sink name.", "Sink id.",
                                     sdk::sdkresolvers::SinkResolver, resolver::SinkResolver));
  return *kDesc;
}

const resolver::Description& ExportDescription() {
  static const resolver::Description* const kDesc =
      new resolver::Description(Kind(resolver::SimpleArgNames("export"), "Export name.", "Export id.",
                                     sdk::sdkresolvers::ExportResolver, resolver::ExportResolver));
  return *kDesc;
}

}  // namespace cli::public_::logging
