/*
 * Turns repeated and required flags of the load balancer commands into fields of a request, and
 * describes how balancers and target groups are named on the command line. Each extra binds its
 * flag first, since its other steps read the flag set kept by BindFlags. Before then reports what
 * is wrong with the flags alone, and Apply writes the values into the request. The extras for
 * structured flags parse their specs anew in both steps, so no parsed state passes between them.
 * Targets also need subnet names looked up, which happens in Apply.
 */
#include "cli/pkg/public/loadbalancer/holders.h"

#include "cli/pkg/cmdcommon/descriptions/folder_kind.h"
#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/public/names.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "cli/pkg/resourcecmd/extra.h"
#include "pkg/protofield/protofield.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::public_::loadbalancer {

namespace {

namespace gp = google::protobuf;

// One spec object per occurrence of the flag, in command-line order.
template <class T>
using Specs = flags::KeyValueSpecs<T>;

// The field must be a message field of the request, and repeated must match how the proto declares
// it, because AddMessage works only on repeated fields and MutableMessage only on singular ones.
Error Put(gp::Message& request, const std::string& field, const gp::Message& value, bool repeated) {
  const gp::FieldDescriptor* f = request.GetDescriptor()->FindFieldByName(field);
  gp::Message* target = repeated ? request.GetReflection()->AddMessage(&request, f)
                                 : request.GetReflection()->MutableMessage(&request, f);
  // For a singular field this drops what the request already held, so the value replaces it
  // instead of merging in; a newly added element is empty anyway.
  target->Clear();
  return pkg::protofield::MergeAcross(value, target);
}

// --listener and --target-group: parsed all at once, the first error behind
// the flag's name.
template <class T>
class SpecsExtra : public rc::Extra {
 public:
  SpecsExtra(std::string flag, std::string usage, std::string field, Take take)
      : flag_(std::move(flag)), usage_(std::move(usage)), field_(std::move(field)), take_(take) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    // Shared with the flag set, which fills it as the command line is parsed; Taken reads it
    // later.
    specs_ = std::make_shared<Specs<T>>();
    flags::KeyValueFlagSetVar(fs, specs_, flag_, usage_);
  }

  // What the specs tell by themselves is told before anything is looked up.
  Error Before() override { return Taken().error(); }

  Error Apply(const framework::Context&, framework::Deps&, sdk::SDK&, const config::Config&,
              gp::Message& request) override {
    ORU_ASSIGN_OR_RETURN(auto taken, Taken());
    // Only kAll leaves more than one message in taken, so the other modes make a single Put into a
    // singular field.
    for (const auto& m : taken) ORU_RETURN_IF_ERROR(Put(request, field_, *m, take_ == Take::kAll));
    return {};
  }

  std::vector<std::string> Paths() const override { return {field_}; }
  std::vector<std::pair<std::string, std::string>> Masks() const override { return {{flag_, field_}}; }

 private:
  // The messages of the specs the command takes, each spec parsed in order.
  Result<std::vector<std::unique_ptr<gp::Message>>> Taken() const {
    std::vector<std::unique_ptr<gp::Message>> parsed;
    // Without the flag the list stays empty: kAll accepts that and adds nothing to the request,
    // while the other two modes return an error.
    if (fs_->Changed(flag_)) {
      for (const auto& spec : specs_->specs()) {
        auto message = spec.value->Parse();
        if (!message.ok()) return clierrors::AddToMessage(message.error(), "flag --{}:", flag_);
        // Moves the parsed message to the heap behind the common Message base, so Apply needs no
        // knowledge of the type that T parses to.
        parsed.push_back(std::make_unique<std::decay_t<decltype(*message)>>(std::move(*message)));
      }
    }
    switch (take_) {
      case Take::kAll:
        break;
      case Take::kFirst:
        if (parsed.empty()) return flags::FlagMustBeChangedError(flag_);
        // The rest are dropped only after parsing, so with three specs a malformed third one is
        // still an error although just the first is used.
        parsed.resize(1);
        break;
      case Take::kExactlyOne:
        if (parsed.size() != 1) return clierrors::New("exactly one of listener might be added");
        break;
    }
    return parsed;
  }

  std::string flag_, usage_, field_;
  Take take_;
  pkg::cmdline::FlagSet* fs_ = nullptr;
  std::shared_ptr<Specs<T>> specs_;
};

