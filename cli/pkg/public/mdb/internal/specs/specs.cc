#include "cli/pkg/public/mdb/internal/specs/specs.h"

#include <google/protobuf/descriptor.h>

#include <fmt/format.h>

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "pkg/protoregistry/registry.h"

namespace cli::public_::mdb::specs {

namespace {

namespace gp = google::protobuf;
using resourcecmd::ValueType;

std::unique_ptr<gp::Message> NewOf(const std::string& type) {
  return std::unique_ptr<gp::Message>(pkg::protoregistry::Prototype(type)->New());
}

// The message field a dotted path names in `type`.
const gp::FieldDescriptor* TopField(const gp::Descriptor* type, const std::string& path) {
  return type->FindFieldByName(path.substr(0, path.find('.')));
}

}  // namespace

RowSpecs::RowSpecs(std::string type, const std::vector<resourcecmd::Field>& rows)
    : type_(std::move(type)), rows_(rows) {}

void RowSpecs::BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) {
  current_ = NewOf(type_);
  properties::Bind(*fs, *current_, rows_);
}

void RowSpecs::FlagsParsed() { specs_.push_back(std::move(current_)); }

ObjectSpec::ObjectSpec(std::string type, const std::vector<resourcecmd::Field>& rows, std::string prefix)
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
  for (const resourcecmd::Field& row : rows_) {
    if (!fs_->Changed(row.flag)) continue;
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

MaintenanceWindowSpec::MaintenanceWindowSpec(std::string window_type, bool full_stops, bool sticky_hour,
                                             MaintenanceTexts texts)
    : window_type_(std::move(window_type)),
      full_stops_(full_stops),
      texts_(std::move(texts)),
      weekly_rows_({{.flag = "hour", .type = ValueType::kInteger, .usage = texts_.hour_usage},
                    {.flag = "day", .type = ValueType::kEnum, .usage = texts_.day_usage}}),
      sticky_hour_(sticky_hour) {}

namespace {

const gp::Descriptor* WeeklyType(const std::string& window_type) {
  return pkg::protoregistry::Prototype(window_type)
      ->GetDescriptor()
      ->FindFieldByName("weekly_maintenance_window")
      ->message_type();
}

}  // namespace

void MaintenanceWindowSpec::BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) {
  fs_ = fs;
  type_.clear();
  weekly_.reset(pkg::protoregistry::Prototype(WeeklyType(window_type_)->full_name())->New());
  fs->StringVar(&type_, "type", "", texts_.type_usage);
  properties::Bind(*fs, *weekly_, weekly_rows_);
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
  using framework::clierrors::New;
  using framework::clierrors::Newf;
  const std::string stop = full_stops_ ? "." : "";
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
    if ((sticky_hour_ && hour_given_) || hour != 0 || day != 0) return New(texts_.anytime_error);
    wr->MutableMessage(window.get(), window->GetDescriptor()->FindFieldByName("anytime"));
    return window;
  }
  if (parsed_type_ == "weekly") {
    if (sticky_hour_ && !hour_given_) return Newf("'hour' should be specified with weekly maintenance type{}", stop);
    if (hour < 1 || hour > 24) return New(fmt::format(fmt::runtime(texts_.hour_error), hour) + stop);
    if (day == 0) return New(texts_.day_error + stop);
    gp::Message* out =
        wr->MutableMessage(window.get(), window->GetDescriptor()->FindFieldByName("weekly_maintenance_window"));
    out->CopyFrom(*parsed_weekly_);
    out->GetReflection()->SetInt64(out, weekly->FindFieldByName("hour"), hour);
    return window;
  }
  return New(fmt::format(fmt::runtime(texts_.unknown_error), parsed_type_) + stop);
}

}  // namespace cli::public_::mdb::specs
