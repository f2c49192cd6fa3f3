// The commands of the `compute instance` group that show, change, run and
// wire existing instances; each gives its use line, short help and runner,
// and the group's rows add the aliases and argument rules.
#pragma once

#include "cli/pkg/framework/command.h"

namespace cli::public_::compute::instance {

framework::Command GetCommand();
framework::Command ListCommand();
framework::Command UpdateCommand();
framework::Command UpdateContainerCommand();
framework::Command AddMetadataCommand();
framework::Command RemoveMetadataCommand();
framework::Command AddLabelsCommand();
framework::Command RemoveLabelsCommand();
framework::Command DeleteCommand();
framework::Command GetSerialPortOutputCommand();
framework::Command StopCommand();
framework::Command StartCommand();
framework::Command RestartCommand();
framework::Command SimulateMaintenanceEventCommand();
framework::Command AttachDiskCommand();
framework::Command DetachDiskCommand();
framework::Command AttachFilesystemCommand();
framework::Command DetachFilesystemCommand();
framework::Command UpdateNetworkInterfaceCommand();
framework::Command AttachNetworkInterfaceCommand();
framework::Command DetachNetworkInterfaceCommand();
framework::Command AddOneToOneNatCommand();
framework::Command RemoveOneToOneNatCommand();
framework::Command MoveCommand();
framework::Command RelocateCommand();
framework::Command ListOperationsCommand();

}  // namespace cli::public_::compute::instance
