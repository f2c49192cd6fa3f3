/*
 * Turns repeated --storage and --backup uses into lists of protobuf messages. For each use,
 * BindFlags clears a working message and binds the keys, and FlagsParsed completes that message
 * and appends a copy to the list. FlagsParsed has no way to return an error, so a wrong backup
 * schedule is stored beside its setting, and Errors() joins the stored ones for the command to
 * report before it uses the settings. The time and day parsers at the end serve the backup
 * schedules.
 */
#include "cli/pkg/public/zvdb/specs.h"

#include <algorithm>
#include <map>

#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "pkg/strutil/case.h"
#include "pkg/strutil/quote.h"

namespace cli::public_::zvdb {

namespace {

namespace clierrors = framework::clierrors;
using fendral::errors::Error;
using fendral::errors::Result;
using google::type::DayOfWeek;

// Binding and the later Changed questions must use the same key, so the schedule keys are spelled
// once here.
constexpr char kDaily[] = "daily-execute-time";
constexpr char kWeekly[] = "weekly-execute-time";
constexpr char kDays[] = "weekly-days";

}  // namespace

void StorageOptions::BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) {
  // Without this, a use that leaves out a key could carry over the value of the use before it.
  current_.Clear();
  fs->StringVar(current_.mutable_storage_type_id(), "type", "", "ZVDB database storage type id.");
  // A protobuf number field can't be bound by pointer as the string above is, so the count passes
  // through groups_ and is copied when parsing ends.
  fs->Int64Var(&groups_, "groups", 0, "ZVDB database storage group count.");
}

void StorageOptions::FlagsParsed() {
  current_.set_group_count(groups_);
  // Stores a copy, which leaves current_ free for the next use.
  options_.push_back(current_);
}

void BackupSettingsSpecs::BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) {
  // Kept so that Check and FlagsParsed can ask which keys this use gave.
  fs_ = fs;
  current_.Clear();
  fs->StringArrayVar(&source_, "source", {}, "Adds source path to backup.");
  fs->StringArrayVar(&exclude_, "exclude", {}, "Exclude path from backup.");
  fs->DurationVar(&ttl_, "ttl", std::chrono::hours(48), "Specify backup time to live. Example: '120m', '15m', '7200s'");
  fs->StringVar(&name_, "name", "", "Specify backup settings name.");
  fs->StringVar(&description_, "description", "", "Specify backup settings description.");
  fs->StringVar(&daily_time_, kDaily, "",
                "Time of day in UTC time zone, HH:MM 24-hour clock format, when daily backup should be executed. "
                "Example: '02:30");
  fs->StringVar(&weekly_time_, kWeekly, "",
                "Time of day in UTC time zone, HH:MM 24-hour clock format, when weekly backup should be executed. "
                "Example: '02:30");
  fs->StringArrayVar(&weekly_days_, kDays, {}, "Specify days when weekly backup should be executed.");
}

// Allows no schedule, a daily time alone, or a weekly time together with its days.
Error BackupSettingsSpecs::Check() const {
  ORU_RETURN_IF_ERROR(flags::MaxOneFlagChanged(*fs_, {kDaily, kWeekly}));
  ORU_RETURN_IF_ERROR(flags::MaxOneFlagChanged(*fs_, {kDaily, kDays}));
  // Differs when just one of the two is given: weekly-days=mon without a time is refused.
  if (fs_->Changed(kWeekly) != fs_->Changed(kDays)) {
    return clierrors::New("both flags should be specified: \"weekly-execute-time\" and \"weekly-days\"");
  }
  return {};
}

void BackupSettingsSpecs::FlagsParsed() {
  for (const auto& s : source_) current_.add_source_paths(s);
  for (const auto& s : exclude_) current_.add_source_paths_to_exclude(s);
  current_.set_name(name_);
  current_.set_description(description_);
  const int64_t ns = ttl_.count();
  // A ttl of 1.5s is 1500000000 ns, giving 1 second and 500000000 nanos. Division and remainder
  // both round toward zero, so the two parts never have opposite signs, as a protobuf Duration
  // requires.
  current_.mutable_backup_time_to_live()->set_seconds(ns / 1000000000);
  current_.mutable_backup_time_to_live()->set_nanos(static_cast<int32_t>(ns % 1000000000));
  Error err = Check();
  if (!err && fs_->Changed(kDaily)) {
    Result<google::type::TimeOfDay> at = ParseTimeOfDay(daily_time_);
    if (at.ok()) {
      *current_.mutable_backup_schedule()->mutable_daily_backup_schedule()->mutable_execute_time() = *at;
    } else {
      err = at.error();
    }
  } else if (!err && fs_->Changed(kWeekly)) {
    Result<google::type::TimeOfDay> at = ParseTimeOfDay(weekly_time_);
    // The days are parsed only after a good time; otherwise the time's error is passed along in
    // their place. The one test of days.ok() then covers both, and reading *at below it is valid.
    Result<std::vector<DayOfWeek>> days = at.ok() ? ParseDays(weekly_days_) : Result<std::vector<DayOfWeek>>(at.error());
    if (days.ok()) {
      // One entry holds all the days, since they share a single time.
      auto* schedule = current_.mutable_backup_schedule()->mutable_weekly_backup_schedule()->add_days_of_week();
      for (DayOfWeek d : *days) schedule->add_days(d);
      *schedule->mutable_execute_time() = *at;
    } else {
      err = days.error();
    }
  }
  // Pushed even when there is no error, so that errors_[i] and settings_[i] belong to the same
  // use.
  errors_.push_back(err);
  settings_.push_back(current_);
}

