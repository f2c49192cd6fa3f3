// The `cache` subgroup of `cdn`: purge and prefetch a resource's paths.
#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/cdn/commands.h"
#include "cli/pkg/resourcecmd/described.h"
#include "sdk/gen/cdn/cdn.h"
#include "zarvok/cloud/cdn/v1/cache_service.oru.pb.h"

namespace cli::public_::cdn {

namespace {

using fendral::errors::Result;
using framework::Command;
using ::zarvok::cloud::cdn::v1::CacheServiceClient;
namespace rc = resourcecmd;

// Purge (some paths, or all with --all) and prefetch: the resource id and
// the paths as typed; the configuration is not read.
class CacheCall : public framework::BindRunner, public rc::Described {
 public:
  explicit CacheCall(bool purge) : purge_(purge) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    fs.String(&resource_id_, "resource-id", "", "", "Resource ID.");
    if (purge_) {
      fs.StringArray(&paths_, "path", "", {}, "Resource path to purge.\nMutually exclusive with --all");
      fs.Bool(&all_, "all", "", false, "Purge all resource paths\nMutually exclusive with --path");
    } else {
      fs.StringArray(&paths_, "path", "", {}, "Resource path to prefetch.");
    }
    syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args&) override {
    if (purge_) {
      ORU_RETURN_IF_ERROR(flags::ExactlyOneFlagChanged(*fs_, {"path", "all"}));
      // --all=false passes the rule alone, and a purge of no paths is a purge
      // of everything: refused, as it names nothing to purge.
      if (!all_ && paths_.empty())
        return framework::clierrors::New("nothing to purge: --all is false and no --path is given");
    }
    RunStart run;
    ORU_RETURN_IF_ERROR(run.Load(ctx, deps, /*with_config=*/false));
    auto client = run.sdk->CDN().Cache();
    auto waiter = syncer_.Sync(ctx, deps);
    if (purge_) {
      ::zarvok::cloud::cdn::v1::PurgeCacheRequest req;
      req.set_resource_id(resource_id_);
      for (const auto& p : paths_) req.add_paths(p);
      return waiter.Wait(client.Purge(ctx, req));
    }
    ::zarvok::cloud::cdn::v1::PrefetchCacheRequest req;
    req.set_resource_id(resource_id_);
    for (const auto& p : paths_) req.add_paths(p);
    return waiter.Wait(client.Prefetch(ctx, req));
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = std::string("zarvok.cloud.cdn.v1.CacheService.") + (purge_ ? "Purge" : "Prefetch"),
             .request_fields = {"resource_id", "paths"}}};
  }

 private:
  bool purge_;
  pkg::cmdline::FlagSet* fs_ = nullptr;
  std::string resource_id_;
  std::vector<std::string> paths_;
  bool all_ = false;
  opwait::EmptySyncerCmd syncer_;
};

}  // namespace

Command CacheCommand() {
  return Command{
      .use = "cache",
      .short_help = "Manage CDN resources cache",
      .sub_commands =
          {
              Command{
                  .use = "purge [Flags...] [Global Flags...]",
                  .short_help = "Purge CDN resource paths",
                  .args = pkg::cmdline::NoArgs(),
                  .bind_runner = std::make_shared<CacheCall>(true),
              },
              Command{
                  .use = "prefetch [Flags...] [Global Flags...]",
                  .short_help = "Prefetch CDN resource paths",
                  .args = pkg::cmdline::NoArgs(),
                  .bind_runner = std::make_shared<CacheCall>(false),
              },
          },
  };
}

}  // namespace cli::public_::cdn
