#include "cli/pkg/resourcecmd/kind_cmd.h"

#include "cli/pkg/resourcecmd/each_cmds.h"

namespace cli::resourcecmd::internal {

std::vector<std::string> ObjectFields(const Kind& kind) {
  std::vector<std::string> fields;
  if (!kind.folder_field.empty()) fields.push_back(kind.folder_field);
  if (!kind.id_field.empty()) fields.push_back(kind.id_field);
  if (kind.parent != nullptr) fields.push_back(kind.parent_field);
  return fields;
}

std::string ListedResponse(const std::string& response) { return response == kEmptyResponse ? "" : response; }

}  // namespace cli::resourcecmd::internal
