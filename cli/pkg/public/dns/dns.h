// The dns group: zones with their visibility, labels, access bindings and
// operations, and the record sets inside a zone.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/pkg/framework/command.h"
#include "cli/pkg/resolver/arg.h"
#include "cli/pkg/resourcecmd/kind.h"

namespace cli::public_::dns {

framework::Command CMD();
// The zone subgroup, built by CMD.
framework::Command ZoneCMD();

// Zones: a positional name or id, --id and --name; a name is looked up in
// the profile's folder.
const resolver::Description& ZoneDescription();
const resourcecmd::Kind& ZoneKind();

// The zone commands that are not table rows.
std::shared_ptr<framework::BindRunner> ZoneCreateRunner();
std::shared_ptr<framework::BindRunner> ZoneUpdateRunner();
std::shared_ptr<framework::BindRunner> ZoneListRecordSetsRunner();
std::shared_ptr<framework::BindRunner> ZoneRecordsUpdateRunner();
std::shared_ptr<framework::BindRunner> ZoneRecordAddRunner();
std::shared_ptr<framework::BindRunner> ZoneRecordDeleteRunner();
std::shared_ptr<framework::BindRunner> ZoneRecordReplaceRunner();

// The text tables of zones, record sets and record changes; idempotent.
void RegisterOutput();

}  // namespace cli::public_::dns
