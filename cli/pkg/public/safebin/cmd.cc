#include <fmt/format.h>

#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/cmdcommon/descriptions/folder_kind.h"
#include "cli/pkg/encoder/cells.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/public/safebin/commands.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "cli/pkg/resourcecmd/access_bindings.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "sdk/sdkresolvers/name_kinds.h"
#include "zarvok/cloud/safebin/v1/secret.pb.h"

namespace cli::public_::safebin {

namespace {

namespace sb = ::zarvok::cloud::safebin::v1;
namespace rc = resourcecmd;
using framework::Command;

const rc::Kind& SecretKind() {
  static const rc::Kind* const kKind = new rc::Kind{
      .description = &SecretDescription(),
      .service = "zarvok.cloud.safebin.v1.SecretService",
      .id_field = "secret_id",
      .resource = "zarvok.cloud.safebin.v1.Secret",
  };
  return *kKind;
}

void RegisterTables() {
  encoder::MustRegisterTableEncoder<sb::Secret>({
      {"ID", &sb::Secret::id},
      {"NAME", &sb::Secret::name},
      {"KMS_KEY_ID", &sb::Secret::kms_key_id},
      {"CREATED AT", encoder::AsTimestamp(&sb::Secret::created_at)},
      {"CURRENT VERSION ID", [](const sb::Secret& s) { return s.current_version().id(); }},
      {"STATUS", &sb::Secret::status},
  });
  encoder::MustRegisterTableEncoder<sb::Version>({
      {"ID", &sb::Version::id},
      {"CREATED AT", encoder::AsTimestamp(&sb::Version::created_at)},
      {"STATUS", &sb::Version::status},
      {"PAYLOAD KEYS", encoder::CommaSeparated(&sb::Version::payload_entry_keys)},
  });
}

using rc::Leaf;

Command SecretCommand() {
  RegisterTables();
  const rc::Kind& kind = SecretKind();
  const rc::Scope folder{rc::ScopeSource::kFolder, "folder_id", "Folder is not specified"};
  const auto at_most_one = pkg::cmdline::MaximumNArgs(1);
  const rc::UseWords words = rc::NameOrID("SECRET");
  const std::string many = " " + words.many + rc::kGlobalFlags;
  const std::string one = " " + words.one + rc::kAllFlags;
  const std::string version_response = "zarvok.cloud.safebin.v1.Version";
  // One call per secret; an interrupted wait leaves its operation among the
  // results and the next secret follows.
  auto each_secret = [&kind](const char* method) {
    return rc::Delete(
        kind,
        {.method = method, .announce = false, .response = kind.resource, .on_interrupt = rc::OnInterrupt::kNextObject});
  };
  const rc::Field enable_protection{.flag = "deletion-protection", .type = rc::ValueType::kBool,
                                    .usage = "Enable deletion protection for the secret."};
  return Command{
      .use = "secret",
      .short_help = "Manage secrets",
      .sub_commands = rc::Joined<Command>({
          {
              rc::GetLeaf(words, "Show information about the specified secret", rc::Get(kind)),
              rc::ListLeaf("List secrets for the specified folder",
                           rc::List(kind, {.items_field = "secrets", .scope = folder, .paging = rc::Paging::kOnePage})),
              Leaf("list-versions" + one, {"list-version"}, "List versions for the specified secret", at_most_one,
                   rc::ListItems(
                       kind, {.method = "ListVersions", .items_field = "versions", .paging = rc::Paging::kOnePage})),
              Leaf("create [Flags...] [Global Flags...]", {}, "Create a secret", pkg::cmdline::NoArgs(),
                   rc::InOrder(
                       rc::Create(
                           kind,
                           {.name_usage = "Secret name.",
                            .scope = folder,
                            .fields = {{.flag = "description", .usage = "Secret description."},
                                       {.flag = "labels",
                                        .type = rc::ValueType::kStringMap,
                                        .usage = "A list of label KEY=VALUE pairs to add. For example, to add two "
                                                 "labels named 'foo' and 'bar', both with the value 'baz', use "
                                                 "'--labels foo=baz,bar=baz'."},
                                       {.flag = "kms-key-id",
                                        .usage = "KMS key ID will be used to encrypt the secret payload."},
                                       {.flag = "version-description", .usage = "Description of the first version."},
                                       enable_protection},
                            .extras = {PayloadFlag(false, "version_payload_entries")}}),
                       {rc::kOtherFlags, "deletion-protection", "async"})),
              rc::UpdateLeaf(
                  words, "Update the specified secret",
                  rc::InOrder(
                      rc::Update(kind,
                                 {.fields = {{.flag = "new-name", .usage = "New name of the secret.", .path = "name"},
                                             {.flag = "description", .usage = "New description of the secret."},
                                             {.flag = "labels",
                                              .type = rc::ValueType::kStringMap,
                                              .usage = "A list of new label KEY=VALUE pairs to update."},
                                             enable_protection,
                                             {.flag = "no-deletion-protection",
                                              .type = rc::ValueType::kBool,
                                              .usage = "Disable deletion protection for the secret.",
                                              .path = "deletion_protection",
                                              .mask_only = true}},
                                  .extras = {rc::Conflicting("deletion-protection", "no-deletion-protection")}}),
                      {rc::kOtherFlags, "id", "name", "async"})),
              Leaf("add-version" + one, {}, "Add new payload version for the specified secret based on an existing one",
                   at_most_one, AddVersionCommand()),
              rc::DeleteLeaf(words, "Delete the specified secret", each_secret("Delete")),
              Leaf("activate" + many, {}, "Activate the specified secret", nullptr, each_secret("Activate")),
              Leaf("deactivate" + many, {}, "Deactivate the specified secret", nullptr, each_secret("Deactivate")),
              Leaf("schedule-version-destruction" + one, {}, "Schedule destruction of the specified secret version",
                   at_most_one,
                   rc::InOrder(
                       rc::Action(kind, {.method = "ScheduleVersionDestruction",
                                         .fields = {{.flag = "version-id", .usage = "Version to schedule destruction."},
                                                    {.flag = "pending-period",
                                                     .type = rc::ValueType::kDuration,
                                                     .usage = "Pending period for destruction.",
                                                     .zero_unset = true}},
                                         .response = version_response}),
                       {"id", "name", "async"})),
              Leaf("cancel-version-destruction" + one, {}, "Cancel destruction of the specified secret version",
                   at_most_one,
                   rc::InOrder(
                       rc::Action(kind, {.method = "CancelVersionDestruction",
                                         .fields = {{.flag = "version-id", .usage = "Version to cancel destruction."}},
                                         .response = version_response}),
                       {"id", "name", "async"})),
              Leaf("list-operations" + one, {}, "List operations for the specified secret", at_most_one,
                   rc::ListOperations(kind, "", rc::Paging::kOnePage)),
          },
          rc::AccessBindingCommands(
              kind, {.object = words.one, .texts = rc::UsualAccessTexts("secret"), .paging = rc::Paging::kOnePage}),
      }),
  };
}

Command PayloadCommand() {
  return Command{
      .use = "payload",
      .short_help = "Access secret payload",
      .sub_commands = {Leaf("get <SECRET-NAME>|<SECRET-ID> [Flags][Global Flags...]", {},
                            "Get payload of the specified secret", pkg::cmdline::MaximumNArgs(1), PayloadGetCommand())},
  };
}

}  // namespace

const resolver::Description& SecretDescription() {
  static const resolver::Description* const kDesc =
      new resolver::Description(cmdcommon::descriptions::FolderKindDescription(
          "secret", "Secret name.", "Secret id.", sdk::sdkresolvers::SecretResolver, resolver::SecretArgResolver));
  return *kDesc;
}

Command CMD() {
  return Command{
      .use = "safebin",
      .short_help = fmt::format("[PREVIEW] Manage {} Safebin resources", buildtype::Get(buildtype::kPublic).Organization),
      .make_sub_commands = [] { return std::vector<Command>{SecretCommand(), PayloadCommand()}; },
  };
}

}  // namespace cli::public_::safebin
