// The compute group: disk types and zones so far, and how disks, images and
// snapshots are named on the command line.
#pragma once

#include "cli/pkg/framework/command.h"
#include "cli/pkg/resolver/arg.h"

namespace cli::public_::compute {

framework::Command CMD();

const resolver::Description& DiskDescription();
const resolver::Description& ImageDescription();
const resolver::Description& SnapshotDescription();

// The subgroups, built by CMD.
framework::Command DiskCMD();
// The disk create and relocate commands, built apart for their size, source
// and placement rules.
std::shared_ptr<framework::BindRunner> DiskCreateRunner();
std::shared_ptr<framework::BindRunner> DiskRelocateRunner();
framework::Command DiskTypeCMD();
framework::Command ZoneCMD();

}  // namespace cli::public_::compute
