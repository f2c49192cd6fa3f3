// Create and update of snapshot schedules: the cron expression and start of
// the schedule policy, and the retention policy, a count of snapshots or a
// period to keep them.
#include "cli/pkg/public/compute/snapshotschedule/runners.h"

#include <google/protobuf/duration.pb.h>
#include <google/protobuf/timestamp.pb.h>

#include <limits>
#include <optional>

#include <fmt/format.h>

#include "cli/pkg/flags/binding.h"
#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/flags/message_slot.h"
#include "cli/pkg/flags/optional_values.h"
#include "cli/pkg/flags/string_map.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/compute/common/named_create.h"
#include "cli/pkg/public/compute/common/run.h"
#include "cli/pkg/public/compute/compute.h"
#include "cli/pkg/public/compute/snapshotschedule/snapshotschedule.h"
#include "cli/pkg/resourcecmd/pieces.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "pkg/strutil/numbers.h"
#include "sdk/gen/compute/compute.h"
#include "zarvok/cloud/compute/v1/snapshot_schedule_service.oru.pb.h"

namespace cli::public_::compute::snapshotschedule {

namespace {

namespace rc = resourcecmd;
using fendral::errors::Result;
using ::zarvok::cloud::compute::v1::CreateSnapshotScheduleRequest;
using ::zarvok::cloud::compute::v1::SnapshotSchedule;
using ::zarvok::cloud::compute::v1::SnapshotScheduleServiceClient;
using ::zarvok::cloud::compute::v1::UpdateSnapshotScheduleRequest;

constexpr const char* kService = "zarvok.cloud.compute.v1.SnapshotScheduleService.";
constexpr const char* kDescriptionUsage = "Specifies a textual description of the snapshot schedule.";
constexpr const char* kStartAtUsage =
    "Start timestamp for the snapshot schedule. Format: RFC-3339, HH:MM:SS, or a moment  of time relative to the "
    "current time.\nExamples: '2006-01-02T15:04:05Z', '15:04:05', '2h' or '3h30m ago'.";

// An unsigned count that the service takes as a signed 64-bit field: values
// of 2^63 and above are refused while the flags are parsed, the way any
// other integer flag refuses an overflow, instead of arriving negative.
class CountValue : public pkg::cmdline::FlagValue {
 public:
  explicit CountValue(uint64_t* p) : p_(p) {}
  std::string String() const override { return std::to_string(*p_); }
  fendral::errors::Error Set(const std::string& text) override {
    Result<uint64_t> count = pkg::strutil::ParseUint(text, 0, 63);
    if (!count.ok() && pkg::strutil::IsNumRangeError(count.error())) {
      return fendral::errors::Plain(
          fmt::format("{} is out of range: a snapshot count is at most {}", text, std::numeric_limits<int64_t>::max()));
    }
    ORU_ASSIGN_OR_RETURN(*p_, std::move(count));
    return nullptr;
  }
  std::string Type() const override { return "uint64"; }

 private:
  uint64_t* p_;
};

// The flags create and update share after their own.
struct ScheduleFlags {
  std::optional<google::protobuf::Duration> retention_period;
  uint64_t snapshot_count = 0;
  std::string expression;
  std::optional<google::protobuf::Timestamp> start_at;

  void BindFlags(pkg::cmdline::FlagSet& fs) {
    fs_ = &fs;
    flags::DurationVar(fs, flags::MessageSlot::Of(&retention_period), "retention-period", nullptr, "Retention period.");
    fs.Var(std::make_shared<CountValue>(&snapshot_count), "snapshot-count", "", "Snapshot count.");
    pkg::cmdline::MarkText(*fs.String(&expression, "expression", "", "", "Cron expression for the snapshot schedule."));
    flags::TimestampVar(fs, flags::MessageSlot::Of(&start_at), "start-at", nullptr, kStartAtUsage);
  }

  // The schedule policy, always sent, and the retention policy: the count when
  // it is not 0, else the period when given, else none.
  template <class Request>
  void Fill(Request& request) const {
    auto* policy = request.mutable_schedule_policy();
    policy->set_expression(expression);
    if (start_at) *policy->mutable_start_at() = *start_at;
    if (snapshot_count != 0) {
      request.set_snapshot_count(static_cast<int64_t>(snapshot_count));
    } else if (retention_period) {
      *request.mutable_retention_period() = *retention_period;
    }
  }
  static std::vector<std::string> Paths() {
    return {"schedule_policy.expression", "schedule_policy.start_at", "snapshot_count", "retention_period"};
  }
  // Whether --retention-period was given, with any duration or none.
  bool PeriodGiven() const { return fs_->Changed("retention-period"); }

