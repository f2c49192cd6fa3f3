// The `compute instance-group` group: groups created and updated from YAML
// specifications (or updated from flags), their lifecycle, their managed
// instances and log records, labels, template metadata and access bindings.
//
//   framework::Command group = instancegroup::CMD();   // mounted by the compute group
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <google/protobuf/timestamp.pb.h>

#include "cli/pkg/framework/command.h"
#include "cli/pkg/resolver/arg.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "fendral/errors/error.h"

namespace zarvok::cloud::compute::v1::instancegroup {
class InstanceGroup;
class ManagedInstance;
}  // namespace zarvok::cloud::compute::v1::instancegroup

namespace cli::public_::compute::instancegroup {

namespace ig = ::zarvok::cloud::compute::v1::instancegroup;

// How instance groups are named: a positional NAME or ID, or --id / --name;
// names are looked up in the profile's folder.
const resolver::Description& Description();
const resourcecmd::Kind& Kind();

framework::Command CMD();

// The runners the tree binds beyond the resourcecmd shapes.
std::shared_ptr<framework::BindRunner> NewGet();
std::shared_ptr<framework::BindRunner> NewCreate();
std::shared_ptr<framework::BindRunner> NewUpdate();
std::shared_ptr<framework::BindRunner> NewStopInstances();
std::shared_ptr<framework::BindRunner> NewDeleteInstances();
std::shared_ptr<framework::BindRunner> NewListLogs();
std::shared_ptr<framework::BindRunner> NewRollingRestart();
std::shared_ptr<framework::BindRunner> NewRollingRecreate();

// Registers the tables of groups and managed instances and the text form of
// log records, once.
void RegisterOutput();

// The SIZE cell: the running count, and " -> " and the target while the
// group is not settled at its target ("3 -> 5").
std::string SizeCell(const ig::InstanceGroup& group);
// The status cell of a managed instance at `now`: "RUNNING_ACTUAL [8m]".
std::string StatusCell(const ig::ManagedInstance& instance, std::chrono::system_clock::time_point now);
// How long ago, in hours, minutes and seconds, rounded to the hour above
// four hours, to the minute above five minutes, else to the second ("5h",
// "1h5m", "4m5s", "-3s").
std::string FormatAge(std::chrono::nanoseconds age);
// The external and the internal addresses of the first network interface.
std::vector<std::string> ExternalIPs(const ig::ManagedInstance& instance);
std::vector<std::string> InternalIPs(const ig::ManagedInstance& instance);

// The filter of list-logs: "timestamp>=<since>", "timestamp<=<until>" and
// the user's filter trimmed, those present joined by " AND ".
std::string BuildEventFilter(const google::protobuf::Timestamp* since, const google::protobuf::Timestamp* until,
                             const std::string& filter);
// A time in UTC as RFC 3339 with the fraction of the second to nanoseconds,
// trailing zeros dropped ("2024-01-31T23:59:58.5Z").
std::string FormatRFC3339Nano(const google::protobuf::Timestamp& ts);

// The managed instance ids that the given ids choose, in the order given: for
// each value the first instance whose instance_id, else whose id, equals it.
// A value that matches none is the user error "instance with id '%s' is not
// found".
fendral::errors::Result<std::vector<std::string>> ChooseManagedInstances(
    const std::vector<ig::ManagedInstance>& instances, const std::vector<std::string>& ids);

}  // namespace cli::public_::compute::instancegroup
