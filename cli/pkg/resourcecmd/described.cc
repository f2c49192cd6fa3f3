/*
 * Flattens the method uses a command reports into rows of flag, method and request path, so that a
 * flag can be matched with the field it fills; repeated rows are kept.
 */
#include "cli/pkg/resourcecmd/described.h"

namespace cli::resourcecmd {

std::vector<framework::FlagField> Described::FlagFields() const {
  std::vector<framework::FlagField> out;
  for (const MethodUse& use : Uses()) {
    for (const auto& [flag, path] : use.fills) out.push_back({flag, use.method, path});
    for (const TypedField& row : use.typed_fields) {
      // A file's name is not its content.
      if (row.flag.empty() || row.type == ValueType::kFileText || row.type == ValueType::kMessageFile) continue;
      out.push_back({row.flag, use.method, row.path});
    }
  }
  return out;
}

}  // namespace cli::resourcecmd
