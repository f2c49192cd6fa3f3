// The `config profile` subgroup: creates, lists, shows, activates and
// deletes the profiles of the profiles file, writing every change back at once.
#pragma once

#include <functional>
#include <string>

#include "cli/pkg/config/loader.h"
#include "cli/pkg/framework/command.h"
#include "pkg/ioutil2/writer.h"

namespace cli::public_::config::profile {

// What one profile command does with the loaded profiles, the run's standard
// output and its one argument (the profile name).
using RunFunc = std::function<fendral::errors::Error(const cli::config::Loader& loader,
                                                     cli::config::Profiles& profiles,
                                                     pkg::ioutil2::Writer& out, const std::string& name)>;

fendral::errors::Error GetRunner(const cli::config::Loader& loader, cli::config::Profiles& profiles,
                                 pkg::ioutil2::Writer& out, const std::string& name);
fendral::errors::Error ListRunner(const cli::config::Loader& loader, cli::config::Profiles& profiles,
                                  pkg::ioutil2::Writer& out, const std::string& name);
fendral::errors::Error CreateRunner(const cli::config::Loader& loader, cli::config::Profiles& profiles,
                                    pkg::ioutil2::Writer& out, const std::string& name);
fendral::errors::Error DeleteRunner(const cli::config::Loader& loader, cli::config::Profiles& profiles,
                                    pkg::ioutil2::Writer& out, const std::string& name);
fendral::errors::Error ActivateRunner(const cli::config::Loader& loader, cli::config::Profiles& profiles,
                                      pkg::ioutil2::Writer& out, const std::string& name);

framework::Command CMD();

}  // namespace cli::public_::config::profile
