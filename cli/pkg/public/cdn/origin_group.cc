// The `origin-group` subgroup of `cdn`: named lists of origins, made and
// changed together with their origins (one --origin spec each).
#include "cli/pkg/argname/arg_name.h"
#include "cli/pkg/flags/key_value_flag.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/cdn/commands.h"
#include "cli/pkg/public/cdn/internal/opt_bool_flag.h"
#include "cli/pkg/public/cdn/internal/origin_params.h"
#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/each_cmds.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "cli/pkg/resourcecmd/read_cmds.h"
#include "sdk/gen/cdn/cdn.h"
#include "zarvok/cloud/cdn/v1/origin_group_service.oru.pb.h"

namespace cli::public_::cdn {

namespace {

using fendral::errors::Result;
using framework::Command;
using ::zarvok::cloud::cdn::v1::OriginGroup;
using ::zarvok::cloud::cdn::v1::OriginGroupServiceClient;
namespace rc = resourcecmd;

constexpr const char* kService = "zarvok.cloud.cdn.v1.OriginGroupService";

const rc::Kind& OriginGroupKind() {
  static const rc::Kind* const kKind = new rc::Kind{
      .description = &OriginGroupDescription(),
      .service = kService,
      .id_field = "origin_group_id",
      .resource = "zarvok.cloud.cdn.v1.OriginGroup",
      .naming = rc::Naming::kIdOnly,
      .number_id_error = "failed to parse origin group id '{}'",
      .folder_field = "folder_id",
  };
  return *kKind;
}

// The repeatable --origin: one OriginParams per use, in command-line order.
class OriginSpecs {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) {
    fs_ = &fs;
    specs_ = std::make_shared<flags::KeyValueSpecs<internal::OriginParams>>(
        [](internal::OriginParams& origin, keyvalue::FlagSet& properties) { origin.BindFlags(properties); });
    flags::KeyValueFlagSetVar(fs, specs_, "origin", "Origin specification.");
  }

  bool Given() const { return fs_->Changed("origin"); }

  // The messages of the specs given, in order; a bad spec is "flag --origin: "
  // and its message.
  Result<std::vector<::zarvok::cloud::cdn::v1::OriginParams>> Parse() const {
    std::vector<::zarvok::cloud::cdn::v1::OriginParams> out;
    if (!Given()) return out;
    for (const auto& spec : specs_->specs()) {
      auto params = spec.value->Parse(*spec.properties);
      if (!params.ok()) return framework::clierrors::AddToMessage(params.error(), "flag --{}:", "origin");
      out.push_back(std::move(params).value());
    }
    return out;
  }

 private:
  pkg::cmdline::FlagSet* fs_ = nullptr;
  std::shared_ptr<flags::KeyValueSpecs<internal::OriginParams>> specs_;
};

class OriginGroupCreate : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    name_.BindFlags(fs, "Name of the group.");
    use_next_ = internal::OptionalBoolVar(fs, "use-next", "Specifies if use the next origin from the list.");
    origins_.BindFlags(fs);
    syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    ORU_RETURN_IF_ERROR(name_.Parse(args));
    RunStart run;
    ORU_RETURN_IF_ERROR(run.Load(ctx, deps));
    ORU_ASSIGN_OR_RETURN(auto origins, origins_.Parse());
    ::zarvok::cloud::cdn::v1::CreateOriginGroupRequest req;
    req.set_folder_id(run.config.FolderID);
    req.set_name(name_.Value());
    if (use_next_->IsSet()) req.mutable_use_next()->set_value(use_next_->Value());
    for (auto& origin : origins) *req.add_origins() = std::move(origin);
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(run.sdk->CDN().OriginGroup().Create(ctx, req));
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = std::string(kService) + ".Create",
             .request_fields = {"folder_id", "name", "use_next", "origins"}}};
  }

 private:
  argname::ArgName name_;
  std::shared_ptr<internal::OptionalBoolFlag> use_next_;
  OriginSpecs origins_;
  opwait::Syncer syncer_ = opwait::Syncer::For<OriginGroup>();
};

// Update: the group named by --id only; the name, use_next and the origins
// are sent only where given (an empty --name sends no name).
class OriginGroupUpdate : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs.Int64(&id_, "id", "", 0, "Origin group id.");
    fs.String(&name_, "name", "", "", "New group name.");
    use_next_ = internal::OptionalBoolVar(fs, "use-next", "Specifies if use the next origin from the list.");
    origins_.BindFlags(fs);
    syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args&) override {
    RunStart run;
    ORU_RETURN_IF_ERROR(run.Load(ctx, deps));
    ORU_ASSIGN_OR_RETURN(auto origins, origins_.Parse());
    ::zarvok::cloud::cdn::v1::UpdateOriginGroupRequest req;
    req.set_folder_id(run.config.FolderID);
    req.set_origin_group_id(id_);
    if (!name_.empty()) req.mutable_group_name()->set_value(name_);
    if (use_next_->IsSet()) req.mutable_use_next()->set_value(use_next_->Value());
    for (auto& origin : origins) *req.add_origins() = std::move(origin);
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(run.sdk->CDN().OriginGroup().Update(ctx, req));
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = std::string(kService) + ".Update",
             .request_fields = {"folder_id", "origin_group_id", "group_name", "use_next", "origins"}}};
  }

 private:
  int64_t id_ = 0;
  std::string name_;
  std::shared_ptr<internal::OptionalBoolFlag> use_next_;
  OriginSpecs origins_;
  opwait::Syncer syncer_ = opwait::Syncer::For<OriginGroup>();
};

}  // namespace

Command OriginGroupCommand() {
  const rc::Kind& kind = OriginGroupKind();
  return Command{
      .use = "origin-group",
      .short_help = "Manage origin groups",
      .sub_commands =
          {
              Command{
                  .use = "get <ORIGIN-GROUP-ID> [<ORIGIN-GROUP-ID>...] [Global Flags...]",
                  .short_help = "Show information about the specified origin group",
                  .bind_runner = rc::Get(kind),
              },
              Command{
                  .use = "list [Flags...] [Global Flags...]",
                  .short_help = "List origin groups in the specified folder",
                  .args = pkg::cmdline::NoArgs(),
                  .bind_runner = rc::List(kind, {.items_field = "origin_groups",
                                                 .scope = {rc::ScopeSource::kFolder, "folder_id"},
                                                 .paging = rc::Paging::kOnePage}),
              },
              Command{
                  .use = "create <GROUP-NAME> [Flags...] [Global Flags...]",
                  .short_help = "Create origin group",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = std::make_shared<OriginGroupCreate>(),
              },
              Command{
                  .use = "update [Flags...] [Global Flags...]",
                  .short_help = "Update origin group",
                  .args = pkg::cmdline::NoArgs(),
                  .bind_runner = std::make_shared<OriginGroupUpdate>(),
              },
              Command{
                  .use = "delete <ORIGIN-GROUP-ID> [<ORIGIN-GROUP-ID>...] [Global Flags...]",
                  .short_help = "Delete the specified origin group.",
                  .bind_runner = rc::Delete(kind),
              },
          },
  };
}

}  // namespace cli::public_::cdn
