// The key subgroup: authorized keys of service accounts and of the
// authenticated account; `key create` writes the new key into a key file.
#include <fmt/format.h>

#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/cmdcommon/descriptions/account_description.h"
#include "cli/pkg/encoder/cells.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/flags/binding.h"
#include "cli/pkg/flags/enum_flags.h"
#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/public/iam/iam.h"
#include "cli/pkg/public/iam/key_file.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "pkg/interrupt/interrupt.h"
#include "sdk/gen/iam/iam.h"
#include "sdk/iamkey/key.h"
#include "sdk/sdk.h"
#include "zarvok/cloud/iam/v1/key_service.oru.pb.h"

namespace cli::public_::iam {

namespace {

using framework::Args;
using framework::Command;
using framework::Context;
using framework::Deps;
using fendral::errors::Error;
using fendral::errors::Result;
using ::zarvok::cloud::iam::v1::Key;
using ::zarvok::cloud::iam::v1::KeyServiceClient;
namespace clierrors = framework::clierrors;
namespace rc = resourcecmd;

// No trailing dot: Method adds it, and KeyKind takes the service name as it stands.
constexpr char kService[] = "zarvok.cloud.iam.v1.KeyService";

// Method("Get") gives "zarvok.cloud.iam.v1.KeyService.Get".
std::string Method(const char* name) { return fmt::format("{}.{}", kService, name); }

// The subject is a oneof, so at most one of the two ids is set: a key of service account abc gives
// "serviceAccount:abc". A key with neither gets the fixed text of the default case, so one odd key
// does not fail the whole table.
std::string KeySubject(const Key& key) {
  switch (key.subject_case()) {
    case Key::kUserAccountId:
      return "userAccount:" + key.user_account_id();
    case Key::kServiceAccountId:
      return "serviceAccount:" + key.service_account_id();
    default:
      return "unexpected subject: <nil>";
  }
}

// KeyCMD calls this before it builds its commands. A key without a creation time gets an empty
// CREATED AT cell instead of the text of a zero timestamp.
void RegisterKeyTable() {
  encoder::MustRegisterTableEncoder<Key>({
      {"ID", [](const Key& k) { return k.id(); }},
      {"SUBJECT", KeySubject},
      {"ALGORITHM", [](const Key& k) { return k.key_algorithm(); }},
      {"CREATED AT",
       [](const Key& k) { return k.has_created_at() ? encoder::PrintTimestamp(k.created_at()) : std::string(); }},
  });
}

// Key ids as typed, positional or --id.
class KeyCmdMultiple {
 public:
  // Must run before KeyIDs: the bound flag is kept in keys_, which makes the resolvers there from
  // it and the positional words.
  void BindFlags(pkg::cmdline::FlagSet& fs) { keys_.FlagArg = KeyDescription().BindNamelessArg(fs); }
  // The order matters: the resolvers are made from the words, ResolveAll runs them, and only then
  // are the ids read from keys_. An error in resolving returns before any id is handed out.
  Result<std::vector<std::string>> KeyIDs(const Context& ctx, sdk::SDK& sdk, const Args& args) {
    auto resolvers = keys_.Resolver(args);
    ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, sdk, resolvers));
    return keys_.IDs();
  }

 private:
  resolver::MultipleObjectsNamelessArg keys_;
};

// The service account of a key command, when one of its flags was given.
class KeyServiceAccountCmd {
 public:
  // Sets service_account_, which MaybeServiceAccountID dereferences without a test, so this has to
  // run first.
  void BindFlags(pkg::cmdline::FlagSet& fs) {
    flags::CommandLineFlags flags(fs);
    service_account_ = cmdcommon::descriptions::ServiceAccountDescription().BindFlag(flags);
  }

  // "" when neither --service-account-id nor --service-account-name was given.
  Result<std::string> MaybeServiceAccountID(const Context& ctx, Deps& deps, const pkg::cmdline::FlagSet& fs) {
    // The flag names are taken from the same description that bound the flags, so the check below
    // follows them if they are renamed.
    const auto& names = cmdcommon::descriptions::ServiceAccountDescription().Args.Full;
    // Counts the flags that were given, not their values: a flag given with an empty value still
    // goes on to the resolver and is not taken for "no account". Without either flag the method
    // returns here, before it asks for the SDK or the config.
    if (flags::CountFlagsChanged(fs, {names.ID, names.Name}) == 0) return std::string();
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    std::vector<resolver::ResolverPtr> resolvers;
    resolvers.push_back(service_account_->Resolver(config));
    ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, *sdk, resolvers));
    return service_account_->ID();
  }

 private:
  // Null until BindFlags; holds the resolved id after MaybeServiceAccountID has run its resolver.
  std::shared_ptr<resolver::Flag> service_account_;
};

