// The key=value specifications of the managed databases: their keys, and
// the holders of the specifications beyond `--host`.
//
// Key rows: the keys of a managed database's key=value specifications
// (`--host zone-id=z1,priority=5`) and the plain flags that set the same
// fields (`hosts update --priority 5`) are field-flag rows of resourcecmd,
// each writing one field of a message by reflection. Every engine lists its
// own rows; the binding is this one copy.
//
//   const std::vector<resourcecmd::Field> kRows = {
//       {.flag = "replication-source", .usage = "Host name of the replication source.", .path = "replication_source"},
//       {.flag = "priority", .type = ValueType::kInt64Value, .usage = "Priority of the host as a replica.",
//        .any_base = true}};
//   specs::Bind(spec_flags, *host_spec, kRows);   // a key=value spec
//   specs::Bind(command_flags, *template_spec, kRows);   // command-line flags
//
// The holders of the specifications beyond `--host`: repeatable ones
// (`--user`, `--database`: one message per occurrence, its keys field rows)
// and one-object ones (`--performance-diagnostics`,
// `--disk-size-autoscaling`, `--maintenance-window`: the last occurrence
// counts). Every engine gives its rows; the holders are this one copy.
//
//   auto users = std::make_shared<specs::RowSpecs>("zarvok.cloud.mdb.x.v1.UserSpec", kUserRows);
//   flags::KeyValueFlagSetVar(fs, users, "user", "Descriptions of database users.");
//   ...  for (const auto& u : users->specs()) ...
#pragma once

#include <google/protobuf/message.h>

#include <memory>
#include <string>
#include <vector>

#include "cli/pkg/flags/key_value_flag.h"
#include "cli/pkg/keyvalue/flag_set.h"
#include "cli/pkg/resourcecmd/field.h"
#include "pkg/cmdline/flag.h"

namespace cli::public_::mdb::specs {

// A row here takes `flag`, `type`, `usage`, `path`, `secret`, `trimmed` and
// `any_base` as a command's row does, with these value types:
//   kString, kBool (a bare key or flag means true), kInteger (a 64-bit
//   integer, base from its prefix: 0x, 0o, 0b, 0), kInt64Value with
//   any_base (the same into a google.protobuf.Int64Value, set only when
//   given), kEnum, kItemList (values written [a,b] or repeated; the first use
//   replaces what the field held), kBoolValue, kGigabytes.
// A dotted path reaches into a message field, which is made only when the
// key is given (so `settings.lock_timeout` sends settings only when one of
// them is given). Any other type or option aborts when the rows are bound.

// The field a row writes.
std::string FieldOf(const resourcecmd::Field& row);

// Declares every row on a key=value spec's property set, writing into
// `target`, which must outlive the set. Booleans take the spec's forms
// (yes and no besides the command line's). The key of a row named in
// `refused` is listed as its row says but never taken: given, with a value
// or bare, it fails with the reason paired with it.
void Bind(keyvalue::FlagSet& fs, google::protobuf::Message& target, const std::vector<resourcecmd::Field>& rows,
          const std::vector<std::pair<std::string, std::string>>& refused = {});
// The same as flags of a command, with the command line's boolean forms.
void Bind(pkg::cmdline::FlagSet& fs, google::protobuf::Message& target, const std::vector<resourcecmd::Field>& rows);

// The rows with their paths under `prefix`, for a command built by
// resourcecmd whose request holds the message there ("user_spec.": the
// settings flags of a user create).
std::vector<resourcecmd::Field> Fields(const std::vector<resourcecmd::Field>& rows, const std::string& prefix);

// One message per occurrence of the flag, in command-line order.
class RowSpecs : public flags::KeyValueCallback {
 public:
  // `rows` must outlive the holder.
  RowSpecs(std::string type, const std::vector<resourcecmd::Field>& rows);
  void BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) override;
  void FlagsParsed() override;
  const std::vector<std::unique_ptr<google::protobuf::Message>>& specs() const { return specs_; }

 private:
  std::string type_;
  const std::vector<resourcecmd::Field>& rows_;
  std::unique_ptr<google::protobuf::Message> current_;
  std::vector<std::unique_ptr<google::protobuf::Message>> specs_;
};

