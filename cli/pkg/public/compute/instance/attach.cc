// Attaching an existing disk or filesystem to an instance and detaching one.
#include <fmt/format.h>

#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/public/compute/common/spec.h"
#include "cli/pkg/public/compute/diskspec/diskspec.h"
#include "cli/pkg/public/compute/filesystem/filesystem_spec.h"
#include "cli/pkg/public/compute/instance/commands.h"
#include "cli/pkg/public/compute/instance/instance.h"
#include "cli/pkg/public/compute/instance/names.h"
#include "cli/pkg/resourcecmd/described.h"
#include "sdk/gen/compute/compute.h"
#include "sdk/sdk.h"
#include "sdk/sdkresolvers/name_kinds.h"
#include "zarvok/cloud/compute/v1/instance_service.oru.pb.h"

namespace cli::public_::compute::instance {

namespace {

namespace sr = ::sdk::sdkresolvers;

// The run of both attach commands: the specification parsed from the
// command's flags, then its resolvers beside the instance's in one resolve.
template <class Spec, class Message>
class AttachCmd : public framework::BindRunner, public rc::Described, public instanceCmdWithEmptySyncer {
 public:
  // The base's BindFlags must be called by its qualified name, because the plain name would call
  // this override again without end. The specification binds to flags_, the wrapper around the
  // command's flag set, so that has to be made first.
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    instanceCmdWithEmptySyncer::BindFlags(fs);
    flags_ = common::SpecFlags(fs);
    spec_.BindFlags(flags_);
  }

  // Parses the specification, resolves its references together with the instance, then hands the
  // finished message to the subclass's Send. Any error on the way returns before the instance is
  // changed.
  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    // The profile's folder goes in for the specification's lookups. What comes back is the message
    // and the resolvers that have still to run, so the message may not be complete yet.
    ORU_ASSIGN_OR_RETURN(common::ParsedSpec<Message> parsed, spec_.Parse(config.FolderID));
    // Adding the instance's resolver to the specification's own lets a single ResolveAll cover
    // both. Send relies on this, as it reads ID() for the request.
    parsed.resolvers.push_back(Resolver(config, args));
    ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, *sdk, parsed.resolvers));
    auto waiter = Sync(ctx, deps);
    // Only the owning pointer moves; the message stays where it is on the heap. The move must
    // follow ResolveAll, because parsed no longer owns a specification afterwards.
    return waiter.Wait(Send(ctx, *sdk, std::move(parsed.spec)));
  }

 protected:
  // Wraps the specification in the request of the right RPC and sends it. Run calls it after
  // ResolveAll, so ID() can be read, and the callee takes over the specification.
  virtual Result<opwait::OperationMessage> Send(const framework::Context& ctx, sdk::SDK& sdk,
                                                std::unique_ptr<Message> spec) = 0;

 private:
  Spec spec_;
  // Made in BindFlags and held as a member so that the wrapper lives as long as the command and is
  // still there when Run parses.
  std::shared_ptr<common::SpecFlagSet> flags_;
};

class InstanceAttachDisk : public AttachCmd<diskspec::AttachDisk, v1::AttachedDiskSpec> {
 public:
  // disk_id is the only source of a disk listed, in keeping with a command that attaches disks
  // that already exist.
  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = fmt::format("{}.AttachDisk", kService),
             .request_fields = {"instance_id", "attached_disk_spec.mode", "attached_disk_spec.device_name",
                                "attached_disk_spec.auto_delete", "attached_disk_spec.disk_id"}}};
  }

 protected:
  Result<opwait::OperationMessage> Send(const framework::Context& ctx, sdk::SDK& sdk,
                                        std::unique_ptr<v1::AttachedDiskSpec> spec) override {
    v1::AttachInstanceDiskRequest request;
    request.set_instance_id(ID());
    // release() gives up ownership and set_allocated takes it, so the request frees the message
    // and nothing is copied. Using spec.get() here instead would delete the message twice.
    request.set_allocated_attached_disk_spec(spec.release());
    return sdk.Compute().Instance().AttachDisk(ctx, request);
  }
};

