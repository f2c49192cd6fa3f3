/*
 * Builds the `kms` command tree. CMD gives the root, and its sub-commands are made on entry as
 * three pairs: a group that manages one kind of key, followed by a group that does cryptography
 * with it. The management groups describe their key with an rc::Kind and share KeyCommands and
 * AccessCommands, to which the symmetric group adds commands for key versions. The crypto groups
 * mostly describe each call as a DataSpec whose rows tie flags to fields, and hand it to Data. The
 * builders of the management groups also register the table layouts of the key messages.
 */
#include <fmt/format.h>

#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/cmdcommon/labels.h"
#include "cli/pkg/encoder/cells.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/public/kms/commands.h"
#include "cli/pkg/public/kms/kms.h"
#include "cli/pkg/resourcecmd/access_bindings.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "zarvok/cloud/kms/v1/asymmetricencryption/asymmetric_encryption_key.pb.h"
#include "zarvok/cloud/kms/v1/asymmetricsignature/asymmetric_signature_key.pb.h"
#include "zarvok/cloud/kms/v1/symmetric_key.pb.h"

namespace cli::public_::kms {

namespace {

namespace kmsv1 = ::zarvok::cloud::kms::v1;
namespace enc = ::zarvok::cloud::kms::v1::asymmetricencryption;
namespace sig = ::zarvok::cloud::kms::v1::asymmetricsignature;
namespace rc = resourcecmd;
using framework::Command;

using cmdcommon::kLabelsUsage;
// Ends the usages of the inform and outform flags. It has no leading space, so the text in front
// must supply one. Being a plain pointer, it can only be joined to something that is already a
// std::string.
constexpr const char* kFormats = "Can be 'raw' (default), 'hex' and 'base64'.";

// Sets the columns of the tables for keys and key versions, in the order they are listed. It is
// called by SymmetricKeyCommand and by AsymmetricKeyCommand, so entering the kms group runs it
// three times for the same types.
void RegisterTables() {
  // The primary version is a nested message, so its id needs a lambda instead of a plain getter.
  // For a key without a primary version protobuf returns the default message, and the cell gets an
  // empty id.
  encoder::MustRegisterTableEncoder<kmsv1::SymmetricKey>({
      {"ID", &kmsv1::SymmetricKey::id},
      {"NAME", &kmsv1::SymmetricKey::name},
      {"PRIMARY VERSION ID", [](const kmsv1::SymmetricKey& k) { return k.primary_version().id(); }},
      {"DEFAULT ALGORITHM", &kmsv1::SymmetricKey::default_algorithm},
      {"CREATED AT", encoder::AsTimestamp(&kmsv1::SymmetricKey::created_at)},
      {"STATUS", &kmsv1::SymmetricKey::status},
  });
  // Versions are a message type of their own, so they need a layout apart from the key's;
  // list-versions reads them from key_versions.
  encoder::MustRegisterTableEncoder<kmsv1::SymmetricKeyVersion>({
      {"ID", &kmsv1::SymmetricKeyVersion::id},
      {"PRIMARY", &kmsv1::SymmetricKeyVersion::primary},
      {"STATUS", &kmsv1::SymmetricKeyVersion::status},
      {"ALGORITHM", &kmsv1::SymmetricKeyVersion::algorithm},
  });
  // The algorithm column reads encryption_algorithm, the field that create fills from
  // --encryption-algorithm.
  encoder::MustRegisterTableEncoder<enc::AsymmetricEncryptionKey>({
      {"ID", &enc::AsymmetricEncryptionKey::id},
      {"NAME", &enc::AsymmetricEncryptionKey::name},
      {"ENCRYPTION ALGORITHM", &enc::AsymmetricEncryptionKey::encryption_algorithm},
      {"CREATED AT", encoder::AsTimestamp(&enc::AsymmetricEncryptionKey::created_at)},
      {"STATUS", &enc::AsymmetricEncryptionKey::status},
  });
  // Differs from the table above in the message type and in the algorithm column, which reads
  // signature_algorithm.
  encoder::MustRegisterTableEncoder<sig::AsymmetricSignatureKey>({
      {"ID", &sig::AsymmetricSignatureKey::id},
      {"NAME", &sig::AsymmetricSignatureKey::name},
      {"SIGNATURE ALGORITHM", &sig::AsymmetricSignatureKey::signature_algorithm},
      {"CREATED AT", encoder::AsTimestamp(&sig::AsymmetricSignatureKey::created_at)},
      {"STATUS", &sig::AsymmetricSignatureKey::status},
  });
}

using rc::Leaf;

// The words of one key kind in its commands' use lines and texts.
struct KeyWords {
  // Stored without angle brackets; KeyCommands and AccessCommands add them, which gives
  // "<SYMMETRIC-KEY>".
  std::string placeholder;  // "SYMMETRIC-KEY"
  // Has to be a lower-case singular that forms its plural with a plain "s", because the list text
  // is put together as "List " + noun + "s of the specified folder".
  std::string noun;         // "symmetric key"
};

// The row for create and update alike. It sets no path, unlike its counterpart below, whose flag
// is spelled differently from the field.
rc::Field DeletionProtection(const std::string& usage) {
  return {.flag = "deletion-protection", .type = rc::ValueType::kBool, .usage = usage};
}

// Aims at the same deletion_protection field as the row above, but in the opposite sense. The
// flag's own true must not be written to the field, since that would turn protection on; mask_only
// sets this row apart for that reason. It belongs in update lists only, where KeyCommands refuses
// it together with --deletion-protection.
rc::Field NoDeletionProtection(const std::string& usage) {
  return {.flag = "no-deletion-protection", .type = rc::ValueType::kBool, .usage = usage,
          .path = "deletion_protection", .mask_only = true};
}

// get, list, [list-versions], create, update, delete: the shapes every key kind shares.
std::vector<Command> KeyCommands(const rc::Kind& kind, const KeyWords& w, std::vector<rc::Field> create_fields,
                                 std::vector<rc::Field> update_fields) {
  // Get, update and delete share these words because each acts on one key. List and create have no
  // key to name, and create accepts no arguments at all.
  const rc::UseWords words = rc::OneWord("<" + w.placeholder + ">");
  // Used by both list and create, so keys are listed from and created in the folder given by
  // folder_id.
  const rc::Scope folder{rc::ScopeSource::kFolder, "folder_id"};
  // The order is a contract: get 0, list 1, create 2, update 3, delete 4. SymmetricKeyCommand
  // picks the entries by these indexes, so a command added in the middle would shift its choices
  // without a compile error. The conflict rule for the two deletion-protection flags is on update
  // alone, as create is never given the negative flag. Both field lists are moved from, so each
  // can serve only one command here.
  return {
      rc::GetLeaf(words, "Show information about the specified " + w.noun, rc::Get(kind)),
      rc::ListLeaf("List " + w.noun + "s of the specified folder",
                   rc::List(kind, {.items_field = "keys", .scope = folder, .paging = rc::Paging::kOnePage})),
      Leaf("create [Flags...] [Global Flags...]", {}, "Create " + w.noun, pkg::cmdline::NoArgs(),
           rc::Create(kind, {.name_usage = "Name of a " + w.noun + ".", .scope = folder,
                             .fields = std::move(create_fields)})),
      rc::UpdateLeaf(words, "Update the specified " + w.noun,
                     rc::InOrder(rc::Update(kind, {.fields = std::move(update_fields),
                                                   .extras = {rc::Conflicting("deletion-protection",
                                                                              "no-deletion-protection",
                                                                              rc::Refusal::kPlainError)}}),
                                 {"id", "name", "async"})),
      rc::DeleteLeaf(words, "Delete the specified " + w.noun, rc::Delete(kind, {.response = kind.resource})),
  };
}

// list-operations and the access-binding commands.
std::vector<Command> AccessCommands(const rc::Kind& kind, const KeyWords& w) {
  // Only the text for the single operand is needed here, as it is pasted into the use line and
  // handed on to the access-binding commands.
  const std::string object = rc::OneWord("<" + w.placeholder + ">").one;
  // Joins two lists into one, with list-operations in front. The single leaf has braces of its own
  // because each part must be a list of commands. Its key argument is optional: none or one is
  // accepted, two are refused.
  return rc::Joined<Command>({
      {Leaf("list-operations " + object + rc::kAllFlags, {}, "List operations for the specified " + w.noun,
            pkg::cmdline::MaximumNArgs(1), rc::ListOperations(kind, "", rc::Paging::kOnePage))},
      rc::AccessBindingCommands(
          kind, {.object = object, .texts = rc::UsualAccessTexts(w.noun), .paging = rc::Paging::kOnePage}),
  });
}

// Builds the one key group that has versions. It takes the shared key commands, slips
// list-versions in after list, adds the commands that change versions and ends with the operation
// and access-binding commands.
Command SymmetricKeyCommand() {
  RegisterTables();
  // Static, so the kind outlives this call and stays valid for the commands built from it. It is
  // made on the first call and reused on later ones.
  static const rc::Kind kind{.description = &SymmetricKeyDescription(),
                             .service = "zarvok.cloud.kms.v1.SymmetricKeyService",
                             .id_field = "key_id",
                             .resource = "zarvok.cloud.kms.v1.SymmetricKey"};
  // Needed only while the texts are being put together, so a local is enough.
  const KeyWords w{"SYMMETRIC-KEY", "symmetric key"};
  // The first list is for create, the second for update. Update calls its flag new-name and points
  // it at the field name, since --name is already there to select the key. A status can be given
  // on update only, while the default algorithm and the rotation period can be set on create and
  // changed later.
  auto keys = KeyCommands(
      kind, w,
      {{.flag = "description", .usage = "Description of a symmetric key."},
       {.flag = "labels", .type = rc::ValueType::kStringMap, .usage = kLabelsUsage},
       {.flag = "default-algorithm", .type = rc::ValueType::kEnum,
        .usage = "Specifies default symmetric key version algorithm."},
       {.flag = "rotation-period", .type = rc::ValueType::kDuration,
        .usage = "Rotation period for symmetric key version.", .zero_unset = true},
       DeletionProtection("Inhibits deletion of a symmetric key.")},
      {{.flag = "new-name", .usage = "New name of a symmetric key.", .path = "name"},
       {.flag = "description", .usage = "New description of a symmetric key."},
       {.flag = "status", .type = rc::ValueType::kEnum, .usage = "New status of a symmetric key."},
       {.flag = "labels", .type = rc::ValueType::kStringMap, .usage = "A list of new label KEY=VALUE pairs to update."},
       {.flag = "default-algorithm", .type = rc::ValueType::kEnum,
        .usage = "New default symmetric key version algorithm."},
       {.flag = "rotation-period", .type = rc::ValueType::kDuration,
        .usage = "New rotation period for symmetric key version.", .zero_unset = true},
       DeletionProtection("Inhibits deletion of a symmetric key."),
       NoDeletionProtection("Allows deletion of a symmetric key.")});
  // Starts with a space so that it can follow a verb directly: "list-versions" + one gives
  // "list-versions <SYMMETRIC-KEY>" and then the flags part.
  const std::string one = " " + rc::OneWord("<" + w.placeholder + ">").one + rc::kAllFlags;
  // The argument may be left out because the key can also be chosen with the id or name flag.
  const auto at_most_one = pkg::cmdline::MaximumNArgs(1);
  // For calls whose result is the key itself: SetPrimaryVersion and Rotate.
  const std::string key_response = "zarvok.cloud.kms.v1.SymmetricKey";
  // For calls that act on a single version and return it: ScheduleVersionDestruction and
  // CancelVersionDestruction.
  const std::string version_response = "zarvok.cloud.kms.v1.SymmetricKeyVersion";
  // Makes the --version-id row for the three commands that work on one version, so the flag is
  // spelled the same in each and only its usage differs.
  auto version = [](std::string usage) { return rc::Field{.flag = "version-id", .usage = std::move(usage)}; };
  // Takes the shared commands by index to place list-versions between list and create: get, list,
  // list-versions, create, update, delete. These indexes must follow any change of order in
  // KeyCommands.
  std::vector<Command> subs = {keys[0], keys[1],
                               Leaf("list-versions" + one, {"list-version"},
                                    "List versions of the specified symmetric key", at_most_one,
                                    rc::ListItems(kind, {.method = "ListVersions", .items_field = "key_versions",
                                                         .paging = rc::Paging::kOnePage})),
                               keys[2], keys[3], keys[4]};
  // Returns the key, not the version, because the primary version is a property of the key.
  subs.push_back(Leaf("set-primary-version" + one, {}, "Set primary version of the specified symmetric key",
                      at_most_one,
                      rc::InOrder(rc::Action(kind,
                                             {.method = "SetPrimaryVersion",
                                              .fields = {version("Active version of symmetric key to set primary.")},
                                              .response = key_response}),
                                  {"id", "name", "async"})));
  // The only version command with a second field, the pending period. Its response is the version,
  // so the response type differs from that of set-primary-version.
  subs.push_back(Leaf("schedule-version-destruction" + one, {},
                      "Schedule destruction of the specified symmetric key version", at_most_one,
                      rc::InOrder(
                          rc::Action(kind,
                                     {.method = "ScheduleVersionDestruction",
                                      .fields = {version("Active version of symmetric key to schedule destruction."),
                                                 {.flag = "pending-period",
                                                  .type = rc::ValueType::kDuration,
                                                  .usage = "Pending period for destruction.",
                                                  .zero_unset = true}},
                                      .response = version_response}),
                          {"id", "name", "async"})));
  // Undoes the command above for one version. The version alone identifies what to cancel, so
  // there is no period here.
  subs.push_back(Leaf("cancel-version-destruction" + one, {},
                      "Cancel destruction of the scheduled for destruction symmetric key version", at_most_one,
                      rc::InOrder(rc::Action(kind, {.method = "CancelVersionDestruction",
                                                    .fields = {version(
                                                        "Scheduled for destruction version of symmetric key to "
                                                        "cancel destruction.")},
                                                    .response = version_response}),
                                  {"id", "name", "async"})));
  // Has no fields of its own, since the new version is created by the service. The use line is
  // therefore written out with global flags only, instead of being built from `one`.
  subs.push_back(Leaf("rotate <SYMMETRIC-KEY> [Global Flags...]", {},
                      "Rotate the specified symmetric key: creates a new key version and makes it the primary version",
                      at_most_one, rc::Action(kind, {.method = "Rotate", .response = key_response})));
  // Appended last, after the version commands. The temporary vector lives until the loop ends, so
  // its commands can be moved out.
  for (auto& c : AccessCommands(kind, w)) subs.push_back(std::move(c));
  // `subs` is moved, so nothing may be added to it after this point.
  return Command{.use = "symmetric-key", .aliases = {"symmetric-keys"}, .short_help = "Manage symmetric keys",
                 .sub_commands = std::move(subs)};
}

// The key commands of an asymmetric kind: `algorithm` is create's algorithm row.
Command AsymmetricKeyCommand(const rc::Kind& kind, const KeyWords& w, rc::Field algorithm, std::string use,
                             std::string alias, std::string short_help) {
  // Repeats the registration done by the symmetric group, so this builder does not depend on being
  // called after it.
  RegisterTables();
  // The algorithm row goes to create only, so the algorithm of an asymmetric key can't be changed
  // with update, unlike the default algorithm of a symmetric key. It is moved into the list and is
  // not usable afterwards. The noun is pasted into the usages: "asymmetric signature key" gives
  // "New name of an asymmetric signature key."
  auto keys = KeyCommands(
      kind, w,
      {{.flag = "description", .usage = "Description of an " + w.noun + "."},
       {.flag = "labels", .type = rc::ValueType::kStringMap, .usage = kLabelsUsage},
       std::move(algorithm),
       DeletionProtection("Inhibits deletion of a " + w.noun + ".")},
      {{.flag = "new-name", .usage = "New name of an " + w.noun + ".", .path = "name"},
       {.flag = "description", .usage = "New description of an " + w.noun + "."},
       {.flag = "status", .type = rc::ValueType::kEnum, .usage = "New status of a " + w.noun + "."},
       {.flag = "labels", .type = rc::ValueType::kStringMap, .usage = "A list of new label KEY=VALUE pairs to update."},
       DeletionProtection("Inhibits deletion of an " + w.noun + "."),
       NoDeletionProtection("Allows deletion of an " + w.noun + ".")});
  // There are no version commands to fit in between, so the shared list is kept whole and simply
  // extended.
  for (auto& c : AccessCommands(kind, w)) keys.push_back(std::move(c));
  // get, list, create, update, delete, then the rest.
  return Command{.use = std::move(use), .aliases = {std::move(alias)}, .short_help = std::move(short_help),
                 .sub_commands = std::move(keys)};
}

// Builds the four commands that use a symmetric key. Three are described by rows and go through
// the `data` helper; generate-data-key has a builder of its own.
Command SymmetricCryptoCommand() {
  // Ends with a dot, so adding "Encrypt" gives the full method name.
  const std::string method = "zarvok.cloud.kms.v1.SymmetricCryptoService.";
  const auto rule = pkg::cmdline::MaximumNArgs(1);
  const std::string use = " <SYMMETRIC-KEY> [Flags][Global Flags...]";
  // Fills in the key description, which is why the specs below don't set it. The spec is taken by
  // value, so it can be changed and then moved on.
  auto data = [](DataSpec spec) {
    spec.key = &SymmetricKeyDescription();
    return Data(std::move(spec));
  };
  // The parts are role, flag, usage and request field. Only encrypt uses this row; re-encrypt has
  // the same flag and field but speaks of a new key version, so it spells out its own.
  const DataRow version{DataRole::kString, "version-id",
                        "Symmetric key version id to encrypt. Otherwise primary version of symmetric key will be used.",
                        "version_id"};
  // Input and output rows name the file flags, with stdin and stdout as the fallback. In
  // re-encrypt, "ciphertext" appears twice: the input row fills that field of the request, and the
  // output row reads the field of the same name from the response. The source-key-id row has a
  // fifth part, the error text for a missing flag. Decrypt is the only one of these specs marked
  // secret, as its result is plaintext. Each `kept` list names the identifiers of its call, so
  // re-encrypt lists those of the source key as well.
  return Command{
      .use = "symmetric-crypto",
      .short_help = "Perform symmetric crypto operations",
      .sub_commands = {
          Leaf("encrypt" + use, {}, "Encrypt data with specified symmetric key", rule,
               data({.method = method + "Encrypt",
                     .rows = {version,
                              {DataRole::kFile, "aad-context-file",
                               "Additional authenticated data file. Otherwise performs encrypt operation without aad "
                               "context.",
                               "aad_context"},
                              {DataRole::kInput, "plaintext-file",
                               "Plaintext file. Otherwise performs encrypt operation with data from stdin.",
                               "plaintext"},
                              {DataRole::kOutput, "ciphertext-file",
                               "File to write ciphertext. Otherwise write ciphertext to stdout.", "ciphertext"}},
                     .empty_error = "Stdin data or flag --plaintext-file with a path to a file containing non-empty "
                                    "data is required",
                     .kept = {"key_id", "version_id"}})),
          Leaf("decrypt" + use, {}, "Decrypt data with specified symmetric key", rule,
               data({.method = method + "Decrypt",
                     .rows = {{DataRole::kFile, "aad-context-file",
                               "Additional authenticated data file. Otherwise performs decrypt operation without aad "
                               "context.",
                               "aad_context"},
                              {DataRole::kInput, "ciphertext-file",
                               "Ciphertext file. Otherwise performs decrypt operation with data from stdin.",
                               "ciphertext"},
                              {DataRole::kOutput, "plaintext-file",
                               "File to write plaintext. Otherwise write plaintext to stdout.", "plaintext"}},
                     .empty_error = "Stdin data or flag --ciphertext-file with a path to a file containing non-empty "
                                    "data is required",
                     .kept = {"key_id", "version_id"},
                     .secret = true})),
          Leaf("generate-data-key" + use, {}, "Generate data key and encrypt it with specified symmetric key", rule,
               GenerateDataKeyCommand()),
          Leaf("re-encrypt" + use, {}, "Re-encrypt a ciphertext with the specified symmetric key", rule,
               data({.method = method + "ReEncrypt",
                     .rows = {{DataRole::kString, "version-id",
                               "New key version id to encrypt. Otherwise primary version of symmetric key will be "
                               "used.",
                               "version_id"},
                              {DataRole::kFile, "aad-context-file",
                               "Additional authenticated data file to encrypt. Otherwise encrypt without aad context.",
                               "aad_context"},
                              {DataRole::kString, "source-key-id",
                               "Required. ID of the key that the source ciphertext is currently encrypted with. May be "
                               "the same as for the new key.",
                               "source_key_id", "Flag --source-key-id is required"},
                              {DataRole::kFile, "source-aad-context-file",
                               "Additional authenticated data file provided with the initial encryption request.",
                               "source_aad_context"},
                              {DataRole::kInput, "source-ciphertext-file",
                               "Initial ciphertext file to re-encrypt.  Otherwise performs re-encrypt operation with "
                               "data from stdin.",
                               "ciphertext"},
                              {DataRole::kOutput, "ciphertext-file",
                               "File to write re-encrypted ciphertext. Otherwise write re-encrypted ciphertext to "
                               "stdout.",
                               "ciphertext"}},
                     .empty_error = "Stdin data or flag --source-ciphertext-file with a path to a file containing "
                                    "non-empty data is required",
                     .kept = {"key_id", "version_id", "source_key_id", "source_version_id"}})),
      }};
}

// Offers decrypt and get-public-key but no encrypt command: with an asymmetric key, encryption
// needs only the public half, which get-public-key fetches.
Command AsymmetricEncryptionCryptoCommand() {
  const std::string method = "zarvok.cloud.kms.v1.asymmetricencryption.AsymmetricEncryptionCryptoService.";
  // A reference to the shared description, so &key below is the address of that object and stays
  // valid after this function returns.
  const auto& key = AsymmetricEncryptionKeyDescription();
  const std::string use = " <ASYMMETRIC-ENCRYPTION-KEY> [Flags][Global Flags...]";
  // Unlike symmetric decrypt, this one has inform and outform rows, so the formats of ciphertext
  // and plaintext are chosen separately. They carry no request field, because they describe how
  // the data is read and written. get-public-key sends nothing but the key, so its spec has no
  // rows.
  return Command{
      .use = "asymmetric-encryption-crypto",
      .short_help = "Perform asymmetric encryption crypto operations",
      .sub_commands = {
          Leaf("decrypt" + use, {}, "Decrypt data with specified asymmetric encryption key",
               pkg::cmdline::MaximumNArgs(1),
               Data({.key = &key,
                     .method = method + "Decrypt",
                     .rows = {{DataRole::kInput, "ciphertext-file",
                               "Ciphertext file. Otherwise performs decrypt operation with data from stdin.",
                               "ciphertext"},
                              {DataRole::kInform, "inform", std::string("Ciphertext file format. ") + kFormats},
                              {DataRole::kOutput, "plaintext-file",
                               "File to write plaintext. Otherwise write plaintext to stdout.", "plaintext"},
                              {DataRole::kOutform, "outform", std::string("Plaintext file format. ") + kFormats}},
                     .empty_error = "Stdin data or flag --ciphertext-file with a path to a file containing non-empty "
                                    "data is required",
                     .kept = {"key_id"},
                     .secret = true})),
          Leaf("get-public-key" + use, {}, "Get public key", pkg::cmdline::MaximumNArgs(1),
               Data({.key = &key, .method = method + "GetPublicKey"})),
      }};
}

// Builds sign, sign-hash and get-public-key. The two signing commands differ only in their method,
// input flag, texts, request field and empty-input rule, so one helper makes both.
Command AsymmetricSignatureCryptoCommand() {
  const std::string method = "zarvok.cloud.kms.v1.asymmetricsignature.AsymmetricSignatureCryptoService.";
  const auto& key = AsymmetricSignatureKeyDescription();
  const std::string use = " <ASYMMETRIC-SIGNATURE-KEY> [Flags][Global Flags...]";
  // Captures by reference, which is fine because the helper is called only while this function
  // runs. The caller gives the method's short name; the service prefix is added inside.
  auto sign = [&](std::string call, std::string file, std::string input_usage, std::string inform_usage,
                  std::string field, bool empty_after_decode) {
    // `file` is used twice, as the flag name and in the error text, so it is copied while the
    // other texts are moved. "message-hash-file" gives an error that mentions
    // "--message-hash-file". The space before kFormats is added here, so the format text passed in
    // must end with its full stop.
    return Data({.key = &key,
                 .method = method + call,
                 .rows = {{DataRole::kOutput, "signature-output-file",
                           "File to write signature value to. Otherwise write signature value to stdout.",
                           "signature"},
                          {DataRole::kOutform, "outform", std::string("Signature output format. ") + kFormats},
                          {DataRole::kInput, file, std::move(input_usage), std::move(field)},
                          {DataRole::kInform, "inform", std::move(inform_usage) + " " + kFormats}},
                 .empty_error = "Stdin data or flag --" + file +
                                " with a path to a file containing non-empty data is required",
                 .empty_after_decode = empty_after_decode,
                 .kept = {"key_id"},
                 .show_written = true});
  };
  // The last argument of `sign` is the only behaviour switch: false for sign, true for sign-hash.
  // It becomes empty_after_decode, so the rule for empty input is not the same for a message and
  // for a hash.
  return Command{
      .use = "asymmetric-signature-crypto",
      .short_help = "Perform asymmetric signature crypto operations",
      .sub_commands = {
          Leaf("sign" + use, {}, "Sign data with specified asymmetric signature key", pkg::cmdline::MaximumNArgs(1),
               sign("Sign", "message-file", "Message file. Otherwise performs sign operation with data from stdin.",
                    "Message file format.", "message", false)),
          Leaf("sign-hash" + use, {}, "Sign hash value with specified asymmetric signature key",
               pkg::cmdline::MaximumNArgs(1),
               sign("SignHash", "message-hash-file",
                    "Message hash file. Otherwise performs sign hash operation with data from stdin.",
                    "Message hash file format.", "hash", true)),
          Leaf("get-public-key" + use, {}, "Get public key", pkg::cmdline::MaximumNArgs(1),
               Data({.key = &key, .method = method + "GetPublicKey"})),
      }};
}

}  // namespace

// The entry point of this package. Calling it makes only the root command with its help text; no
// key description is fetched and no table is registered until the group is entered.
Command CMD() {
  return Command{
      .use = "kms",
      .short_help = fmt::format("Manage {} Key Management Service resources",
                                buildtype::Get(buildtype::kPublic).Organization),
      // The subgroups are made when the run enters the group.
      .make_sub_commands = [] {
        // Static because AsymmetricKeyCommand takes the kind by reference and the commands it
        // builds outlive this lambda call. The symmetric kind is kept in SymmetricKeyCommand, its
        // only user.
        static const rc::Kind encryption{
            .description = &AsymmetricEncryptionKeyDescription(),
            .service = "zarvok.cloud.kms.v1.asymmetricencryption.AsymmetricEncryptionKeyService",
            .id_field = "key_id",
            .resource = "zarvok.cloud.kms.v1.asymmetricencryption.AsymmetricEncryptionKey"};
        // Same shape as the encryption kind, with the key passed in key_id too; the description,
        // service and resource type are what differ.
        static const rc::Kind signature{
            .description = &AsymmetricSignatureKeyDescription(),
            .service = "zarvok.cloud.kms.v1.asymmetricsignature.AsymmetricSignatureKeyService",
            .id_field = "key_id",
            .resource = "zarvok.cloud.kms.v1.asymmetricsignature.AsymmetricSignatureKey"};
        // Each management group is directly followed by the crypto group for the same kind of key.
        // The algorithm row is passed in because its flag name depends on the kind:
        // encryption-algorithm or signature-algorithm.
        return std::vector<Command>{
            SymmetricKeyCommand(),
            SymmetricCryptoCommand(),
            AsymmetricKeyCommand(encryption, {"ASYMMETRIC-ENCRYPTION-KEY", "asymmetric encryption key"},
                                 {.flag = "encryption-algorithm", .type = rc::ValueType::kEnum,
                                  .usage = "Specifies asymmetric encryption key  algorithm."},
                                 "asymmetric-encryption-key", "asymmetric-encryption-keys",
                                 "Manage asymmetric encryption keys"),
            AsymmetricEncryptionCryptoCommand(),
            AsymmetricKeyCommand(signature, {"ASYMMETRIC-SIGNATURE-KEY", "asymmetric signature key"},
                                 {.flag = "signature-algorithm", .type = rc::ValueType::kEnum,
                                  .usage = "Specifies asymmetric signature key  algorithm."},
                                 "asymmetric-signature-key", "asymmetric-signature-keys",
                                 "Manage asymmetric signature keys"),
            AsymmetricSignatureCryptoCommand(),
        };
      }};
}

}  // namespace cli::public_::kms
