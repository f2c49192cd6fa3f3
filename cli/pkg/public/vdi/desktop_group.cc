// The desktop group commands.
#include <memory>

#include "cli/pkg/encoder/cells.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/flags/byte_size.h"
#include "cli/pkg/flags/key_value_flag.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/public/vdi/vdi.h"
#include "cli/pkg/resourcecmd/access_bindings.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "zarvok/cloud/clouddesktop/v1/desktop_group_service.pb.h"

namespace cli::public_::vdi {

namespace {

using fendral::errors::Error;
using framework::Command;
namespace api = ::zarvok::cloud::clouddesktop::v1::api;
namespace rc = resourcecmd;

const rc::Kind& DesktopGroupKind() {
  static const rc::Kind* const kKind = new rc::Kind{
      .description = &DesktopGroupDescription(),
      .service = "zarvok.cloud.clouddesktop.v1.api.DesktopGroupService",
      .id_field = "desktop_group_id",
      .resource = "zarvok.cloud.clouddesktop.v1.api.DesktopGroup",
  };
  return *kKind;
}

void RegisterGroupTable() {
  encoder::MustRegisterTableEncoder<api::DesktopGroup>({
      {"ID", [](const api::DesktopGroup& g) { return g.id(); }},
      {"NAME", [](const api::DesktopGroup& g) { return g.name(); }},
      {"STATUS", [](const api::DesktopGroup& g) { return g.status(); }},
      {"CREATED (UTC-0)", encoder::AsTimestamp(&api::DesktopGroup::created_at)},
  });
}

// A spec flag that takes one use: once parsed it declares no property, so a
// second use names an unknown one.
class OnceSpec : public flags::KeyValueCallback {
 public:
  using Binder = std::function<void(keyvalue::FlagSet&)>;
  explicit OnceSpec(Binder bind) : bind_(std::move(bind)) {}
  void BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) override {
    if (!parsed_) bind_(*fs);
  }
  void FlagsParsed() override { parsed_ = true; }
  bool parsed() const { return parsed_; }

 private:
  Binder bind_;
  bool parsed_ = false;
};

// --resource-spec and --network-interface-spec of a new group, both needed.
class GroupSpecs : public rc::Extra {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    constexpr char kUsage[] = "Resources specification for desktop group.";
    flags::KeyValueFlagSetVar(fs, resources_, "resource-spec", kUsage);
    flags::KeyValueFlagSetVar(fs, network_, "network-interface-spec", kUsage);
  }

  Error Before() override {
    if (memory_ == 0 && cores_ == 0 && core_fraction_ == 0 && !resources_->parsed()) {
      return framework::clierrors::New("flag --resource-spec is required.");
    }
    if (network_id_.empty() && subnet_ids_.empty()) {
      return framework::clierrors::New("flag --network-interface-spec is required.");
    }
    return nullptr;
  }

  Error Apply(const framework::Context&, framework::Deps&, sdk::SDK&, const config::Config&,
              google::protobuf::Message& message) override {
    auto& request = static_cast<api::CreateDesktopGroupRequest&>(message);
    auto* resources = request.mutable_resources_spec();
    resources->set_memory(memory_);
    resources->set_cores(cores_);
    resources->set_core_fraction(core_fraction_);
    auto* network = request.mutable_network_interface_spec();
    network->set_network_id(network_id_);
    for (const auto& id : subnet_ids_) network->add_subnet_ids(id);
    return nullptr;
  }

  std::vector<std::string> Paths() const override {
    return {"resources_spec.memory", "resources_spec.cores", "resources_spec.core_fraction",
            "network_interface_spec.network_id", "network_interface_spec.subnet_ids"};
  }

 private:
  int64_t memory_ = 0;
  int64_t cores_ = 0;
  int64_t core_fraction_ = 0;
  std::string network_id_;
  std::vector<std::string> subnet_ids_;
  std::shared_ptr<OnceSpec> resources_ = std::make_shared<OnceSpec>([this](keyvalue::FlagSet& fs) {
    flags::ByteSizeVar(fs, &memory_, "memory", 0, "Specifies how much memory desktop should have.");
    fs.Int64Var(&cores_, "cores", 0, "Amount of cores to attach to the desktop.");
    fs.Int64Var(&core_fraction_, "core-fraction", 0, "Amount of core-fraction to attach to the desktop.");
    for (const char* name : {"memory", "cores", "core-fraction"}) (void)fs.MarkRequired(name);
  });
  std::shared_ptr<OnceSpec> network_ = std::make_shared<OnceSpec>([this](keyvalue::FlagSet& fs) {
    fs.StringVar(&network_id_, "network-id", "", "Network id");
    fs.StringArrayVar(&subnet_ids_, "subnet-id", {}, "Subnet IDs");
    for (const char* name : {"network-id", "subnet-id"}) (void)fs.MarkRequired(name);
  });
};

}  // namespace

Command DesktopGroupCommand() {
  return Command{
      .use = "group",
      .short_help = "[PREVIEW] Manage desktop groups",
      .make_sub_commands =
          [] {
            RegisterGroupTable();
            RegisterDesktopTable();
            const rc::Kind& kind = DesktopGroupKind();
            rc::Kind unscoped = kind;
            unscoped.global = true;
            const rc::UseWords words = rc::NameOrID("DESKTOP-GROUP");
            const std::string flags = " [Flags...] [Global Flags...]";
            auto at_most_one = [] { return pkg::cmdline::MaximumNArgs(1); };
            const std::vector<Command> commands = {
                rc::GetLeaf(words, "Get information about a desktop group", rc::Get(kind)),
                Command{
                    .use = "list" + flags,
                    .short_help = "List desktops",
                    .bind_runner = rc::List(kind, {.items_field = "desktop_groups",
                                                   .scope = {rc::ScopeSource::kFolder, "folder_id"},
                                                   .paging = rc::Paging::kOnePage}),
                },
                Command{
                    .use = "list-desktops" + flags,
                    .short_help = "List desktops of the specified desktop group",
                    .args = at_most_one(),
                    .bind_runner =
                        rc::List(unscoped, {.method = "ListDesktops",
                                            .items_field = "desktops",
                                            .fields = {{.flag = "desktop-group-id", .usage = "Desktop group id"}},
                                            .paging = rc::Paging::kOnePage}),
                },
                Command{
                    .use = "list-operations " + words.one + flags,
                    .short_help = "List operations for the specified desktop group",
                    .args = at_most_one(),
                    .bind_runner = rc::ListOperations(kind, "", rc::Paging::kOnePage),
                },
                Command{
                    .use = "create" + flags,
                    .short_help = "Create a desktop group",
                    .args = at_most_one(),
                    .bind_runner = rc::Create(
                        unscoped,
                        {.fields = {{.flag = "folder-id", .usage = "Desktop folder id."},
                                    {.flag = "name", .usage = "Desktop name."},
                                    {.flag = "description", .usage = "Desktop description."}},
                         .extras = {rc::Required("folder-id", "flag --folder-id is required."),
                                    rc::Required("name", "flag --name is required."), std::make_shared<GroupSpecs>()}}),
                },
                Command{
                    .use = "delete " + words.one + flags,
                    .short_help = "Delete the specified desktop group",
                    .bind_runner = rc::Delete(kind),
                },
            };
            return rc::Joined(
                {commands, rc::AccessBindingCommands(kind, {.object = words.one,
                                                            .texts = rc::UsualAccessTexts("desktop group"),
                                                            .paging = rc::Paging::kOnePage,
                                                            .update_order = {"id", "name", "async"},
                                                            .plural_updates = true})});
          },
  };
}

}  // namespace cli::public_::vdi
