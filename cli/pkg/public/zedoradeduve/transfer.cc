// The transfer subgroup: create, update and delete print the operation they
// start at once; activate and deactivate wait for theirs unless --async.
#include <fmt/format.h>

#include "cli/pkg/argname/arg_name.h"
#include "cli/pkg/cmdcommon/request_loader.h"
#include "cli/pkg/config/config.h"
#include "cli/pkg/flags/binding.h"
#include "cli/pkg/flags/enum_flags.h"
#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/zedoradeduve/endpoint/commands.h"
#include "cli/pkg/public/zedoradeduve/zedoradeduve_cmd.h"
#include "cli/pkg/resourcecmd/described.h"
#include "sdk/gen/zedoradeduve/zedoradeduve.h"
#include "sdk/sdk.h"
#include "zarvok/cloud/zedoradeduve/v1/transfer_service.oru.pb.h"

namespace cli::public_::zedoradeduve {

namespace {

namespace clierrors = framework::clierrors;
namespace rc = resourcecmd;
namespace v1 = ::zarvok::cloud::zedoradeduve::v1;
using endpoint::FileUsage;
using endpoint::GetSDK;
using fendral::errors::Error;
using fendral::errors::Result;
using framework::Command;

// Shared by create and update: a request read with --file replaces the one built from flags, and
// the two sources are not merged.
constexpr char kFileAlone[] = "--file flag must be the only flag given";

// The transfer types a user names: every member but the unset one, lowered,
// with "-" between words.
std::string TransferTypes() {
  // The list is read from the enum descriptor, so a member added to TransferType shows up both in
  // the --type usage and in the error for a missing type. The separator goes in only once out
  // holds something, so skipping the member numbered 0 leaves no stray comma: members 0, 1 and 2
  // give two names and one separator.
  std::string out;
  const auto* d = v1::TransferType_descriptor();
  for (int i = 0; i < d->value_count(); ++i) {
    if (d->value(i)->number() == 0) continue;
    if (!out.empty()) out += ", ";
    out += flags::EnumUserForm(d->value(i)->name());
  }
  return out;
}

v1::TransferServiceClient Client(sdk::SDK& sdk) { return sdk.ZedoRadeduve().Transfer(); }

// Fills the request on one of two paths: LoadRequest alone with --file, the setters alone without
// it. The bound values are members so that they last from flag parsing to Run, where an empty
// string or the unspecified type stands for a flag not given.
class TransferCreate : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    request_loader_.BindFlags(fs, FileUsage());
    fs.String(&source_id_, "source-id", "", "", "Source endpoint identifier");
    fs.String(&target_id_, "target-id", "", "", "Target endpoint identifier");
    name_.BindFlags(fs, "Transfer name");
    fs.String(&description_, "description", "", "", "Transfer description");
    flags::CommandLineFlags set(fs);
    flags::EnumVar(set, &transfer_type_, "type", v1::TRANSFER_TYPE_UNSPECIFIED,
                   fmt::format("Transfer type. Possible values are: [{}]", TransferTypes()));
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    // Runs ahead of the --file test, so a name that does not parse stops both forms. The name may
    // come from the argument or from --name, which is why its presence is tested further down on
    // Value() and not on args.
    if (Error err = name_.Parse(args)) return clierrors::WithMessage(err, "Cannot parse transfer name");
    auto config = deps.Config(ctx);
    if (!config.ok()) return clierrors::WithMessage(config.error(), "Cannot get config");
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, GetSDK(ctx, deps));
    v1::CreateTransferRequest request;
    if (!request_loader_.filepath.empty()) {
      if (!source_id_.empty() || !target_id_.empty() || transfer_type_ != v1::TRANSFER_TYPE_UNSPECIFIED) {
        return clierrors::New(kFileAlone);
      }
      // On this path the profile's folder is not filled in here; the setters below, set_folder_id
      // among them, belong to the flag form.
      ORU_RETURN_IF_ERROR(request_loader_.LoadRequest(&request));
    } else {
      // The checks run in a fixed order and the first miss is the one reported: with --source-id
      // alone, the user sees the message for --target-id. They sit in this branch because a
      // request from a file needs none of these flags.
      if (source_id_.empty()) return clierrors::New("--source-id flag is required");
      if (target_id_.empty()) return clierrors::New("--target-id flag is required");
      if (name_.Value().empty()) {
        return clierrors::New(
            "Transfer name should be specified either as a positional argument or via the --name flag");
      }
      if (transfer_type_ == v1::TRANSFER_TYPE_UNSPECIFIED) {
        return clierrors::Newf("--type flag is required (one of {})", TransferTypes());
      }
      request.set_source_id(source_id_);
      request.set_target_id(target_id_);
      request.set_name(name_.Value());
      request.set_description(description_);
      request.set_folder_id(config->FolderID);
      request.set_type(transfer_type_);
    }
    ORU_ASSIGN_OR_RETURN(auto op, Client(*sdk).Create(ctx, request));
    return encoder::Value::Of(op);
  }

  // Restates by hand what the flag form of Run sets, so a setter added there needs its field named
  // here too. DT is a string literal joined to the one after it, which gives
  // zarvok.cloud.zedoradeduve.v1.TransferService.Create.
  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = DT "TransferService.Create",
             .request_fields = {"source_id", "target_id", "name", "description", "folder_id", "type"}}};
  }

 private:
  std::string source_id_;
  std::string target_id_;
  argname::ArgName name_;
  std::string description_;
  // The unspecified member doubles as the mark of a --type not given: Run tests it to refuse
  // --type beside --file and to demand it otherwise.
  v1::TransferType transfer_type_ = v1::TRANSFER_TYPE_UNSPECIFIED;
  cmdcommon::RequestLoader request_loader_;
};

