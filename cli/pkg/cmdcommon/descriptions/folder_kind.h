// The description of a kind that is named by id or by name, a name being
// looked up in the profile's folder.
#pragma once

#include <string>

#include "cli/pkg/resolver/arg.h"
#include "cli/pkg/resolver/combinators.h"

namespace cli::cmdcommon::descriptions {

// The kind's by-id resolver: fetches the object to confirm it exists.
using resolver::IDResolverConstructor;

// `kind`: the kind word ("disk"), which gives --id/--name and the full
// --<kind>-id/--<kind>-name; `by_name` finds a name in the profile's folder.
resolver::Description FolderKindDescription(const std::string& kind, std::string name_usage, std::string id_usage,
                                            resolver::NameResolverConstructor by_name, IDResolverConstructor by_id);
// The same with flag names of the kind's own.
resolver::Description FolderKindDescription(resolver::ArgsDesc args, std::string name_usage, std::string id_usage,
                                            resolver::NameResolverConstructor by_name, IDResolverConstructor by_id);

}  // namespace cli::cmdcommon::descriptions
