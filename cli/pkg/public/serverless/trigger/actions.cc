#include "cli/pkg/public/serverless/trigger/actions.h"

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <tuple>

#include "cli/pkg/cmdcommon/descriptions/account_description.h"
#include "cli/pkg/flags/binding.h"
#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/flags/message_slot.h"
#include "cli/pkg/flags/optional_values.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/public/serverless/containers/containerdesc/container_description.h"
#include "cli/pkg/public/serverless/functions/functiondesc/function_description.h"
#include "cli/pkg/resolver/combinators.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "cli/pkg/resourcecmd/extra.h"
#include "cli/pkg/resourcecmd/pieces.h"
#include "pkg/strutil/case.h"
#include "sdk/sdkresolvers/name_kinds.h"
#include "zarvok/cloud/serverless/triggers/v1/trigger.pb.h"

namespace cli::public_::serverless::trigger {

namespace {

namespace gp = ::google::protobuf;
namespace tr = ::zarvok::cloud::serverless::triggers::v1;
namespace rc = resourcecmd;
using fendral::errors::Error;

const char kFunctionSA[] = "Service account to be used by the worker to invoke the function.";
const char kContainerSA[] = "Service account to be used by the worker to invoke the container.";
const char kDlqSA[] = "Service account to handle dead letter queue.";

// The service account (optional, first) and the object it invokes, in one
// resolve call.
Error ResolvePair(const framework::Context& ctx, sdk::SDK& sdk, const config::Config& config, resolver::Flag& account,
                  resolver::Flag& object) {
  std::vector<resolver::ResolverPtr> resolvers;
  resolvers.push_back(account.Resolver(config, {resolver::Optional()}));
  resolvers.push_back(object.Resolver(config));
  return resolver::ResolveAll(ctx, sdk, resolvers);
}

// Puts `once` at `path`: as it is when the field takes the once form, else
// as the with-retry form of the same fields with the retry and dead-letter
// settings.
void PutAction(gp::Message& request, const std::string& path, const gp::Message& once,
               const std::optional<tr::RetrySettings>& retry, const std::optional<tr::PutQueueMessage>& dlq) {
  const gp::FieldDescriptor* f = nullptr;
  gp::Message* parent = rc::pieces::ParentOf(request, path, &f);
  gp::Message* action = parent->GetReflection()->MutableMessage(parent, f);
  if (action->GetDescriptor() == once.GetDescriptor()) {
    action->CopyFrom(once);
    return;
  }
  const gp::Reflection* from = once.GetReflection();
  const gp::Reflection* to = action->GetReflection();
  for (int i = 0; i < once.GetDescriptor()->field_count(); ++i) {
    const gp::FieldDescriptor* field = once.GetDescriptor()->field(i);
    to->SetString(action, action->GetDescriptor()->FindFieldByName(field->name()), from->GetString(once, field));
  }
  const gp::Descriptor* d = action->GetDescriptor();
  if (retry) to->MutableMessage(action, d->FindFieldByName("retry_settings"))->CopyFrom(*retry);
  if (dlq) to->MutableMessage(action, d->FindFieldByName("dead_letter_queue"))->CopyFrom(*dlq);
}

class Actions : public rc::Extra {
 public:
  explicit Actions(ActionsSpec spec) : spec_(std::move(spec)), p_(spec_.update ? "new-" : "") {}

