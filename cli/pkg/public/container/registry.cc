// container registry: registries with their labels, access bindings and the
// addresses allowed to pull from or push to them.

#include "cli/pkg/cmdcommon/confirm.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/flags/binding.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/container/container.h"
#include "cli/pkg/public/container/credhelper/credhelper.h"
#include "cli/pkg/public/container/names.h"
#include "cli/pkg/resourcecmd/access_bindings.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "sdk/gen/containerregistry/containerregistry.h"
#include "sdk/sdk.h"
#include "zarvok/cloud/containerregistry/v1/ip_permission.pb.h"
#include "zarvok/cloud/containerregistry/v1/registry.pb.h"
#include "zarvok/cloud/containerregistry/v1/registry_service.oru.pb.h"

namespace cli::public_::container {

namespace {

constexpr char kRegistryService[] = "zarvok.cloud.containerregistry.v1.RegistryService";

// Naming is left at its default, unlike in the kinds made by IdOnlyKind, and the description
// brings resolvers for names as well as ids. The pointer to RegistryDescription stays valid
// because that object is never destroyed.
const rc::Kind& RegistryKind() {
  static const rc::Kind* const kKind = new rc::Kind{
      .description = &RegistryDescription(),
      .service = kRegistryService,
      .id_field = "registry_id",
      .resource = "zarvok.cloud.containerregistry.v1.Registry",
  };
  return *kKind;
}

// Called from RegistryCommand before the commands are built, so that registries and ip permissions
// have table columns.
void RegisterRegistryTables() {
  encoder::MustRegisterTableEncoder<cr::Registry>({
      {"ID", [](const cr::Registry& r) { return r.id(); }},
      {"NAME", [](const cr::Registry& r) { return r.name(); }},
      {"FOLDER ID", [](const cr::Registry& r) { return r.folder_id(); }},
  });
  encoder::MustRegisterTableEncoder<cr::IpPermission>({
      {"ACTION", [](const cr::IpPermission& p) { return p.action(); }},
      {"IP", [](const cr::IpPermission& p) { return p.ip(); }},
  });
}

// The IP permissions of one registry: listed, set as a whole (after a
// confirmation, since every current permission goes), or changed by a list
// of deltas. Push addresses always come before pull addresses.
class IpPermissionsCmd : public framework::BindRunner, public rc::Described {
 public:
  // Fixed at construction. kAdd and kRemove share one path through Run and differ only in the
  // action put on each delta.
  enum class Mode { kList, kSet, kAdd, kRemove };
  explicit IpPermissionsCmd(Mode mode) : mode_(mode) {}

  // Syncer flags are bound only in the modes that start an operation, and --yes exists for kSet
  // alone, the one mode that prompts.
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    flags::CommandLineFlags flags(fs);
    registry_ = RegistryDescription().BindArg(flags);
    switch (mode_) {
      case Mode::kList:
        // Accepted for the shape of a list; the listing has no pages.
        fs.Int64(&limit_, "limit", "", 1000, "The maximum number of items to list.");
        break;
      case Mode::kSet:
        syncer_.BindFlags(fs);
        BindAddresses(fs);
        fs.Bool(&yes_, "yes", "y", false, "Automatic yes to prompts.");
        break;
      case Mode::kAdd:
      case Mode::kRemove:
        BindAddresses(fs);
        syncer_.BindFlags(fs);
        break;
    }
  }

