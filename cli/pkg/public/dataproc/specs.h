// What subcluster creation shares with the --subcluster specs of cluster
// creation: the defaults, the usage texts and the autoscaling settings.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "cli/pkg/flags/binding.h"
#include "cli/pkg/keyvalue/flag_set.h"
#include "pkg/cmdline/flag.h"
#include "zarvok/cloud/dataproc/v1/subcluster.pb.h"

namespace cli::public_::dataproc {

inline constexpr char kDefaultPreset[] = "s2.micro";
inline constexpr uint64_t kDefaultDiskSize = 32ull << 30;
inline constexpr char kHostsCountUsage[] =
    "Specifies a number of hosts in a subcluster. (Minimum number of hosts for autoscaling compute subcluster)";
inline constexpr char kMaxHostsCountUsage[] = "Specifies a maximum number of hosts for autoscaling compute subcluster.";
inline constexpr char kPreemptibleUsage[] = "Enables VMs preemption for autoscaling compute subcluster.";
inline constexpr char kCpuUsage[] =
    "Specifies a CPU utilization threshold. In percents (10-100). When this threshold is passed the subcluster nodes "
    "number will grow.";
inline constexpr char kDecommissionUsage[] =
    "Specifies a decommission timeout (in seconds) for nodes during automatic downscaling.";

// The edition's default disk type.
std::string DefaultDiskType();

// Things a flag set and a key=value set both bind.
class VarSet : public flags::SetVar {
 public:
  virtual void Int64(int64_t* target, std::string_view name, int64_t def, std::string_view usage) = 0;
  virtual void Bool(bool* target, std::string_view name, bool def, std::string_view usage) = 0;
  virtual void Float64(double* target, std::string_view name, double def, std::string_view usage) = 0;
  virtual void Duration(std::chrono::nanoseconds* target, std::string_view name, std::chrono::nanoseconds def,
                        std::string_view usage) = 0;
};

// A command's flag set as a VarSet.
class CommandLineVars : public VarSet {
 public:
  explicit CommandLineVars(pkg::cmdline::FlagSet& fs) : fs_(&fs) {}
  void Var(std::shared_ptr<pkg::cmdline::FlagValue> value, std::string_view name, std::string_view usage) override {
    fs_->Var(std::move(value), name, "", usage);
  }
  void Int64(int64_t* target, std::string_view name, int64_t def, std::string_view usage) override {
    fs_->Int64(target, name, "", def, usage);
  }
  void Bool(bool* target, std::string_view name, bool def, std::string_view usage) override {
    fs_->Bool(target, name, "", def, usage);
  }
  void Float64(double* target, std::string_view name, double def, std::string_view usage) override {
    fs_->Float64(target, name, "", def, usage);
  }
  void Duration(std::chrono::nanoseconds* target, std::string_view name, std::chrono::nanoseconds def,
                std::string_view usage) override;

 private:
  pkg::cmdline::FlagSet* fs_;
};

// A key=value spec's property set as a VarSet.
class KeyValueVars : public VarSet {
 public:
  explicit KeyValueVars(keyvalue::FlagSet& fs) : fs_(&fs) {}
  void Var(std::shared_ptr<pkg::cmdline::FlagValue> value, std::string_view name, std::string_view usage) override {
    fs_->Var(std::move(value), name, usage);
  }
  void Int64(int64_t* target, std::string_view name, int64_t def, std::string_view usage) override {
    fs_->Int64Var(target, name, def, usage);
  }
  void Bool(bool* target, std::string_view name, bool def, std::string_view usage) override {
    fs_->BoolVar(target, name, def, usage);
  }
  void Float64(double* target, std::string_view name, double def, std::string_view usage) override {
    fs_->Float64Var(target, name, def, usage);
  }
  void Duration(std::chrono::nanoseconds* target, std::string_view name, std::chrono::nanoseconds def,
                std::string_view usage) override {
    fs_->DurationVar(target, name, def, usage);
  }

 private:
  keyvalue::FlagSet* fs_;
};

struct AutoscalingSpec {
  int64_t max_hosts_count = 0;
  bool preemptible = false;
  std::chrono::nanoseconds warmup_duration{0}, stabilization_duration{0}, measurement_duration{0};
  double cpu_utilization_target = 0;
  int64_t decommission_timeout = 0;

  // Every autoscaling flag of create, in order.
  void BindAll(VarSet& fs);
  // The three durations; in an update their default, one nanosecond below
  // zero, means not given.
  void BindDurations(VarSet& fs, bool update);
  // Every field, for create.
  void Fill(zarvok::cloud::dataproc::v1::AutoscalingConfig* out) const;
  // The durations given (0 or more), in the order warmup, measurement,
  // stabilization.
  void FillGivenDurations(zarvok::cloud::dataproc::v1::AutoscalingConfig* out) const;
};

}  // namespace cli::public_::dataproc