  void BindBeforeRow(pkg::cmdline::FlagSet& fs, size_t row) override {
    if (spec_.own && spec_.own->before_row == row) {
      flags::CommandLineFlags flags(fs);
      own_ = spec_.own->description->BindFlag(flags);
    }
  }

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    flags::CommandLineFlags flags(fs);
    const auto& sa = cmdcommon::descriptions::ServiceAccountDescription();
    function_ = Renamed(functions::functiondesc::FunctionDescription(), p_ + "invoke-function", spec_.function_usage)
                    .BindFlag(flags);
    pkg::cmdline::MarkText(*fs.String(&tag_, p_ + "invoke-function-tag", "", "$latest", "Function tag."));
    function_sa_ = Renamed(sa, p_ + "invoke-function-service-account", kFunctionSA).BindFlag(flags);
    container_ =
        Renamed(containers::containerdesc::ContainerDescription(), p_ + "invoke-container", spec_.container_usage)
            .BindFlag(flags);
    pkg::cmdline::MarkText(*fs.String(&path_, p_ + "invoke-container-path", "", "", "Container endpoint path."));
    container_sa_ = Renamed(sa, p_ + "invoke-container-service-account", kContainerSA).BindFlag(flags);
    if (spec_.once) return;
    gp::Duration ten;
    ten.set_seconds(10);
    interval_ = ten;
    // An update's function and container pairs write the one retry and
    // dead-letter storage; the last given wins.
    for (const std::string& retry : RetryPrefixes()) {
      fs.Int64(&attempts_, retry + "retry-attempts", "", 0, "Retry attempts, Default: 0");
      flags::DurationVar(fs, flags::MessageSlot::Of(&interval_), retry + "retry-interval", &ten,
                         "Retry interval. Examples: '10s', '1m'.");
    }
    for (const std::string& dlq : RetryPrefixes()) {
      pkg::cmdline::MarkText(*fs.String(&dlq_queue_, dlq + "dlq-queue-id", "", "", "Dead letter queue identifier."));
    }
    if (!spec_.update) {
      dlq_sa_ = Renamed(sa, "dlq-service-account", kDlqSA).BindFlag(flags);
      return;
    }
    dlq_sa_ = Renamed(sa, "new-function-dlq-service-account", kDlqSA).BindFlag(flags);
    container_dlq_sa_ = Renamed(sa, "new-container-dlq-service-account", kDlqSA).BindFlag(flags);
  }

  Error Before() override {
    ORU_RETURN_IF_ERROR(OwnChecks());
    // The pairs are looked up in rounds of their own, one after another:
    // what their flags refuse is told before the first.
    for (const auto* pair :
         {&function_, &function_sa_, &container_, &container_sa_, &dlq_sa_, &container_dlq_sa_, &own_}) {
      if (*pair != nullptr) ORU_RETURN_IF_ERROR((*pair)->PairRefusal());
    }
    return nullptr;
  }

  // The rules of the kind and of the action's flags, in their order.
  Error OwnChecks() {
    if (spec_.update) {
      ORU_RETURN_IF_ERROR(UpdateChecks());
      return spec_.check ? spec_.check(*fs_) : nullptr;
    }
    for (const auto& flag : spec_.required) ORU_RETURN_IF_ERROR(flags::FlagMustBeChanged(*fs_, flag));
    const bool pair = !spec_.exactly_one.empty();
    if (pair && spec_.exactly_one_first) ORU_RETURN_IF_ERROR(flags::ExactlyOneFlagChanged(*fs_, spec_.exactly_one));
    ORU_RETURN_IF_ERROR(flags::ExactlyOneGroupChanged(*fs_, false, ActionGroups()));
    if (pair && !spec_.exactly_one_first) ORU_RETURN_IF_ERROR(flags::ExactlyOneFlagChanged(*fs_, spec_.exactly_one));
    if (!spec_.once && !dlq_queue_.empty()) {
      if (Error err = flags::ExactlyOneFlagChanged(*fs_, {"dlq-service-account-id", "dlq-service-account-name"}))
        return framework::clierrors::WithMessage(err, "\"dlq-queue-id\" option requires a service account");
    }
    if (spec_.check) return spec_.check(*fs_);
    return nullptr;
  }