  // Run prompts if the whole set is to be replaced, resolves the registry, then builds and sends
  // the request for the mode. registry_->ID() is read only after ResolveAll has filled it in.
  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    if (mode_ == Mode::kSet) {
      // Asked before the registry is looked up, so declining costs no lookup; it ends Run with an
      // empty value and nothing changed.
      ORU_ASSIGN_OR_RETURN(bool proceed,
                           cmdcommon::ConfirmReplacing(deps, "All current ip permissions will be deleted.", yes_));
      if (!proceed) return encoder::Value();
    }
    std::vector<resolver::ResolverPtr> resolvers;
    resolvers.push_back(registry_->Resolver(config, args));
    ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, *sdk, resolvers));
    auto client = sdk->ContainerRegistry().Registry();

    // The only mode that returns data from the reply instead of waiting on an operation.
    if (mode_ == Mode::kList) {
      cr::ListIpPermissionRequest request;
      request.set_registry_id(registry_->ID());
      ORU_ASSIGN_OR_RETURN(auto reply, client.ListIpPermission(ctx, request));
      return encoder::Value::List(std::vector<cr::IpPermission>(reply.permissions().begin(), reply.permissions().end()));
    }
    // The request holds the complete new set, so addresses left out are lost. If the registry
    // allows pulls from a and b and the command gives --pull b --pull c, then b and c remain and a
    // is gone.
    if (mode_ == Mode::kSet) {
      cr::SetIpPermissionRequest request;
      request.set_registry_id(registry_->ID());
      // The callback runs before ForEachAddress returns, so it can hold request by reference.
      ForEachAddress([&](cr::IpPermission permission) { *request.add_ip_permission() = std::move(permission); });
      // The waiter is set up first and then receives whatever SetIpPermission returns, so a failed
      // call and the outcome of the operation both come back through Wait.
      auto waiter = syncer_.Sync(ctx, deps);
      return waiter.Wait(client.SetIpPermission(ctx, request));
    }
    // Add and remove send changes, not a set: permissions that are not named stay as they are,
    // which is why these modes do not prompt.
    cr::UpdateIpPermissionRequest request;
    request.set_registry_id(registry_->ID());
    ForEachAddress([&](cr::IpPermission permission) {
      auto* delta = request.add_ip_permission_deltas();
      // The deltas of one request share the same action. With --push a --pull b, kAdd gives two
      // deltas, ADD with PUSH a and ADD with PULL b; kRemove gives REMOVE on both.
      delta->set_action(mode_ == Mode::kAdd ? cr::ADD : cr::REMOVE);
      *delta->mutable_ip_permission() = std::move(permission);
    });
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(client.UpdateIpPermission(ctx, request));
  }

  // Has to stay in step with the request each mode builds in Run. The [] in a path marks a
  // repeated field, so ip_permission[].ip is the ip of an entry. Pull and push fill the same path,
  // since the action set beside the ip tells them apart.
  std::vector<rc::MethodUse> Uses() const override {
    switch (mode_) {
      case Mode::kList:
        return {{.method = std::string(kRegistryService) + ".ListIpPermission",
                 .request_fields = {"registry_id"},
                 .reply_fields = {"permissions"},
                 .listed = "permissions"}};
      case Mode::kSet:
        return {{.method = std::string(kRegistryService) + ".SetIpPermission",
                 .request_fields = {"registry_id", "ip_permission"},
                 .fills = {{"pull", "ip_permission[].ip"}, {"push", "ip_permission[].ip"}}}};
      // Covers kAdd and kRemove, which call the same method with the same fields.
      default:
        return {
            {.method = std::string(kRegistryService) + ".UpdateIpPermission",
             .request_fields = {"registry_id", "ip_permission_deltas[].action", "ip_permission_deltas[].ip_permission"},
             .fills = {{"pull", "ip_permission_deltas[].ip_permission.ip"},
                       {"push", "ip_permission_deltas[].ip_permission.ip"}}}};
    }
  }

 private:
  // Shared by the modes that change permissions. Both flags may be repeated, and each value
  // becomes one permission in ForEachAddress.
  void BindAddresses(pkg::cmdline::FlagSet& fs) {
    fs.StringSlice(&pull_, "pull", "", {}, "Pull ip permission to set. Can be used multiple times.");
    fs.StringSlice(&push_, "push", "", {}, "Push ip permission to set. Can be used multiple times.");
  }

  // Every --push value in order, then every --pull value, as typed.
  void ForEachAddress(const std::function<void(cr::IpPermission)>& take) const {
    // The pairs hold pointers, so the two vectors are not copied. With --pull a --push b --push c,
    // take receives PUSH b, PUSH c and then PULL a, whatever the order on the command line.
    for (const auto& [action, ips] : {std::pair{cr::IpPermission::PUSH, &push_}, std::pair{cr::IpPermission::PULL, &pull_}}) {
      // Repeated values are passed on as they are: --push a --push a makes two permissions.
      for (const auto& ip : *ips) {
        cr::IpPermission permission;
        permission.set_action(action);
        permission.set_ip(ip);
        take(std::move(permission));
      }
    }
  }

  Mode mode_;
  std::shared_ptr<resolver::Arg> registry_;
  opwait::EmptySyncerCmd syncer_;
  std::vector<std::string> pull_;
  std::vector<std::string> push_;
  int64_t limit_ = 1000;
  // Has a flag in kSet only and stays false in the other modes.
  bool yes_ = false;
};

}  // namespace

