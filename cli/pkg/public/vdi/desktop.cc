// The desktop commands.

#include "cli/pkg/encoder/cells.h"
#include "cli/pkg/encoder/registry.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/public/vdi/vdi.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "sdk/gen/clouddesktop/clouddesktop.h"
#include "sdk/sdk.h"
#include "zarvok/cloud/clouddesktop/v1/desktop_service.oru.pb.h"

namespace cli::public_::vdi {

namespace {

using fendral::errors::Result;
using framework::Command;
namespace api = ::zarvok::cloud::clouddesktop::v1::api;
namespace rc = resourcecmd;

constexpr char kService[] = "zarvok.cloud.clouddesktop.v1.api.DesktopService";

const rc::Kind& DesktopKind() {
  static const rc::Kind* const kKind = new rc::Kind{
      .description = &DesktopDescription(),
      .service = kService,
      .id_field = "desktop_id",
      .resource = "zarvok.cloud.clouddesktop.v1.api.Desktop",
  };
  return *kKind;
}

// The commands that read no profile: the group of a new desktop is taken
// as typed.
rc::Kind Unscoped(const rc::Kind& kind) {
  rc::Kind out = kind;
  out.global = true;
  return out;
}

// The connection file's text in the text format, as the service returned
// it; the other formats print the whole reply, headers included.
void RegisterRdpFileText() {
  encoder::MustRegisterReceivedDocument("*zarvok.cloud.clouddesktop.v1.api.RdpFileResponse", "content");
}

// The new password is the result; the trace log's copy of the reply has it
// cleared by the schema's mask.
class ResetPassword : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs.String(&desktop_id_, "id", "", "", "Desktop id.");
    fs.String(&subject_id_, "subject-id", "", "", "Desktop subject id.");
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args&) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    api::ResetPasswordRequest request;
    request.set_desktop_id(desktop_id_);
    request.mutable_user()->set_subject_id(subject_id_);
    ORU_ASSIGN_OR_RETURN(api::ResetPasswordResponse reply,
                         sdk->VDI().Desktop().ResetPassword(ctx, request));
    return encoder::Value::Of(reply);
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = std::string(kService) + ".ResetPassword",
             .request_fields = {"desktop_id", "user.subject_id"},
             .reply_fields = {"password"}}};
  }

 private:
  std::string desktop_id_;
  std::string subject_id_;
};

}  // namespace

void RegisterDesktopTable() {
  encoder::MustRegisterTableEncoder<api::Desktop>({
      {"ID", [](const api::Desktop& d) { return d.id(); }},
      {"NAME", [](const api::Desktop& d) { return d.name(); }},
      {"STATUS", [](const api::Desktop& d) { return d.status(); }},
      {"DESKTOP GROUP ID", [](const api::Desktop& d) { return d.desktop_group_id(); }},
      {"CREATED (UTC-0)", encoder::AsTimestamp(&api::Desktop::created_at)},
  });
}

Command DesktopCommand() {
  return Command{
      .use = "desktop",
      .short_help = "[PREVIEW] Manage desktop instances.",
      .make_sub_commands =
          [] {
            RegisterDesktopTable();
            RegisterRdpFileText();
            const rc::Kind& kind = DesktopKind();
            const rc::UseWords words = rc::NameOrID("DESKTOP");
            const std::string flags = " [Flags...] [Global Flags...]";
            auto at_most_one = [] { return pkg::cmdline::MaximumNArgs(1); };
            return std::vector<Command>{
                rc::GetLeaf(words, "Get information about a desktop", rc::Get(kind)),
                Command{
                    .use = "list" + flags,
                    .short_help = "List desktops",
                    .args = at_most_one(),
                    .bind_runner = rc::List(kind, {.items_field = "desktops",
                                                   .scope = {rc::ScopeSource::kFolder, "folder_id"},
                                                   .paging = rc::Paging::kOnePage}),
                },
                Command{
                    .use = "get-rdp-file " + words.one + flags,
                    .short_help = "Download desktop RDP file",
                    .args = at_most_one(),
                    .bind_runner = rc::Get(kind, "GetRdpFile"),
                },
                Command{
                    .use = "list-operations " + words.one + flags,
                    .short_help = "List operations for the specified desktop",
                    .args = at_most_one(),
                    .bind_runner = rc::ListOperations(kind, "", rc::Paging::kOnePage),
                },
                Command{
                    .use = "create" + flags,
                    .short_help = "Create an desktop",
                    .args = at_most_one(),
                    .bind_runner = rc::Create(
                        Unscoped(kind),
                        {.fields = {{.flag = "desktop-group-id", .usage = "Desktop group id."},
                                    {.flag = "subject-id",
                                     .type = rc::ValueType::kItemList,
                                     .usage = "Desktop subject id.",
                                     .path = "users"}},
                         .extras = {rc::Required("desktop-group-id", "flag --desktop-group-id is required."),
                                    rc::Required("subject-id", "flag --subject-id should be at least one.")}}),
                },
                rc::DeleteLeaf(words, "Delete the specified desktop", rc::Delete(kind)),
                Command{
                    .use = "reset-password " + words.one + flags,
                    .short_help = "Reset desktop Password",
                    .args = at_most_one(),
                    .bind_runner = std::make_shared<ResetPassword>(),
                },
                Command{
                    .use = "restart " + words.one + " [Global Flags...]",
                    .short_help = "Restart the specified desktop",
                    .bind_runner = rc::ActionEach(kind, {.method = "Restart", .progress = "restarting"}),
                },
            };
          },
  };
}

}  // namespace cli::public_::vdi
