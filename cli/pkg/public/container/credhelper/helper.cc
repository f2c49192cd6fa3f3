// The credential-helper verbs docker runs for every pull and push of the
// cloud's registries.
#include <sys/stat.h>

#include <fmt/format.h>

#include "api/pkg/yamlutil/load.h"
#include "api/pkg/yamlutil/lookup.h"
#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/keyvalue/spec_reader.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "api/pkg/log/logger.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/public/container/credhelper/credhelper.h"
#include "cli/pkg/resourcecmd/described.h"
#include "container-registry/pkg/auth/auth.h"
#include "pkg/cmdline/flag.h"
#include "pkg/fs/fs.h"
#include "pkg/protojson/utf8.h"
#include "api/pkg/yamlutil/parse.h"

namespace cli::public_::container::credhelper {

namespace {

using fendral::errors::Error;
using fendral::errors::Result;
namespace auth = ::containerregistry::auth;

// The run's dependencies for the registry's profile: the registry's own
// entry of the profile file, else its "default", else the run as it is.
std::shared_ptr<framework::Deps> ConfiguredProfile(framework::Deps& deps, const std::string& registry) {
  auto table = LoadCredHelperConfig(deps.ConfigLoader());
  if (!table.ok()) {
    deps.Log()->Debug(fmt::format("failed to load credential helper config, active profile will be used: {}",
                                  fendral::errors::TextOf(table.error())));
    return nullptr;
  }
  auto it = table->find(registry);
  if (it == table->end()) it = table->find("default");
  if (it == table->end()) {
    deps.Log()->Debug("no profile is configured, active profile will be used");
    return nullptr;
  }
  return deps.WithProfile(std::string(keyvalue::TrimSpace(it->second)));
}

class HelperGet : public framework::BindRunner, public resourcecmd::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet&) override {}

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args&) override {
    if (Error err = Get(ctx, deps)) return framework::clierrors::WithMessage(err, "unable to get credentials");
    return encoder::Value();
  }

  std::vector<resourcecmd::MethodUse> Uses() const override {
    return {{.method = "zarvok.cloud.iam.v1.IamTokenService.Create", .reply_fields = {"iam_token"}}};
  }

 private:
  static Error Get(const framework::Context& ctx, framework::Deps& deps) {
    ORU_ASSIGN_OR_RETURN(std::string registry, auth::ReadTargetRegistry(deps.Stdin()));
    std::shared_ptr<framework::Deps> pinned = ConfiguredProfile(deps, registry);
    framework::Deps& run = pinned ? *pinned : deps;
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, run.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(auth::Credentials credentials, auth::GetCredentialsForURL(ctx, registry, *sdk));
    // A secret result: standard output gets it, the trace log does not.
    return pkg::ioutil2::WriteSecret(deps.Stdout(), auth::CredentialsJSON(credentials), pkg::cmdline::kHiddenValue);
  }
};

// store, list, erase (always their error) and version (always nothing).
class HelperFixed : public framework::BindRunner {
 public:
  explicit HelperFixed(std::string error) : error_(std::move(error)) {}
  void BindFlags(pkg::cmdline::FlagSet&) override {}
  Result<encoder::Value> Run(const framework::Context&, framework::Deps&, const framework::Args&) override {
    if (error_.empty()) return encoder::Value();
    return framework::clierrors::New(error_);
  }

 private:
  std::string error_;
};

}  // namespace

Result<std::map<std::string, std::string>> LoadCredHelperConfig(const config::Loader& loader) {
  auto dir = loader.ConfigDir();
  if (!dir.ok()) return fendral::errors::Plain("failed to load config: " + fendral::errors::TextOf(dir.error()));
  struct stat st;
  if (::stat(pkg::fs::Join(*dir, kCredHelperConfigName).c_str(), &st) != 0 && errno == ENOENT) {
    return fendral::errors::Plain(std::string(kCredHelperConfigName) + " doesn't exist");
  }
  ORU_ASSIGN_OR_RETURN(std::string text, loader.LoadFile(kCredHelperConfigName));
  std::map<std::string, std::string> table;
  api::yamlutil::Node doc;
  try {
    // configure-docker rewrites the file whole: it must hold one document.
    doc = api::yamlutil::ReadFirstDocument(text, api::yamlutil::Tags::kResolved, api::yamlutil::Later::kRefused);
  } catch (const api::yamlutil::ReadFault& e) {
    return api::yamlutil::ReadError(e);
  }
  if (api::yamlutil::IsNull(doc)) return table;
  if (doc.kind() != api::yamlutil::Node::Kind::kMapping) {
    return fendral::errors::Plain(std::string(kCredHelperConfigName) + " is not a mapping");
  }
  // Scalars are read as their tags say ("!!binary" its bytes), and merge
  // keys lend their mappings' pairs, as every reader of YAML reads them; a
  // value is the text of its scalar (a null one "null"). A key that is no
  // text (a null among them, however written), a value that is no scalar or
  // whose text does not fit its tag, and bytes that are not UTF-8 are refused
  // at their place: the table's rows are text.
  const auto refused = [&](const api::yamlutil::Node& node) -> Error {
    if (!pkg::protojson::ValidUTF8(node.value())) {
      return fendral::errors::Plain(
          api::yamlutil::RefusedNodeText(text, node, "a binary value that is not UTF-8, where text belongs"));
    }
    return nullptr;
  };
  const auto row = [&](const api::yamlutil::Node& key, const api::yamlutil::Node& value) -> Error {
    // The value first, then its key.
    if (value.kind() != api::yamlutil::Node::Kind::kScalar || !api::yamlutil::FitsItsTag(value.tag(), value.value())) {
      return fendral::errors::Plain(api::yamlutil::WrongKindText(text, value));
    }
    ORU_RETURN_IF_ERROR(refused(value));
    if (!api::yamlutil::IsTextKey(key)) return fendral::errors::Plain(api::yamlutil::WrongKindText(text, key));
    ORU_RETURN_IF_ERROR(refused(key));
    table[key.value()] = value.value();
    return nullptr;
  };
  Error first;
  const api::yamlutil::Node* lends_nothing =
      api::yamlutil::ForEachResolvedPair(doc, [&](const api::yamlutil::Node& key, const api::yamlutil::Node& value) {
        if (!first) first = row(key, value);
      });
  if (first) return first;
  if (lends_nothing != nullptr) return fendral::errors::Plain(api::yamlutil::MergedNoMappingText(text, *lends_nothing));
  return table;
}

framework::Command DockerCredentialCMD() {
  const std::string store =
      "docker login is not supported with oru credential helper. Use 'oru container registry configure-docker "
      "--profile <PROFILE>' to set another profile or disable credential helper for given endpoint: " +
      buildtype::Get(buildtype::kPublic).DocsBaseURL + "/container-registry/operations/authentication#ch-not-use";
  auto verb = [](const char* use, std::shared_ptr<framework::BindRunner> runner) {
    return framework::Command{.use = use, .bind_runner = std::move(runner)};
  };
  return framework::Command{
      .use = "docker-credential",
      .sub_commands =
          {
              verb("get", std::make_shared<HelperGet>()),
              verb("store", std::make_shared<HelperFixed>(store)),
              verb("list", std::make_shared<HelperFixed>("list operation is not supported")),
              verb("erase", std::make_shared<HelperFixed>("erase operation is not supported")),
              verb("version", std::make_shared<HelperFixed>("")),
          },
      .hidden = true,
  };
}

}  // namespace cli::public_::container::credhelper
