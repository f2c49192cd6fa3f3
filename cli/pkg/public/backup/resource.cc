// The `vm` subgroup of `backup`: the machines the backup service knows, by
// compute instance id, with their tasks and policies.
#include "cli/pkg/config/config.h"
#include "cli/pkg/listcmd/list_cmd.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/backup/commands.h"
#include "cli/pkg/public/names.h"
#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/each_cmds.h"
#include "pkg/strutil/quote.h"
#include "sdk/gen/backup/backup.h"
#include "zarvok/cloud/backup/v1/policy_service.oru.pb.h"
#include "zarvok/cloud/backup/v1/resource_service.oru.pb.h"

namespace cli::public_::backup {

namespace {

namespace bk = ::zarvok::cloud::backup::v1;

std::string Resources(const char* method) { return std::string(kPackage) + "ResourceService." + method; }

class ResourceList : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override { limit_.BindFlags(fs); }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args&) override {
    ORU_RETURN_IF_ERROR(CheckLimit(limit_.Limit));
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, SetupSDK(ctx, deps));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    bk::ListResourcesRequest req;
    req.set_folder_id(config.FolderID);
    ORU_ASSIGN_OR_RETURN(auto items,
                         sdk->Backup().Resource().ResourceIterator(ctx, req).Take(limit_.Limit));
    return Collected(items);
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = Resources("List"), .request_fields = {"folder_id", "page_size"}, .reply_fields = {"resources"}}};
  }

 private:
  listcmd::LimitFlag limit_;
};

class ResourceGet : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override { ids_.BindFlags(fs); }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, SetupSDK(ctx, deps));
    ORU_ASSIGN_OR_RETURN(auto ids, ids_.Resolve(ctx, *sdk, args));
    auto client = sdk->Backup().Resource();
    return FetchEach<bk::Resource>(ids, [&](const std::string& id) -> Result<bk::Resource> {
      bk::GetResourceRequest req;
      req.set_compute_instance_id(id);
      auto reply = client.Get(ctx, req);
      if (!reply.ok()) return fendral::errors::WithMessage(reply.error(), "getting resource");
      return reply->resource();
    });
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = Resources("Get"),
             .request_fields = {"compute_instance_id"},
             .reply_fields = {"resource"},
             .listed_type = "zarvok.cloud.backup.v1.Resource"}};
  }

 private:
  ManyIds ids_{ResourceDescription()};
};

class ResourceDelete : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    ids_.BindFlags(fs);
    syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, SetupSDK(ctx, deps));
    ORU_ASSIGN_OR_RETURN(auto ids, ids_.Resolve(ctx, *sdk, args));
    ORU_ASSIGN_OR_RETURN(auto requests, rc::EachRequest<bk::DeleteResourceRequest>(ids, "compute_instance_id"));
    auto client = sdk->Backup().Resource();
    return rc::EachOperation(
        ctx, deps, requests, syncer_, [&](const bk::DeleteResourceRequest& req) { return client.Delete(ctx, req); },
        [&ids](size_t i) { return pkg::strutil::Quote(ids[i]) + " is deleting\n"; });
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = Resources("Delete"), .request_fields = {"compute_instance_id"}}};
  }

 private:
  ManyIds ids_{ResourceDescription()};
  opwait::Syncer syncer_;
};

// The lists of one machine: its tasks, the policies applied to it and those
// that could be.
enum class MachineList { kTasks, kPolicies, kApplicable };

class ResourceItems : public framework::BindRunner, public rc::Described {
 public:
  explicit ResourceItems(MachineList what) : what_(what) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    if (what_ == MachineList::kApplicable) limit_.BindFlags(fs);
    id_.BindFlags(fs);
    if (what_ != MachineList::kApplicable) limit_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    ORU_RETURN_IF_ERROR(CheckLimit(limit_.Limit));
    config::Config config;
    if (what_ == MachineList::kApplicable) {
      ORU_ASSIGN_OR_RETURN(config, deps.Config(ctx));
    }
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, SetupSDK(ctx, deps));
    ORU_ASSIGN_OR_RETURN(std::string id, id_.Resolve(ctx, *sdk, args));
    switch (what_) {
      case MachineList::kTasks: {
        bk::ListTasksRequest req;
        req.set_compute_instance_id(id);
        auto client = sdk->Backup().Resource();
        ORU_ASSIGN_OR_RETURN(auto items, client.ResourceTasksIterator(ctx, req).Take(limit_.Limit));
        return Collected(items);
      }
      case MachineList::kPolicies: {
        bk::ListApplicationsRequest req;
        req.set_compute_instance_id(id);
        auto client = sdk->Backup().Policy();
        ORU_ASSIGN_OR_RETURN(auto items, client.PolicyApplicationsIterator(ctx, req).Take(limit_.Limit));
        return Collected(items);
      }
      case MachineList::kApplicable: {
        bk::ListPoliciesRequest req;
        req.set_folder_id(config.FolderID);
        req.set_compute_instance_id(id);
        auto client = sdk->Backup().Policy();
        ORU_ASSIGN_OR_RETURN(auto items, client.PolicyIterator(ctx, req).Take(limit_.Limit));
        return Collected(items);
      }
    }
    return encoder::Value();
  }

  std::vector<rc::MethodUse> Uses() const override {
    switch (what_) {
      case MachineList::kTasks:
        return {{.method = Resources("ListTasks"), .request_fields = {"compute_instance_id"}, .reply_fields = {"tasks"}}};
      case MachineList::kPolicies:
        return {{.method = std::string(kPackage) + "PolicyService.ListApplications",
                 .request_fields = {"compute_instance_id"},
                 .reply_fields = {"applications"}}};
      case MachineList::kApplicable:
        return {{.method = std::string(kPackage) + "PolicyService.List",
                 .request_fields = {"folder_id", "compute_instance_id"},
                 .reply_fields = {"policies"}}};
    }
    return {};
  }

 private:
  MachineList what_;
  OneId id_{ResourceDescription()};
  listcmd::LimitFlag limit_;
};

}  // namespace

Command ResourceCommand() {
  return Command{
      .use = "vm",
      .aliases = {"vms", "resource", "resources"},
      .short_help = "Manage resources",
      .sub_commands =
          {
              Leaf("list", "Lists available resources", std::make_shared<ResourceList>()),
              Leaf("list-tasks <INSTANCE-ID>", "Show information about tasks",
                   std::make_shared<ResourceItems>(MachineList::kTasks)),
              Leaf("list-policies <INSTANCE-ID>", "Shows policies applied to the instance",
                   std::make_shared<ResourceItems>(MachineList::kPolicies)),
              Leaf("list-applicable-policies <INSTANCE-ID>", "Shows policies that could be applied to the instance",
                   std::make_shared<ResourceItems>(MachineList::kApplicable)),
              Leaf("get <INSTANCE-ID> [<INSTANCE-ID>...]", "Show information about selected vm(-s)",
                   std::make_shared<ResourceGet>()),
              Leaf("delete <INSTANCE-ID> [<INSTANCE-ID...]", "Delete the resource", std::make_shared<ResourceDelete>()),
          },
  };
}

}  // namespace cli::public_::backup
