// Whether a newer release of the tool is published: a record of the last
// check beside the profiles file keeps the question to once a day, and the
// answer is the update source's latest stable version against this build's.
//
//   ORU_ASSIGN_OR_RETURN(auto res, components::Check(ctx, logger, loader, source, /*force=*/false));
//   if (res.Outdated()) ... res.NewVersion() ... res.UpdateURL()
#pragma once

#include <chrono>
#include <string>

#include "api/pkg/log/logger.h"
#include "cli/pkg/config/loader.h"
#include "cli/pkg/version/version.h"
#include "fendral/errors/error.h"
#include "pkg/clock/clock.h"
#include "pkg/context/context.h"

namespace cli::components {

inline constexpr auto kUpdateInterval = std::chrono::hours(24);
// The record's name in the configuration directory.
inline constexpr const char* kUpdateCheckFile = ".last_update_check.json";
// What the record is, where a path that holds none to rewrite is refused.
inline constexpr const char* kUpdateCheckKind = "update-check record";

// The record of the last check: {"check-timestamp":"2024-05-01T10:00:00Z"}.
struct Cache {
  pkg::clock::Time CheckTimestamp{};

  void Put(pkg::clock::Time t) { CheckTimestamp = t; }
  // Whether the last check is older than kUpdateInterval.
  bool ShouldCheckVersion(const pkg::clock::Clock& clock) const;
  // Writes the record under its lock; failures are only logged.
  void Save(const api::log::Logger& logger, const config::Loader& loader) const;
};

// The time of the last check; the zero time when the record is unreadable.
pkg::clock::Time ReadCache(const api::log::Logger& logger, const config::Loader& loader);

class CheckResult {
 public:
  CheckResult() = default;
  CheckResult(std::string version, std::string update_url)
      : outdated_(true), version_(std::move(version)), update_url_(std::move(update_url)) {}

  bool Outdated() const { return outdated_; }
  // The newer version's canonical text; aborts for an up-to-date result.
  const std::string& NewVersion() const;
  const std::string& UpdateURL() const { return update_url_; }

 private:
  bool outdated_ = false;
  std::string version_;
  std::string update_url_;
};

// Asks the update source (at most once per kUpdateInterval unless forced)
// and compares with this build. Fetch failures read "perform version check: ...".
// The record is read under its lock before the request and renewed under it
// again after the request, success or not; no lock is held over the request.
fendral::errors::Result<CheckResult> Check(const pkg::context::Context& ctx, const api::log::Logger& logger,
                                           const config::Loader& loader, const std::string& update_source,
                                           bool force);

// Check with the clock and the running version given.
fendral::errors::Result<CheckResult> PerformCheck(const pkg::context::Context& ctx, const api::log::Logger& logger,
                                                  const config::Loader& loader, const std::string& update_source,
                                                  bool force, const pkg::clock::Clock& clock,
                                                  const version::SemVer& current);

// "<source>/release/<version>/<os>/<arch>/<program>".
std::string DownloadPath(const std::string& update_source, const std::string& version, const std::string& os,
                         const std::string& arch);

}  // namespace cli::components
