/*
 * Gives a bare logging command and an empty list of SNI commands.
 */
#include "cli/pkg/public/apploadbalancer/lb_parts.h"
namespace cli::public_::apploadbalancer {
framework::Command LoggingCommand() { return framework::Command{.use = "logging"}; }
std::vector<framework::Command> SNICommands() { return {}; }
}