// Without --file, the update mask is worked out from which flags were given, not from their
// values. That needs the flag set itself, so BindFlags must run before Run, and the set it borrows
// in fs_ must still be alive then.
class TransferUpdate : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    request_loader_.BindFlags(fs, FileUsage());
    fs.String(&name_, "name", "", "", "Transfer name");
    fs.String(&description_, "description", "", "", "Transfer description");
    fs_ = &fs;
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, GetSDK(ctx, deps));
    v1::UpdateTransferRequest request;
    if (!request_loader_.filepath.empty()) {
      if (!name_.empty() || !description_.empty()) return clierrors::New(kFileAlone);
      ORU_RETURN_IF_ERROR(request_loader_.LoadRequest(&request));
    } else {
      // The command lets zero arguments through because --file needs none, so the flag form
      // demands the id here. An empty string as the id gets the same message.
      if (args.empty() || args[0].empty()) return clierrors::New("accepts 1 arg(s), received 0");
      request.set_transfer_id(args[0]);
      request.set_name(name_);
      request.set_description(description_);
      // Changed tells an empty value from a flag left out: --description "" puts description in
      // the mask with an empty value, while an absent --name leaves name out of the mask. One word
      // serves as both flag name and field path, so a flag named differently from its field does
      // not fit this loop.
      for (const char* flag : {"name", "description"}) {
        if (fs_->Changed(flag)) request.mutable_update_mask()->add_paths(flag);
      }
      // An empty mask would name every field of the transfer.
      if (request.update_mask().paths().empty()) return flags::ErrNoFieldsToUpdate();
    }
    ORU_ASSIGN_OR_RETURN(auto op, Client(*sdk).Update(ctx, request));
    return encoder::Value::Of(op);
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = DT "TransferService.Update",
             .request_fields = {"transfer_id", "name", "description"},
             .mask = {{"name", "name"}, {"description", "description"}}}};
  }

 private:
  std::string name_;
  std::string description_;
  pkg::cmdline::FlagSet* fs_ = nullptr;
  cmdcommon::RequestLoader request_loader_;
};

class TransferGet : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs.Bool(&full_, "full", "", false, "Show full source and target endpoints instead of their identifiers");
  }
  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, GetSDK(ctx, deps));
    v1::GetTransferRequest request;
    request.set_transfer_id(args.at(0));
    ORU_ASSIGN_OR_RETURN(v1::Transfer transfer, Client(*sdk).Get(ctx, request));
    // The mutable accessors create an endpoint the answer lacked, which lets the loop treat both
    // alike but can leave empty messages behind for the size tests below to remove. Without
    // --full, a transfer with source id "a" and no target ends as a source holding just that id,
    // and no target at all.
    for (v1::Endpoint* e : {transfer.mutable_source(), transfer.mutable_target()}) {
      if (!full_) {
        v1::Endpoint bare;
        bare.set_id(e->id());
        *e = std::move(bare);
      }
      e->clear_folder_id();
    }
    // A message with no field set serializes to 0 bytes, so this must come after the loop: it
    // drops an endpoint the loop created and one left with nothing once its folder id was cleared.
    if (!transfer.source().ByteSizeLong()) transfer.clear_source();
    if (!transfer.target().ByteSizeLong()) transfer.clear_target();
    return encoder::Value::Of(transfer);
  }
  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = DT "TransferService.Get", .request_fields = {"transfer_id"}}};
  }

 private:
  bool full_ = false;
};

