/*
 * Collects the paths of the table's flags that the command defines and that act, then sorts them.
 */
#include "cli/pkg/public/mdb/internal/mask/mask.h"

#include <algorithm>
#include <vector>

namespace cli::public_::mdb::mask {

google::protobuf::FieldMask UpdateMaskFromFlags(const flags::MaskFlagSet& fs,
                                                const std::map<std::string, std::string>& table) {
  std::vector<std::string> paths;
  for (const auto& [flag, path] : table) {
    if (fs->Lookup(flag) != nullptr && fs.Acts(flag)) paths.push_back(path);
  }
  // The map runs in flag-name order, which need not be path order.
  std::sort(paths.begin(), paths.end());
  google::protobuf::FieldMask out;
  for (auto& p : paths) out.add_paths(std::move(p));
  return out;
}

}  // namespace cli::public_::mdb::mask
