/*
 * Turns the three maintenance window flags into one v1::MaintenanceWindow, or into an empty
 * optional when none is given. BindFlags registers the flags and a check that runs Parse once the
 * command line is read, so a bad value is refused before any lookup; Parse can then be called
 * again for the result. The daily and weekly flags take key=value properties, each occurrence with
 * its own property set that records which keys were named. Parse relies on the pointers that
 * BindFlags stores, so BindFlags must come first.
 */
#include "cli/pkg/public/k8s/maintenance_window.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include <fmt/format.h>

#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/public/k8s/names.h"
#include "fendral/errors/wrapper.h"
#include "pkg/strutil/case.h"
#include "pkg/strutil/quote.h"

namespace cli::public_::k8s {

namespace {

// Used only in the error text of parseDayOfWeek. A name added to DayTable has to be added here and
// in the usage text of "days" too.
constexpr char kAllowedDays[] =
    "weekdays, weekend, monday, tuesday, wednesday, thursday, friday, saturday, sunday, mon, tue, wed, thu, fri, "
    "sat, sun, all";

// The numbers are those of google::type::DayOfWeek, Monday 1 to Sunday 7, and ParseWeekly casts
// them straight to that enum. Names are in lower case because the lookup lowers its input first.
// The table is allocated once and never freed, so the reference stays valid even while the process
// exits.
const std::vector<std::pair<std::string_view, std::vector<int>>>& DayTable() {
  static const auto* const kTable = new std::vector<std::pair<std::string_view, std::vector<int>>>{
      {"monday", {1}},   {"mon", {1}},    {"tuesday", {2}},  {"tue", {2}},      {"wednesday", {3}},
      {"wed", {3}},      {"thursday", {4}}, {"thu", {4}},    {"friday", {5}},   {"fri", {5}},
      {"saturday", {6}}, {"sat", {6}},    {"sunday", {7}},   {"sun", {7}},      {"weekdays", {1, 2, 3, 4, 5}},
      {"weekend", {6, 7}}, {"all", {1, 2, 3, 4, 5, 6, 7}},
  };
  return *kTable;
}

constexpr char kStartUsage[] =
    "Time of day in UTC time zone, HH:MM 24-hour clock format, since when maintenance operations are allowed. "
    "Example: '02:30'";
constexpr char kDurationUsage[] = "Maintenance window duration in interval [1h; 24h]. Example: '12h30m'";

// Shared by both window kinds, so their start and duration keys read the same. The zero default is
// not taken for a real duration: RequireAll looks at whether the key was named, not at its value.
void BindStartAndDuration(maintenanceWindow::dailyMaintenanceWindow& w, keyvalue::FlagSet& fs) {
  fs.Var(w.start, "start", kStartUsage);
  fs.DurationVar(&w.duration, "duration", std::chrono::nanoseconds(0), kDurationUsage);
}

// The start and duration of one occurrence that named both (the names are
// checked by the caller).
void SetTimes(const maintenanceWindow::dailyMaintenanceWindow& w, google::type::TimeOfDay* start,
              google::protobuf::Duration* duration) {
  // Dereferences start, which is empty until the key is given; callers must run RequireAll first.
  start->set_hours(w.start->hours);
  start->set_minutes(w.start->minutes);
  // Splits the nanoseconds into whole seconds and a remainder: 12h30m gives 45000 seconds and 0
  // nanos, 1.5s gives 1 and 500000000.
  const int64_t ns = w.duration.count();
  duration->set_seconds(ns / 1000000000);
  duration->set_nanos(static_cast<int32_t>(ns % 1000000000));
}

// The message lists the whole set of required names, not just the missing one, for example
// "days,start,duration".
Error RequireAll(const keyvalue::FlagSet& fs, const std::vector<std::string>& names) {
  for (const auto& name : names) {
    if (!fs.Changed(name)) return clierrors::Newf("all flag properties are required: {}", fmt::join(names, ","));
  }
  return nullptr;
}

// Here fs is the property set of a single occurrence, not the command's flags.
Result<v1::DaysOfWeekMaintenanceWindow> ParseWeekly(const maintenanceWindow::weeklyMaintenanceWindowDays& w,
                                                    const keyvalue::FlagSet& fs) {
  ORU_RETURN_IF_ERROR(RequireAll(fs, {"days", "start", "duration"}));
  std::vector<int> days;
  for (size_t j = 0; j < w.days.size(); ++j) {
    auto parsed = parseDayOfWeek(w.days[j]);
    // The index is the position in the list as typed: for [mon,foo] the error names days[1].
    if (!parsed.ok()) return clierrors::WithMessage(parsed.error(), fmt::format("days[{}]: ", j));
    days.insert(days.end(), parsed->begin(), parsed->end());
  }
  // Puts the days in week order whatever order they were typed in: [weekend,mon] expands to 6, 7,
  // 1 and is sent as 1, 6, 7.
  std::sort(days.begin(), days.end());
  v1::DaysOfWeekMaintenanceWindow out;
  for (int d : days) out.add_days(static_cast<google::type::DayOfWeek>(d));
  SetTimes(w, out.mutable_start_time(), out.mutable_duration());
  return out;
}

}  // namespace

// The fields are assigned only after every check has passed, so refused text leaves the earlier
// time in place.
Error timeOfDay::Set(const std::string& text) {
  // One or two digits of hours, a colon, exactly two of minutes.
  const size_t colon = text.find(':');
  auto digits = [](std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
  };
  // The length test fixes two digits after the colon: "9:05" has its colon at 1 and a size of 4,
  // which fits, while "9:5" does not. The digit test also rejects signs, as in "+9:30", which
  // std::stoi would accept. With at most two digits on each side, std::stoi below cannot throw.
  if (colon == std::string::npos || colon == 0 || colon > 2 || text.size() != colon + 3 ||
      !digits(std::string_view(text).substr(0, colon)) || !digits(std::string_view(text).substr(colon + 1))) {
    return fendral::errors::Newf("invalid time {}: the form is HH:MM", pkg::strutil::Quote(text));
  }
  int h = std::stoi(text.substr(0, colon));
  int m = std::stoi(text.substr(colon + 1));
  // "24:00" has the right form and is refused here; the last minute accepted is 23:59.
  if (h > 23) return fendral::errors::Newf("invalid time {}: the hour must be 0 to 23", pkg::strutil::Quote(text));
  if (m > 59) return fendral::errors::Newf("invalid time {}: the minutes must be 00 to 59", pkg::strutil::Quote(text));
  hours = h;
  minutes = m;
  return nullptr;
}

// Pads both parts, so a time given as "9:05" reads back as "09:05".
std::string timeOfDay::String() const { return fmt::format("{:02}:{:02}", hours, minutes); }

// Case does not matter, so "Mon" matches "mon". A group name gives several numbers, weekend 6 and
// 7, which is why the result is a list. The error quotes the name as typed.
Result<std::vector<int>> parseDayOfWeek(const std::string& name) {
  std::string lower = pkg::strutil::ToLower(name);
  for (const auto& [day, numbers] : DayTable()) {
    if (day == lower) return numbers;
  }
  return clierrors::Newf("Invalid day of week value: '{}'. Allowed values: {}.", name, kAllowedDays);
}

// Keeps a pointer to fs and registers a check that captures this, so the flag set must outlive
// later calls of Parse, and this object must stay at its address until the checks have run.
void maintenanceWindow::BindFlags(pkg::cmdline::FlagSet& fs) {
  fs_ = &fs;
  fs.Bool(&anytime_, "anytime-maintenance-window", "", false,
          "Allow maintenance anytime. This is default maintenance window.");
  daily_ = std::make_shared<flags::KeyValueSpecs<dailyMaintenanceWindow>>(
      [](dailyMaintenanceWindow& w, keyvalue::FlagSet& kv) { BindStartAndDuration(w, kv); });
  flags::KeyValueFlagSetVar(
      fs, daily_, "daily-maintenance-window",
      "Allow maintenance everyday specified days of week in the specified time window.\n"
      "Flag can be used multiple times, to define different time windows for different days of week.\n"
      "Examples:\n    --daily-maintenance-window 'start=22:00,duration=10h\n"
      "    --daily-maintenance-window 'start=03:00,duration=8h30m");
  weekly_ = std::make_shared<flags::KeyValueSpecs<weeklyMaintenanceWindowDays>>(
      [](weeklyMaintenanceWindowDays& w, keyvalue::FlagSet& kv) {
        kv.StringArrayVar(&w.days, "days", {},
                          "List of days of the week on which maintenance is allowed in specified time window.\n"
                          "Allowed values: weekdays, weekend, monday, tuesday, wednesday, thursday, friday, "
                          "saturday, sunday, mon, tue, wed, thu, fri, sat, sun, all.\n"
                          "Examples: 'weekend', '[weekdays,saturday]', '[monday,wednesday,friday]'");
        BindStartAndDuration(w, kv);
      });
  flags::KeyValueFlagSetVar(
      fs, weekly_, "weekly-maintenance-window",
      "Allow maintenance on specified days of week in the specified time window.\n"
      "Flag can be used multiple times, to define different time windows for different days of week.\n"
      "Examples:\n    --weekly-maintenance-window 'days=[monday,tuesday],start=22:00,duration=10h\n"
      "    --weekly-maintenance-window 'days=weekend,start=03:00,duration=8h30m");
  // What the three flags give, or their refusal, is known from the line
  // alone: told before the command looks anything up.
  fs.AddCheck([this] { return Parse().error(); });
}

Result<std::optional<v1::MaintenanceWindow>> maintenanceWindow::Parse() const {
  const std::vector<std::string> names = {"anytime-maintenance-window", "daily-maintenance-window",
                                          "weekly-maintenance-window"};
  // At most one of the three flags may be given, so the order of the branches below does not
  // decide between them.
  ORU_RETURN_IF_ERROR(flags::MaxOneFlagChanged(*fs_, names));
  v1::MaintenanceWindow window;
  if (fs_->Changed("anytime-maintenance-window")) {
    // Reached by --anytime-maintenance-window=false: the flag counts as changed, but its value
    // asks for nothing that a window could express.
    if (!anytime_) return clierrors::New("--anytime-maintenance-window: only 'true' value is allowed");
    // The call alone marks the anytime message as present; it has no content to fill in.
    window.mutable_anytime();
    return window;
  }
  if (fs_->Changed("daily-maintenance-window")) {
    const auto& spec = daily_->specs().back();
    const dailyMaintenanceWindow& last = *spec.value;
    // Must come before SetTimes, which dereferences start.
    if (Error err = RequireAll(*spec.properties, {"start", "duration"})) {
      return clierrors::WithMessage(err, "--daily-maintenance-window");
    }
    auto* daily = window.mutable_daily_maintenance_window();
    SetTimes(last, daily->mutable_start_time(), daily->mutable_duration());
    return window;
  }
  if (fs_->Changed("weekly-maintenance-window")) {
    auto* weekly = window.mutable_weekly_maintenance_window();
    const auto& specs = weekly_->specs();
    // Each occurrence becomes its own entry, in command line order. The first bad one ends the
    // parse, and its index in the message counts from 0.
    for (size_t i = 0; i < specs.size(); ++i) {
      auto days = ParseWeekly(*specs[i].value, *specs[i].properties);
      if (!days.ok()) return clierrors::WithMessage(days.error(), fmt::format("--weekly-maintenance-window[{}]", i));
      *weekly->add_days_of_week() = std::move(*days);
    }
    return window;
  }
  // An empty optional, unlike a window with nothing set, tells the caller that no flag was given.
  return std::optional<v1::MaintenanceWindow>();
}

}  // namespace cli::public_::k8s
