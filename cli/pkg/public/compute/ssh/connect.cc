// The runner of `compute ssh`: finds the instance and its address, and starts
// the system ssh client with a freshly signed short-lived certificate.
#include "cli/pkg/public/compute/ssh/ssh.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/pkg/log/logger.h"
#include "cli/pkg/config/loader.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/public/compute/oslogin/oslogin.h"
#include "cli/pkg/public/compute/ssh/args.h"
#include "cli/pkg/public/compute/ssh/process.h"
#include "cli/pkg/resolver/arg.h"
#include "cli/pkg/resourcecmd/described.h"
#include "fendral/errors/wrapper.h"
#include "pkg/cmdline/flag.h"
#include "pkg/exec/look_path.h"
#include "pkg/fs/fs.h"
#include "pkg/fs/path_error.h"
#include "sdk/gen/compute/compute.h"
#include "sdk/gen/resourcemanager/resourcemanager.h"
#include "zarvok/cloud/compute/v1/instance_service.oru.pb.h"
#include "zarvok/cloud/resourcemanager/v1/folder_service.oru.pb.h"

namespace cli::public_::compute::ssh {

namespace {

namespace v1 = ::zarvok::cloud::compute::v1;
namespace rm = ::zarvok::cloud::resourcemanager::v1;
using fendral::errors::Error;
using fendral::errors::Result;

struct Found {
  v1::Instance instance;
  std::string cloud_id;
};

Result<std::string> FolderCloud(const pkg::context::Context& ctx, sdk::SDK& sdk, const std::string& folder_id) {
  rm::GetFolderRequest req;
  req.set_folder_id(folder_id);
  ORU_ASSIGN_OR_RETURN(rm::Folder folder, sdk.ResourceManager().Folder().Get(ctx, req));
  return folder.cloud_id();
}

Result<Found> GetInstanceByID(const pkg::context::Context& ctx, sdk::SDK& sdk, const std::string& id) {
  v1::GetInstanceRequest req;
  req.set_instance_id(id);
  ORU_ASSIGN_OR_RETURN(v1::Instance instance, sdk.Compute().Instance().Get(ctx, req));
  ORU_ASSIGN_OR_RETURN(std::string cloud_id, FolderCloud(ctx, sdk, instance.folder_id()));
  return Found{std::move(instance), std::move(cloud_id)};
}

// The instance list and the folder's cloud side by side. Only an instance
// whose name is exactly the one asked for counts: the filter is not
// escaped, so a name with a quote could match another instance.
Result<Found> GetInstanceByName(const pkg::context::Context& ctx, sdk::SDK& sdk, const std::string& name,
                                const std::string& folder_id) {
  // A schema file registers with the descriptor pool on its first use, and
  // two files registering from two threads at once corrupt the heap: both
  // files are registered here, before the lister starts.
  (void)v1::ListInstancesRequest::descriptor();
  (void)rm::GetFolderRequest::descriptor();
  Result<v1::ListInstancesResponse> list = fendral::errors::Plain("not run");
  std::thread lister([&] {
    v1::ListInstancesRequest req;
    req.set_folder_id(folder_id);
    req.set_page_size(1);
    req.set_filter(fmt::format("name = \"{}\"", name));
    list = sdk.Compute().Instance().List(ctx, req);
  });
  Result<std::string> cloud_id = FolderCloud(ctx, sdk, folder_id);
  lister.join();
  ORU_RETURN_IF_ERROR(list.error());
  ORU_RETURN_IF_ERROR(cloud_id.error());
  if (list->instances_size() == 0 || list->instances(0).name() != name) {
    return framework::clierrors::Newf("instance with name \"{}\" not found", name);
  }
  return Found{list->instances(0), std::move(*cloud_id)};
}

Result<std::string> Address(const v1::Instance& instance, bool internal) {
  if (instance.network_interfaces_size() == 0) return framework::clierrors::New("instance has no network interfaces");
  const v1::NetworkInterface& nic = instance.network_interfaces(0);
  if (internal) {
    if (!nic.primary_v6_address().address().empty()) return nic.primary_v6_address().address();
    if (!nic.primary_v4_address().address().empty()) return nic.primary_v4_address().address();
    return framework::clierrors::New("instance does not have internal ip address");
  }
  if (!nic.primary_v6_address().one_to_one_nat().address().empty()) {
    return nic.primary_v6_address().one_to_one_nat().address();
  }
  if (!nic.primary_v4_address().one_to_one_nat().address().empty()) {
    return nic.primary_v4_address().one_to_one_nat().address();
  }
  return framework::clierrors::New("instance does not have external ip address");
}

// Removes the key directory, once it is set, on every return and at the
// first output of ssh; later calls do nothing.
class KeyDirCleanup {
 public:
  explicit KeyDirCleanup(std::shared_ptr<api::log::Logger> log) : log_(std::move(log)) {}
  KeyDirCleanup(const KeyDirCleanup&) = delete;
  KeyDirCleanup& operator=(const KeyDirCleanup&) = delete;
  ~KeyDirCleanup() { Run(); }
  void Set(std::string dir) { dir_ = std::move(dir); }
  void Run() {
    if (dir_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    if (ec) log_->Warn(fmt::format("RemoveAll returned error: {}", ec.message()));
    dir_.clear();
  }

 private:
  std::string dir_;
  std::shared_ptr<api::log::Logger> log_;
};

std::string TempDir() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

Result<std::string> MakeKeyDir(const std::string& parent) {
  std::string pattern = pkg::fs::Join(parent, "oru-XXXXXX");
  if (::mkdtemp(pattern.data()) == nullptr) return pkg::fs::MakePathError("mkdtemp", parent, errno);
  return pattern;
}

class SSH : public framework::BindRunner, public resourcecmd::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs.String(&instance_id_, "id", "", "", "Instance ID.");
    fs.String(&instance_name_, "name", "", "", "Instance name.");
    fs.String(&cert_login_, "login", "", "",
              "Specifies the user to log in as on the remote machine. If not specified the certificate is issued to "
              "a default OS Login profile.");
    fs.Bool(&internal_addr_, "internal-address", "", false, "Connect to instance via internal address.");
    fs.String(&identity_file_, "identity-file", "i", "",
              "Selects a file from which the identity (private key) for public key authentication is read. If not "
              "specified a new ssh certificate is issued.");
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& positional) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    std::vector<std::string> args(positional.begin(), positional.end());
    ORU_RETURN_IF_ERROR(Validate(config, args));
    ORU_ASSIGN_OR_RETURN(Found found, FindInstance(ctx, *sdk, config, args));
    ORU_ASSIGN_OR_RETURN(std::string address, Address(found.instance, internal_addr_));