// Handles --target, where a subnet may be given by name. Parsed collects the lookups, Apply runs
// them together and then fills in the subnet ids.
class TargetsExtraImpl : public rc::Extra {
 public:
  explicit TargetsExtraImpl(bool required) : required_(required) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    specs_ = std::make_shared<Specs<internal::Target>>();
    flags::KeyValueFlagSetVar(fs, specs_, "target", "Adds a target to the target group.");
  }

  // The flag's rule, then what each target tells by itself, before anything
  // is looked up.
  Error Before() override {
    if (required_) ORU_RETURN_IF_ERROR(flags::FlagMustBeChanged(*fs_, "target"));
    // Parsed for its errors only: the folder isn't known yet, so an empty id stands in, and the
    // lookups collected here are discarded without being run.
    return Parsed("").error();
  }

  Error Apply(const framework::Context& ctx, framework::Deps&, sdk::SDK& sdk, const config::Config& config,
              gp::Message& request) override {
    ORU_ASSIGN_OR_RETURN(ParsedTargets parsed, Parsed(config.FolderID));
    // Must come before the loop, as the resolvers write the subnet ids into the slots that it
    // reads. Any failed lookup ends Apply with no target added.
    ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, sdk, parsed.resolvers));
    for (size_t i = 0; i < parsed.targets.size(); ++i) {
      if (parsed.by_name[i]) parsed.targets[i].set_subnet_id((*parsed.slots)[i]);
      ORU_RETURN_IF_ERROR(Put(request, "targets", parsed.targets[i], true));
    }
    return {};
  }

  std::vector<std::string> Paths() const override { return {"targets"}; }
  std::vector<std::pair<std::string, std::string>> Masks() const override { return {{"target", "targets"}}; }

 private:
  // The targets in flag order, with the lookups of those named by subnet
  // name, each writing into its slot; none when the flag was not given.
  struct ParsedTargets {
    std::vector<lbv1::Target> targets;
    std::unique_ptr<std::vector<std::string>> slots;
    std::vector<resolver::ResolverPtr> resolvers;
    std::vector<bool> by_name;
  };
  Result<ParsedTargets> Parsed(const std::string& folder_id) const {
    ParsedTargets out;
    // slots stays null here. Apply copes because targets is empty too, so its loop never touches
    // the slots.
    if (!fs_->Changed("target")) return out;
    const auto& specs = specs_->specs();
    // Sized in full before the loop because each resolver keeps the address of its slot; growing
    // the vector later would move the strings. Held on the heap, it also stays in place when
    // ParsedTargets is moved out.
    out.slots = std::make_unique<std::vector<std::string>>(specs.size());
    for (size_t i = 0; i < specs.size(); ++i) {
      // A target that adds a resolver named its subnet by name. With three targets and only the
      // second by name, the resolver count goes 0, 0, 1, 1 and by_name becomes false, true, false.
      const size_t before = out.resolvers.size();
      auto target = specs[i].value->Parse(folder_id, &(*out.slots)[i], &out.resolvers);
      if (!target.ok()) return clierrors::AddToMessage(target.error(), "flag --target:");
      out.targets.push_back(std::move(*target));
      out.by_name.push_back(out.resolvers.size() > before);
    }
    return out;
  }

  bool required_;
  pkg::cmdline::FlagSet* fs_ = nullptr;
  std::shared_ptr<Specs<internal::Target>> specs_;
};

// A text flag that must be given. Before enforces that, so Apply can copy value_ without a check
// of its own.
class RequiredStringExtra : public rc::Extra {
 public:
  RequiredStringExtra(std::string flag, std::string usage, std::string field)
      : flag_(std::move(flag)), usage_(std::move(usage)), field_(std::move(field)) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    fs.String(&value_, flag_, "", "", usage_);
    // The value is sent as typed into a text field; the shared shapes pair
    // only their rows' flags with the fields they fill.
    pkg::cmdline::MarkText(*fs.Lookup(flag_));
  }
  Error Before() override { return flags::FlagMustBeChanged(*fs_, flag_); }
  Error Apply(const framework::Context&, framework::Deps&, sdk::SDK&, const config::Config&,
              gp::Message& request) override {
    // field_ has to name a singular string field of the request.
    request.GetReflection()->SetString(&request, request.GetDescriptor()->FindFieldByName(field_), value_);
    return {};
  }
  std::vector<std::string> Paths() const override { return {field_}; }

 private:
  std::string flag_, usage_, field_;
  pkg::cmdline::FlagSet* fs_ = nullptr;
  std::string value_;
};

// word starts both help texts: "Target group" gives "Target group name." and "Target group id.".
// The caller owns the returned object; both callers hold it in a function-local static and never
// delete it.
resolver::Description* NewDescription(const std::string& kind, const std::string& word,
                                      resolver::NameResolverConstructor by_name,
                                      cmdcommon::descriptions::IDResolverConstructor by_id) {
  return new resolver::Description(cmdcommon::descriptions::FolderKindDescription(
      kind, word + " name.", word + " id.", std::move(by_name), std::move(by_id)));
}

}  // namespace

// take must fit the field: kAll adds to a repeated one, the other modes set a singular one.
std::shared_ptr<rc::Extra> ListenersExtra(std::string field, Take take) {
  return std::make_shared<SpecsExtra<internal::ListenerSpec>>("listener", "Listener specification.", std::move(field),
                                                               take);
}

std::shared_ptr<rc::Extra> TargetGroupsExtra(std::string field, Take take) {
  return std::make_shared<SpecsExtra<internal::AttachedTargetGroup>>("target-group", "Target group specification.",
                                                                      std::move(field), take);
}

// With required false a missing --target passes, and the request gets no targets.
std::shared_ptr<rc::Extra> TargetsExtra(bool required) { return std::make_shared<TargetsExtraImpl>(required); }

std::shared_ptr<rc::Extra> RequiredString(std::string flag, std::string usage, std::string field) {
  return std::make_shared<RequiredStringExtra>(std::move(flag), std::move(usage), std::move(field));
}

// Built once, even when threads race to the first call, and never destroyed, so the reference
// stays valid through program exit.
const resolver::Description& NetworkLoadBalancerDescription() {
  static const resolver::Description* const kDesc =
      NewDescription("network-load-balancer", "Network load balancer", sdk::sdkresolvers::NetworkLoadBalancerResolver,
                     resolver::NetworkLoadBalancerArgResolver);
  return *kDesc;
}

const resolver::Description& TargetGroupDescription() {
  static const resolver::Description* const kDesc = NewDescription(
      "target-group", "Target group", sdk::sdkresolvers::TargetGroupResolver, resolver::TargetGroupArgResolver);
  return *kDesc;
}

}  // namespace cli::public_::loadbalancer
