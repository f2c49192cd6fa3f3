// The three maintenance-window flags of cluster and node-group create and
// update, and the one MaintenanceWindow message they give:
//   --anytime-maintenance-window
//   --daily-maintenance-window start=22:00,duration=10h      (the last one counts)
//   --weekly-maintenance-window days=[mon,fri],start=03:00,duration=8h30m   (each one adds)
//
//   maintenanceWindow window;  window.BindFlags(fs);
//   ORU_ASSIGN_OR_RETURN(std::optional<MaintenanceWindow> w, window.Parse());
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/pkg/flags/key_value_flag.h"
#include "fendral/errors/error.h"
#include "pkg/cmdline/flag.h"
#include "zarvok/cloud/k8s/v1/maintenance.pb.h"

namespace cli::public_::k8s {

// A time of day as "HH:MM" (the hour with one or two digits).
class timeOfDay : public pkg::cmdline::FlagValue {
 public:
  fendral::errors::Error Set(const std::string& text) override;
  std::string String() const override;
  std::string Type() const override { return "HH:MM"; }

  int hours = 0;
  int minutes = 0;
};

// The days of one day name ("weekend" is 6, 7), or the user error that
// lists the names.
fendral::errors::Result<std::vector<int>> parseDayOfWeek(const std::string& name);

class maintenanceWindow {
 public:
  // Parse is also the set's check (pkg::cmdline::FlagSet::AddCheck): keep
  // the window in place as long as the set.
  void BindFlags(pkg::cmdline::FlagSet& fs);
  // None when no window flag was given; a user error when more than one
  // was, or a window is malformed.
  fendral::errors::Result<std::optional<::zarvok::cloud::k8s::v1::MaintenanceWindow>> Parse() const;

  // One occurrence of --daily-maintenance-window or --weekly-maintenance-window
  // (its property set is kept beside it).
  struct dailyMaintenanceWindow {
    std::shared_ptr<timeOfDay> start = std::make_shared<timeOfDay>();
    std::chrono::nanoseconds duration{0};
  };
  struct weeklyMaintenanceWindowDays : dailyMaintenanceWindow {
    std::vector<std::string> days;
  };

 private:
  pkg::cmdline::FlagSet* fs_ = nullptr;
  bool anytime_ = false;
  std::shared_ptr<flags::KeyValueSpecs<dailyMaintenanceWindow>> daily_;
  std::shared_ptr<flags::KeyValueSpecs<weeklyMaintenanceWindowDays>> weekly_;
};

}  // namespace cli::public_::k8s
