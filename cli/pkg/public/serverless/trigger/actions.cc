#include "cli/pkg/public/serverless/trigger/actions.h"

#include <map>
#include <mutex>
#include <optional>
#include <tuple>

#include "cli/pkg/cmdcommon/descriptions/account_description.h"
#include "cli/pkg/flags/binding.h"
#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/flags/message_slot.h"
#include "cli/pkg/flags/optional_values.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/public/serverless/functions/functiondesc/function_description.h"
#include "cli/pkg/resolver/combinators.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "cli/pkg/resourcecmd/internal.h"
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
Error ResolvePair(const framework::Context& ctx, sdk::SDK& sdk, const config::Config& config,
                  resolver::Flag& account, resolver::Flag& object) {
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
  gp::Message* parent = rc::internal::ParentOf(request, path, &f);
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
  explicit Actions(ActionsSpec spec) : spec_(std::move(spec)) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    flags::CommandLineFlags flags(fs);
    const auto& sa = cmdcommon::descriptions::ServiceAccountDescription();
    function_ = Renamed(functions::functiondesc::FunctionDescription(), "invoke-function", spec_.function_usage)
                    .BindFlag(flags);
    fs.String(&tag_, "invoke-function-tag", "", "$latest", "Function tag.");
    function_sa_ = Renamed(sa, "invoke-function-service-account", kFunctionSA).BindFlag(flags);
    container_ = Renamed(ContainerDescription(), "invoke-container", spec_.container_usage).BindFlag(flags);
    fs.String(&path_, "invoke-container-path", "", "", "Container endpoint path.");
    container_sa_ = Renamed(sa, "invoke-container-service-account", kContainerSA).BindFlag(flags);
    if (spec_.once) return;
    fs.Int64(&attempts_, "retry-attempts", "", 0, "Retry attempts, Default: 0");
    gp::Duration ten;
    ten.set_seconds(10);
    interval_ = ten;
    flags::DurationVar(fs, flags::MessageSlot::Of(&interval_), "retry-interval", &ten,
                       "Retry interval. Examples: '10s', '1m'.");
    fs.String(&dlq_queue_, "dlq-queue-id", "", "", "Dead letter queue identifier.");
    dlq_sa_ = Renamed(sa, "dlq-service-account", kDlqSA).BindFlag(flags);
  }

  Error Before() override {
    for (const auto& flag : spec_.required) ORU_RETURN_IF_ERROR(flags::FlagMustBeChanged(*fs_, flag));
    ORU_RETURN_IF_ERROR(flags::ExactlyOneGroupChanged(
        *fs_, false,
        {{"invoke-function-id", "invoke-function-name"}, {"invoke-container-id", "invoke-container-name"}}));
    if (!spec_.exactly_one.empty()) ORU_RETURN_IF_ERROR(flags::ExactlyOneFlagChanged(*fs_, spec_.exactly_one));
    if (!spec_.once && !dlq_queue_.empty()) {
      if (Error err = flags::ExactlyOneFlagChanged(*fs_, {"dlq-service-account-id", "dlq-service-account-name"}))
        return framework::clierrors::WithMessage(err, "\"dlq-queue-id\" option requires a service account");
    }
    if (spec_.check) return spec_.check(*fs_);
    return nullptr;
  }

  Error Apply(const framework::Context& ctx, framework::Deps&, sdk::SDK& sdk, const config::Config& config,
              gp::Message& request) override {
    std::optional<tr::PutQueueMessage> dlq;
    std::optional<tr::RetrySettings> retry;
    if (!spec_.once) {
      if (!dlq_queue_.empty()) {
        ORU_RETURN_IF_ERROR(resolver::ResolveOne(ctx, sdk, dlq_sa_->Resolver(config)));
        dlq.emplace();
        dlq->set_queue_id(dlq_queue_);
        dlq->set_service_account_id(dlq_sa_->ID());
      }
      if (attempts_ > 0) {
        retry.emplace();
        retry->set_retry_attempts(attempts_);
        if (interval_) *retry->mutable_interval() = *interval_;
      }
    }
    const std::string member = "rule." + spec_.member + ".";
    if (fs_->Changed("invoke-function-id") || fs_->Changed("invoke-function-name")) {
      ORU_RETURN_IF_ERROR(ResolvePair(ctx, sdk, config, *function_sa_, *function_));
      tr::InvokeFunctionOnce action;
      action.set_function_id(function_->ID());
      action.set_function_tag(tag_);
      action.set_service_account_id(function_sa_->ID());
      PutAction(request, member + spec_.function_field, action, retry, dlq);
    }
    if (fs_->Changed("invoke-container-id") || fs_->Changed("invoke-container-name")) {
      ORU_RETURN_IF_ERROR(ResolvePair(ctx, sdk, config, *container_sa_, *container_));
      tr::InvokeContainerOnce action;
      action.set_container_id(container_->ID());
      action.set_path(path_);
      action.set_service_account_id(container_sa_->ID());
      PutAction(request, member + spec_.container_field, action, retry, dlq);
    }
    return nullptr;
  }

  std::vector<std::string> Paths() const override {
    const std::string member = "rule." + spec_.member + ".";
    std::vector<std::string> out;
    for (const std::string& action : {spec_.function_field, spec_.container_field}) {
      const bool function = action == spec_.function_field;
      for (const char* field : {function ? "function_id" : "container_id", function ? "function_tag" : "path",
                                "service_account_id"})
        out.push_back(member + action + "." + field);
      if (spec_.once) continue;
      for (const char* field : {"retry_settings.retry_attempts", "retry_settings.interval",
                                "dead_letter_queue.queue_id", "dead_letter_queue.service_account_id"})
        out.push_back(member + action + "." + field);
    }
    return out;
  }

 private:
  ActionsSpec spec_;
  pkg::cmdline::FlagSet* fs_ = nullptr;
  std::shared_ptr<resolver::Flag> function_, function_sa_, container_, container_sa_, dlq_sa_;
  std::string tag_, path_, dlq_queue_;
  int64_t attempts_ = 0;
  std::optional<gp::Duration> interval_;
};

}  // namespace

