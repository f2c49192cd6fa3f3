/*
 * Helpers that derive request field names from a kind and fold a command's extras into its
 * resolving and after-SDK steps. Extras are visited in list order in both.
 */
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

// An empty name stands for accepting any response, so `kEmptyResponse` is not passed on as an
// expected type.
std::string ListedResponse(const std::string& response) { return response == kEmptyResponse ? "" : response; }

pieces::AfterSDK ExtrasAfterSDK(const std::vector<std::shared_ptr<Extra>>& extras) {
  if (extras.empty()) return nullptr;
  // Captures the vector by reference, so `extras` must outlive the returned callable; the first
  // error skips the remaining extras.
  return [&extras]() -> fendral::errors::Error {
    for (const auto& extra : extras) ORU_RETURN_IF_ERROR(extra->AfterSDK());
    return {};
  };
}

void AddExtrasResolvers(const std::vector<std::shared_ptr<Extra>>& extras, const config::Config& config,
                        std::vector<resolver::ResolverPtr>& resolvers) {
  for (const auto& extra : extras) {
    for (auto& r : extra->Resolvers(config)) resolvers.push_back(std::move(r));
  }
}

}  // namespace cli::resourcecmd::internal