  Error Apply(const framework::Context& ctx, framework::Deps&, sdk::SDK& sdk, const config::Config& config,
              gp::Message& request) override {
    const gp::FieldDescriptor* f = nullptr;
    gp::Message* parent = rc::pieces::ParentOf(request, "rule." + spec_.member, &f);
    gp::Message& member = *parent->GetReflection()->MutableMessage(parent, f);
    if (Step(PairStep::kBeforeDeadLetter)) ORU_RETURN_IF_ERROR(ResolveOwn(ctx, sdk, config, request));
    std::optional<tr::PutQueueMessage> dlq;
    std::optional<tr::RetrySettings> retry;
    if (!spec_.once) {
      ORU_ASSIGN_OR_RETURN(dlq, DeadLetterQueue(ctx, sdk, config));
      if (attempts_ > 0) {
        retry.emplace();
        retry->set_retry_attempts(attempts_);
        if (interval_) *retry->mutable_interval() = *interval_;
      }
    }
    if (spec_.finish) ORU_RETURN_IF_ERROR(spec_.finish(*fs_, member));
    if (Step(PairStep::kAfterDeadLetter)) ORU_RETURN_IF_ERROR(ResolveOwn(ctx, sdk, config, request));
    const std::string prefix = "rule." + spec_.member + ".";
    if (Given(p_ + "invoke-function")) {
      ORU_RETURN_IF_ERROR(ResolvePair(ctx, sdk, config, *function_sa_, *function_));
      tr::InvokeFunctionOnce action;
      action.set_function_id(function_->ID());
      action.set_function_tag(tag_);
      action.set_service_account_id(function_sa_->ID());
      PutAction(request, prefix + spec_.function_field, action, retry, dlq);
    }
    if (Given(p_ + "invoke-container")) {
      ORU_RETURN_IF_ERROR(ResolvePair(ctx, sdk, config, *container_sa_, *container_));
      tr::InvokeContainerOnce action;
      action.set_container_id(container_->ID());
      action.set_path(path_);
      action.set_service_account_id(container_sa_->ID());
      PutAction(request, prefix + spec_.container_field, action, retry, dlq);
    }
    if (Step(PairStep::kAfterActions)) ORU_RETURN_IF_ERROR(ResolveOwn(ctx, sdk, config, request));
    return nullptr;
  }

  std::vector<std::string> Paths() const override {
    const std::string member = "rule." + spec_.member + ".";
    std::vector<std::string> out = {"rule." + spec_.member};
    for (const std::string& action : {spec_.function_field, spec_.container_field}) {
      const bool function = action == spec_.function_field;
      for (const char* field :
           {function ? "function_id" : "container_id", function ? "function_tag" : "path", "service_account_id"})
        out.push_back(member + action + "." + field);
      if (spec_.once) continue;
      for (const char* field : {"retry_settings.retry_attempts", "retry_settings.interval",
                                "dead_letter_queue.queue_id", "dead_letter_queue.service_account_id"})
        out.push_back(member + action + "." + field);
    }
    if (spec_.own) out.push_back(spec_.own->path);
    out.insert(out.end(), spec_.finish_paths.begin(), spec_.finish_paths.end());
    return out;
  }

  // Each flag of an id-or-name pair shares the pair's path; retry settings
  // and dead-letter queues change as whole messages.
  std::vector<std::pair<std::string, std::string>> Masks() const override {
    if (!spec_.update) return {};
    const std::string function = "rule." + spec_.member + "." + spec_.function_field + ".";
    const std::string container = "rule." + spec_.member + "." + spec_.container_field + ".";
    std::vector<std::pair<std::string, std::string>> out;
    const auto pair = [&out](const std::string& flag, const std::string& path) {
      out.emplace_back(flag + "-id", path);
      out.emplace_back(flag + "-name", path);
    };
    pair("new-invoke-function", function + "function_id");
    out.emplace_back("new-invoke-function-tag", function + "function_tag");
    pair("new-invoke-function-service-account", function + "service_account_id");
    pair("new-invoke-container", container + "container_id");
    out.emplace_back("new-invoke-container-path", container + "path");
    pair("new-invoke-container-service-account", container + "service_account_id");
    if (!spec_.once) {
      for (const auto& [flag, action] :
           {std::pair{"new-function-", function}, std::pair{"new-container-", container}}) {
        out.emplace_back(std::string(flag) + "retry-attempts", action + "retry_settings");
        out.emplace_back(std::string(flag) + "retry-interval", action + "retry_settings");
        out.emplace_back(std::string(flag) + "dlq-queue-id", action + "dead_letter_queue");
        pair(std::string(flag) + "dlq-service-account", action + "dead_letter_queue");
      }
    }
    if (spec_.own) {
      const resolver::ArgNames& names = spec_.own->description->Args.Full;
      out.emplace_back(names.ID, spec_.own->path);
      out.emplace_back(names.Name, spec_.own->path);
    }
    return out;
  }

