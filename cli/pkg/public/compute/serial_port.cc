// compute connect-to-serial-port: the user's terminal attached to a serial
// port of an instance through the cloud's serial-console SSH gateway.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "api/pkg/log/logger.h"
#include "cli/pkg/config/loader.h"
#include "cli/pkg/flags/binding.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/password/password.h"
#include "cli/pkg/public/compute/compute.h"
#include "cli/pkg/public/compute/instance/instance.h"
#include "cli/pkg/public/compute/oslogin/oslogin.h"
#include "cli/pkg/public/compute/serialport/client.h"
#include "cli/pkg/public/compute/serialport/keys.h"
#include "cli/pkg/public/compute/serialport/known_hosts.h"
#include "cli/pkg/public/compute/serialport/ssh_keys.h"
#include "cli/pkg/resolver/combinators.h"
#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/version/version.h"
#include "fendral/errors/wrapper.h"
#include "pkg/crypto/wipe.h"
#include "pkg/fs/fs.h"
#include "pkg/fs/named_file.h"
#include "pkg/fs/path_error.h"
#include "pkg/logutil/hider.h"
#include "pkg/netconn/authority.h"
#include "pkg/netconn/http_client.h"
#include "pkg/strutil/quote.h"
#include "sdk/gen/apiendpoint/apiendpoint.h"
#include "sdk/gen/compute/compute.h"
#include "sdk/gen/resourcemanager/resourcemanager.h"
#include "sdk/sdk.h"
#include "zarvok/cloud/compute/v1/instance.pb.h"
#include "zarvok/cloud/compute/v1/instance_service.oru.pb.h"
#include "zarvok/cloud/endpoint/api_endpoint_service.oru.pb.h"
#include "zarvok/cloud/resourcemanager/v1/folder_service.oru.pb.h"

