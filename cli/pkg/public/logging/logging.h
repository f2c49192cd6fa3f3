// The logging group: log groups, writing and reading log entries, and the
// pieces other groups name: the log group kind (--log-group-id /
// --log-group-name), looked up by name in the profile's folder or read by id.
#pragma once

#include <google/protobuf/timestamp.pb.h>

#include "cli/pkg/framework/command.h"
#include "cli/pkg/resolver/arg.h"

namespace cli::public_::logging {

const resolver::Description& LogGroupDescription();
// The log group of the commands that write and read entries: --group-id /
// --group-name beside a positional name or id.
const resolver::Description& LogGroupForDplDescription();
// Sinks and exports of the profile's folder: --id / --name.
const resolver::Description& SinkDescription();
const resolver::Description& ExportDescription();

// The system clock's current reading, to the nanosecond it gives: the time
// of a written entry and the default end of an export run.
google::protobuf::Timestamp CurrentTimestamp();

// The positional-argument rules of the group's commands: none, at most one.
pkg::cmdline::ArgsRule AtMostNone();
pkg::cmdline::ArgsRule AtMostOne();

// The `logging` group with its subtree.
framework::Command CMD();

// The subgroups and leaves, for the tree above.
framework::Command GroupCommand();
framework::Command IngestCommand();
framework::Command ReadCommand();
framework::Command SinkCommand();
framework::Command ExportCommand();

}  // namespace cli::public_::logging
