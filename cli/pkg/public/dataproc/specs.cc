/*
 * Binds the autoscaling settings to a flag set or a key=value set through the one VarSet
 * interface, then copies the parsed values into an AutoscalingConfig. Creation pairs BindAll with
 * Fill, which writes every field. An update pairs BindDurations with FillGivenDurations, which
 * skips durations still at their negative default. Binding and parsing come before filling.
 */
#include "cli/pkg/public/dataproc/specs.h"

#include "cli/pkg/keyvalue/values.h"

namespace cli::public_::dataproc {

namespace {

namespace v1 = ::zarvok::cloud::dataproc::v1;

void SetDuration(google::protobuf::Duration* out, std::chrono::nanoseconds d) {
  // Splits at the whole second: 1.5 s becomes seconds 1 and nanos 500000000. The cast and % both
  // truncate toward zero, so the two parts never have opposite signs, as protobuf's Duration
  // requires.
  out->set_seconds(std::chrono::duration_cast<std::chrono::seconds>(d).count());
  out->set_nanos(static_cast<int32_t>((d % std::chrono::seconds(1)).count()));
}

}  // namespace

void AutoscalingSpec::BindAll(VarSet& fs) {
  fs.Int64(&max_hosts_count, "max-hosts-count", 0, kMaxHostsCountUsage);
  fs.Bool(&preemptible, "preemptible", false, kPreemptibleUsage);
  BindDurations(fs, false);
  fs.Float64(&cpu_utilization_target, "cpu-utilization-target", 0, kCpuUsage);
  fs.Int64(&decommission_timeout, "autoscaling-decommission-timeout", 120, kDecommissionUsage);
}

void AutoscalingSpec::BindDurations(VarSet& fs, bool update) {
  using std::chrono::seconds;
  const std::chrono::nanoseconds unset(-1);
  fs.Duration(&warmup_duration, "warmup-duration", update ? unset : seconds(60),
              "Specifies a warmup duration for autoscaling compute subcluster.");
  fs.Duration(&stabilization_duration, "stabilization-duration", update ? unset : seconds(120),
              "Specifies a stabilization duration for autoscaling compute subcluster.");
  fs.Duration(&measurement_duration, "measurement-duration", update ? unset : seconds(60),
              "Specifies a measurement duration for autoscaling compute subcluster.");
}

void AutoscalingSpec::Fill(v1::AutoscalingConfig* out) const {
  out->set_max_hosts_count(max_hosts_count);
  out->set_preemptible(preemptible);
  SetDuration(out->mutable_warmup_duration(), warmup_duration);
  SetDuration(out->mutable_stabilization_duration(), stabilization_duration);
  SetDuration(out->mutable_measurement_duration(), measurement_duration);
  out->set_cpu_utilization_target(cpu_utilization_target);
  out->set_decommission_timeout(decommission_timeout);
}

void AutoscalingSpec::FillGivenDurations(v1::AutoscalingConfig* out) const {
  // The test comes before mutable_*, which would create the submessage and make an unset duration
  // look present. A given 0s passes and is sent.
  if (warmup_duration.count() >= 0) SetDuration(out->mutable_warmup_duration(), warmup_duration);
  if (measurement_duration.count() >= 0) SetDuration(out->mutable_measurement_duration(), measurement_duration);
  if (stabilization_duration.count() >= 0) SetDuration(out->mutable_stabilization_duration(), stabilization_duration);
}

void CommandLineVars::Duration(std::chrono::nanoseconds* target, std::string_view name, std::chrono::nanoseconds def,
                               std::string_view usage) {
  *target = def;
  // Var has no parameter for a default, so the target must already hold it here.
  fs_->Var(std::make_shared<keyvalue::DurationValue>(target), name, "", usage);
}

}  // namespace cli::public_::dataproc
