// --payload of secret create and secret add-version, and add-version itself.
#include <fmt/format.h>

#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/cmdcommon/run.h"
#include "cli/pkg/flags/binding.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/safebin/commands.h"
#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/extra.h"
#include "pkg/protofield/protofield.h"
#include "sdk/gen/safebinsecret/safebinsecret.h"
#include "zarvok/cloud/safebin/v1/secret.pb.h"
#include "zarvok/cloud/safebin/v1/secret_service.oru.pb.h"

namespace cli::public_::safebin {

namespace {

namespace gp = google::protobuf;
namespace sb = ::zarvok::cloud::safebin::v1;
using fendral::errors::Error;
using fendral::errors::Result;

// Puts the --payload flag on secret commands and runs add-version as a whole. Payload holds the
// flag's text, parses it once through DeserializePayloadChanges and appends the entries to a
// repeated field of the request it is handed. The add-version command owns one such object and
// calls Read before the secret is looked up, then Apply while building the request. An object
// obtained through PayloadFlag can also do its reading inside Apply.
constexpr const char* kExample =
    R"(        [{"key": "username", "text_value": "mireva"}, {"key": "password", "text_value": "m4rk#Qz1"}])";

std::string EntryFormatLine() {
  return "Each item of the array must match the format: " + buildtype::GetParams().DocsBaseURL +
         "/safebin/api-reference/secret-service#PayloadEntryChange";
}

// In these format strings {} takes an argument and a doubled brace prints a single one, so JSON
// written inside them needs doubling. kExample goes in as an argument and keeps its single braces.
std::string Usage(bool changes) {
  if (!changes) {
    return fmt::format(
        "YAML or JSON array defining the entries of the secret payload.\n{}\nFor instance, the following payload "
        "JSON defines a payload containing two text value entries:\n{}\nUse - value to pass payload string via stdin.",
        EntryFormatLine(), kExample);
  }
  return fmt::format(
      "YAML or JSON array defining how to change payload from the base version.\n{}\nFor instance, to modify the "
      "value of \"password\" entry from the base version payload:\n{}\nthe following JSON can be passed:\n"
      R"(        [{{"key": "password", "text_value": "renewed-m4rk#Qz1"}}])"
      "\nso the resulting payload of the newly added version will be:\n"
      R"(        [{{"key": "username", "text_value": "mireva"}}, {{"key": "password", "text_value": "renewed-m4rk#Qz1"}}])"
      "\nTo remove the entry pass an item containing only the \"key\" field, e.g.:\n"
      R"(        [..., {{"key": "the-key-of-the-entry-to-remove"}}, ...])"
      "\nUse - value to pass payload string via stdin.",
      EntryFormatLine(), kExample);
}

class Payload : public resourcecmd::Extra {
 public:
  Payload(bool changes, std::string field) : changes_(changes), field_(std::move(field)) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs.String(&value_, "payload", "", "[]", Usage(changes_));
    // The entries are secrets: no log or message shows the value.
    (void)fs.MarkSecret("payload");
  }

  // Reads the entries (from standard input for "-") and checks them, once: a
  // command that looks something up first reads them before it does.
  Error Read(framework::Deps& deps) {
    // Standard input can be drained only once. Without this guard the call from Apply, following
    // add-version's early Read, would find the pipe at its end, take the empty text for no entries
    // and overwrite entries_ with nothing.
    if (read_) return {};
    ORU_ASSIGN_OR_RETURN(entries_, DeserializePayloadChanges(value_, deps.Stdin()));
    read_ = true;
    return {};
  }

  Error Apply(const framework::Context&, framework::Deps& deps, sdk::SDK&, const config::Config&,
              gp::Message& request) override {
    ORU_RETURN_IF_ERROR(Read(deps));
    // field_ must name a repeated message field of the request: AddMessage appends one element to
    // it per change, in array order.
    const gp::FieldDescriptor* f = request.GetDescriptor()->FindFieldByName(field_);
    for (const auto& change : entries_) {
      ORU_RETURN_IF_ERROR(pkg::protofield::MergeAcross(change, request.GetReflection()->AddMessage(&request, f)));
    }
    return {};
  }

  std::vector<std::string> Paths() const override { return {field_}; }

 private:
  // Picks the help text and nothing else; parsing and Apply do not look at it.
  bool changes_;
  std::string field_;
  std::string value_;
  bool read_ = false;
  std::vector<sb::PayloadEntryChange> entries_;
};

class SecretAddVersion : public framework::BindRunner, public resourcecmd::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs.String(&description_, "description", "", "", "Version description.");
    payload_.BindFlags(fs);
    fs.String(&base_version_id_, "base-version-id", "", "", "Base version id. By default, the current one is used.");
    flags::CommandLineFlags flags(fs);
    secret_ = SecretDescription().BindArg(flags);
    // Must come before the syncer binds its flags, as the assignment replaces the whole object
    // they would be tied to.
    syncer_ = opwait::Syncer::For<sb::Version>();
    syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    // Read ahead of the lookup, so a malformed payload or a dash without a pipe fails before the
    // secret is resolved.
    ORU_RETURN_IF_ERROR(payload_.Read(deps));
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, cmdcommon::GetSDKAndResolve(ctx, deps, *secret_, args));
    sb::AddVersionRequest request;
    request.set_secret_id(secret_->ID());
    request.set_description(description_);
    request.set_base_version_id(base_version_id_);
    // Apply ignores the config, so an empty one will do, and its own Read returns at once because
    // the entries are already held.
    ORU_RETURN_IF_ERROR(payload_.Apply(ctx, deps, *sdk, config::Config{}, request));
    auto waiter = syncer_.Sync(ctx, deps);
    // AddVersion runs while the argument is evaluated, after Sync has returned, and Wait is handed
    // its result, error or not.
    return waiter.Wait(sdk->SafebinSecret().Secret().AddVersion(ctx, request));
  }

  // --payload has no row in fills: its value is parsed into payload_entries, not copied as the two
  // listed flags are.
  std::vector<resourcecmd::MethodUse> Uses() const override {
    return {{.method = "zarvok.cloud.safebin.v1.SecretService.AddVersion",
             .request_fields = {"secret_id", "description", "payload_entries", "base_version_id"},
             .fills = {{"description", "description"}, {"base-version-id", "base_version_id"}}}};
  }

 private:
  std::string description_;
  Payload payload_{true, "payload_entries"};
  std::string base_version_id_;
  std::shared_ptr<resolver::Arg> secret_;
  opwait::Syncer syncer_;
};

}  // namespace

// Each call makes a separate object, so the parsed entries and the read_ mark are not shared
// between commands.
std::shared_ptr<resourcecmd::Extra> PayloadFlag(bool changes, std::string field) {
  return std::make_shared<Payload>(changes, std::move(field));
}

std::shared_ptr<framework::BindRunner> AddVersionCommand() { return std::make_shared<SecretAddVersion>(); }

}  // namespace cli::public_::safebin
