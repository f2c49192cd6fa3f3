#include "cli/pkg/public/backup/policy_settings.h"

#include "cli/pkg/cmdcommon/request_loader.h"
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
  if (s.has_retention()) return;
  make(s.mutable_retention()->add_rules());
}

void SetMaxAge(Settings& s, Interval::Type type, int64_t count) {
  EnsureRetention(s, [](Rule* r) { r->mutable_max_age(); });
  for (Rule& r : *s.mutable_retention()->mutable_rules()) {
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
  if (std::string problem = cmdcommon::JSONToMessage(text, &settings); !problem.empty()) {
    return framework::clierrors::New("settings file '" + path + "': " + problem);
  }
  return settings;
}

fendral::errors::Result<std::string> SettingsSkeleton() {
  Settings s;
  s.set_compression(Settings::HIGH);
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
  if (file.has_scheduling()) *current.mutable_scheduling() = file.scheduling();
  if (file.has_retention()) *current.mutable_retention() = file.retention();
  if (file.compression() != Settings::COMPRESSION_UNSPECIFIED) current.set_compression(file.compression());
}

void ApplySetters(const SettingSetters& set, const pkg::cmdline::FlagSet& fs, Settings& s) {
  if (fs.Changed("set-retention-max-count")) {
    EnsureRetention(s, [](Rule* r) { r->set_max_count(0); });
    for (Rule& r : *s.mutable_retention()->mutable_rules()) {
      if (r.condition_case() == Rule::kMaxCount) r.set_max_count(set.max_count);
    }
  }
  if (fs.Changed("set-retention-max-hours")) SetMaxAge(s, Interval::HOURS, set.max_hours);
  if (fs.Changed("set-retention-max-days")) SetMaxAge(s, Interval::DAYS, set.max_days);
  if (fs.Changed("set-period") && s.has_scheduling()) {
    for (auto& backup_set : *s.mutable_scheduling()->mutable_backup_sets()) {
      if (backup_set.has_time()) backup_set.mutable_time()->set_type(set.period);
    }
  }
  if (fs.Changed("set-compression")) s.set_compression(set.compression);
  if (fs.Changed("set-backup-type") && s.has_scheduling()) s.mutable_scheduling()->set_scheme(set.backup_type);
}

}  // namespace cli::public_::backup
