// The `bind-file` group of `dns` and its one command, which turns a zone
// file into Terraform text on standard output; no configuration, no SDK.
//
//   oru dns bind-file migrate-to-terraform db.zone --domain zone.test
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "cli/pkg/framework/command.h"
#include "cli/pkg/public/dns/bindfile/terraform.h"
#include "fendral/errors/error.h"

namespace cli::public_::dns::bindfile {

// "bind-file", aliases "master-file" and "zone-file".
framework::Command BindCommand();

// The domain of the last "$ORIGIN <name>" line of the file, empty when none;
// a name that is not UTF-8 is refused at its line (LineError).
fendral::errors::Result<std::string> GetDomain(const std::string& path);

// The Terraform text of a zone file's contents: `domain` is the initial
// origin (absolute), `zone_name` the zone's resource name. On any error
// there is no text.
fendral::errors::Result<std::string> ConvertZoneFile(const std::string& path, std::string_view text,
                                                     const ZoneText& domain, const ZoneText& zone_name,
                                                     const std::set<uint16_t>& excluded);

}  // namespace cli::public_::dns::bindfile
