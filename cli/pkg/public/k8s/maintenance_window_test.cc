/*
 * Runs whole command lines through a fresh flag set and a bound maintenanceWindow, then compares
 * the resulting message as JSON or the refusal as exact text. Outcome folds each possible ending
 * into one string, so the grammar cases are plain pairs of arguments and expected text. The
 * time-of-day cases skip the flag set and call timeOfDay directly.
 */
#include "cli/pkg/public/k8s/maintenance_window.h"

#include <google/protobuf/util/json_util.h>
#include <gtest/gtest.h>

namespace cli::public_::k8s {
namespace {

// The window of a command line as JSON, "none", or "parse: " / "error: "
// and the messages one per line.
std::string Outcome(const std::vector<std::string>& args) {
  // The set and the window are new for each call, so no occurrence of a repeatable flag carries
  // over from one case to the next.
  pkg::cmdline::FlagSet fs;
  maintenanceWindow window;
  window.BindFlags(fs);
  // The two prefixes tell the stages apart. The refusals in the table expect "error: ", so they
  // must come from window.Parse and not from the flag set's own parsing.
  if (auto err = fs.Parse(args)) return "parse: " + fendral::errors::TextOf(err);
  auto parsed = window.Parse();
  if (!parsed.ok()) return "error: " + fendral::errors::TextOf(parsed.error());
  if (!parsed->has_value()) return "none";
  std::string json;
  (void)google::protobuf::util::MessageToJsonString(**parsed, &json);
  return json;
}

TEST(MaintenanceWindowTest, Grammar) {
  const std::string daily = "--daily-maintenance-window";
  const std::string weekly = "--weekly-maintenance-window";
  // JSON leaves out zero numbers, which is why a start of 01:00 is expected as hours alone and
  // 00:00 as an empty startTime. Durations appear in seconds: 8h30m is 8 * 3600 + 30 * 60 = 30600.
  struct Case {
    std::vector<std::string> args;
    std::string want;
  } cases[] = {
      {{}, "none"},
      {{"--anytime-maintenance-window"}, R"({"anytime":{}})"},
      {{"--anytime-maintenance-window=false"}, "error: --anytime-maintenance-window: only 'true' value is allowed"},
      {{"--anytime-maintenance-window", daily, "start=01:00,duration=1h"},
       "error: maximum one of '--anytime-maintenance-window', '--daily-maintenance-window' or "
       "'--weekly-maintenance-window' should be set"},
      // The last daily occurrence counts; a one-digit hour is read as 02.
      {{daily, "start=22:00,duration=10h", daily, "start=2:30,duration=8h30m"},
       R"({"dailyMaintenanceWindow":{"startTime":{"hours":2,"minutes":30},"duration":"30600s"}})"},
      {{daily, "start=03:00"}, "error: --daily-maintenance-window\nall flag properties are required: start,duration"},
      // Weekly occurrences are kept in order; days sorted, duplicates kept.
      {{weekly, "days=[weekdays,monday],start=01:00,duration=1h", weekly, "days=[sun,mon],start=02:00,duration=2h"},
       R"({"weeklyMaintenanceWindow":{"daysOfWeek":[)"
       R"({"days":["MONDAY","MONDAY","TUESDAY","WEDNESDAY","THURSDAY","FRIDAY"],"startTime":{"hours":1},"duration":"3600s"},)"
       R"({"days":["MONDAY","SUNDAY"],"startTime":{"hours":2},"duration":"7200s"}]}})"},
      {{weekly, "days=ALL,start=00:00,duration=24h"},
       R"({"weeklyMaintenanceWindow":{"daysOfWeek":[{"days":["MONDAY","TUESDAY","WEDNESDAY","THURSDAY","FRIDAY",)"
       R"("SATURDAY","SUNDAY"],"startTime":{},"duration":"86400s"}]}})"},
      {{weekly, "days=[mon,Funday],start=01:00,duration=1h"},
       "error: --weekly-maintenance-window[0]\ndays[1]: \nInvalid day of week value: 'Funday'. Allowed values: "
       "weekdays, weekend, monday, tuesday, wednesday, thursday, friday, saturday, sunday, mon, tue, wed, thu, fri, "
       "sat, sun, all."},
      {{weekly, "days=mon,start=01:00,duration=1h", weekly, "start=01:00,duration=1h"},
       "error: --weekly-maintenance-window[1]\nall flag properties are required: days,start,duration"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(Outcome(c.args), c.want);
  }
}

// Only the hour may have one digit: "2:30" is accepted and shown padded as "02:30", while "12:5"
// is refused. The limits are tested from both sides for the hour, with 23:59 accepted and 24:00
// refused.
TEST(MaintenanceWindowTest, TimeOfDay) {
  struct Case {
    const char* text;
    bool ok;
    const char* shown;
  } cases[] = {
      {"2:30", true, "02:30"}, {"23:59", true, "23:59"}, {"00:00", true, "00:00"}, {"24:00", false, ""},
      {"12:5", false, ""},     {"12:30:00", false, ""},  {"12:60", false, ""},   {":30", false, ""},
      {"123:00", false, ""},   {"ab:cd", false, ""},     {"", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    timeOfDay t;
    // Set returns a null error on success. The shown text is compared only for accepted input, so
    // the empty strings in the refused rows are placeholders.
    EXPECT_EQ(t.Set(c.text) == nullptr, c.ok);
    if (c.ok) EXPECT_EQ(t.String(), c.shown);
  }
}

}  // namespace
}  // namespace cli::public_::k8s
