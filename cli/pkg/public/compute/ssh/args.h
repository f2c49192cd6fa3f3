// The command line handed to the system ssh client, and the checks that
// keep what the cloud returns from being read as ssh options.
//
//   ORU_RETURN_IF_ERROR(CheckDestination(user, address));
//   auto argv = GenSSHArgs(instance.id(), identity, user, address, known_hosts, rest);
#pragma once

#include <string>
#include <vector>

#include "fendral/errors/error.h"

namespace cli::public_::compute::ssh {

// The arguments after the program name: the options that pin the host key
// to the instance and offer the identity, the destination ("user@address",
// or the address for an empty user), the known-hosts file when
// `known_hosts` is not empty, then `rest`. ssh reads option values as
// configuration text, so the known-hosts path goes in double quotes with
// "%" as "%%"; an identity path with "%" goes in the same way as an
// IdentityFile option instead of -i.
std::vector<std::string> GenSSHArgs(const std::string& instance_id, const std::string& identity,
                                    const std::string& user, const std::string& address,
                                    const std::string& known_hosts, const std::vector<std::string>& rest);

// A user error when "user@address" (the address alone for an empty user)
// would not reach ssh as that user at that address: a user or an address
// that starts with "-" or holds control characters, an address with "@",
// or a destination that starts with "ssh://". Blanks, host names and
// scoped IPv6 addresses ("fe80::1%lo") pass.
fendral::errors::Error CheckDestination(const std::string& user, const std::string& address);

}  // namespace cli::public_::compute::ssh
