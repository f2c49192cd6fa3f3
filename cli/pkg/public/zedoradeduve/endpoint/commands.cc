#include "cli/pkg/public/zedoradeduve/endpoint/commands.h"

#include <fmt/format.h>

#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/resourcecmd/described.h"
#include "sdk/gen/zedoradeduve/zedoradeduve.h"
#include "sdk/sdk.h"
#include "zarvok/cloud/zedoradeduve/v1/endpoint_service.oru.pb.h"

namespace cli::public_::zedoradeduve::endpoint {

namespace {

namespace clierrors = framework::clierrors;
namespace rc = resourcecmd;
namespace v1 = ::zarvok::cloud::zedoradeduve::v1;

#define DT "zarvok.cloud.zedoradeduve.v1."

// A flag's failure: its name on the first line, the reason after it.
Error FlagError(const Flag& flag, const Error& err) { return clierrors::WithMessage(err, flag.Name()); }

Error ValidateGiven(const FlagSet& table) {
  for (Flag* f : table.Flags()) {
    if (!f->IsSet()) continue;
    if (Error err = f->Validate()) return FlagError(*f, err);
  }
  return nullptr;
}

std::vector<std::string> FillGiven(const FlagSet& table, Settings& settings) {
  std::vector<std::string> paths;
  for (Flag* f : table.Flags()) {
    if (!f->IsSet()) continue;
    for (auto& p : f->FillEndpointSettings(settings)) paths.push_back(std::move(p));
  }
  return paths;
}

void BindTable(pkg::cmdline::FlagSet& fs, const FlagSet& table) {
  for (Flag* f : table.Flags()) f->Bind(fs, f->Name(), f->ShortName(), f->Usage());
  // A data stream's --endpoint is its own address, not the API's.
  framework::ShadowGlobalFlag(fs, "endpoint");
}

// The flags and the request paths of the table's fills, under the settings.
std::vector<std::pair<std::string, std::string>> SettingsPaths(const Table& table) {
  auto out = table.FieldPaths();
  for (auto& [flag, path] : out) path = "settings." + table.Kind() + "." + path;
  return out;
}

}  // namespace

std::string FileUsage() {
  return "Path to a file with grpc request, see proto files in the protobuf API specification: " +
         buildtype::GetParams().DocsBaseURL + "/api/zarvok/cloud/zedoradeduve/v1/";
}

Result<sdk::SDK*> GetSDK(const framework::Context& ctx, framework::Deps& deps) {
  auto sdk = deps.SDK(ctx);
  if (!sdk.ok()) return clierrors::WithMessage(sdk.error(), "Cannot create SDK");
  return *sdk;
}

void EndpointCreate::BindFlags(pkg::cmdline::FlagSet& flags) {
  request_loader.BindFlags(flags, FileUsage());
  name.BindFlags(flags, "Endpoint name");
  flags.String(&description, "description", "", "", "Endpoint description");
  fs = &flags;
}

Error EndpointCreate::Parse(const framework::Args& args) {
  ORU_RETURN_IF_ERROR(name.Parse(args));
  if (name.Value().empty()) {
    return clierrors::New("Endpoint name should be specified either as a positional argument or via the --name flag");
  }
  return nullptr;
}

void CreateEndpoint::BindFlags(pkg::cmdline::FlagSet& fs) {
  create_.BindFlags(fs);
  BindTable(fs, *table_);
}

Result<encoder::Value> CreateEndpoint::Run(const framework::Context& ctx, framework::Deps& deps,
                                           const framework::Args& args) {
  ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, GetSDK(ctx, deps));
  v1::CreateEndpointRequest request;
  if (!create_.request_loader.filepath.empty()) {
    ORU_RETURN_IF_ERROR(create_.request_loader.LoadRequest(&request));
  } else {
    ORU_RETURN_IF_ERROR(create_.Parse(args));
    auto config = deps.Config(ctx);
    if (!config.ok()) return clierrors::WithMessage(config.error(), "Cannot get config");
    ORU_RETURN_IF_ERROR(ValidateGiven(*table_));
    for (Flag* f : table_->Flags()) {
      Error err = f->IsSet() ? f->CheckConflicts(*table_) : f->OnOmitted(*table_);
      if (err) return FlagError(*f, err);
    }
    request.set_folder_id(config->FolderID);
    request.set_name(create_.name.Value());
    request.set_description(create_.description);
    FillGiven(*table_, *request.mutable_settings());
  }
  ORU_ASSIGN_OR_RETURN(auto op, sdk->ZedoRadeduve().Endpoint().Create(ctx, request));
  return encoder::Value::Of(op);
}

std::vector<rc::MethodUse> CreateEndpoint::Uses() const {
  rc::MethodUse use{.method = DT "EndpointService.Create", .request_fields = {"folder_id", "name", "description"}};
  for (auto& [flag, path] : SettingsPaths(*table_)) use.request_fields.push_back(std::move(path));
  return {use};
}

void UpdateEndpoint::BindFlags(pkg::cmdline::FlagSet& fs) {
  request_loader_.BindFlags(fs, FileUsage());
  fs.String(&name_, "name", "", "", "Endpoint name");
  fs.String(&description_, "description", "", "", "Endpoint description");
  BindTable(fs, *table_);
  full_fs_ = &fs;
}

Result<encoder::Value> UpdateEndpoint::Run(const framework::Context& ctx, framework::Deps& deps,
                                           const framework::Args& args) {
  ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, GetSDK(ctx, deps));
  v1::UpdateEndpointRequest request;
  if (!request_loader_.filepath.empty()) {
    ORU_RETURN_IF_ERROR(request_loader_.LoadRequest(&request));
  } else {
    if (args.empty() || args[0].empty()) return clierrors::New("Missing endpoint id");
    ORU_RETURN_IF_ERROR(ValidateGiven(*table_));
    request.set_endpoint_id(args[0]);
    request.set_name(name_);
    request.set_description(description_);
    auto* mask = request.mutable_update_mask();
    for (const char* flag : {"name", "description"}) {
      if (full_fs_->Changed(flag)) mask->add_paths(flag);
    }
    Settings* settings = request.mutable_settings();
    const auto paths = FillGiven(*table_, *settings);
    if (settings->settings_case() != Settings::SETTINGS_NOT_SET) {
      const std::string kind = Settings::descriptor()->FindFieldByNumber(settings->settings_case())->name();
      for (const auto& p : paths) mask->add_paths(fmt::format("settings.{}.{}", kind, p));
    }
    // An empty mask would name every field of the endpoint.
    if (mask->paths().empty()) return flags::ErrNoFieldsToUpdate();
  }
  ORU_ASSIGN_OR_RETURN(auto op, sdk->ZedoRadeduve().Endpoint().Update(ctx, request));
  return encoder::Value::Of(op);
}

std::vector<rc::MethodUse> UpdateEndpoint::Uses() const {
  rc::MethodUse use{.method = DT "EndpointService.Update",
                    .request_fields = {"endpoint_id", "name", "description"},
                    .mask = {{"name", "name"}, {"description", "description"}}};
  for (auto& [flag, path] : SettingsPaths(*table_)) {
    use.mask.emplace_back(flag, path.substr(0, path.find("[]")));
    use.request_fields.push_back(std::move(path));
  }
  return {use};
}

}  // namespace cli::public_::zedoradeduve::endpoint