namespace cli::public_::compute {

namespace {

namespace v1 = ::zarvok::cloud::compute::v1;
namespace sp = serialport;
namespace rc = ::cli::resourcecmd;
namespace alog = ::api::log;
using fendral::errors::Error;
using fendral::errors::Result;
namespace clierrors = framework::clierrors;

constexpr char kDefaultUser[] = "oru-serialssh";
constexpr char kDefaultKeyPath[] = ".ssh/oru_serialssh_key";
constexpr char kKnownHostsPath[] = ".ssh/oru_serialssh_knownhosts";
constexpr char kKnownHostsURLPath[] = "cloud-certs/serialssh-knownhosts";

// The host and port of the endpoint `id` as the cloud's endpoint list gives
// its address. The list is the cloud's reply: the address is read as a peer
// writes one, its authority ending at the first "/", "?" or "#"; one that is
// more than a host with an optional port (a user name, a path) is refused.
Result<std::string> ListedHostPort(const std::string& id, const std::string& address) {
  const ::pkg::netconn::AddressAuthority read =
      ::pkg::netconn::ReadAuthority(address, 0, ::pkg::netconn::AddressWriter::kPeer);
  ORU_RETURN_IF_ERROR(::pkg::netconn::RefuseUserInfo(read));
  if (read.host_port.empty() || !read.rest.empty()) {
    return fendral::errors::Newf("the address {} of endpoint \"{}\" is not a host and port",
                                 ::pkg::strutil::Quote(read.shown), id);
  }
  return read.host_port;
}

class SerialPortConnect : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    flags::CommandLineFlags flags(fs);
    instance_ = instance::InstanceDescription().BindFlag(flags);
    // The login is a part of the SSH user name, which the protocol takes as UTF-8.
    pkg::cmdline::MarkText(*fs.String(&user_, "user", "", "", "User login name."));
    fs.Int(&port_, "port", "", 1, "Serial port number.");
    fs.String(&ssh_key_, "ssh-key", "", "", "Path to SSH private key.");
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    if (port_ < 1 || port_ > 4) return clierrors::New("port value must be one of 1, 2, 3, 4");
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    std::vector<resolver::ResolverPtr> resolvers;
    resolvers.push_back(instance_->Resolver(config));
    ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, *sdk, resolvers));
    if (Error err = Resolve(ctx, *sdk)) return clierrors::WithMessage(err, "failed to resolve additional endpoints");

    ORU_ASSIGN_OR_RETURN(sp::Key key, LoadSSHKeys(ctx, deps, *sdk));
    if (!oslogin_) {
      if (Error err = ChangeInstanceMetadata(ctx, deps, *sdk, sp::PublicKeyOf(key))) {
        return clierrors::WithMessage(err, "failed to update instance metadata");
      }
    }
    auto list = LoadKnownHosts(ctx, deps);
    if (!list.ok()) return clierrors::WithMessage(list.error(), "failed load known hosts from storage");
    auto host_keys = sp::AcceptedHostKeys(ssh_address_, *list);
    if (!host_keys.ok()) return clierrors::WithMessage(host_keys.error(), "failed process known hosts file");
    if (Error err = SaveSSHFile(deps, kKnownHostsPath, *list, "known-hosts file")) {
      return clierrors::WithMessage(err, "failed to save known hosts file");
    }

    const std::string ssh_user = fmt::format("{}.{}.port={}", instance_->ID(), user_, port_);
    deps.Log()->Info("Connecting to SSH", {alog::String("user", ssh_user), alog::String("url", ssh_address_)});
    auto client = sp::Client::Connect({.address = ssh_address_,
                                       .user = ssh_user,
                                       .key = &key,
                                       .host_keys = std::move(*host_keys),
                                       .client_version = fmt::format("{}_{}", "SSH-2.0-ORU", version::String())});
    if (!client.ok()) return clierrors::WithMessage(client.error(), "failed to open SSH connection");
    if (Error err = (*client)->OpenSession()) return clierrors::WithMessage(err, "failed to open SSH session");
    NotifyUser(deps, "To exit terminal press Enter, and then '~' and '.' buttons");

    sp::RawMode raw;
    if (Error err = raw.Enter(STDIN_FILENO)) return clierrors::WithMessage(err, "failed to switch terminal to raw mode");
    Error first = (*client)->Pump(STDIN_FILENO, deps.Stdout());
    if (Error err = (*client)->Close()) {
      deps.Log()->Warn(fmt::format("Failed to close ssh client: {}", err->Text()));
    }
    if (Error err = raw.Restore()) return clierrors::WithMessage(err, "failed to restore terminal to normal state");
    if (first) return first;
    return encoder::Value();
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {
        {.method = "zarvok.cloud.endpoint.ApiEndpointService.List"},
        {.method = "zarvok.cloud.compute.v1.InstanceService.Get",
         .request_fields = {"instance_id", "view"},
         .reply_fields = {"folder_id", "serial_port_settings.ssh_authorization", "metadata"}},
        {.method = "zarvok.cloud.resourcemanager.v1.FolderService.Get",
         .request_fields = {"folder_id"},
         .reply_fields = {"cloud_id"}},
        {.method = "zarvok.cloud.compute.v1.InstanceService.Update",
         .request_fields = {"instance_id", "update_mask", "metadata"},
         .mask = {{"metadata", "metadata"}}},
        oslogin::GenerateUse(),
    };
  }

 private:
  // The gateway's and the known-hosts list's addresses, and the mode.
  Error Resolve(const framework::Context& ctx, sdk::SDK& sdk) {
    auto listed = sdk.ApiEndpoint().ApiEndpoint().List(
        ctx, ::zarvok::cloud::endpoint::ListApiEndpointsRequest());
    if (!listed.ok()) return clierrors::WithMessage(listed.error(), "unable to list API endpoints");
    auto gateway = sdk.Endpoint("serialssh");
    if (!gateway) return fendral::errors::Plain("unable to find endpoint for ssh gateway");
    ORU_ASSIGN_OR_RETURN(ssh_address_, ListedHostPort("serialssh", gateway->address));
    auto storage = sdk.Endpoint("storage");
    if (!storage) return fendral::errors::Plain("unable to find endpoint for storage");
    ORU_ASSIGN_OR_RETURN(const std::string storage_host, ListedHostPort("storage", storage->address));
    storage_address_ = fmt::format("https://{}/{}", storage_host, kKnownHostsURLPath);

    v1::GetInstanceRequest get;
    get.set_instance_id(instance_->ID());
    auto instance = sdk.Compute().Instance().Get(ctx, get);
    if (!instance.ok()) return clierrors::WithMessage(instance.error(), "unable to get instance configuration");
    oslogin_ = instance->serial_port_settings().ssh_authorization() == v1::SerialPortSettings::OS_LOGIN;
    if (oslogin_) {
      ::zarvok::cloud::resourcemanager::v1::GetFolderRequest folder_get;
      folder_get.set_folder_id(instance->folder_id());
      auto folder = sdk.ResourceManager().Folder().Get(ctx, folder_get);
      if (!folder.ok()) {
        return clierrors::WithMessage(folder.error(), "unable to determine cloud ID for the specified instance");
      }
      oslogin_cloud_id_ = folder->cloud_id();
    }
    if (user_.empty() && !oslogin_) user_ = kDefaultUser;
    return nullptr;
  }

  void NotifyUser(framework::Deps& deps, const std::string& text) {
    if (deps.Details().UserOutput) (void)deps.Stderr().Write(text + "\n");
  }

  // A file under the home directory at 0600. A missing .ssh is made 0700,
  // as compute ssh makes it: the loader would make it 0755.
  // `what` names the file where a path that holds none to rewrite is refused.
  Error SaveSSHFile(framework::Deps& deps, const std::string& relative, const std::string& data,
                    std::string_view what) {
    config::Loader loader = deps.ConfigLoader();
    ORU_ASSIGN_OR_RETURN(std::string ssh_dir, loader.GetHomeFilePath(".ssh"));
    ORU_RETURN_IF_ERROR(pkg::fs::OsFileSystem::Instance().MkdirAll(ssh_dir, 0700));
    return loader.SaveHomeFile(relative, data, what);
  }

  Result<sp::Key> LoadSSHKeys(const framework::Context& ctx, framework::Deps& deps, sdk::SDK& sdk) {
    std::string path = ssh_key_;
    if (path.empty() && !oslogin_) {
      ORU_ASSIGN_OR_RETURN(std::string default_path, deps.ConfigLoader().GetHomeFilePath(kDefaultKeyPath));
      struct stat st {};
      if (::stat(default_path.c_str(), &st) == 0) {
        path = default_path;
      } else if (errno != ENOENT) {
        return pkg::fs::MakePathError("stat", default_path, errno);
      }
    }
    if (!path.empty()) {
      ORU_ASSIGN_OR_RETURN(sp::Key key, LoadSSHPrivateKey(deps, path));
      if (!oslogin_) return key;
      ORU_ASSIGN_OR_RETURN(sp::Certificate cert, sp::LoadSSHCertificate(path));
      if (cert.principals.empty()) return fendral::errors::Plain("empty principals in the certificate");
      user_ = cert.principals.front();
      return sp::WithCertificate(key, cert.line);
    }

    NotifyUser(deps, "Some of default SSH keys are missing, Recreating...");
    auto generated = oslogin::GeneratePrivateKey();
    if (!generated.ok()) return clierrors::WithMessage(generated.error(), "failed to generate default key");
    auto pem = oslogin::PrivateKeyPEM(**generated);
    std::string pem_text;
    pkg::crypto::WipeOnExit wipe(&pem_text);
    if (pem.ok()) pem_text.swap(*pem);
    auto key = pem.ok() ? sp::ImportPrivateKey(pem_text, "") : Result<sp::Key>(pem.error());
    if (!key.ok()) return clierrors::WithMessage(key.error(), "failed to use generated default key");
    if (oslogin_) {
      ORU_ASSIGN_OR_RETURN(oslogin::IssuedCertificate cert,
                           oslogin::GenerateCertificate(ctx, sdk, {oslogin::Scope::kCloud, oslogin_cloud_id_}, user_,
                                                        **generated));
      user_ = cert.user;
      return sp::WithCertificate(*key, cert.text);
    }
    NotifyUser(deps, fmt::format("New private key saved as {}", kDefaultKeyPath));
    ORU_RETURN_IF_ERROR(StoreSSHPrivateKey(deps, *key, pem_text));
    return std::move(*key);
  }

  Result<sp::Key> LoadSSHPrivateKey(framework::Deps& deps, const std::string& path) {
    auto text = pkg::fs::ReadNamedFile(pkg::fs::OsFileSystem::Instance(), path, pkg::fs::InputKind::kKeyOrCertificate);
    if (!text.ok()) return clierrors::WithMessagef(text.error(), "failed to load private key {}", path);
    // The key is never sent, yet a peer's text may quote it: it is a secret
    // of the run from its reading on. The file's text, its key block and the
    // passphrase are wiped once the key is parsed.
    pkg::logutil::RegisterSecret(*text);
    pkg::crypto::WipeOnExit wipe_text(&*text);
    ORU_ASSIGN_OR_RETURN(sp::PemBlock block, sp::FirstPemBlock(*text));
    std::string passphrase;
    pkg::crypto::WipeOnExit wipe_secrets(&block.text, &passphrase);
    if (block.encrypted) {
      // The prompt comes once echo is off: an answer typed at once is never shown.
      ORU_ASSIGN_OR_RETURN(passphrase, password::ReadTerminalPassword(STDIN_FILENO, [&deps]() -> Error {
                             return deps.Stdout().Write("Enter private key password: ");
                           }));
    }
    return sp::ImportPrivateKey(block.text, passphrase);
  }

  Error StoreSSHPrivateKey(framework::Deps& deps, const sp::Key& key, const std::string& pem) {
    const sp::PublicKey public_key = sp::PublicKeyOf(key);
    if (Error err = SaveSSHFile(deps, kDefaultKeyPath, pem, "key file")) {
      return clierrors::WithMessagef(err, "failed to save generated default key {}", kDefaultKeyPath);
    }
    const std::string pub_path = std::string(kDefaultKeyPath) + ".pub";
    if (Error err = SaveSSHFile(deps, pub_path, public_key.AuthorizedKey(), "public key file")) {
      return clierrors::WithMessagef(err, "failed to save generated public key {}", pub_path);
    }
    return nullptr;
  }

  // The key in the instance's "ssh-keys" for the user; no call when it is
  // there already.
  Error ChangeInstanceMetadata(const framework::Context& ctx, framework::Deps& deps, sdk::SDK& sdk,
                               const sp::PublicKey& key) {
    auto client = sdk.Compute().Instance();
    v1::GetInstanceRequest get;
    get.set_instance_id(instance_->ID());
    get.set_view(v1::FULL);
    ORU_ASSIGN_OR_RETURN(v1::Instance instance, client.Get(ctx, get));
    auto metadata = instance.metadata();
    auto [value, changed] = sp::AppendSSHKeys(metadata["ssh-keys"], user_, key);
    if (!changed) return nullptr;
    metadata["ssh-keys"] = value;
    v1::UpdateInstanceRequest update;
    update.set_instance_id(instance_->ID());
    update.mutable_update_mask()->add_paths("metadata");
    *update.mutable_metadata() = metadata;
    auto waiter = syncer_.Sync(ctx, deps);
    auto result = waiter.Wait(client.Update(ctx, update));
    return result.ok() ? nullptr : result.error();
  }

  Result<std::string> LoadKnownHosts(const framework::Context& ctx, framework::Deps& deps) {
    deps.Log()->Info("Loading known hosts", {alog::String("url", storage_address_)});
    auto [limited, cancel] = ctx.WithTimeout(std::chrono::seconds(20));
    // Its address is the cloud's, as the endpoint list gave it.
    auto response = ::pkg::netconn::HttpGet(
        limited, storage_address_, {.use_env_proxy = true, .address_writer = ::pkg::netconn::AddressWriter::kPeer});
    cancel();
    if (!response.ok()) return response.error();
    if (response->status != 200) {
      return fendral::errors::Plain(
          fmt::format("non-OK response from storage: {}, {}", response->status_text, response->body));
    }
    return std::move(response->body);
  }

  std::shared_ptr<resolver::Flag> instance_;
  std::string user_;
  int64_t port_ = 1;
  std::string ssh_key_;
  std::string storage_address_;
  std::string ssh_address_;
  bool oslogin_ = false;
  std::string oslogin_cloud_id_;
  // Waits for the metadata update; bound to no flag.
  opwait::Syncer syncer_;
};

}  // namespace

framework::Command SerialCMD() {
  return framework::Command{
      .use = "connect-to-serial-port",
      .short_help = "Connect to serial port",
      .args = pkg::cmdline::NoArgs(),
      .bind_runner = std::make_shared<SerialPortConnect>(),
  };
}

}  // namespace cli::public_::compute
