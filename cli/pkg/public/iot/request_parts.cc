#include "cli/pkg/public/iot/request_parts.h"

#include <google/protobuf/message.h>
#include <google/protobuf/util/message_differencer.h>

#include "cli/pkg/flags/enum_flags.h"
#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/password/password.h"
#include "cli/pkg/public/iot/iot.h"
#include "cli/pkg/public/iot/internal/load_file.h"
#include "pkg/cmdline/bash_completion_legacy.h"
#include "sdk/sdkresolvers/name_kinds.h"
#include "zarvok/cloud/logging/v1/log_entry.pb.h"

namespace cli::public_::iot {

namespace {

namespace gp = google::protobuf;
using fendral::errors::Error;
using ::zarvok::cloud::logging::v1::LogLevel;

void SetString(gp::Message& m, const std::string& field, const std::string& value) {
  m.GetReflection()->SetString(&m, m.GetDescriptor()->FindFieldByName(field), value);
}

class CertificateFileExtra : public resourcecmd::Extra {
 public:
  explicit CertificateFileExtra(std::string usage) : usage_(std::move(usage)) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs.String(&path_, "certificate-file", "", "", usage_);
    (void)fs.SetAnnotation("certificate-file", pkg::cmdline::kBashCompFilenameExt, {"pem", "crt"});
  }

  Error Apply(const framework::Context&, framework::Deps&, sdk::SDK&, const config::Config&,
              gp::Message& request) override {
    if (path_.empty()) return {};
    ORU_ASSIGN_OR_RETURN(std::string text, internal::LoadFileString(path_));
    if (text.empty()) return {};
    gp::Message* cert =
        request.GetReflection()->AddMessage(&request, request.GetDescriptor()->FindFieldByName("certificates"));
    SetString(*cert, "certificate_data", text);
    return {};
  }

  std::vector<std::string> Paths() const override { return {"certificates"}; }

 private:
  std::string usage_;
  std::string path_;
};

class CertificateDataExtra : public resourcecmd::Extra {
 public:
  CertificateDataExtra(std::string usage, bool resolve_first)
      : usage_(std::move(usage)), resolve_first_(resolve_first) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    fs.String(&path_, "certificate-file", "", "", usage_);
    (void)fs.SetAnnotation("certificate-file", pkg::cmdline::kBashCompFilenameExt, {"pem", "crt"});
  }

  Error Before() override { return resolve_first_ ? nullptr : Read(); }

  Error Apply(const framework::Context&, framework::Deps&, sdk::SDK&, const config::Config&,
              gp::Message& request) override {
    if (resolve_first_) ORU_RETURN_IF_ERROR(Read());
    SetString(request, "certificate_data", text_);
    return {};
  }

  std::vector<std::string> Paths() const override { return {"certificate_data"}; }

 private:
  Error Read() {
    ORU_RETURN_IF_ERROR(flags::FlagMustBeChanged(*fs_, "certificate-file"));
    ORU_ASSIGN_OR_RETURN(text_, internal::LoadFileString(path_));
    return {};
  }

  std::string usage_;
  bool resolve_first_;
  pkg::cmdline::FlagSet* fs_ = nullptr;
  std::string path_;
  std::string text_;
};

class RequiredFlagsExtra : public resourcecmd::Extra {
 public:
  explicit RequiredFlagsExtra(std::vector<std::string> names) : names_(std::move(names)) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override { fs_ = &fs; }

  Error Apply(const framework::Context&, framework::Deps&, sdk::SDK&, const config::Config&,
              gp::Message&) override {
    for (const std::string& name : names_) ORU_RETURN_IF_ERROR(flags::FlagMustBeChanged(*fs_, name));
    return {};
  }

  std::vector<std::string> Paths() const override { return {}; }

 private:
  std::vector<std::string> names_;
  pkg::cmdline::FlagSet* fs_ = nullptr;
};

// The password pieces of a create (password::CreateCmdWithPassword) or of an
// add-password (password::AddPasswordCmd) into `password`.
template <class Pieces>
class PasswordExtra : public resourcecmd::Extra {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override { password_.BindFlags(fs, PasswordCmdConfig()); }

  Error Apply(const framework::Context&, framework::Deps& deps, sdk::SDK&, const config::Config&,
              gp::Message& request) override {
    ORU_ASSIGN_OR_RETURN(std::string password, password_.Resolve(deps));
    SetString(request, "password", password);
    return {};
  }

  std::vector<std::string> Paths() const override { return {"password"}; }

 private:
  Pieces password_;
};

const std::vector<std::string> kDestinationFlags = {"log-group-id", "log-group-name", "log-folder-id",
                                                   "log-folder-name"};

