// Target groups of the application load balancer: folder-scoped lists of IP
// targets, each in a subnet (by id or by name) or marked as a private IPv4
// address; backend groups refer to them.

#include "cli/pkg/encoder/table.h"
#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/flags/key_value_flag.h"
#include "cli/pkg/public/apploadbalancer/alb.h"
#include "cli/pkg/public/apploadbalancer/names.h"
#include "cli/pkg/public/vpc/descriptions.h"
#include "cli/pkg/resolver/arg.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "pkg/protofield/protofield.h"
#include "zarvok/cloud/apploadbalancer/v1/target_group.pb.h"

namespace cli::public_::apploadbalancer {

namespace {

namespace gp = google::protobuf;

// One --target value.
struct SingleTarget {
  // Takes the address and the private mark once the value has been read; the subnet id is added
  // only to the copy that Resolve makes.
  v1::Target target;
  std::string ip_address;
  bool private_ipv4 = false;
  // Each target has a subnet flag of its own, so targets of one command may lie in different
  // subnets.
  std::shared_ptr<resolver::Flag> subnet;
};

// Collects the uses of --target. For each use BindFlags makes a fresh element, the properties are
// parsed into it, and FlagsParsed moves it to the list. The property set holds pointers to the
// element's fields, so the element lives on the heap and keeps its address when its owner changes.
class ListOfTargets : public flags::KeyValueCallback {
 public:
  void BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) override {
    elem_ = std::make_unique<SingleTarget>();
    elem_->subnet = vpc::SubnetDescription().BindFlag(*fs);
    fs->StringVar(&elem_->ip_address, "ip-address", "", "IP Address.");
    fs->BoolVar(&elem_->private_ipv4, "private-ip-address", false, "Private IPv4 address.");
  }
  void FlagsParsed() override {
    elem_->target.set_ip_address(elem_->ip_address);
    elem_->target.set_private_ipv4_address(elem_->private_ipv4);
    // elem_ is null from here until the next BindFlags.
    targets_.push_back(std::move(elem_));
  }

  // The subnet lookup of each target but those of a private address.
  std::vector<resolver::ResolverPtr> Resolvers(const config::Config& config) {
    // Built anew on each call. TargetsExtra asks for this list once to learn of refusals, and
    // Resolve asks again to run the lookups.
    std::vector<resolver::ResolverPtr> resolvers;
    for (auto& t : targets_) {
      if (!t->target.private_ipv4_address()) resolvers.push_back(t->subnet->Resolver(config));
    }
    return resolvers;
  }

  // The targets in flag order, each subnet id found by its lookup (a private
  // address has none).
  fendral::errors::Result<std::vector<v1::Target>> Resolve(const framework::Context& ctx, sdk::SDK& sdk,
                                                           const config::Config& config) {
    std::vector<resolver::ResolverPtr> resolvers = Resolvers(config);
    // When no target needs a subnet, as with private addresses alone, there is no lookup round at
    // all.
    if (!resolvers.empty()) ORU_RETURN_IF_ERROR(ResolveAll(ctx, sdk, std::move(resolvers)));
    std::vector<v1::Target> out;
    for (auto& t : targets_) {
      // A copy is filled, so the collected targets stay as they were parsed.
      v1::Target target = t->target;
      // ID() is read only for targets whose lookup has just run. A subnet named together with
      // private-ip-address is neither looked up nor sent.
      target.set_subnet_id(target.private_ipv4_address() ? "" : t->subnet->ID());
      out.push_back(std::move(target));
    }
    return out;
  }

 private:
  std::unique_ptr<SingleTarget> elem_;
  std::vector<std::unique_ptr<SingleTarget>> targets_;
};

// --target (and on update --clear-targets) into the request's targets.
class TargetsExtra : public rc::Extra {
 public:
  // clear is true for update alone, the one command that has --clear-targets.
  explicit TargetsExtra(bool clear) : clear_(clear) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    targets_ = std::make_shared<ListOfTargets>();
    flags::KeyValueFlagSetVar(fs, targets_, "target", "List of targets.");
    if (clear_) fs.Bool(&clear_targets_, "clear-targets", "", false, "Remove all targets.");
  }

  // Without --clear-targets bound there is nothing to exclude, so the other commands pass at once.
  Error Before() override { return clear_ ? flags::MaxOneFlagChanged(*fs_, {"target", "clear-targets"}) : nullptr; }

  // What the subnets' lookups refuse of their flags is told with the
  // lookups of the objects the command names, before any of them runs; the
  // subnets are looked up after those, in a round of their own (Apply).
  std::vector<resolver::ResolverPtr> Resolvers(const config::Config& config) override {
    // Holds at most one entry, which carries the refusals. When nothing is refused the list stays
    // empty and the subnet resolvers built for the test are dropped.
    std::vector<resolver::ResolverPtr> out;
    if (Error refused = resolver::Refusals(targets_->Resolvers(config))) {
      out.push_back(resolver::RefusalResolver(std::move(refused)));
    }
    return out;
  }

