// Flags whose values fill request fields that the logs mask are secret flags:
// their values are hidden in parse errors, the trace log and the logged
// command line, as a password flag's are.
//
//   flags::StringMapVar(fs, &metadata_, "metadata", {}, usage);
//   flags::MarkSecretFilling(fs, "metadata", "zarvok.cloud.compute.v1.InstanceService.Create", "metadata");
#pragma once

#include <string_view>

#include "pkg/cmdline/flag.h"

namespace cli::flags {

// Whether a value filling the request field at the dotted `path` of `method`
// ("package.Service.Method") is a secret: the logs mask the field's values,
// or its messages hold anything masked (pkg::logutil::BindsSecret). False
// for a method or a path the schemas lack.
bool FillsSecret(std::string_view method, std::string_view path);

// Marks the flag `name` of `fs` a secret when its value fills such a field;
// a name `fs` lacks is left alone.
void MarkSecretFilling(pkg::cmdline::FlagSet& fs, std::string_view name, std::string_view method,
                       std::string_view path);

}  // namespace cli::flags
