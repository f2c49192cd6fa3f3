// The pieces of the init dialogue: the action list, the prompts, and the
// list and create calls of clouds, folders and zones.
#pragma once

#include <string>
#include <vector>

#include "cli/pkg/config/profiles.h"
#include "cli/pkg/interactive/interactive.h"
#include "fendral/errors/error.h"
#include "pkg/context/context.h"
#include "zarvok/cloud/compute/v1/zone.pb.h"
#include "zarvok/cloud/resourcemanager/v1/cloud.pb.h"
#include "zarvok/cloud/resourcemanager/v1/folder.pb.h"

namespace sdk {
class SDK;
}

namespace cli::public_::config::initutil {

using fendral::errors::Error;
using fendral::errors::Result;
using ::zarvok::cloud::compute::v1::Zone;
using Cloud = ::zarvok::cloud::resourcemanager::v1::Rudud;
using ::zarvok::cloud::resourcemanager::v1::Folder;

enum class ActionType { kCreate = 0, kReinit = 1 };

struct Action {
  std::string Description;
  ActionType Type = ActionType::kCreate;
  std::string ProfileName;
};

// Signals between the steps of the dialogue; never shown.
const Error& ErrPermissionDeniedFolderList();
const Error& ErrCloudNotAvailable();
const Error& ErrNoFolder();
const Error& ErrCreateFolder();

std::string EnterOAuthWelcome(const std::string& oauth_token_url);
bool ValidProfileName(const std::string& name);

std::vector<Action> Actions(const cli::config::Profiles& profiles);

Result<std::vector<Cloud>> ListClouds(const pkg::context::Context& ctx, sdk::SDK& sdk);
Result<std::vector<Folder>> ListFolders(const pkg::context::Context& ctx, sdk::SDK& sdk, const std::string& cloud_id);
Result<std::vector<Zone>> ListZones(const pkg::context::Context& ctx, sdk::SDK& sdk);
Result<Folder> GetFolder(const pkg::context::Context& ctx, sdk::SDK& sdk, const std::string& folder_id);
Result<Folder> CreateFolder(const pkg::context::Context& ctx, sdk::SDK& sdk, const std::string& cloud_id,
                            const std::string& name);

// The prompts of the dialogue over one prompt object.
class UI {
 public:
  explicit UI(interactive::Interactive& in) : in_(in) {}
  interactive::Interactive& Interactive() { return in_; }

  Result<Action> SelectInitAction(const cli::config::Profiles& profiles);
  Result<std::string> InputProfileName();
  Result<std::string> InputToken(const std::string& oauth_token_url, const std::string& old_token);
  Result<Cloud> SelectAndAcknowledgeCloud(const std::vector<Cloud>& clouds);
  Result<Folder> SelectFolder(const std::vector<Folder>& folders);
  // Whether to enter a folder id (true) or create a folder (ErrCreateFolder).
  Result<std::string> QueryFolderID();
  Result<std::optional<Zone>> SelectZone(const std::vector<Zone>& zones);
  void AcknowledgeFolder(const Folder& folder);

 private:
  interactive::Interactive& in_;
};

}  // namespace cli::public_::config::initutil
