// Pieces of the VPC tables: a string list in the table's default form, the
// subnet's blocks as one list, and a runner whose list result prints in the
// text format with a table of its own while every other format prints the
// plain messages.
//
//   OwnTable(rc::ListItems(kind, spec), [] { return std::make_pair(Subnet::descriptor(), columns); });
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/pkg/encoder/registry.h"
#include "cli/pkg/framework/command.h"
#include "cli/pkg/resourcecmd/read_cmds.h"
#include "cli/pkg/resourcecmd/wrappers.h"
#include "zarvok/cloud/vpc/v1/subnet.pb.h"

namespace cli::public_::vpc {

// "[a b c]"; "[]" for none.
std::string ListCell(const std::vector<std::string>& items);

// The subnet's IPv4 blocks in order, then its IPv6 blocks; none for no subnet.
std::vector<std::string> JoinSubnetCidrBlocks(const zarvok::cloud::vpc::v1::Subnet* subnet);

using resourcecmd::OwnTable;

}  // namespace cli::public_::vpc
