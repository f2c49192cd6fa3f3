// The serial-console gateway's host keys: the known-hosts list the cloud
// publishes, parsed in-house, and the keys it accepts for one gateway
// address.
//
//   ORU_ASSIGN_OR_RETURN(std::vector<std::string> keys, AcceptedHostKeys("127.0.0.1:2222", list));
//   ORU_RETURN_IF_ERROR(CheckHostKey(keys, presented_wire_form));
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fendral/errors/error.h"

namespace cli::public_::compute::serialport {

// One entry of a known-hosts list.
//   marker: "@cert-authority", "@revoked" or empty.
//   hosts: the comma-separated host patterns as written.
//   key_type: the type the line names; wire: the decoded key.
struct KnownHost {
  std::string marker;
  std::vector<std::string> hosts;
  std::string key_type;
  std::string wire;
};

// The entries of a list; blank and "#" lines carry nothing, also after the
// last entry. A malformed line fails with its number.
fendral::errors::Result<std::vector<KnownHost>> ParseKnownHosts(std::string_view list);

// The name a known-hosts list gives "host:port": the host alone for port
// 22 (or no port), else "[host]:port".
std::string HostKeyName(std::string_view address);

// The wire forms of the keys listed for the address: entries without a
// marker that name the host exactly (no wildcard, negation or hashed-name
// matching). None: "no suitable keys in known hosts was found".
fendral::errors::Result<std::vector<std::string>> AcceptedHostKeys(std::string_view address, std::string_view list);

// Whether the presented key is one of the accepted ones: "host key mismatch"
// when not.
fendral::errors::Error CheckHostKey(const std::vector<std::string>& accepted, const std::string& presented);

}  // namespace cli::public_::compute::serialport
