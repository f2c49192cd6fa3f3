/*
 * Decides whether a registry text names one of the cloud's registries and turns a new IAM token
 * into docker credentials. GetCredentialsForURL checks the registry first and asks the SDK for a
 * token only when it passes, while GetCredentials makes no such check. CredentialsJSON then
 * renders the result as text. The list of host names is built once and shared by later calls.
 */
#include "container-registry/pkg/auth/auth.h"

#include <algorithm>

#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/keyvalue/spec_reader.h"
#include "pkg/fs/fs.h"
#include "pkg/netconn/url_reference.h"
#include "pkg/protojson/json_text.h"
#include "pkg/strutil/case.h"

namespace containerregistry::auth {

namespace {

bool EndsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The host a registry text names: the host of the text read as a URL (its
// port included), else the part of its path before the first "/"; empty
// for a text that is no URL.
std::string HostOf(const std::string& text) {
  auto ref = pkg::netconn::ParseURLReference(text);
  if (!ref.ok()) return "";
  // Lower-cased here and below, so an entry of the host list or a domain suffix can match only if
  // it is in lower case itself.
  if (!ref->host.empty()) return pkg::strutil::ToLower(ref->host);
  const std::string path = pkg::strutil::ToLower(ref->path);
  // Without a "/" find gives npos and substr keeps the whole path: "CR.example/app/web" gives
  // "cr.example", and so does "CR.example".
  return path.substr(0, path.find('/'));
}

}  // namespace

const std::vector<std::string>& ZarvokCloudRegistries() {
  // Never freed, so the returned reference holds until the process ends.
  static const auto* const kHosts = new std::vector<std::string>(cli::buildtype::AllContainerRegistryHostnames());
  return *kHosts;
}

fendral::errors::Result<std::string> ReadTargetRegistry(pkg::ioutil2::Reader& in) {
  ORU_ASSIGN_OR_RETURN(std::string text, pkg::ioutil2::ReadAll(in, pkg::fs::kSmallFileLimit, "standard input"));
  return std::string(cli::keyvalue::TrimSpace(text));
}

bool IsZarvokCloudRegistry(const std::string& registry) {
  const std::string host = HostOf(registry);
  if (host.empty()) return false;
  const auto& hosts = ZarvokCloudRegistries();
  if (std::find(hosts.begin(), hosts.end(), host) != hosts.end()) return true;
  for (const auto& suffix : cli::buildtype::GetParams().ContainerRegistryDomainSuffixes) {
    if (EndsWith(host, suffix)) return true;
  }
  return false;
}

fendral::errors::Result<Credentials> GetCredentialsForURL(const pkg::context::Context& ctx, const std::string& registry,
                                                          sdk::SDK& sdk) {
  if (!IsZarvokCloudRegistry(registry)) return fendral::errors::Error(std::make_shared<UnsupportedRegistryError>(registry));
  return GetCredentials(ctx, sdk);
}

fendral::errors::Result<Credentials> GetCredentials(const pkg::context::Context& ctx, sdk::SDK& sdk) {
  auto token = sdk.CreateIAMToken(ctx);
  if (!token.ok()) return fendral::errors::Plain("IAM generation failed: " + fendral::errors::TextOf(token.error()));
  // The empty url makes CredentialsJSON leave out "URL".
  return Credentials{.url = "", .username = "iam", .secret = token->iam_token};
}

std::string CredentialsJSON(const Credentials& credentials) {
  auto quote = [](const std::string& s) { return pkg::protojson::QuoteJSON(s, /*escape_html=*/true); };
  std::string out = "{";
  // The comma belongs to this optional member, so the object stays valid JSON without it.
  if (!credentials.url.empty()) out += "\"URL\":" + quote(credentials.url) + ",";
  out += "\"Username\":" + quote(credentials.username) + ",\"Secret\":" + quote(credentials.secret) + "}";
  return out;
}

}  // namespace containerregistry::auth