// Fetches the keys one call at a time, in the order of the ids. The first call that fails ends the
// run with its error, and the keys fetched before it are not printed.
class KeyGet : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    keys_.BindFlags(fs);
    fs.Bool(&full_, "full", "", false, "If set, public key field will be printed.");
  }

  Result<encoder::Value> Run(const Context& ctx, Deps& deps, const Args& args) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(std::vector<std::string> ids, keys_.KeyIDs(ctx, *sdk, args));
    using ::zarvok::cloud::iam::v1::GetKeyRequest;
    // All requests are built before the first call, so an error in building one ends the run with
    // nothing fetched.
    ORU_ASSIGN_OR_RETURN(auto requests, rc::EachRequest<GetKeyRequest>(ids, "key_id"));
    std::vector<Key> found;
    for (const GetKeyRequest& request : requests) {
      ORU_ASSIGN_OR_RETURN(Key key, sdk->IAM().Key().Get(ctx, request));
      // The public key is dropped here, after the reply; the request is the same with and without
      // --full.
      if (!full_) key.clear_public_key();
      found.push_back(std::move(key));
    }
    // One key is printed as a single object and any other number as a list: "get a" gives an
    // object, "get a b" a list of two. Scripts that read the output depend on this difference.
    if (found.size() == 1) return encoder::Value::Of(found.front());
    return encoder::Value::List(found);
  }

  // Names the method and the request field that Run uses, so a change of the call in Run needs the
  // same change here.
  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = Method("Get"), .request_fields = {"key_id"}, .listed = "."}};
  }

 private:
  KeyCmdMultiple keys_;
  bool full_ = false;
};

// Run goes through the flags, the account and the output file before it calls Create, so that a
// failure in any of them leaves no key behind. After Create, a failed write, a signal before the
// save and a record that cannot be printed each have a message naming the key, because the user
// then has to delete it by id.
class KeyCreate : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    // Kept because Validate and MaybeServiceAccountID ask which flags were given, which the bound
    // values alone cannot tell: a bool that is false may be the default or may have been typed.
    // The flag set must outlive Run.
    flag_set_ = &fs;
    fs.String(&output_, "output", "o", "", "The path where the resulting IAM key should be written.");
    fs.Bool(&user_account_, "user-account", "", false, "Key will be created for authenticated account.");
    service_account_.BindFlags(fs);
    fs.String(&description_, "description", "", "", "Specifies a textual description of the key.");
    flags::CommandLineFlags flags(fs);
    flags::EnumVar(flags, &algorithm_, "algorithm", Key::ALGORITHM_UNSPECIFIED,
                   "Specifies key algorithm. Otherwise server default will be used.");
  }

  Result<encoder::Value> Run(const Context& ctx, Deps& deps, const Args&) override {
    // Comes first, so that a wrong set of flags is refused before a name is looked up or a file is
    // made.
    ORU_RETURN_IF_ERROR(Validate());
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(std::string account, service_account_.MaybeServiceAccountID(ctx, deps, *flag_set_));
    // Claimed before the call: an unwritable path must not leave behind a key
    // whose private half was never saved.
    ORU_ASSIGN_OR_RETURN(std::unique_ptr<KeyFileOutput> file, KeyFileOutput::Open(output_));
    ::zarvok::cloud::iam::v1::CreateKeyRequest request;
    // Empty with --user-account, and the key is then made for the authenticated account; otherwise
    // the id that the service account flags resolved to.
    request.set_service_account_id(account);
    request.set_description(description_);
    // Stays ALGORITHM_UNSPECIFIED when --algorithm is not given, which leaves the choice to the
    // server.
    request.set_key_algorithm(algorithm_);
    ORU_ASSIGN_OR_RETURN(::zarvok::cloud::iam::v1::CreateKeyResponse response,
                         sdk->IAM().Key().Create(ctx, request));
    // A reference into response, which must therefore stay in place and unchanged until the last
    // message below is formatted.
    const std::string& id = response.key().id();
    const std::string& bin = buildtype::GetParams().BinName;
    // Formatted before the write, because the signal callback and the error path both need it
    // ready. For key k1 it ends by telling the user to run the "iam key delete k1" command and
    // create a new key.
    const std::string lost = fmt::format(
        "key '{}' was created, but its private key was not saved; delete the key with '{} iam key delete {}' and "
        "create a new one",
        id, bin, id);
    // A signal that ends the run before the file holds the key (a FIFO whose
    // reader takes nothing) still says which key to delete.
    auto saved = std::make_shared<bool>(false);
    // The callback holds its own copy of the text and shares the flag through the pointer, so it
    // sees the change made below and does not depend on those two locals of Run.
    pkg::interrupt::GuardedCleanup report([&stderr = deps.Stderr(), saved, lost] {
      if (!*saved) (void)stderr.Write("ERROR: " + lost + "\n");
    });
    // The whole response is passed on, since the private key is a field of it and not of the key
    // record.
    Error err = file->Write(sdk::iamkey::New(response));
    // The flag stays false on this path; the returned error carries the same advice that the
    // signal callback would print.
    if (err) return clierrors::WithMessage(err, lost);
    // Done as a step of the cleanup, so that a signal finds the flag either unset or set. Once it
    // is set, the callback prints nothing.
    report.Step([&] { *saved = true; });
    Key key = response.key();
    // The printed record leaves out the public key, as KeyGet does without --full. The private key
    // goes to the file alone.
    key.clear_public_key();
    // The record printed after the file was written: a run that cannot
    // print it still says that the key exists.
    return encoder::Value::Of(key).WithLostOutputNote(fmt::format(
        "key '{}' was created and written to '{}', but its record was not printed; delete the key with "
        "'{} iam key delete {}' if it is not wanted",
        id, output_, bin, id));
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = Method("Create"),
             .request_fields = {"service_account_id", "description", "key_algorithm"},
             .reply_fields = {"key", "private_key"},
             .fills = {{"description", "description"}}}};
  }

 private:
  // Looks at the flags only and makes no call. --output has no default, so a run without it stops
  // here.
  Error Validate() const {
    if (output_.empty()) return clierrors::New("Output file name must be specified in --output flag.");
    const auto& names = cmdcommon::descriptions::ServiceAccountDescription().Args.Full;
    // Exactly one of the three flags must be given: none is an error, and so is --user-account
    // together with --service-account-name. No account is picked silently.
    ORU_RETURN_IF_ERROR(flags::ExactlyOneFlagChanged(*flag_set_, {"user-account", names.ID, names.Name}));
    // --user-account=false passes the rule alone, but names no account: the
    // key would go to the authenticated account, which it declines.
    if (flag_set_->Changed("user-account") && !user_account_) {
      return clierrors::New("no account for the key: --user-account is false and no service account is given");
    }
    return {};
  }

  // Set by BindFlags and dereferenced by Validate and Run, so flags have to be bound before the
  // command runs.
  pkg::cmdline::FlagSet* flag_set_ = nullptr;
  KeyServiceAccountCmd service_account_;
  bool user_account_ = false;
  std::string output_;
  std::string description_;
  Key::Algorithm algorithm_ = Key::ALGORITHM_UNSPECIFIED;
};

