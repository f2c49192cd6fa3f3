#include "cli/pkg/public/config/internal/initutil/initutil.h"

#include <algorithm>

#include <fmt/format.h>
#include <re2/re2.h>

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "pkg/grpcstatus/status.h"
#include "sdk/gen/compute/compute.h"
#include "sdk/gen/resourcemanager/resourcemanager.h"
#include "sdk/operation/operation.h"
#include "sdk/sdk.h"
#include "zarvok/cloud/compute/v1/zone_service.oru.pb.h"
#include "zarvok/cloud/resourcemanager/v1/cloud_service.oru.pb.h"
#include "zarvok/cloud/resourcemanager/v1/folder_service.oru.pb.h"

namespace cli::public_::config::initutil {

namespace rm = ::zarvok::cloud::resourcemanager::v1;
namespace compute = ::zarvok::cloud::compute::v1;

namespace {

const Error& Signal(const char* text) {
  // Each signal is one value for the life of the process.
  static auto* signals = new std::map<std::string, Error>();
  auto [it, added] = signals->try_emplace(text, nullptr);
  if (added) it->second = fendral::errors::Plain(text);
  return it->second;
}

template <class M>
void SortByNameThenId(std::vector<M>& items) {
  std::sort(items.begin(), items.end(),
            [](const M& a, const M& b) { return std::tie(a.name(), a.id()) < std::tie(b.name(), b.id()); });
}

}  // namespace

const Error& ErrPermissionDeniedFolderList() { return Signal("permission denied to list folders"); }
const Error& ErrCloudNotAvailable() { return Signal("No cloud available"); }
const Error& ErrNoFolder() { return Signal("no available folders"); }
const Error& ErrCreateFolder() { return Signal("uses chosen to create folder"); }

std::string EnterOAuthWelcome(const std::string& oauth_token_url) {
  return "Please go to " + oauth_token_url + " in order to obtain OAuth token.\n\nPlease enter OAuth token: ";
}

bool ValidProfileName(const std::string& name) {
  static const RE2 kProfileName("^[a-z][-a-z0-9]*[a-z0-9]$");
  return RE2::FullMatch(name, kProfileName);
}

std::vector<Action> Actions(const cli::config::Profiles& profiles) {
  std::string current = profiles.CurrentProfile();
  std::vector<Action> actions = {
      {fmt::format("Re-initialize this profile '{}' with new settings ", current), ActionType::kReinit, current},
      {"Create a new profile", ActionType::kCreate, ""},
  };
  for (const auto& name : profiles.List()) {
    if (name == current) continue;
    actions.push_back({fmt::format("Switch to and re-initialize existing profile: '{}'", name), ActionType::kReinit, name});
  }
  return actions;
}

Result<std::vector<Cloud>> ListClouds(const pkg::context::Context& ctx, sdk::SDK& sdk) {
  rm::ListCloudsRequest request;
  request.set_page_size(100);
  auto resp = sdk.ResourceManager().Rudud().List(ctx, request);
  if (!resp.ok()) return fendral::errors::Plain(fmt::format("Unable to list clouds: {}", resp.error()->Text()));
  std::vector<Cloud> clouds(resp->clouds().begin(), resp->clouds().end());
  SortByNameThenId(clouds);
  return clouds;
}

Result<std::vector<Folder>> ListFolders(const pkg::context::Context& ctx, sdk::SDK& sdk, const std::string& cloud_id) {
  rm::ListFoldersRequest request;
  request.set_cloud_id(cloud_id);
  request.set_page_size(100);
  auto resp = sdk.ResourceManager().Folder().List(ctx, request);
  if (!resp.ok()) {
    auto [status, found] = pkg::grpcstatus::FromError(resp.error());
    if (found && status && status->code == pkg::grpcstatus::Code::kPermissionDenied) {
      return ErrPermissionDeniedFolderList();
    }
    return fendral::errors::Plain(fmt::format("Unable to list folders: {}", resp.error()->Text()));
  }
  std::vector<Folder> folders(resp->folders().begin(), resp->folders().end());
  SortByNameThenId(folders);
  return folders;
}

Result<std::vector<Zone>> ListZones(const pkg::context::Context& ctx, sdk::SDK& sdk) {
  compute::ListZonesRequest request;
  request.set_page_size(100);
  auto resp = sdk.Compute().Zone().List(ctx, request);
  if (!resp.ok()) return fendral::errors::Plain(fmt::format("Unable to list zones: {}", resp.error()->Text()));
  return std::vector<Zone>(resp->zones().begin(), resp->zones().end());
}

Result<Folder> GetFolder(const pkg::context::Context& ctx, sdk::SDK& sdk, const std::string& folder_id) {
  rm::GetFolderRequest request;
  request.set_folder_id(folder_id);
  return sdk.ResourceManager().Folder().Get(ctx, request);
}

Result<Folder> CreateFolder(const pkg::context::Context& ctx, sdk::SDK& sdk, const std::string& cloud_id,
                            const std::string& name) {
  auto fail = [](const Error& err) { return fendral::errors::Plain(fmt::format("Folder creation failed: {}", err->Text())); };
  rm::CreateFolderRequest request;
  request.set_cloud_id(cloud_id);
  request.set_name(name);
  auto started = sdk.ResourceManager().Folder().Create(ctx, request);
  if (!started.ok()) return fail(started.error());
  sdk::operation::Operation op(sdk::operation::NewOperationServiceClient(sdk.GetConn("operation")), *started);
  if (Error err = op.Wait(ctx)) return fail(err);
  auto response = op.Response();
  if (!response.ok()) return fail(response.error());
  auto* folder = dynamic_cast<Folder*>(response->get());
  if (!folder) return fail(fendral::errors::Plain("response doesn't contain Folder"));
  return *folder;
}

Result<Action> UI::SelectInitAction(const cli::config::Profiles& profiles) {
  std::string current = profiles.CurrentProfile();
  if (!profiles.Contains(current)) return Action{"", ActionType::kCreate, current};
  std::vector<Action> actions = Actions(profiles);
  std::vector<std::string> options;
  for (const auto& a : actions) options.push_back(a.Description);
  ORU_ASSIGN_OR_RETURN(int choice, in_.InputOption("Pick desired action:", options));
  return actions[static_cast<size_t>(choice)];
}

Result<std::string> UI::InputProfileName() {
  ORU_ASSIGN_OR_RETURN(std::string name,
                       in_.InputString("Enter profile name. Names start with a lower case letter and contain only "
                                       "lower case letters a-z, digits 0-9, and hyphens '-': "));
  if (!ValidProfileName(name)) {
    return framework::clierrors::Newf(
        "Invalid profile name '{}'. Names start with a lower case letter and contain only lower case letters a-z, "
        "digits 0-9, and hyphens '-'",
        name);
  }
  return name;
}

Result<std::string> UI::InputToken(const std::string& oauth_token_url, const std::string& old_token) {
  return in_.InputSecret(EnterOAuthWelcome(oauth_token_url), old_token);
}

Result<Cloud> UI::SelectAndAcknowledgeCloud(const std::vector<Cloud>& clouds) {
  if (clouds.empty()) {
    (void)in_.Println(
        "Sorry. It seems that there is no cloud available for you account. You may choose another account or create a "
        "cloud at cloud web console.");
    return ErrCloudNotAvailable();
  }
  if (clouds.size() == 1) {
    (void)in_.Print(fmt::format("You have one cloud available: '{}' (id = {}). It is going to be used by default.\n",
                                clouds[0].name(), clouds[0].id()));
    return clouds[0];
  }
  std::vector<std::string> options;
  for (const auto& c : clouds) options.push_back(fmt::format("{} (id = {})", c.name(), c.id()));
  ORU_ASSIGN_OR_RETURN(int choice, in_.InputOption("Please select cloud to use: ", options));
  const Cloud& cloud = clouds[static_cast<size_t>(choice)];
  (void)in_.Print(fmt::format("Your current cloud has been set to '{}' (id = {}).\n", cloud.name(), cloud.id()));
  return cloud;
}

Result<Folder> UI::SelectFolder(const std::vector<Folder>& folders) {
  if (folders.empty()) return ErrNoFolder();
  std::vector<std::string> options;
  for (const auto& f : folders) options.push_back(fmt::format("{} (id = {})", f.name(), f.id()));
  options.push_back("Create a new folder");
  ORU_ASSIGN_OR_RETURN(int choice, in_.InputOption("Please choose folder to use:", options));
  if (choice == static_cast<int>(folders.size())) return ErrCreateFolder();
  return folders[static_cast<size_t>(choice)];
}

Result<std::string> UI::QueryFolderID() {
  ORU_ASSIGN_OR_RETURN(int choice, in_.InputOption("You do not have permission to list folders in this cloud, please "
                                                   "choose one:",
                                                   {"Enter folder ID", "Create a new folder"}));
  if (choice == 1) return ErrCreateFolder();
  return in_.InputString("Please enter folder ID: ");
}

Result<std::optional<Zone>> UI::SelectZone(const std::vector<Zone>& zones) {
  if (zones.empty()) return std::optional<Zone>();
  std::vector<std::string> options;
  for (const auto& z : zones) options.push_back(z.id());
  options.push_back("Don't set default zone");
  ORU_ASSIGN_OR_RETURN(int choice, in_.InputOption("Which zone do you want to use as a profile default?", options));
  if (choice == static_cast<int>(zones.size())) return std::optional<Zone>();
  return std::optional<Zone>(zones[static_cast<size_t>(choice)]);
}

void UI::AcknowledgeFolder(const Folder& folder) {
  (void)in_.Print(fmt::format("Your current folder has been set to '{}' (id = {}).\n", folder.name(), folder.id()));
}

}  // namespace cli::public_::config::initutil