// Follows the same path as the disk command with another specification and request; its fields
// differ in having no auto_delete.
class InstanceAttachFilesystem : public AttachCmd<filesystem::FilesystemSpec, v1::AttachedFilesystemSpec> {
 public:
  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = fmt::format("{}.AttachFilesystem", kService),
             .request_fields = {"instance_id", "attached_filesystem_spec.mode",
                                "attached_filesystem_spec.device_name", "attached_filesystem_spec.filesystem_id"}}};
  }

 protected:
  Result<opwait::OperationMessage> Send(const framework::Context& ctx, sdk::SDK& sdk,
                                        std::unique_ptr<v1::AttachedFilesystemSpec> spec) override {
    v1::AttachInstanceFilesystemRequest request;
    request.set_instance_id(ID());
    // Ownership passes from the unique_ptr to the request, as in the disk command.
    request.set_allocated_attached_filesystem_spec(spec.release());
    return sdk.Compute().Instance().AttachFilesystem(ctx, request);
  }
};

// How a detach command names what it detaches.
struct DetachKind {
  const char* kind;       // "disk", the flags' and the oneof's word
  const char* method;     // "DetachDisk"
  const char* noun;       // "disk", in the usages
  // Makes the resolver that turns the object's name into its id; used only when the name flag was
  // given.
  sr::NameResolverConstructor by_name;
};

// detach-disk and detach-filesystem: exactly one of the object's id, its
// name (looked up in the profile's folder) or the device name.
template <class Request>
class DetachCmd : public framework::BindRunner, public rc::Described, public instanceCmdWithEmptySyncer {
 public:
  // The kind is copied, but its words are plain pointers, so they must outlive the command. The
  // makers below pass string literals, which do.
  explicit DetachCmd(DetachKind kind) : kind_(kind) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    instanceCmdWithEmptySyncer::BindFlags(fs);
    fs_ = &fs;
    pkg::cmdline::MarkText(
        *fs.String(&name_, NameFlag(), "", "", fmt::format("The {} to detach from the instance.", kind_.noun)));
    pkg::cmdline::MarkText(
        *fs.String(&id_, IDFlag(), "", "", fmt::format("An ID of the {} to detach from the instance.", kind_.noun)));
    fs.String(&device_, "device-name", "", "", "An ID of the device to detach from the instance.");
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    // Checked before config or SDK is needed. It also lets the last branch below assume the device
    // name without testing for it.
    ORU_RETURN_IF_ERROR(flags::ExactlyOneFlagChanged(*fs_, {NameFlag(), IDFlag(), "device-name"}));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    Request request;
    // The overload for the request's type picks disk_id or filesystem_id, so this body serves both
    // commands. The pointer leads into request, which must stay in place until ResolveAll has
    // written through it.
    std::string* object_id = MutableID(request);
    std::vector<resolver::ResolverPtr> resolvers;
    if (fs_->Changed(IDFlag())) {
      *object_id = id_;
    } else if (fs_->Changed(NameFlag())) {
      // Leaves the id empty for now; ResolveAll fills it from the name, looked up in the profile's
      // folder.
      resolvers.push_back(kind_.by_name(name_, {sr::Out(object_id), sr::FolderID(config.FolderID)}));
    } else {
      request.set_device_name(device_);
    }
    // Added for all three ways of naming the object, so the list is never empty: one resolver with
    // an id or a device name, two with an object name.
    resolvers.push_back(Resolver(config, args));
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, *sdk, resolvers));
    // Read after ResolveAll because the instance's resolver has to have run before its id is
    // known.
    request.set_instance_id(ID());
    auto waiter = Sync(ctx, deps);
    return waiter.Wait(Call(ctx, *sdk, request));
  }

  // The field name is built from the kind: "disk" gives "disk_id" and "filesystem" gives
  // "filesystem_id".
  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = fmt::format("{}.{}", kService, kind_.method),
             .request_fields = {"instance_id", fmt::format("{}_id", kind_.kind), "device_name"},
             .fills = {{"device-name", "device_name"}}}};
  }

 private:
  // "disk" gives "disk-name" here and "disk-id" below. Binding and the checks in Run both go
  // through these helpers, so a flag cannot be bound under one name and looked up under another.
  std::string NameFlag() const { return fmt::format("{}-name", kind_.kind); }
  std::string IDFlag() const { return fmt::format("{}-id", kind_.kind); }
  // Overloads on the request type tie the template to its field and RPC at compile time. Using
  // DetachCmd with another request needs a MutableID and a Call for it, or it does not compile.
  static std::string* MutableID(v1::DetachInstanceDiskRequest& r) { return r.mutable_disk_id(); }
  static std::string* MutableID(v1::DetachInstanceFilesystemRequest& r) { return r.mutable_filesystem_id(); }
  static Result<opwait::OperationMessage> Call(const framework::Context& ctx, sdk::SDK& sdk,
                                               const v1::DetachInstanceDiskRequest& r) {
    return sdk.Compute().Instance().DetachDisk(ctx, r);
  }
  static Result<opwait::OperationMessage> Call(const framework::Context& ctx, sdk::SDK& sdk,
                                               const v1::DetachInstanceFilesystemRequest& r) {
    return sdk.Compute().Instance().DetachFilesystem(ctx, r);
  }

  DetachKind kind_;
  // Set by BindFlags and not owned; Run dereferences it, so binding has to come first.
  const pkg::cmdline::FlagSet* fs_ = nullptr;
  std::string name_;
  std::string id_;
  std::string device_;
};

}  // namespace