// activate and deactivate: the operation awaited unless --async; its
// response is empty, so nothing is printed on success.
class TransferSwitch : public framework::BindRunner, public rc::Described {
 public:
  // The same flag picks the call in Run and the method name in Uses, so the two agree; it is fixed
  // when TransferCMD makes the runner.
  explicit TransferSwitch(bool activate) : activate_(activate) {}
  void BindFlags(pkg::cmdline::FlagSet& fs) override { syncer_.BindFlags(fs); }
  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, GetSDK(ctx, deps));
    auto waiter = syncer_.Sync(ctx, deps);
    if (activate_) {
      v1::ActivateTransferRequest request;
      request.set_transfer_id(args.at(0));
      // The result of the call goes to Wait as it came, error included, so no macro unwraps it
      // first.
      return waiter.Wait(Client(*sdk).Activate(ctx, request));
    }
    v1::DeactivateTransferRequest request;
    request.set_transfer_id(args.at(0));
    return waiter.Wait(Client(*sdk).Deactivate(ctx, request));
  }
  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = activate_ ? DT "TransferService.Activate" : DT "TransferService.Deactivate",
             .request_fields = {"transfer_id"}}};
  }

 private:
  bool activate_;
  opwait::EmptySyncerCmd syncer_;
};

}  // namespace

// Create and update allow zero arguments, as --file can replace them, and test for what they need
// in Run. Get, activate and deactivate ask for exactly one, which their runners rely on when they
// read args.at(0). Every call makes new runner objects, so bound flag values are not shared
// between two trees.
Command TransferCMD() {
  return Command{
      .use = "transfer",
      .short_help = "Manage transfers",
      .sub_commands =
          {
              Command{.use = "create [<TRANSFER-NAME>] [Flags...] [Global Flags...]",
                      .short_help = "Create transfer",
                      .args = pkg::cmdline::MaximumNArgs(1),
                      .bind_runner = std::make_shared<TransferCreate>()},
              Command{.use = "update <TRANSFER-ID> [Global Flags...]",
                      .short_help = "Update transfer",
                      .args = pkg::cmdline::MaximumNArgs(1),
                      .bind_runner = std::make_shared<TransferUpdate>()},
              Command{.use = "delete <TRANSFER-ID> [Global Flags...]",
                      .short_help = "Delete transfer",
                      .args = pkg::cmdline::ExactArgs(1),
                      .bind_runner = ById({.method = DT "TransferService.Delete", .request_fields = {"transfer_id"}},
                                          [](const framework::Context& ctx, sdk::SDK& sdk,
                                             const std::string& id) -> Result<encoder::Value> {
                                            v1::DeleteTransferRequest request;
                                            request.set_transfer_id(id);
                                            ORU_ASSIGN_OR_RETURN(auto op, Client(sdk).Delete(ctx, request));
                                            return encoder::Value::Of(op);
                                          })},
              Command{.use = "get <TRANSFER-ID> [--full] [Global Flags...]",
                      .short_help = "Get transfer",
                      .args = pkg::cmdline::ExactArgs(1),
                      .bind_runner = std::make_shared<TransferGet>()},
              Command{.use = "list [Flags...] [Global Flags...]",
                      .short_help = "List transfers in folder",
                      .args = pkg::cmdline::NoArgs(),
                      .bind_runner = InFolder(
                          {.method = DT "TransferService.List",
                           .request_fields = {"folder_id", "page_size", "page_token"}},
                          [](const framework::Context& ctx, sdk::SDK& sdk, const std::string& folder,
                             int64_t limit) -> Result<encoder::Value> {
                            v1::ListTransfersRequest request;
                            request.set_folder_id(folder);
                            // The page size is fixed and apart from the limit, which Take applies
                            // across pages: with full pages, a limit of 250 needs three of them
                            // and uses 50 items of the last.
                            request.set_page_size(100);
                            ORU_ASSIGN_OR_RETURN(auto items, Client(sdk).TransferIterator(ctx, request).Take(limit));
                            return encoder::Value::List(items);
                          })},
              Command{.use = "activate <TRANSFER-ID> [Global Flags...]",
                      .short_help = "Activate transfer",
                      .args = pkg::cmdline::ExactArgs(1),
                      .bind_runner = std::make_shared<TransferSwitch>(true)},
              Command{.use = "deactivate <TRANSFER-ID> [Global Flags...]",
                      .short_help = "Deactivate transfer",
                      .args = pkg::cmdline::ExactArgs(1),
                      .bind_runner = std::make_shared<TransferSwitch>(false)},
          },
  };
}

}  // namespace cli::public_::zedoradeduve
