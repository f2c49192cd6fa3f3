/*
 * Builds the resolver descriptions that let the logging commands take a log group, sink or export
 * by id or by name. Each accessor makes its description on the first call and afterwards returns a
 * reference to that same object. The two log group accessors share one helper and differ only in
 * the argument and flag names they pass.
 */
#include "cli/pkg/cmdcommon/descriptions/folder_kind.h"
#include "cli/pkg/public/logging/logging.h"
#include "cli/pkg/resolver/combinators.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::public_::logging {

namespace {

using cmdcommon::descriptions::FolderKindDescription;

resolver::Description LogGroupKind(resolver::ArgsDesc args) {
  return FolderKindDescription(std::move(args), "Log group name.", "Log group id.", sdk::sdkresolvers::LogGroupResolver,
                               resolver::LogGroupResolver);
}

}  // namespace

const resolver::Description& LogGroupDescription() {
  // The object is never deleted, so references and addresses taken from it stay valid until the
  // process ends, static destructors included.
  static const resolver::Description* const kDesc = new resolver::Description(LogGroupKind(resolver::SimpleArgNames("log-group")));
  return *kDesc;
}

const resolver::Description& LogGroupForDplDescription() {
  static const resolver::Description* const kDesc = new resolver::Description(LogGroupKind(
      {.ArgName = "group", .Short = {"group-id", "group-name"}, .Full = {"group-id", "group-name"}}));
  return *kDesc;
}

const resolver::Description& SinkDescription() {
  static const resolver::Description* const kDesc = new resolver::Description(
      FolderKindDescription("sink", "Sink name.", "Sink id.", sdk::sdkresolvers::SinkResolver, resolver::SinkResolver));
  return *kDesc;
}

const resolver::Description& ExportDescription() {
  static const resolver::Description* const kDesc = new resolver::Description(FolderKindDescription(
      "export", "Export name.", "Export id.", sdk::sdkresolvers::ExportResolver, resolver::ExportResolver));
  return *kDesc;
}

}  // namespace cli::public_::logging
