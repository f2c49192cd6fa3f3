// Flags whose values fill request fields that the logs mask are secret flags:
// their values are hidden in parse errors, the trace log and the logged
// command line, as a password flag's are.
//
//   flags::StringMapVar(fs, &metadata_, "metadata", {}, usage);
//   flags::MarkSecretFilling(fs, "metadata", "zarvok.cloud.compute.v1.InstanceService.Create", "metadata");
#pragma once

#include <string>
#include <string_view>

#include "pkg/cmdline/flag.h"

namespace cli::flags {

// Whether a value filling the request field at the dotted `path` of `method`
// ("package.Service.Method") is a secret: the logs mask the field's values,
// or its messages hold anything masked (pkg::logutil::BindsSecret). False
// for a method or a path the schemas lack.
bool FillsSecret(std::string_view method, std::string_view path);

// Makes the flag a secret when its value fills such a field, as asked when
// its secrecy is wanted (pkg::cmdline::IsSecret), so that a run that never
// gives the flag looks nothing up.
void MarkSecretFilling(pkg::cmdline::Flag& flag, std::string method, std::string path);
// The same for the flag `name` of `fs`; a name `fs` lacks is left alone.
void MarkSecretFilling(pkg::cmdline::FlagSet& fs, std::string_view name, std::string method, std::string path);

}  // namespace cli::flags