 private:
  static std::vector<std::vector<std::string>> ActionGroups(const std::string& p = "") {
    return {{p + "invoke-function-id", p + "invoke-function-name"},
            {p + "invoke-container-id", p + "invoke-container-name"}};
  }

  // The prefixes of the retry and dead-letter flags: one set in a create,
  // the function's and the container's in an update.
  std::vector<std::string> RetryPrefixes() const {
    if (!spec_.update) return {""};
    return {"new-function-", "new-container-"};
  }

  bool Given(const std::string& pair) const { return fs_->Changed(pair + "-id") || fs_->Changed(pair + "-name"); }

  bool Step(PairStep step) const { return spec_.own && spec_.own->step == step; }

  Error UpdateChecks() {
    ORU_RETURN_IF_ERROR(GroupRules());
    return NeededFlags();
  }

  Error GroupRules() const {
    ORU_RETURN_IF_ERROR(flags::MaxOneGroupChanged(*fs_, false, ActionGroups("new-")));
    if (spec_.once) return nullptr;
    ORU_RETURN_IF_ERROR(flags::MaxOneGroupChanged(*fs_, true,
                                                  {{"new-function-retry-attempts", "new-function-retry-interval"},
                                                   {"new-container-retry-attempts", "new-container-retry-interval"}}));
    if (dlq_queue_.empty()) return nullptr;
    if (fs_->Changed("new-function-dlq-queue-id")) {
      if (Error err = flags::ExactlyOneFlagChanged(
              *fs_, {"new-function-dlq-service-account-id", "new-function-dlq-service-account-name"}))
        return framework::clierrors::WithMessage(err, "DLQ options requires a service account name or id");
    } else if (fs_->Changed("new-container-dlq-queue-id")) {
      if (Error err = flags::ExactlyOneFlagChanged(
              *fs_, {"new-container-dlq-service-account-id", "new-container-dlq-service-account-name"}))
        return framework::clierrors::WithMessage(err, "DLQ option requires a service account name or id");
    }
    return nullptr;
  }

  // An update sends only the messages its flags build, while every flag
  // given puts its path into the mask: a flag that shapes an action, its
  // retries or its dead-letter queue, given without the flags that build
  // that message, would send its path with nothing under it and clear what
  // is stored. Such a flag is refused, naming the flags it needs.
  Error NeededFlags() const {
    struct Need {
      std::vector<std::string> builders;
      std::vector<std::string> dependents;
    };
    std::vector<Need> needs;
    for (const auto& [action, retry] :
         {std::pair{"new-invoke-function", "new-function-"}, std::pair{"new-invoke-container", "new-container-"}}) {
      const std::string a = action, r = retry;
      const bool function = a == "new-invoke-function";
      Need need{
          .builders = {a + "-id", a + "-name"},
          .dependents = {a + (function ? "-tag" : "-path"), a + "-service-account-id", a + "-service-account-name"}};
      if (!spec_.once) {
        for (const char* flag :
             {"retry-attempts", "retry-interval", "dlq-queue-id", "dlq-service-account-id", "dlq-service-account-name"})
          need.dependents.push_back(r + flag);
      }
      needs.push_back(std::move(need));
      if (spec_.once) continue;
      // Retry settings and a dead-letter queue change as whole messages,
      // built from the attempts and the queue.
      needs.push_back({.builders = {r + "retry-attempts"}, .dependents = {r + "retry-interval"}});
      needs.push_back({.builders = {r + "dlq-queue-id"},
                       .dependents = {r + "dlq-service-account-id", r + "dlq-service-account-name"}});
    }
    for (const Need& need : needs) ORU_RETURN_IF_ERROR(flags::NeededWith(*fs_, need.builders, need.dependents));
    return nullptr;
  }