    std::string identity = identity_file_;
    std::string user = cert_login_;
    KeyDirCleanup cleanup(deps.Log());
    if (identity.empty()) {
      auto key = oslogin::GeneratePrivateKey();
      if (!key.ok()) return fendral::errors::WithMessage(key.error(), "failed to generate private key");
      auto issued = oslogin::GenerateCertificate(ctx, *sdk, {oslogin::Scope::kCloud, found.cloud_id}, cert_login_, **key);
      if (!issued.ok()) return fendral::errors::WithMessage(issued.error(), "failed to generate certificate");
      user = issued->user;
      std::string dir;
      if (auto ssh_dir = oslogin::SshDirPath(); ssh_dir.ok()) {
        auto made = MakeKeyDir(*ssh_dir);
        if (!made.ok()) return fendral::errors::WithMessage(made.error(), "failed to create dir");
        dir = *made;
      } else {
        deps.Log()->Warn("Ssh directory not found, saving into temporary directory");
        auto made = MakeKeyDir(TempDir());
        if (!made.ok()) return fendral::errors::WithMessage(made.error(), "failed to create temporary dir");
        dir = *made;
      }
      cleanup.Set(dir);
      identity = pkg::fs::Join(dir, "id");
      ORU_RETURN_IF_ERROR(SaveKeyAndCertificate(deps, identity, **key, issued->text));
    }
    ORU_RETURN_IF_ERROR(CheckDestination(user, address));

