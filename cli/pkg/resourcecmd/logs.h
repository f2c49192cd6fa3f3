// logs: the entries of one object, read by the shared cloud-log reader from
// the default log group of the object's folder.
//
//   Logs(kind, {.resource_type = "iot.registry"})
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/pkg/cmdcommon/logging.h"
#include "cli/pkg/framework/command.h"
#include "cli/pkg/logging/logging.h"
#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/kind.h"

namespace cli::resourcecmd {

// The log entries of one object, read from the "default" log group of the
// object's folder by the shared cloud-log reader, narrowed to the object.
//   resource_type: the entries' resource type ("iot.registry").
//   get_method: the kind's method that reads the object.
//   folder_owner_field: empty, the folder is the object's folder_id; else
//     the field of the object naming the object whose folder it is (a
//     device's "registry_id"), read with folder_owner_method, whose request
//     takes the id in a field of the same name.
//   profile_folder: the profile's folder instead of the object's.
//   since_and_filter_args: a second and third positional value set --since
//     and --filter unless those flags were given.
//   failure: the first line put before the failures of naming and reading
//     the object (and, with wrap_group_error, of finding its log group);
//     what the reader returns is never wrapped.
//   selection: the kind's own selection instead of the object's entries
//     alone (the version a tag points to).
class LogsSelection {
 public:
  virtual ~LogsSelection() = default;
  // Bound after the reader's flags.
  virtual void BindFlags(pkg::cmdline::FlagSet& fs) = 0;
  // The source the reader asks before each read, made once the object is
  // read; `base` is the selection of the object's own entries.
  virtual logging::SelectionSource Source(const framework::Context& ctx, sdk::SDK& sdk,
                                          const google::protobuf::Message& object,
                                          const cmdcommon::LoggingData& base) = 0;
  virtual std::vector<MethodUse> Uses() const = 0;
};
struct LogsSpec {
  std::string resource_type;
  // The method that reads the object.
  std::string get_method = "Get";
  std::string folder_owner_field;
  std::string folder_owner_method;
  bool profile_folder = false;
  bool since_and_filter_args = false;
  std::string failure;
  bool wrap_group_error = false;
  std::shared_ptr<LogsSelection> selection;
};
std::shared_ptr<framework::BindRunner> Logs(const Kind& kind, LogsSpec spec);

}  // namespace cli::resourcecmd