// Builds the registry command group from three lists: the common resource commands, the access
// binding commands, and the ip permission commands together with the one from credhelper.
Command RegistryCommand() {
  RegisterRegistryTables();
  const rc::Kind& kind = RegistryKind();
  const rc::UseWords words = rc::NameOrID("REGISTRY");
  const auto at_most_one = [] { return pkg::cmdline::MaximumNArgs(1); };
  using Mode = IpPermissionsCmd::Mode;
  // rc::Joined makes one list of the three, because AccessBindingCommands brings several commands
  // at once. The boolean given to rc::Labels picks adding (true) or removing (false). In the
  // update command --labels replaces the whole label set, while add-labels and remove-labels
  // change the labels given. The new-name flag needs an explicit path because the field is called
  // name.
  return Command{
      .use = "registry",
      .aliases = {"registries", "reg"},
      .short_help = "Manage registries.",
      .sub_commands = rc::Joined<Command>({
          {
              rc::GetLeaf(words, "Get information about a registry.", rc::Get(kind)),
              rc::ListLeaf("List registries.", rc::List(kind, {.items_field = "registries",
                                                               .scope = {rc::ScopeSource::kFolder, "folder_id"},
                                                               .paging = rc::Paging::kOnePage})),
              rc::CreateLeaf(words, "Create a registry.",
                             rc::Create(kind, {.name_usage = "Name of the registry.",
                                               .scope = {rc::ScopeSource::kFolder, "folder_id"},
                                               .fields = {{.flag = "labels",
                                                           .type = rc::ValueType::kStringMap,
                                                           .usage = "List of label KEY=VALUE pairs to add."}}})),
              rc::UpdateLeaf(
                  words, "Modify configuration or attributes of a registry.",
                  rc::InOrder(
                      rc::Update(
                          kind,
                          {.fields = {{.flag = "new-name", .usage = "A new name of the registry.", .path = "name"},
                                      {.flag = "labels",
                                       .type = rc::ValueType::kStringMap,
                                       .usage = "New set of labels for the registry as key-value pairs. Existing "
                                                "set of labels will be completely overwritten."}}}),
                      {"id", "name", "async"})),
              Command{
                  .use = "add-labels " + words.one + " --labels KEY=VALUE[,KEY=VALUE...] [Flags...] [Global Flags...]",
                  .short_help = "Add labels to a registry.",
                  .args = at_most_one(),
                  .bind_runner = rc::Labels(kind, true),
              },
              Command{
                  .use = "remove-labels " + words.one + " --labels KEY,[KEY...] [Flags...] [Global Flags...]",
                  .short_help = "Remove labels from a registry.",
                  .args = at_most_one(),
                  .bind_runner = rc::Labels(kind, false),
              },
              rc::DeleteLeaf(words, "Delete a registry.", rc::Delete(kind)),
          },
          rc::AccessBindingCommands(
              kind, {.object = words.one, .texts = rc::UsualAccessTexts("registry"), .paging = rc::Paging::kOnePage}),
          {
              Command{
                  .use = "list-ip-permissions " + words.one + " [Flags...] [Global Flags...]",
                  .short_help = "List ip permissions for the specified registry",
                  .args = at_most_one(),
                  .bind_runner = std::make_shared<IpPermissionsCmd>(Mode::kList),
              },
              Command{
                  .use = "set-ip-permissions " + words.one + " [Flags...] [Global Flags...]",
                  .short_help = "Set ip permissions for the specified registry and delete all existing ip "
                                "permission if there were any",
                  .args = at_most_one(),
                  .bind_runner = std::make_shared<IpPermissionsCmd>(Mode::kSet),
              },
              Command{
                  .use = "add-ip-permissions " + words.one + " [Flags...] [Global Flags...]",
                  .short_help = "Add ip permissions for the specified registry",
                  .args = at_most_one(),
                  .bind_runner = std::make_shared<IpPermissionsCmd>(Mode::kAdd),
              },
              Command{
                  .use = "remove-ip-permissions " + words.one + " [Flags...] [Global Flags...]",
                  .short_help = "Remove ip permissions for the specified registry",
                  .args = at_most_one(),
                  .bind_runner = std::make_shared<IpPermissionsCmd>(Mode::kRemove),
              },
              credhelper::ConfigureCMD(),
          },
      }),
  };
}

}  // namespace cli::public_::container
