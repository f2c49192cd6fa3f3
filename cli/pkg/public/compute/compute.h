// The compute group's tree with its subgroups, and how disks, images and
// snapshots are named on the command line.
#pragma once

#include "cli/pkg/cmdcommon/labels.h"
#include "cli/pkg/framework/command.h"
#include "cli/pkg/resolver/arg.h"

namespace cli::public_::compute {

using cmdcommon::kLabelsUsage;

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
framework::Command ImageCMD();
framework::Command SnapshotCMD();
framework::Command ZoneCMD();
// connect-to-serial-port.
framework::Command SerialCMD();
framework::Command SshCMD();

}  // namespace cli::public_::compute
