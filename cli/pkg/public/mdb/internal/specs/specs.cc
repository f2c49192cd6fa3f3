#include "cli/pkg/public/mdb/internal/specs/specs.h"

#include <google/protobuf/descriptor.h>

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "pkg/protoregistry/registry.h"

namespace cli::public_::mdb::specs {

namespace {

namespace gp = google::protobuf;

std::unique_ptr<gp::Message> NewOf(const std::string& type) {
  return std::unique_ptr<gp::Message>(pkg::protoregistry::Prototype(type)->New());
}

// The message field a dotted path names in `type`.
const gp::FieldDescriptor* TopField(const gp::Descriptor* type, const std::string& path) {
  return type->FindFieldByName(path.substr(0, path.find('.')));
}

}  // namespace

RowSpecs::RowSpecs(std::string type, const std::vector<properties::Property>& rows)
    : type_(std::move(type)), rows_(rows) {}

void RowSpecs::BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) {
  current_ = NewOf(type_);
  properties::Bind(*fs, *current_, rows_);
}

void RowSpecs::FlagsParsed() { specs_.push_back(std::move(current_)); }

ObjectSpec::ObjectSpec(std::string type, const std::vector<properties::Property>& rows, std::string prefix)
    : type_(std::move(type)), rows_(rows), prefix_(std::move(prefix)) {}

void ObjectSpec::BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) {
  fs_ = fs;
  temp_ = NewOf(type_);
  properties::Bind(*fs, *temp_, rows_);
}

void ObjectSpec::FlagsParsed() {
  parsed_ = NewOf(type_);
  paths_.clear();
  const gp::Reflection* r = temp_->GetReflection();
  for (const properties::Property& row : rows_) {
    if (!fs_->Changed(row.name)) continue;
    const std::string field = properties::FieldOf(row);
    paths_.push_back(prefix_ + field);
    const gp::FieldDescriptor* f = TopField(temp_->GetDescriptor(), field);
    // Copy the one field: a message holding only it, merged in.
    std::unique_ptr<gp::Message> one(temp_->New());
    one->CopyFrom(*temp_);
    std::vector<const gp::FieldDescriptor*> all;
    r->ListFields(*one, &all);
    for (const gp::FieldDescriptor* other : all) {
      if (other != f) one->GetReflection()->ClearField(one.get(), other);
    }
    parsed_->MergeFrom(*one);
  }
}

std::vector<std::string> ObjectSpec::AllPaths() const {
  std::vector<std::string> paths;
  for (const auto& row : rows_) paths.push_back(prefix_ + properties::FieldOf(row));
  return paths;
}

MaintenanceWindowSpec::MaintenanceWindowSpec(std::string window_type, bool full_stops, bool sticky_hour)
    : window_type_(std::move(window_type)), full_stops_(full_stops), sticky_hour_(sticky_hour) {}

namespace {

const gp::Descriptor* WeeklyType(const std::string& window_type) {
  return pkg::protoregistry::Prototype(window_type)
      ->GetDescriptor()
      ->FindFieldByName("weekly_maintenance_window")
      ->message_type();
}

const std::vector<properties::Property>& WeeklyRows() {
  static const auto* const kRows = new std::vector<properties::Property>{
      {.name = "hour",
       .kind = properties::Kind::kInt64,
       .usage = "Hour of day in UTC time zone (1-24) for maintenance window if window type is weekly."},
      {.name = "day",
       .kind = properties::Kind::kEnum,
       .usage = "Day of week for maintenance window if window type is weekly. One of MON, TUE, WED, THU, FRI, SAT, "
                "SUN."},
  };
  return *kRows;
}

}  // namespace

void MaintenanceWindowSpec::BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) {
  fs_ = fs;
  type_.clear();
  weekly_.reset(pkg::protoregistry::Prototype(WeeklyType(window_type_)->full_name())->New());
  fs->StringVar(&type_, "type", "",
                "Type of maintenance window, it can be anytime or weekly. A day and hour of window need to be "
                "specified with weekly window.");
  properties::Bind(*fs, *weekly_, WeeklyRows());
}

void MaintenanceWindowSpec::FlagsParsed() {
  parsed_type_ = type_;
  parsed_weekly_.reset(weekly_->New());
  parsed_weekly_->CopyFrom(*weekly_);
  named_day_or_hour_ = fs_->Changed("day") || fs_->Changed("hour");
  if (fs_->Changed("hour")) {
    hour_given_ = true;
    last_hour_ = parsed_weekly_->GetReflection()->GetInt64(*parsed_weekly_,
                                                          parsed_weekly_->GetDescriptor()->FindFieldByName("hour"));
  }
}

fendral::errors::Result<std::unique_ptr<gp::Message>> MaintenanceWindowSpec::Window() const {
  using framework::clierrors::Newf;
  const char* stop = full_stops_ ? "." : "";
  if (!parsed_weekly_) return std::unique_ptr<gp::Message>();
  if (parsed_type_.empty() && !named_day_or_hour_ && !(sticky_hour_ && hour_given_)) {
    return std::unique_ptr<gp::Message>();
  }
  const gp::Descriptor* weekly = parsed_weekly_->GetDescriptor();
  const gp::Reflection* r = parsed_weekly_->GetReflection();
  const int64_t hour = sticky_hour_ ? last_hour_ : r->GetInt64(*parsed_weekly_, weekly->FindFieldByName("hour"));
  const int day = r->GetEnumValue(*parsed_weekly_, weekly->FindFieldByName("day"));
  auto window = NewOf(window_type_);
  const gp::Reflection* wr = window->GetReflection();
  if (parsed_type_ == "anytime") {
    if ((sticky_hour_ && hour_given_) || hour != 0 || day != 0) return Newf("Do not specify day or hour of window with anytime window type.");
    wr->MutableMessage(window.get(), window->GetDescriptor()->FindFieldByName("anytime"));
    return window;
  }
  if (parsed_type_ == "weekly") {
    if (sticky_hour_ && !hour_given_) return Newf("'hour' should be specified with weekly maintenance type{}", stop);
    if (hour < 1 || hour > 24) return Newf("Weekly hour need to be between 1 and 24 but used {}{}", hour, stop);
    if (day == 0) return Newf("Weekly day need to be specified{}", stop);
    gp::Message* out =
        wr->MutableMessage(window.get(), window->GetDescriptor()->FindFieldByName("weekly_maintenance_window"));
    out->CopyFrom(*parsed_weekly_);
    out->GetReflection()->SetInt64(out, weekly->FindFieldByName("hour"), hour);
    return window;
  }
  return Newf("Unknown maintenance window type '{}', need to be 'anytime' or 'weekly'{}", parsed_type_, stop);
}

}  // namespace cli::public_::mdb::specs
