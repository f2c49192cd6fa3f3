// Backup policy settings from a file in the protobuf JSON form of
// PolicySettings, merged over a policy's current settings, or changed by the
// setter flags of policy update; and the sample settings printed as a
// starting point for such a file.
#pragma once

#include <optional>
#include <string>

#include "pkg/cmdline/flag.h"
#include "zarvok/cloud/backup/v1/policy.pb.h"

namespace cli::public_::backup {

using Settings = ::zarvok::cloud::backup::v1::PolicySettings;

// The file that --settings-from-file names, read strictly: fields the
// message lacks are refused, each refusal naming the flag and the file
// (cmdcommon::ReadFlagJSON). A file that cannot be read is "unable to read
// file '<path>'" and the cause.
fendral::errors::Result<Settings> LoadSettings(const std::string& path);

// The sample settings as one compact JSON line.
fendral::errors::Result<std::string> SettingsSkeleton();

// The setter flags of policy update.
struct SettingSetters {
  int64_t max_count = 0;
  int64_t max_hours = 0;
  int64_t max_days = 0;
  Settings::RepeatePeriod period = Settings::REPEATE_PERIOD_UNSPECIFIED;
  Settings::Scheduling::Scheme backup_type = Settings::Scheduling::SCHEME_UNSPECIFIED;
  Settings::Compression compression = Settings::COMPRESSION_UNSPECIFIED;
};

// The file's scheduling, retention and compression, where it has them,
// over `current`.
void MergeFile(const Settings& file, Settings& current);
// The setter flags the user gave (by flag name in `fs`), applied to
// `current`, the settings of the policy `id`. A setter that finds no rule,
// backup set or scheduling of its kind to change (where it makes none) is
// refused, naming what the policy lacks; `current` is then not to be sent.
fendral::errors::Error ApplySetters(const SettingSetters& set, const pkg::cmdline::FlagSet& fs, const std::string& id,
                                    Settings& current);

}  // namespace cli::public_::backup