Error BackupSettingsSpecs::Errors() const {
  std::string text;
  for (size_t i = 0; i < errors_.size(); ++i) {
    if (!errors_[i]) continue;
    std::string block;
    // Uses count from 0, so a mistake in the second --backup is labelled backup_settings[1].
    for (const auto& m : clierrors::ExtractMessages(clierrors::WithMessagef(errors_[i], "backup_settings[{}]: ", i))) {
      block += (block.empty() ? "" : "\n") + m;
    }
    text += (text.empty() ? "" : "\n") + block;
  }
  if (text.empty()) return {};
  return clierrors::New(text);
}

Result<google::type::TimeOfDay> ParseTimeOfDay(const std::string& text) {
  const size_t colon = text.find(':');
  const auto digits = [](const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  // Without a colon both parts are empty, and digits() then refuses them.
  const std::string hours = colon == std::string::npos ? "" : text.substr(0, colon);
  const std::string minutes = colon == std::string::npos ? "" : text.substr(colon + 1);
  // The digit and length tests come first, so std::stoi sees at most two digits and can't throw.
  // "7:05" passes; "24:00", "7:5" and "12:30:45" do not.
  if (!digits(hours) || hours.size() > 2 || !digits(minutes) || minutes.size() != 2 || std::stoi(hours) > 23 ||
      std::stoi(minutes) > 59) {
    return clierrors::Newf("invalid time {}: the form is HH:MM", pkg::strutil::Quote(text));
  }
  google::type::TimeOfDay out;
  out.set_hours(std::stoi(hours));
  out.set_minutes(std::stoi(minutes));
  return out;
}

Result<std::vector<DayOfWeek>> ParseDayOfWeek(const std::string& text) {
  using google::type::FRIDAY;
  using google::type::MONDAY;
  using google::type::SATURDAY;
  using google::type::SUNDAY;
  using google::type::THURSDAY;
  using google::type::TUESDAY;
  using google::type::WEDNESDAY;
  // Built once and never destroyed. Inside this function the name hides the key constant declared
  // at the top.
  static const auto* const kDays = new std::map<std::string, std::vector<DayOfWeek>>{
      {"mon", {MONDAY}},       {"monday", {MONDAY}},
      {"tue", {TUESDAY}},      {"tuesday", {TUESDAY}},
      {"wed", {WEDNESDAY}},    {"wednesday", {WEDNESDAY}},
      {"thu", {THURSDAY}},     {"thursday", {THURSDAY}},
      {"fri", {FRIDAY}},       {"friday", {FRIDAY}},
      {"sat", {SATURDAY}},     {"saturday", {SATURDAY}},
      {"sun", {SUNDAY}},       {"sunday", {SUNDAY}},
      {"weekdays", {MONDAY, TUESDAY, WEDNESDAY, THURSDAY, FRIDAY}},
      {"weekend", {SATURDAY, SUNDAY}},
      {"all", {MONDAY, TUESDAY, WEDNESDAY, THURSDAY, FRIDAY, SATURDAY, SUNDAY}},
  };
  std::string key = pkg::strutil::ToLower(text);
  auto it = kDays->find(key);
  if (it == kDays->end()) {
    return clierrors::Newf(
        "Invalid day of week value: '{}'. Allowed values: weekdays, weekend, monday, tuesday, wednesday, thursday, "
        "friday, saturday, sunday, mon, tue, wed, thu, fri, sat, sun, all.",
        text);
  }
  return it->second;
}

Result<std::vector<DayOfWeek>> ParseDays(const std::vector<std::string>& values) {
  std::vector<DayOfWeek> days;
  for (size_t i = 0; i < values.size(); ++i) {
    Result<std::vector<DayOfWeek>> one = ParseDayOfWeek(values[i]);
    if (!one.ok()) return clierrors::WithMessagef(one.error(), "days[{}]: ", i);
    days.insert(days.end(), one->begin(), one->end());
  }
  if (days.size() < 2) return days;
  // std::unique drops only neighbours, so sorting comes first: "weekend,fri,sat" read as separate
  // values gives Saturday, Sunday, Friday, Saturday and ends as Friday, Saturday, Sunday.
  std::sort(days.begin(), days.end());
  days.erase(std::unique(days.begin(), days.end()), days.end());
  return days;
}

}  // namespace cli::public_::zvdb