    std::string known_hosts;
    if (auto ssh_dir = oslogin::SshDirPath(); ssh_dir.ok()) known_hosts = pkg::fs::Join(*ssh_dir, "oru_known_hosts");
    std::vector<std::string> ssh_args = GenSSHArgs(found.instance.id(), identity, user, address, known_hosts, args);
    ORU_ASSIGN_OR_RETURN(std::string path, pkg::exec::LookPath("ssh"));
    deps.Log()->Debug(fmt::format("Starting ssh [{}]", fmt::join(ssh_args, " ")));
    ssh_args.insert(ssh_args.begin(), path);
    ORU_RETURN_IF_ERROR(RunProcess(ctx, path, ssh_args, deps.Stdout(), [&] { cleanup.Run(); }));
    return encoder::Value();
  }

  std::vector<resourcecmd::MethodUse> Uses() const override {
    return {{.method = "zarvok.cloud.compute.v1.InstanceService.Get",
             .request_fields = {"instance_id"},
             .reply_fields = {"id", "folder_id", "network_interfaces"}},
            {.method = "zarvok.cloud.compute.v1.InstanceService.List",
             .request_fields = {"folder_id", "page_size", "filter"},
             .reply_fields = {"instances"}},
            {.method = "zarvok.cloud.resourcemanager.v1.FolderService.Get",
             .request_fields = {"folder_id"},
             .reply_fields = {"cloud_id"}},
            oslogin::GenerateUse()};
  }

 private:
  Error Validate(const config::Config& config, const std::vector<std::string>& args) const {
    if (!identity_file_.empty()) {
      struct stat st;
      if (::stat(identity_file_.c_str(), &st) != 0 && errno == ENOENT) {
        return framework::clierrors::New("identity file does not exist");
      }
    }
    // An id or name that is not text is none of the cloud's: refused by the
    // flag or argument that gave it before anything is looked up.
    if (instance_id_.empty() && instance_name_.empty() && !args.empty()) {
      return cli::resolver::CheckArgText("instance", args.front());
    }
    if (instance_id_.empty() == instance_name_.empty()) {
      return framework::clierrors::New("only one of \"id\" or \"name\"\" should be set");
    }
    if (!instance_name_.empty() && config.FolderID.empty()) return framework::clierrors::New("\"folder-id\" is required");
    ORU_RETURN_IF_ERROR(pkg::cmdline::CheckValueUTF8("id", instance_id_));
    return pkg::cmdline::CheckValueUTF8("name", instance_name_);
  }

  Result<Found> FindInstance(const pkg::context::Context& ctx, sdk::SDK& sdk, const config::Config& config,
                             std::vector<std::string>& args) const {
    if (!instance_id_.empty()) return GetInstanceByID(ctx, sdk, instance_id_);
    if (!instance_name_.empty()) return GetInstanceByName(ctx, sdk, instance_name_, config.FolderID);
    const std::string arg = args.front();
    auto found = GetInstanceByName(ctx, sdk, arg, config.FolderID);
    if (!found.ok()) found = GetInstanceByID(ctx, sdk, arg);
    if (!found.ok()) return framework::clierrors::Newf("instance with id or name \"{}\" not found", arg);
    args.erase(args.begin());
    return found;
  }

  static Error SaveKeyAndCertificate(framework::Deps& deps, const std::string& identity, const EVP_PKEY& key,
                                     const std::string& certificate) {
    deps.Log()->Debug(fmt::format("Saving private key to {}", identity));
    ORU_ASSIGN_OR_RETURN(std::string pem, oslogin::PrivateKeyPEM(key));
    if (Error err = config::WriteSecretFile(identity, pem)) {
      return fendral::errors::WithMessage(err, "failed to save private key");
    }
    deps.Log()->Debug(fmt::format("Saving certificate to {}-cert.pub", identity));
    if (Error err = config::WriteSecretFile(identity + "-cert.pub", certificate)) {
      return fendral::errors::WithMessage(err, "failed to save certificate");
    }
    return nullptr;
  }

  std::string instance_id_;
  std::string instance_name_;
  std::string cert_login_;
  std::string identity_file_;
  bool internal_addr_ = false;
};

}  // namespace

std::shared_ptr<framework::BindRunner> NewSSH() { return std::make_shared<SSH>(); }

}  // namespace cli::public_::compute::ssh
