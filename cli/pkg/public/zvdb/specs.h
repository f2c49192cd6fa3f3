// The key=value specifications of zvdb database create and update:
// --storage (one storage option a use) and --backup (one backup setting a
// use, with a daily or weekly schedule).
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "cli/pkg/flags/key_value_flag.h"
#include "zarvok/cloud/zvdb/v1/backup.pb.h"
#include "zarvok/cloud/zvdb/v1/database.pb.h"

namespace cli::public_::zvdb {

class StorageOptions : public flags::KeyValueCallback {
 public:
  void BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) override;
  void FlagsParsed() override;
  const std::vector<::zarvok::cloud::zvdb::v1::StorageOption>& options() const { return options_; }

 private:
  ::zarvok::cloud::zvdb::v1::StorageOption current_;
  std::string type_;
  int64_t groups_ = 0;
  std::vector<::zarvok::cloud::zvdb::v1::StorageOption> options_;
};

// Each use gives one setting and one error slot (empty when the use was
// right); schedule errors wait there for the command to report them.
class BackupSettingsSpecs : public flags::KeyValueCallback {
 public:
  void BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) override;
  void FlagsParsed() override;
  const std::vector<::zarvok::cloud::zvdb::v1::BackupSettings>& settings() const { return settings_; }
  // The failed uses as one user error: a "backup_settings[i]: " block each.
  fendral::errors::Error Errors() const;

 private:
  fendral::errors::Error Check() const;

  std::shared_ptr<keyvalue::FlagSet> fs_;
  ::zarvok::cloud::zvdb::v1::BackupSettings current_;
  std::vector<std::string> source_, exclude_;
  std::string name_, description_;
  std::chrono::nanoseconds ttl_{0};
  std::vector<std::string> weekly_days_;
  std::string weekly_time_, daily_time_;
  std::vector<fendral::errors::Error> errors_;
  std::vector<::zarvok::cloud::zvdb::v1::BackupSettings> settings_;
};

// "7:05" or "07:05": one or two hour digits (0 to 23), two minute digits.
fendral::errors::Result<google::type::TimeOfDay> ParseTimeOfDay(const std::string& text);
// The days a value names ("mon", "Friday", "weekend", "all"), any case.
fendral::errors::Result<std::vector<google::type::DayOfWeek>> ParseDayOfWeek(const std::string& text);
// Every value's days, sorted and each once when more than one.
fendral::errors::Result<std::vector<google::type::DayOfWeek>> ParseDays(const std::vector<std::string>& values);

}  // namespace cli::public_::zvdb