// One message of which only the keys the last occurrence named are kept,
// with one update-mask path per key: `prefix` and the key's field.
class ObjectSpec : public flags::KeyValueCallback {
 public:
  ObjectSpec(std::string type, const std::vector<resourcecmd::Field>& rows, std::string prefix);
  void BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) override;
  void FlagsParsed() override;
  // Null until an occurrence was parsed.
  const google::protobuf::Message* parsed() const { return parsed_.get(); }
  const std::vector<std::string>& paths() const { return paths_; }
  // The mask paths any occurrence could give, for the self-check.
  std::vector<std::string> AllPaths() const;

 private:
  std::string type_;
  const std::vector<resourcecmd::Field>& rows_;
  std::string prefix_;
  std::shared_ptr<keyvalue::FlagSet> fs_;
  std::unique_ptr<google::protobuf::Message> temp_;
  std::unique_ptr<google::protobuf::Message> parsed_;
  std::vector<std::string> paths_;
};

// The texts of `--maintenance-window`: its keys' usages and its errors
// (the hour error takes the hour, the unknown-type error the type).
struct MaintenanceTexts {
  std::string type_usage =
      "Type of maintenance window, it can be anytime or weekly. A day and hour of window need to be specified with "
      "weekly window.";
  std::string hour_usage = "Hour of day in UTC time zone (1-24) for maintenance window if window type is weekly.";
  std::string day_usage =
      "Day of week for maintenance window if window type is weekly. One of MON, TUE, WED, THU, FRI, SAT, SUN.";
  std::string anytime_error = "Do not specify day or hour of window with anytime window type.";
  std::string hour_error = "Weekly hour need to be between 1 and 24 but used {}";
  std::string day_error = "Weekly day need to be specified";
  std::string unknown_error = "Unknown maintenance window type '{}', need to be 'anytime' or 'weekly'";
};

// `--maintenance-window type=anytime|weekly,day=MON,hour=3`, the last
// occurrence counting. The window message is the engine's; its members are
// `anytime` and `weekly_maintenance_window` {day, hour}, as in every engine.
class MaintenanceWindowSpec : public flags::KeyValueCallback {
 public:
  // `window_type`: the full name of the engine's MaintenanceWindow.
  // `full_stops`: the engine's messages end with a full stop.
  // `sticky_hour`: an hour given in any occurrence stays given (the last one
  // given applies), and a weekly window without one is refused with
  // "'hour' should be specified with weekly maintenance type".
  explicit MaintenanceWindowSpec(std::string window_type, bool full_stops = false, bool sticky_hour = false,
                                 MaintenanceTexts texts = {});
  void BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) override;
  void FlagsParsed() override;
  // The window of the last occurrence; null when the flag was not given or
  // its last occurrence named no type (a create or restore then sends none).
  fendral::errors::Result<std::unique_ptr<google::protobuf::Message>> Window() const;
  // The same for an update, whose mask names the window once the flag is
  // given. A last occurrence that names a day or an hour but no type (or,
  // with `sticky_hour`, one after an hour was given) asks for a window the
  // update would clear instead, so it is refused as a weekly window without
  // its type, naming the use whose hour carries over; one that names none
  // of them (`type=`) sets no window.
  fendral::errors::Result<std::unique_ptr<google::protobuf::Message>> UpdateWindow() const;

 private:
  // The unknown-type error of the last occurrence's type.
  fendral::errors::Error UnknownType() const;

  std::string window_type_;
  bool full_stops_;
  MaintenanceTexts texts_;
  std::vector<resourcecmd::Field> weekly_rows_;
  std::string type_, parsed_type_;
  std::unique_ptr<google::protobuf::Message> weekly_, parsed_weekly_;
  // The last occurrence named `day` or `hour`; `hour`.
  bool named_day_or_hour_ = false;
  bool named_hour_ = false;
  bool sticky_hour_ = false;
  bool hour_given_ = false;
  int64_t last_hour_ = 0;
  // The occurrences parsed, and the one (from 1) that gave the hour last.
  int uses_ = 0;
  int hour_use_ = 0;
  std::shared_ptr<keyvalue::FlagSet> fs_;
};

}  // namespace cli::public_::mdb::specs