 private:
  const pkg::cmdline::FlagSet* fs_ = nullptr;
};

class CreateCmd : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    base_.BindFlags(fs, "A name of the snapshot schedule.", kDescriptionUsage);
    schedule_.BindFlags(fs);
    syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(auto opened, base_.Open(ctx, deps, args));
    auto& [sdk, config] = opened;
    // A zero or empty period counts as given.
    if (schedule_.snapshot_count != 0 && schedule_.PeriodGiven()) {
      return framework::clierrors::New("cannot apply both snapshot count and retention policy at once.");
    }
    if (schedule_.expression.empty()) return framework::clierrors::New("cron expression must be specified.");
    CreateSnapshotScheduleRequest request;
    base_.Fill(request, config);
    schedule_.Fill(request);
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(sdk->Compute().SnapshotSchedule().Create(ctx, request));
  }

  std::vector<rc::MethodUse> Uses() const override {
    std::vector<std::string> fields = common::NamedCreate::Paths();
    for (const auto& p : ScheduleFlags::Paths()) fields.push_back(p);
    return {{.method = std::string(kService) + "Create", .request_fields = fields}};
  }

 private:
  common::NamedCreate base_;
  ScheduleFlags schedule_;
  opwait::Syncer syncer_ = opwait::Syncer::For<SnapshotSchedule>();
};

// Update sends every field from its flag and lets the mask choose; count and
// period are not checked against each other.
class UpdateCmd : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    flags::CommandLineFlags object_flags(fs);
    arg_ = Description().BindArg(object_flags);
    syncer_.BindFlags(fs);
    rows_.BindFlags(fs, Method());
    schedule_.BindFlags(fs);
    mask_ = flags::MaskFlagSet(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    UpdateSnapshotScheduleRequest request;
    ORU_ASSIGN_OR_RETURN(*request.mutable_update_mask(), mask_.UpdateMaskFromFlags(MaskTable(), request));
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, common::GetSDKAndResolve(ctx, deps, *arg_, args));
    auto waiter = syncer_.Sync(ctx, deps);
    request.set_snapshot_schedule_id(arg_->ID());
    ORU_RETURN_IF_ERROR(rows_.Apply(request));
    schedule_.Fill(request);
    return waiter.Wait(sdk->Compute().SnapshotSchedule().Update(ctx, request));
  }

  std::vector<rc::MethodUse> Uses() const override {
    rc::MethodUse use{
        .method = Method(), .request_fields = {"snapshot_schedule_id", "update_mask"}, .typed_fields = rows_.Typed()};
    for (const auto& path : rows_.Paths()) use.request_fields.push_back(path);
    for (const auto& p : ScheduleFlags::Paths()) use.request_fields.push_back(p);
    for (const auto& [flag, path] : MaskTable()) use.mask.emplace_back(flag, path);
    return {use};
  }

 private:
  static std::string Method() { return std::string(kService) + "Update"; }

  // The rows' paths and the schedule flags'.
  flags::MaskTable MaskTable() const {
    flags::MaskTable table = rows_.MaskTable();
    table["retention-period"] = "retention_period";
    table["snapshot-count"] = "snapshot_count";
    table["expression"] = "schedule_policy.expression";
    table["start-at"] = "schedule_policy.start_at";
    return table;
  }

  std::shared_ptr<resolver::Arg> arg_;
  opwait::Syncer syncer_ = opwait::Syncer::For<SnapshotSchedule>();
  rc::pieces::FieldValues rows_{{{.flag = "new-name", .usage = "A new name of the snapshot schedule.", .path = "name"},
                                 {.flag = "description", .usage = kDescriptionUsage},
                                 {.flag = "labels", .type = rc::ValueType::kStringMap, .usage = kLabelsUsage}}};
  ScheduleFlags schedule_;
  flags::MaskFlagSet mask_;
};

}  // namespace

std::shared_ptr<framework::BindRunner> CreateRunner() { return std::make_shared<CreateCmd>(); }
std::shared_ptr<framework::BindRunner> UpdateRunner() { return std::make_shared<UpdateCmd>(); }

}  // namespace cli::public_::compute::snapshotschedule
