// The api-key subgroup: API keys of service accounts, whose secret is shown
// once, when the key is created.
#include <fmt/format.h>

#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/public/iam/iam.h"
#include "cli/pkg/public/iam/static_key_cmds.h"
#include "sdk/gen/iam/iam.h"
#include "zarvok/cloud/iam/v1/api_key_service.oru.pb.h"

namespace cli::public_::iam {

namespace {

using framework::Command;
namespace v1 = ::zarvok::cloud::iam::v1;

struct ApiKeyTraits {
  using Client = v1::ApiKeyServiceClient;
  static Client ClientOf(sdk::SDK& sdk) { return sdk.IAM().ApiKey(); }
  using Resource = v1::ApiKey;
  using GetRequest = v1::GetApiKeyRequest;
  using CreateRequest = v1::CreateApiKeyRequest;
  using DeleteRequest = v1::DeleteApiKeyRequest;
  static constexpr char kService[] = "zarvok.cloud.iam.v1.ApiKeyService";
  static constexpr char kWord[] = "api key";
  static constexpr char kGroup[] = "api-key";
  static std::string CreatedID(const v1::CreateApiKeyResponse& response) { return response.api_key().id(); }
  static constexpr char kIdField[] = "api_key_id";
  static constexpr char kIdUsage[] = "API key id.";
  static constexpr char kDescriptionUsage[] = "Specifies a textual description of API key.";
  static constexpr char kItemsField[] = "api_keys";
  // Without the flags the keys of the authenticated account are meant.
  static constexpr bool kServiceAccountOptional = true;
};

void RegisterApiKeyTable() {
  encoder::MustRegisterTableEncoder<v1::ApiKey>({
      {"ID", [](const v1::ApiKey& k) { return k.id(); }},
      {"CREATED AT",
       [](const v1::ApiKey& k) {
         return k.has_created_at() ? encoder::PrintTimestamp(k.created_at()) : std::string();
       }},
  });
}

}  // namespace

Command ApiKeyCMD() {
  RegisterApiKeyTable();
  using T = ApiKeyTraits;
  return Command{
      .use = "api-key",
      .aliases = {"api-keys"},
      .short_help = "Manage service account API keys",
      .long_help = fmt::format("Manage service account API keys.\nAPI keys are used for authentication with {} "
                               "Rudud services.",
                               buildtype::Get(buildtype::kPublic).Organization),
      .sub_commands =
          {
              Command{
                  .use = "get <API-KEY-ID> [<API-KEY-ID>...] [Global Flags...]",
                  .aliases = {"describe", "show"},
                  .short_help = "Show information about the specified API key",
                  .bind_runner = std::make_shared<internal::StaticKeyGet<T>>(),
              },
              Command{
                  .use = "list [Flags...] [Global Flags...]",
                  .short_help = "List API keys for the specified service account",
                  .args = pkg::cmdline::NoArgs(),
                  .bind_runner = internal::StaticKeyList<T>(),
              },
              Command{
                  .use = "create [Flags...] [Global Flags...]",
                  .short_help = "Create an API key for the specified service account",
                  .args = pkg::cmdline::NoArgs(),
                  .bind_runner = std::make_shared<internal::StaticKeyCreate<T>>(),
              },
              Command{
                  .use = "delete <API-KEY-ID> [<API-KEY-ID>...] [Global Flags...]",
                  .short_help = "Delete the specified API key",
                  .bind_runner = std::make_shared<internal::StaticKeyDelete<T>>(),
              },
          },
  };
}

}  // namespace cli::public_::iam
