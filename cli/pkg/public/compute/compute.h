// The compute group's tree with its subgroups, and how disks, images and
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
inline constexpr const char* kDiskLabelsUsage =
    "A list of label KEY=VALUE pairs to add. For example, to add two labels named 'foo' and 'bar', both with the "
    "value 'baz', use '--labels foo=baz,bar=baz'.";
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