  // The queue of failed deliveries, none without a queue id. In an update
  // the function's account serves when its queue flag was given, else the
  // container's.
  fendral::errors::Result<std::optional<tr::PutQueueMessage>> DeadLetterQueue(const framework::Context& ctx,
                                                                              sdk::SDK& sdk,
                                                                              const config::Config& config) {
    if (dlq_queue_.empty()) return std::optional<tr::PutQueueMessage>();
    tr::PutQueueMessage dlq;
    dlq.set_queue_id(dlq_queue_);
    resolver::Flag* account = dlq_sa_.get();
    if (spec_.update) {
      account = fs_->Changed("new-function-dlq-queue-id")    ? dlq_sa_.get()
                : fs_->Changed("new-container-dlq-queue-id") ? container_dlq_sa_.get()
                                                             : nullptr;
    }
    if (account != nullptr) {
      ORU_RETURN_IF_ERROR(resolver::ResolveOne(ctx, sdk, account->Resolver(config)));
      dlq.set_service_account_id(account->ID());
    }
    return std::optional<tr::PutQueueMessage>(std::move(dlq));
  }

  // The kind's own object in a resolve call of its own, when its rule says.
  Error ResolveOwn(const framework::Context& ctx, sdk::SDK& sdk, const config::Config& config, gp::Message& request) {
    const OwnPair& own = *spec_.own;
    const resolver::ArgNames& names = own.description->Args.Full;
    if (own.when_given && !fs_->Changed(names.ID) && !fs_->Changed(names.Name)) {
      if (own.only_with_pair) {
        const gp::FieldDescriptor* f = nullptr;
        gp::Message* outer = rc::pieces::ParentOf(request, own.path.substr(0, own.path.rfind('.')), &f);
        outer->GetReflection()->ClearField(outer, f);
      }
      return nullptr;
    }
    ORU_RETURN_IF_ERROR(resolver::ResolveOne(ctx, sdk, own_->Resolver(config)));
    rc::pieces::SetString(request, own.path, own_->ID());
    return nullptr;
  }

  ActionsSpec spec_;
  const std::string p_;
  pkg::cmdline::FlagSet* fs_ = nullptr;
  std::shared_ptr<resolver::Flag> function_, function_sa_, container_, container_sa_, dlq_sa_, container_dlq_sa_, own_;
  std::string tag_, path_, dlq_queue_;
  int64_t attempts_ = 0;
  std::optional<gp::Duration> interval_;
};

}  // namespace

const resolver::Description& Renamed(const resolver::Description& desc, const std::string& prefix,
                                     const std::string& usage, const std::string& name_usage) {
  static std::mutex mu;
  static auto* const copies =
      new std::map<std::tuple<const resolver::Description*, std::string, std::string, std::string>,
                   const resolver::Description*>();
  std::lock_guard lock(mu);
  const resolver::Description*& copy = (*copies)[{&desc, prefix, usage, name_usage}];
  if (copy == nullptr) {
    auto* made = new resolver::Description(desc);
    made->Args = resolver::SimpleArgNames(prefix);
    made->IDDescription = usage;
    made->NameDescription = name_usage.empty() ? usage : name_usage;
    copy = made;
  }
  return *copy;
}

std::vector<std::string> UniqueStrings(const std::vector<std::string>& names) {
  std::set<std::string> unique;
  for (std::string name : names) {
    name = pkg::strutil::ToLower(name);
    unique.insert(std::move(name));
  }
  return {unique.begin(), unique.end()};
}

fendral::errors::Result<std::vector<int>> LoggingLevels(const std::vector<std::string>& names) {
  const gp::EnumDescriptor* levels = tr::Trigger::Logging::descriptor()->FindFieldByName("levels")->enum_type();
  std::vector<int> out;
  for (const std::string& name : UniqueStrings(names)) {
    std::string upper = pkg::strutil::ToUpper(name);
    const gp::EnumValueDescriptor* value = levels->FindValueByName(upper);
    if (value == nullptr) return framework::clierrors::Newf("unknown log level \"{}\"", name);
    out.push_back(value->number());
  }
  return out;
}

std::shared_ptr<resourcecmd::Extra> NewActions(ActionsSpec spec) { return std::make_shared<Actions>(std::move(spec)); }

}  // namespace cli::public_::serverless::trigger
