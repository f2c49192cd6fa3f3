// The scope of a list or create, and the request paths the parts of such a command set.
#include "cli/pkg/resourcecmd/scope_value.h"

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/resourcecmd/request_fields.h"

namespace cli::resourcecmd::pieces {

namespace gp = google::protobuf;

// A kind that is itself scoped binds --organization-id through its own flag object; binding it
// here as well would define the same flag twice in one set.
void ScopeValue::BindFlags(pkg::cmdline::FlagSet& fs) {
  if (scope_.source == ScopeSource::kOrganization && !kind_scoped_) {
    organization_.BindFlags(fs);
  }
}

Error ScopeValue::Apply(const config::Config& config, gp::Message& request) const {
  std::string value;
  switch (scope_.source) {
    case ScopeSource::kNone:
      return {};
    case ScopeSource::kFolder:
      value = config.FolderID;
      break;
    case ScopeSource::kCloud:
      value = config.CloudID;
      break;
    case ScopeSource::kOrganization:
      // For a scoped kind no flag was bound here, so the organization has to be in config already,
      // put there by OrganizationFlag::Apply during Start.
      value = organization_.GetOrganizationID(config);
      break;
  }
  // An empty value is an error only when the scope carries a text for it; otherwise the empty
  // string goes into the request.
  if (value.empty() && !scope_.missing.empty()) return framework::clierrors::New(scope_.missing);
  SetString(request, scope_.field, value);
  return {};
}

std::vector<std::string> ScopeValue::Paths() const {
  // Mirrors Apply, which sets nothing for this source.
  if (scope_.source == ScopeSource::kNone) return {};
  return {scope_.field};
}

std::vector<std::string> RequestPaths(const ScopeValue& scope, const std::vector<std::string>& extra,
                                      const ReferenceValues& refs, const FieldValues& fields) {
  std::vector<std::string> paths = scope.Paths();
  // The order of this list is the order of the result; a path named by two parts appears twice.
  for (const std::vector<std::string>& part : {extra, refs.Paths(), fields.Paths()}) {
    paths.insert(paths.end(), part.begin(), part.end());
  }
  return paths;
}

}  // namespace cli::resourcecmd::pieces
