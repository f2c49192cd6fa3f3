/*
 * Reads, prints and edits the settings message of a backup policy. Settings come either from a
 * file, whose sections replace the current ones whole, or from single setter flags, which change
 * values inside the rules already there. Both ways edit the caller's message in place, and the
 * caller then sends it complete. The setters refuse a change that has no place to go, with one
 * exception: settings without any retention get a first rule to hold the value.
 */
#include "cli/pkg/public/backup/policy_settings.h"

#include <string_view>
#include <tuple>

#include "cli/pkg/cmdcommon/flag_file.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/public/metadata/metadata.h"
#include "pkg/protojson/printer.h"

namespace cli::public_::backup {

namespace {

using Rule = Settings::Retention::RetentionRule;
using Interval = Settings::Interval;

// A retention of one rule made by `make` where the settings have none.
template <class Make>
void EnsureRetention(Settings& s, Make make) {
  // Retention that is present but lacks a fitting rule is left alone, and the caller's has_rule
  // check then reports it.
  if (s.has_retention()) return;
  make(s.mutable_retention()->add_rules());
}

void SetMaxAge(Settings& s, Interval::Type type, int64_t count) {
  for (Rule& r : *s.mutable_retention()->mutable_rules()) {
    // The condition is a oneof: calling mutable_max_age on a rule by count would switch it to an
    // age and lose its count, so such rules are skipped. Every rule by age receives the same new
    // value.
    if (r.condition_case() != Rule::kMaxAge) continue;
    Interval age;
    age.set_type(type);
    age.set_count(count);
    *r.mutable_max_age() = age;
  }
}

}  // namespace

fendral::errors::Result<Settings> LoadSettings(const std::string& path) {
  ORU_ASSIGN_OR_RETURN(std::string text, ::cli::metadata::LoadFileString(path, pkg::fs::InputKind::kData));
  Settings settings;
  ORU_RETURN_IF_ERROR(cmdcommon::ReadFlagJSON({.flag = "settings-from-file", .path = path}, text, &settings));
  return settings;
}

fendral::errors::Result<std::string> SettingsSkeleton() {
  Settings s;
  s.set_compression(Settings::HIGH);
  // A rule holds one condition, so two rules are needed to show both: the first keeps backups for
  // 2 days, the second keeps 3 of them.
  for (int i = 0; i < 2; ++i) {
    Rule* rule = s.mutable_retention()->add_rules();
    rule->add_backup_set(Settings::HOURLY);
    if (i == 0) {
      rule->mutable_max_age()->set_type(Interval::DAYS);
      rule->mutable_max_age()->set_count(2);
    } else {
      rule->set_max_count(3);
    }
  }
  auto* scheduling = s.mutable_scheduling();
  // The two backup sets show the two ways to schedule: a delay since the last run, here 10 days,
  // and fixed times, here 10:15.
  auto* since = scheduling->add_backup_sets()->mutable_since_last_exec_time()->mutable_delay();
  since->set_type(Interval::DAYS);
  since->set_count(10);
  auto* time = scheduling->add_backup_sets()->mutable_time();
  time->add_weekdays(Settings::MONDAY);
  time->add_weekdays(Settings::SUNDAY);
  auto* at = time->add_repeat_at();
  at->set_hour(10);
  at->set_minute(15);
  time->mutable_repeat_every()->set_type(Interval::DAYS);
  time->mutable_repeat_every()->set_count(10);
  time->set_type(Settings::DAILY);
  scheduling->set_enabled(true);
  scheduling->set_max_parallel_backups(1);
  scheduling->mutable_rand_max_delay()->set_type(Interval::MINUTES);
  scheduling->mutable_rand_max_delay()->set_count(15);
  scheduling->set_scheme(Settings::Scheduling::ALWAYS_INCREMENTAL);
  scheduling->set_weekly_backup_day(Settings::FRIDAY);
  return pkg::protojson::Marshal(s);
}

void MergeFile(const Settings& file, Settings& current) {
  // A section is replaced and not merged: a file with one retention rule removes the two a policy
  // had. A section missing from the file keeps its current value.
  if (file.has_scheduling()) *current.mutable_scheduling() = file.scheduling();
  if (file.has_retention()) *current.mutable_retention() = file.retention();
  // The enum is compared with its unspecified value to see whether the file sets it, so a file
  // cannot reset compression to unspecified.
  if (file.compression() != Settings::COMPRESSION_UNSPECIFIED) current.set_compression(file.compression());
}

fendral::errors::Error ApplySetters(const SettingSetters& set, const pkg::cmdline::FlagSet& fs, const std::string& id,
                                    Settings& s) {
  // A setter whose rule the settings lack would send them as they were.
  const auto lacks = [&](std::string_view what) {
    return framework::clierrors::Newf("policy '{}' has no {} to change; --settings-from-file sets it", id, what);
  };
  const auto has_rule = [&](Rule::ConditionCase condition) {
    for (const Rule& r : s.retention().rules()) {
      if (r.condition_case() == condition) return true;
    }
    return false;
  };
  if (fs.Changed("set-retention-max-count")) {
    // The 0 only makes the new rule a rule by count, so that has_rule finds it; the loop below
    // overwrites it. With 5 given and no retention, the rule goes from 0 to 5, while a policy with
    // rules by age alone gets the error.
    EnsureRetention(s, [](Rule* r) { r->set_max_count(0); });
    if (!has_rule(Rule::kMaxCount)) return lacks("retention rule by count");
    for (Rule& r : *s.mutable_retention()->mutable_rules()) {
      if (r.condition_case() == Rule::kMaxCount) r.set_max_count(set.max_count);
    }
  }
  for (const auto& [flag, type, count] : {std::tuple{"set-retention-max-hours", Interval::HOURS, set.max_hours},
                                          std::tuple{"set-retention-max-days", Interval::DAYS, set.max_days}}) {
    if (!fs.Changed(flag)) continue;
    // An empty max_age is enough to mark the rule as one by age; SetMaxAge then fills in type and
    // count.
    EnsureRetention(s, [](Rule* r) { r->mutable_max_age(); });
    if (!has_rule(Rule::kMaxAge)) return lacks("retention rule by age");
    SetMaxAge(s, type, count);
  }
  if (fs.Changed("set-period")) {
    if (!s.has_scheduling()) return lacks("scheduling");
    // Tracks whether any backup set took the period, as sets scheduled by delay have no place for
    // it and are passed over.
    bool timed = false;
    for (auto& backup_set : *s.mutable_scheduling()->mutable_backup_sets()) {
      if (!backup_set.has_time()) continue;
      backup_set.mutable_time()->set_type(set.period);
      timed = true;
    }
    if (!timed) return lacks("backup set scheduled by time");
  }
  if (fs.Changed("set-compression")) s.set_compression(set.compression);
  if (fs.Changed("set-backup-type")) {
    if (!s.has_scheduling()) return lacks("scheduling");
    s.mutable_scheduling()->set_scheme(set.backup_type);
  }
  return nullptr;
}

}  // namespace cli::public_::backup
