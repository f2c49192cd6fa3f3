// The access-key subgroup: the S3-compatible static keys of service
// accounts, whose secret is shown once, when the key is created.
#include <fmt/format.h>

#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/public/iam/iam.h"
#include "cli/pkg/public/iam/static_key_cmds.h"
#include "sdk/gen/iam/iam.h"
#include "zarvok/cloud/iam/v1/awscompatibility/access_key_service.oru.pb.h"

namespace cli::public_::iam {

namespace {

using framework::Command;
namespace aws = ::zarvok::cloud::iam::v1::awscompatibility;

struct AccessKeyTraits {
  using Client = aws::AccessKeyServiceClient;
  static Client ClientOf(sdk::SDK& sdk) { return sdk.IAM().AWSCompatibility().AccessKey(); }
  using Resource = aws::AccessKey;
  using GetRequest = aws::GetAccessKeyRequest;
  using CreateRequest = aws::CreateAccessKeyRequest;
  using DeleteRequest = aws::DeleteAccessKeyRequest;
  static constexpr char kService[] = "zarvok.cloud.iam.v1.awscompatibility.AccessKeyService";
  static constexpr char kWord[] = "access key";
  static constexpr char kGroup[] = "access-key";
  static std::string CreatedID(const aws::CreateAccessKeyResponse& response) { return response.access_key().id(); }
  static constexpr char kIdField[] = "access_key_id";
  static constexpr char kIdUsage[] =
      "Access key id. This is id of key resource in cloud, but not key id that is used for authentication.";
  static constexpr char kDescriptionUsage[] = "Specifies a textual description of access key.";
  static constexpr char kItemsField[] = "access_keys";
  static constexpr bool kServiceAccountOptional = false;
};

void RegisterAccessKeyTable() {
  encoder::MustRegisterTableEncoder<aws::AccessKey>({
      {"ID", [](const aws::AccessKey& k) { return k.id(); }},
      {"SERVICE ACCOUNT ID", [](const aws::AccessKey& k) { return k.service_account_id(); }},
      {"KEY ID", [](const aws::AccessKey& k) { return k.key_id(); }},
  });
}

// "<first line>\nAccess keys are used ...": the common tail of the helps.
std::string AccessKeyHelp(const std::string& first_line) {
  return fmt::format("{}\nAccess keys are used for the authentication by {} Object Storage API\nto provide "
                     "compatibility with Amazon S3 API.",
                     first_line, buildtype::Get(buildtype::kPublic).Organization);
}

}  // namespace

Command AccessKeyCMD() {
  RegisterAccessKeyTable();
  using T = AccessKeyTraits;
  return Command{
      .use = "access-key",
      .aliases = {"access-keys"},
      .short_help = "Manage service account access keys",
      .long_help = AccessKeyHelp("Manage service account access keys.") +
                   " Access keys can be created only for service account.",
      .sub_commands =
          {
              Command{
                  .use = "get <ACCESS-KEY-ID> [<ACCESS-KEY-ID>...] [Global Flags...]",
                  .aliases = {"describe", "show"},
                  .short_help = "Show information about the specified access key",
                  .long_help = AccessKeyHelp("Show information about the specified access key."),
                  .bind_runner = std::make_shared<internal::StaticKeyGet<T>>(),
              },
              Command{
                  .use = "list [Flags...] [Global Flags...]",
                  .short_help = "List access keys for the specified service account",
                  .long_help = AccessKeyHelp("List access keys for the specified service account"),
                  .args = pkg::cmdline::NoArgs(),
                  .bind_runner = internal::StaticKeyList<T>(),
              },
              Command{
                  .use = "create [Flags...] [Global Flags...]",
                  .short_help = "Create an access key for the specified service account",
                  .long_help = AccessKeyHelp("Create an access key for the specified service account"),
                  .args = pkg::cmdline::NoArgs(),
                  .bind_runner = std::make_shared<internal::StaticKeyCreate<T>>(),
              },
              Command{
                  .use = "delete <ACCESS-KEY-ID> [<ACCESS-KEY-ID>...] [Global Flags...]",
                  .short_help = "Delete the specified access key",
                  .long_help = AccessKeyHelp("Delete the specified access key"),
                  .bind_runner = std::make_shared<internal::StaticKeyDelete<T>>(),
              },
          },
  };
}

}  // namespace cli::public_::iam