// InstanceCMD() compares the made command's name with its row in CommandRows() and aborts on a
// difference, so a rename has to be made in both places.
Command AttachDiskCommand() {
  return Command{
      .use = "attach-disk <INSTANCE-NAME>|<INSTANCE-ID> [Flags...] [Global Flags...]",
      .short_help = "Attach existing disk to the specified virtual machine instance",
      .bind_runner = std::make_shared<InstanceAttachDisk>(),
  };
}

// The words and the resolver must suit the request type in the template argument, which the
// compiler does not check. With the "filesystem" words on the disk request, "--filesystem-id"
// would fill disk_id.
Command DetachDiskCommand() {
  return Command{
      .use = "detach-disk <INSTANCE-NAME>|<INSTANCE-ID> [Flags...] [Global Flags...]",
      .short_help = "Detach disk from the specified virtual machine instance",
      .bind_runner = std::make_shared<DetachCmd<v1::DetachInstanceDiskRequest>>(
          DetachKind{"disk", "DetachDisk", "disk", sr::DiskResolver}),
  };
}

Command AttachFilesystemCommand() {
  return Command{
      .use = "attach-filesystem <INSTANCE-NAME>|<INSTANCE-ID> [Flags...] [Global Flags...]",
      .short_help = "Attach existing filesystem to the specified virtual machine instance",
      .bind_runner = std::make_shared<InstanceAttachFilesystem>(),
  };
}

// Differs from detach-disk only in its request type, words and resolver; the flags become
// "--filesystem-name" and "--filesystem-id".
Command DetachFilesystemCommand() {
  return Command{
      .use = "detach-filesystem <INSTANCE-NAME>|<INSTANCE-ID> [Flags...] [Global Flags...]",
      .short_help = "Detach filesystem from the specified virtual machine instance",
      .bind_runner = std::make_shared<DetachCmd<v1::DetachInstanceFilesystemRequest>>(
          DetachKind{"filesystem", "DetachFilesystem", "filesystem", sr::FilesystemResolver}),
  };
}

}  // namespace cli::public_::compute::instance
