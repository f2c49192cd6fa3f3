// The certificate and password subgroups that registries, devices and
// brokers each have, and the leaves of such a subgroup, which name their
// object by --<kind>-id or --<kind>-name and take no positional argument.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/pkg/framework/command.h"
#include "cli/pkg/resourcecmd/field.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "cli/pkg/resourcecmd/read_cmds.h"

namespace cli::public_::iot {

inline constexpr char kLabelsUsage[] = "List of KEY=VALUES pairs to add.";

// The object that owns the items.
//   word: "registry", as the help texts and messages name it.
//   group: "IoT device registry", as the subgroups' help names it.
//   certificate: the message an added certificate is.
//   resolve_first: the certificate file is checked and read once the object
//     is resolved, not between taking the SDK and the configuration.
struct Owner {
  std::string word;
  std::string group;
  const resolver::Description* description = nullptr;
  std::string id_field;
  std::string certificate;
  bool resolve_first = false;
};

// The object named by its --<kind>-id / --<kind>-name pair, into its id field.
std::vector<resourcecmd::Reference> In(const Owner& owner);

// A list of one call, every item, and no --limit.
resourcecmd::ListSpec WholeList(const std::string& method, const std::string& items,
                                std::vector<resourcecmd::Reference> refs);

framework::Command ItemLeaf(const std::string& verb, const std::string& short_help,
                            std::shared_ptr<framework::BindRunner> runner);

// A call that removes one item of the object, which the required `item`
// flag names; nothing is printed once it is done.
std::shared_ptr<framework::BindRunner> DeleteItem(const resourcecmd::Kind& kind, const std::string& method,
                                                  std::vector<resourcecmd::Reference> refs, resourcecmd::Field item);

framework::Command CertificateCommand(const resourcecmd::Kind& kind, const Owner& owner);
framework::Command PasswordCommand(const resourcecmd::Kind& kind, const Owner& owner);

}  // namespace cli::public_::iot
