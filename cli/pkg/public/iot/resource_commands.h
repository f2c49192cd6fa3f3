// The registry, device and broker subgroups of the iot group, and how their
// objects are named.
#pragma once

#include "cli/pkg/framework/command.h"
#include "cli/pkg/resolver/arg.h"

namespace cli::public_::iot {

// --id/--name beside a positional value, or --registry-id/--registry-name
// (device-, broker-); a name is looked up in the profile's folder.
const resolver::Description& RegistryDescription();
const resolver::Description& DeviceDescription();
const resolver::Description& BrokerDescription();

framework::Command RegistryCommand();
framework::Command BrokerCommand();
framework::Command DeviceCommand();

}  // namespace cli::public_::iot