// Describes keys to the generic list and delete runners. It is made on first use and not
// destroyed, so references to it hold until the process ends. With kIdOnly a key is named by its
// id alone, in line with KeyDescription, which has no name lookup.
const rc::Kind& KeyKind() {
  static const rc::Kind* const kKind = new rc::Kind{
      .description = &KeyDescription(),
      .service = kService,
      .id_field = "key_id",
      .naming = rc::Naming::kIdOnly,
  };
  return *kKind;
}

}  // namespace

// One shared object, made on first use and not destroyed: KeyKind keeps its address, and
// KeyCmdMultiple binds --id through it.
const resolver::Description& KeyDescription() {
  static const resolver::Description* const kDesc = new resolver::Description{
      .Args = resolver::SimpleArgNames("key"),
      .IDDescription = "key id.",
  };
  return *kDesc;
}

// The get and create commands have runners of their own, for clearing the public key and for
// writing the file; list and delete use the generic runners over KeyKind. Each call makes new
// KeyGet and KeyCreate objects, so the flag values of two trees do not mix.
Command KeyCMD() {
  RegisterKeyTable();
  return Command{
      .use = "key",
      .aliases = {"keys"},
      .short_help = "Manage IAM keys",
      .long_help = "Manage IAM keys.\nIAM keys can be issued for authenticated user account or a service account.\n"
                   "IAM key may be used to authorize service account in CLI and API.",
      .sub_commands =
          {
              Command{
                  .use = "get <KEY-ID> [<KEY-ID>...] [Global Flags...]",
                  .aliases = {"describe", "show"},
                  .short_help = "Show information about the specified IAM key",
                  .bind_runner = std::make_shared<KeyGet>(),
              },
              Command{
                  .use = "list [Flags...] [Global Flags...]",
                  .short_help = "List IAM keys for authenticated account or the specified service account",
                  .args = pkg::cmdline::NoArgs(),
                  .bind_runner = rc::InOrder(rc::List(KeyKind(),
                                                      {.items_field = "keys",
                                                       .references =
                                                           {{.description =
                                                                 &cmdcommon::descriptions::ServiceAccountDescription(),
                                                             .path = "service_account_id",
                                                             .optional = true,
                                                             .required_when_given = true}}}),
                                             {"service-account-id", "service-account-name"}),
              },
              Command{
                  .use = "create [Flags...] [Global Flags...]",
                  .short_help = "Create an IAM key for for authenticated account or the specified service account",
                  .long_help = "Create an IAM key for for authenticated account or the specified service account.\n"
                               "Created key will be written to file in JSON format.",
                  // The account comes from the flags: one positional word is taken and not used.
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = std::make_shared<KeyCreate>(),
              },
              Command{
                  .use = "delete <KEY-ID> [<KEY-ID>...] [Global Flags...]",
                  .short_help = "Delete the specified IAM key",
                  .bind_runner = rc::Delete(KeyKind(), {.wait = false}),
              },
          },
  };
}

}  // namespace cli::public_::iam