class LogOptionsExtra : public resourcecmd::Extra {
 public:
  explicit LogOptionsExtra(std::string kind) : kind_(std::move(kind)) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    fs.Bool(&disabled_, "no-logging", "", false, "Disable logging for " + kind_ + ".");
    fs.String(&group_id_, "log-group-id", "", "", "Send logs to custom log group by id.");
    fs.String(&group_name_, "log-group-name", "", "", "Send logs to custom log group by name.");
    fs.String(&folder_id_, "log-folder-id", "", "", "Send logs to default log group of custom folder by id.");
    fs.String(&folder_name_, "log-folder-name", "", "", "Send logs to default log group of custom folder by name.");
    flags::CommandLineFlags set(fs);
    flags::EnumVar(set, &min_level_, "min-log-level", LogLevel::LEVEL_UNSPECIFIED, "Min log level.");
  }

  // The options of the request's own log-options type (the registry's and
  // the broker's are two messages of one shape).
  Error Apply(const framework::Context& ctx, framework::Deps&, sdk::SDK& sdk, const config::Config& config,
              gp::Message& request) override {
    ORU_RETURN_IF_ERROR(flags::MaxOneFlagChanged(*fs_, kDestinationFlags));
    const gp::FieldDescriptor* field = request.GetDescriptor()->FindFieldByName("log_options");
    std::unique_ptr<gp::Message> options(request.GetReflection()->GetMessage(request, field).New());
    const gp::Reflection* r = options->GetReflection();
    const gp::Descriptor* d = options->GetDescriptor();
    r->SetEnumValue(options.get(), d->FindFieldByName("min_level"), static_cast<int>(min_level_));
    r->SetBool(options.get(), d->FindFieldByName("disabled"), disabled_);
    if (!group_name_.empty()) {
      auto resolver = sdk::sdkresolvers::LogGroupResolver(
          group_name_, {sdk::sdkresolvers::FolderID(config.FolderID), sdk::sdkresolvers::Out(&group_id_)});
      ORU_RETURN_IF_ERROR(sdk.Resolve(ctx, {resolver.get()}));
    }
    if (!group_id_.empty()) r->SetString(options.get(), d->FindFieldByName("log_group_id"), group_id_);
    if (!folder_name_.empty()) {
      auto resolver = sdk::sdkresolvers::FolderResolver(
          folder_name_, {sdk::sdkresolvers::CloudID(config.CloudID), sdk::sdkresolvers::Out(&folder_id_)});
      ORU_RETURN_IF_ERROR(sdk.Resolve(ctx, {resolver.get()}));
    }
    if (!folder_id_.empty()) r->SetString(options.get(), d->FindFieldByName("folder_id"), folder_id_);
    std::unique_ptr<gp::Message> empty(options->New());
    if (gp::util::MessageDifferencer::Equals(*options, *empty)) return {};
    request.GetReflection()->SetAllocatedMessage(&request, options.release(), field);
    return {};
  }

  std::vector<std::string> Paths() const override { return {"log_options"}; }

  std::vector<std::pair<std::string, std::string>> Masks() const override {
    std::vector<std::pair<std::string, std::string>> masks = {{"no-logging", "log_options"},
                                                              {"min-log-level", "log_options"}};
    for (const std::string& flag : kDestinationFlags) masks.emplace_back(flag, "log_options");
    return masks;
  }

 private:
  std::string kind_;
  pkg::cmdline::FlagSet* fs_ = nullptr;
  bool disabled_ = false;
  std::string group_id_;
  std::string group_name_;
  std::string folder_id_;
  std::string folder_name_;
  LogLevel::Level min_level_ = LogLevel::LEVEL_UNSPECIFIED;
};

}  // namespace

std::shared_ptr<resourcecmd::Extra> CertificateFile(std::string usage) {
  return std::make_shared<CertificateFileExtra>(std::move(usage));
}

std::shared_ptr<resourcecmd::Extra> CertificateData(std::string usage, bool resolve_first) {
  return std::make_shared<CertificateDataExtra>(std::move(usage), resolve_first);
}

std::shared_ptr<resourcecmd::Extra> RequiredFlags(std::vector<std::string> names) {
  return std::make_shared<RequiredFlagsExtra>(std::move(names));
}

std::shared_ptr<resourcecmd::Extra> AddPassword() {
  return std::make_shared<PasswordExtra<password::AddPasswordCmd>>();
}

std::shared_ptr<resourcecmd::Extra> CreatePassword() {
  return std::make_shared<PasswordExtra<password::CreateCmdWithPassword>>();
}

std::shared_ptr<resourcecmd::Extra> LogOptionsFlags(std::string kind) {
  return std::make_shared<LogOptionsExtra>(std::move(kind));
}

}  // namespace cli::public_::iot