const resolver::Description& Renamed(const resolver::Description& desc, const std::string& prefix,
                                     const std::string& usage) {
  static std::mutex mu;
  static auto* const copies = new std::map<std::tuple<const resolver::Description*, std::string, std::string>,
                                           const resolver::Description*>();
  std::lock_guard lock(mu);
  const resolver::Description*& copy = (*copies)[{&desc, prefix, usage}];
  if (copy == nullptr) {
    auto* made = new resolver::Description(desc);
    made->Args = resolver::SimpleArgNames(prefix);
    made->IDDescription = usage;
    made->NameDescription = usage;
    copy = made;
  }
  return *copy;
}

const resolver::Description& ContainerDescription() {
  static const resolver::Description* const kDesc = new resolver::Description{
      .Args = resolver::SimpleArgNames("container"),
      .NameDescription = "Container name.",
      .IDDescription = "Container id.",
      .GetByNameResolver =
          [](const config::Config& config, std::string* out, const std::string& name) {
            return resolver::NameInFolderResolver(name, config.FolderID, sdk::sdkresolvers::ContainerResolver,
                                                  {sdk::sdkresolvers::Out(out)});
          },
      .GetByIDResolver =
          [](std::string* out, const std::string& id) {
            return resolver::ContainerArgResolver(id, {sdk::sdkresolvers::Out(out)});
          },
  };
  return *kDesc;
}

std::shared_ptr<resourcecmd::Extra> NewActions(ActionsSpec spec) {
  return std::make_shared<Actions>(std::move(spec));
}

}  // namespace cli::public_::serverless::trigger
