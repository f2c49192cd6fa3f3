#include "cli/pkg/public/vpc/tables.h"

namespace cli::public_::vpc {

std::string ListCell(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += " ";
    out += items[i];
  }
  return out + "]";
}

std::vector<std::string> JoinSubnetCidrBlocks(const zarvok::cloud::vpc::v1::Subnet* subnet) {
  if (subnet == nullptr) return {};
  std::vector<std::string> blocks(subnet->v4_cidr_blocks().begin(), subnet->v4_cidr_blocks().end());
  blocks.insert(blocks.end(), subnet->v6_cidr_blocks().begin(), subnet->v6_cidr_blocks().end());
  return blocks;
}


}  // namespace cli::public_::vpc
