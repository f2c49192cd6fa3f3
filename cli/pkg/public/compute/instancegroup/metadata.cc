// add-metadata and remove-metadata: the metadata of the group's instance
// template, read with the full view and sent under the one mask path
// "instance_template.metadata".
#include "cli/pkg/cmdcommon/metadata.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/public/compute/instancegroup/internal.h"

namespace cli::public_::compute::instancegroup {

namespace {

namespace rc = resourcecmd;
using fendral::errors::Result;
using internal::Client;
using internal::MethodOf;

// Adapts GroupWithSync, which does not derive from CmdWithSync, to the interface the metadata
// recipe takes. The overrides forward to the same group_, so the flags bound here are the ones
// that ID, Resolver and Sync read later. BindFlags has to run first, since it fills the argument
// pointer the group dereferences.
class TemplateObject : public cmdcommon::CmdWithSync {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override { group_.BindFlags(fs); }
  std::string ID() const override { return group_.ID(); }
  std::unique_ptr<sdk::Resolver> Resolver(const config::Config& config, const framework::Args& args) override {
    return group_.Resolver(config, args);
  }
  opwait::OperationWaiter Sync(const framework::Context& ctx, framework::Deps& deps) override {
    return group_.Sync(ctx, deps);
  }

 private:
  internal::GroupWithSync group_;
};

class InstanceGroupMetadata : public framework::BindRunner, public rc::Described {
 public:
  explicit InstanceGroupMetadata(bool add) {
    cmdcommon::MetadataCmd recipe{
        .Cmd = std::make_shared<TemplateObject>(),
        .Update = [](const framework::Context& ctx, sdk::SDK& sdk, const std::string& id,
                     const cmdcommon::UpdateMetadata& edit) -> Result<opwait::OperationMessage> {
          ig::UpdateInstanceGroupRequest request;
          request.set_instance_group_id(id);
          *request.mutable_update_mask() = edit.UpdateMask({"instance_template"});
          // Reaching through the mutable accessors creates the template in the request even when
          // the edit has no updated map; the request then carries a template with no metadata
          // entries.
          auto* metadata = request.mutable_instance_template()->mutable_metadata();
          // insert does not overwrite an existing key, which makes no difference here because the
          // map of a fresh request starts empty.
          if (const auto& updated = edit.UpdatedMetadata()) metadata->insert(updated->begin(), updated->end());
          return sdk.ServiceClient<Client>().Update(ctx, request);
        },
        .Get = [](const framework::Context& ctx, sdk::SDK& sdk,
                  const std::string& id) -> Result<cmdcommon::MetadataMap> {
          ig::GetInstanceGroupRequest request;
          request.set_instance_group_id(id);
          request.set_view(ig::FULL);
          // A failed read returns its error from here, so a failure is not mistaken for a group
          // with no metadata.
          ORU_ASSIGN_OR_RETURN(ig::InstanceGroup group, sdk.ServiceClient<Client>().Get(ctx, request));
          // A reference into the local `group`, so the entries are copied out before it goes away.
          // A group without a template reads as an empty map.
          const auto& metadata = group.instance_template().metadata();
          return cmdcommon::MetadataMap(metadata.begin(), metadata.end());
        },
    };
    inner_ = add ? recipe.AddCmd() : recipe.RemoveCmd();
  }

  void BindFlags(pkg::cmdline::FlagSet& fs) override { inner_->BindFlags(fs); }
  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    return inner_->Run(ctx, deps, args);
  }

  std::vector<rc::MethodUse> Uses() const override {
    // Written by hand to mirror the two lambdas above: the fields they set on each request, and
    // the one reply field that Get reads. A field added to a request there belongs in this list
    // too, or the declaration no longer matches what is sent.
    return {{.method = MethodOf("Get"),
             .request_fields = {"instance_group_id", "view"},
             .reply_fields = {"instance_template.metadata"}},
            {.method = MethodOf("Update"),
             .request_fields = {"instance_group_id", "update_mask", "instance_template.metadata"},
             .mask = {{"metadata", "instance_template.metadata"}}}};
  }

 private:
  std::shared_ptr<framework::BindRunner> inner_;
};

}  // namespace

std::shared_ptr<framework::BindRunner> NewMetadata(bool add) { return std::make_shared<InstanceGroupMetadata>(add); }

}  // namespace cli::public_::compute::instancegroup
