// The `origin` subgroup of `cdn`: the origins inside an origin group.
#include <fmt/format.h>

#include "cli/pkg/listcmd/list_cmd.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/cdn/commands.h"
#include "cli/pkg/public/cdn/internal/origin_params.h"
#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/each_cmds.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "cli/pkg/resourcecmd/read_cmds.h"
#include "sdk/gen/cdn/cdn.h"
#include "zarvok/cloud/cdn/v1/origin_service.oru.pb.h"

namespace cli::public_::cdn {

namespace {

using fendral::errors::Result;
using framework::Command;
using ::zarvok::cloud::cdn::v1::Origin;
using ::zarvok::cloud::cdn::v1::OriginMeta;
using ::zarvok::cloud::cdn::v1::OriginServiceClient;
namespace rc = resourcecmd;

constexpr const char* kService = "zarvok.cloud.cdn.v1.OriginService";

const rc::Kind& OriginKind() {
  static const rc::Kind* const kKind = new rc::Kind{
      .description = &OriginDescription(),
      .service = kService,
      .id_field = "origin_id",
      .resource = "zarvok.cloud.cdn.v1.Origin",
      .naming = rc::Naming::kIdOnly,
      .number_id_error = "failed to parse origin id '{}'",
      .folder_field = "folder_id",
  };
  return *kKind;
}

// List: the origins of one group, in one call; --limit keeps the first ones.
class OriginList : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    group_ = OriginGroupDescription().BindNamelessArg(fs);
    limit_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    ORU_RETURN_IF_ERROR(CheckLimit(limit_.Limit));
    RunStart run;
    ORU_RETURN_IF_ERROR(run.Load(ctx, deps));
    ORU_RETURN_IF_ERROR(ResolveOne(ctx, *run.sdk, group_->Resolver(args)));
    ORU_ASSIGN_OR_RETURN(int64_t group_id, rc::ParseNumberId(group_->ID(), "failed to parse origin group id '{}'"));
    ::zarvok::cloud::cdn::v1::ListOriginsRequest req;
    req.set_folder_id(run.config.FolderID);
    req.set_origin_group_id(group_id);
    ORU_ASSIGN_OR_RETURN(auto reply, run.sdk->CDN().Origin().List(ctx, req));
    KeepFirst(reply.mutable_origins(), limit_.Limit);
    return encoder::Value::List(std::vector<Origin>(reply.origins().begin(), reply.origins().end()));
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = std::string(kService) + ".List",
             .request_fields = {"folder_id", "origin_group_id"},
             .reply_fields = {"origins"},
             .listed = "origins"}};
  }

 private:
  std::shared_ptr<resolver::NamelessArg> group_;
  listcmd::LimitFlag limit_;
};

// Create and update: one origin from flags. Update replaces the whole
// origin, so every field is sent, given or not.
class OriginWrite : public framework::BindRunner, public rc::Described {
 public:
  explicit OriginWrite(bool create) : create_(create) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    if (create_) {
      fs.Int64(&id_, "group-id", "", 0, "Specifies the origin group id.");
    } else {
      fs.Int64(&id_, "id", "", 0, "Specifies the origin id.");
    }
    fs.String(&source_, "source", "", "", "Specifies the source of the origin.");
    fs.Bool(&enabled_, "enabled", "", false, "Specifies if origin is enabled.");
    fs.Bool(&backup_, "backup", "", false, "Specifies if origin is backup one.");
    fs.String(&bucket_, "meta-bucket-name", "", "", "Specifies meta bucket name.");
    fs.String(&website_, "meta-website-name", "", "", "Specifies meta website name.");
    fs.String(&balancer_, "meta-balancer-id", "", "", "Specifies meta balancer id.");
    syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args&) override {
    OriginMeta meta;
    ORU_RETURN_IF_ERROR(internal::ChooseMeta(*fs_, bucket_, website_, balancer_, &meta));
    RunStart run;
    ORU_RETURN_IF_ERROR(run.Load(ctx, deps));
    const bool has_meta = meta.origin_meta_variant_case() != OriginMeta::ORIGIN_META_VARIANT_NOT_SET;
    auto client = run.sdk->CDN().Origin();
    auto waiter = syncer_.Sync(ctx, deps);
    if (create_) {
      ::zarvok::cloud::cdn::v1::CreateOriginRequest req;
      req.set_folder_id(run.config.FolderID);
      req.set_origin_group_id(id_);
      req.set_source(source_);
      req.mutable_enabled()->set_value(enabled_);
      req.mutable_backup()->set_value(backup_);
      if (has_meta) *req.mutable_meta() = meta;
      return waiter.Wait(client.Create(ctx, req));
    }
    ::zarvok::cloud::cdn::v1::UpdateOriginRequest req;
    req.set_folder_id(run.config.FolderID);
    req.set_origin_id(id_);
    req.set_source(source_);
    req.set_enabled(enabled_);
    req.set_backup(backup_);
    if (has_meta) *req.mutable_meta() = meta;
    return waiter.Wait(client.Update(ctx, req));
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = std::string(kService) + (create_ ? ".Create" : ".Update"),
             .request_fields = {"folder_id", create_ ? "origin_group_id" : "origin_id", "source", "enabled", "backup",
                                "meta.bucket.name", "meta.website.name", "meta.balancer.id"}}};
  }

 private:
  bool create_;
  pkg::cmdline::FlagSet* fs_ = nullptr;
  int64_t id_ = 0;
  std::string source_;
  bool enabled_ = false;
  bool backup_ = false;
  std::string bucket_;
  std::string website_;
  std::string balancer_;
  opwait::Syncer syncer_ = opwait::Syncer::For<Origin>();
};

}  // namespace

Command OriginCommand() {
  const rc::Kind& kind = OriginKind();
  return Command{
      .use = "origin",
      .short_help = "Manage origins inside origin group",
      .sub_commands =
          {
              Command{
                  .use = "get <ORIGIN-ID> [<ORIGIN-ID>...] [Global Flags...]",
                  .short_help = "Show information about the specified origin",
                  .bind_runner = rc::Get(kind),
              },
              Command{
                  .use = "list <ORIGIN-GROUP-ID> [Global Flags...]",
                  .short_help = "List origins in the specified origin group",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = std::make_shared<OriginList>(),
              },
              Command{
                  .use = "create [Flags...] [Global Flags...]",
                  .short_help = "Create origin",
                  .args = pkg::cmdline::NoArgs(),
                  .bind_runner = std::make_shared<OriginWrite>(true),
              },
              Command{
                  .use = "update [Flags...] [Global Flags...]",
                  .short_help = "Update origin. PUT behaviour - specify all parameters",
                  .args = pkg::cmdline::NoArgs(),
                  .bind_runner = std::make_shared<OriginWrite>(false),
              },
              Command{
                  .use = "delete <ORIGIN-ID> [<ORIGIN-ID>...] [Global Flags...]",
                  .short_help = "Delete the specified origin.",
                  .bind_runner = rc::Delete(kind),
              },
          },
  };
}

}  // namespace cli::public_::cdn