  // Several commands with different request types share this method, so the request comes as a
  // plain message and the field is found by name. Any request used with this extra must have a
  // repeated message field "targets".
  Error Apply(const framework::Context& ctx, framework::Deps&, sdk::SDK& sdk, const config::Config& config,
              gp::Message& request) override {
    // The lookups finish before the request is touched, so a failed one leaves it without a
    // partial list.
    ORU_ASSIGN_OR_RETURN(std::vector<v1::Target> targets, targets_->Resolve(ctx, sdk, config));
    const gp::FieldDescriptor* field = request.GetDescriptor()->FindFieldByName("targets");
    for (const auto& t : targets) {
      // Reflection returns the new element as a generic message, so the target is merged into it
      // instead of being assigned.
      ORU_RETURN_IF_ERROR(pkg::protofield::MergeAcross(t, request.GetReflection()->AddMessage(&request, field)));
    }
    return {};
  }

  std::vector<std::string> Paths() const override { return {"targets"}; }
  // Both flags lead to the same path. With --target the field holds the new list; with
  // --clear-targets Apply adds nothing, and the path stands for an empty one.
  std::vector<std::pair<std::string, std::string>> Masks() const override {
    return {{"target", "targets"}, {"clear-targets", "targets"}};
  }
  // The clear flag is named only where BindFlags has bound it.
  std::vector<std::string> Switches() const override {
    if (!clear_) return {};
    return {"clear-targets"};
  }

 private:
  bool clear_;
  const pkg::cmdline::FlagSet* fs_ = nullptr;
  std::shared_ptr<ListOfTargets> targets_;
  // Bound to the flag but not read here: clearing works through the pair in Masks and the empty
  // list.
  bool clear_targets_ = false;
};

// Sets the columns in which target groups are shown as a table; the last one gives the number of
// targets, not the targets themselves.
void RegisterTargetGroupTable() {
  encoder::MustRegisterTableEncoder<v1::TargetGroup>({
      {"ID", [](const v1::TargetGroup& g) { return g.id(); }},
      {"NAME", [](const v1::TargetGroup& g) { return g.name(); }},
      {"TARGET COUNT", [](const v1::TargetGroup& g) { return std::to_string(g.targets_size()); }},
  });
}

}  // namespace

Command TargetGroupCommand() {
  RegisterTargetGroupTable();
  const rc::Kind& kind = TargetGroupKind();
  const rc::UseWords words = rc::NameOrID("TARGET-GROUP");
  // Create and update share these two rows, which keeps the flags and their help the same in both.
  const rc::Field description{.flag = "description", .usage = "A description of the target group."};
  const rc::Field labels{.flag = "labels", .type = rc::ValueType::kStringMap, .usage = kLabelsUsage};
  // Each command that takes targets gets a TargetsExtra of its own, because the object stores the
  // parsed flags. Only update passes true. On update the new name has a flag of its own, new-name,
  // which is why that row gives its path, "name", explicitly.
  return Command{
      .use = "target-group",
      .aliases = {"tg"},
      .short_help = "Manage application load balancer target groups",
      .sub_commands =
          {
              rc::GetLeaf(words, "Show information about the specified target group", rc::Get(kind)),
              rc::ListLeaf("List target groups",
                           rc::List(kind, {.items_field = "target_groups",
                                           .scope = {rc::ScopeSource::kFolder, "folder_id"},
                                           .paging = rc::Paging::kOnePage})),
              rc::CreateLeaf(words, "Create a target group",
                             rc::Create(kind, {.name_usage = "A name of the target group.",
                                               .scope = {rc::ScopeSource::kFolder, "folder_id"},
                                               .fields = {description, labels},
                                               .extras = {std::make_shared<TargetsExtra>(false)}})),
              rc::UpdateLeaf(words, "Update the specified target group",
                  rc::Update(
                      kind, {.fields = {{.flag = "new-name", .usage = "A new name of the target group.",
                                         .path = "name"},
                                        description, labels},
                             .extras = {std::make_shared<TargetsExtra>(true)},
                             .object_first = true})),
              rc::DeleteLeaf(words, "Delete the specified application target group", rc::Delete(kind)),
              Command{.use = "add-targets " + words.one + " [Flags...] [Global Flags...]",
                      .short_help = "Add targets to the specified target group",
                      .args = pkg::cmdline::MaximumNArgs(1),
                      .bind_runner = rc::Action(kind, {.method = "AddTargets",
                                                       .response = std::string(kPackage) + "TargetGroup",
                                                       .extras = {std::make_shared<TargetsExtra>(false)}})},
              Command{.use = "remove-targets " + words.one + " [Flags...] [Global Flags...]",
                      .short_help = "Remove targets from the specified target group",
                      .args = pkg::cmdline::MaximumNArgs(1),
                      .bind_runner = rc::Action(kind, {.method = "RemoveTargets",
                                                       .response = std::string(kPackage) + "TargetGroup",
                                                       .extras = {std::make_shared<TargetsExtra>(false)}})},
          },
  };
}

}  // namespace cli::public_::apploadbalancer
