#include "cli/pkg/public/iot/request_parts.h"

#include <fmt/format.h>
#include <google/protobuf/message.h>

#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/password/password.h"
#include "cli/pkg/public/iot/iot.h"
#include "cli/pkg/public/metadata/metadata.h"
#include "cli/pkg/resolver/arg.h"
#include "cli/pkg/resourcecmd/extra.h"
#include "cli/pkg/resourcecmd/method_call.h"
#include "cli/pkg/resourcecmd/reference_values.h"
#include "cli/pkg/resourcecmd/wrappers.h"
#include "pkg/cmdline/bash_completion_legacy.h"
#include "pkg/genutil/validate.h"
#include "pkg/protofield/protofield.h"

namespace cli::public_::iot {

namespace {

namespace gp = google::protobuf;
using fendral::errors::Error;
using pkg::protofield::SetString;

// The field of a certificate's text among the fields of `type`: the one
// marked as a certificate; an error where none is.
fendral::errors::Result<const gp::FieldDescriptor*> CertificateField(const gp::Descriptor* type) {
  for (int i = 0; i < type->field_count(); ++i) {
    if (pkg::genutil::FillsCertificate(type->field(i))) return type->field(i);
  }
  return fendral::errors::Plain(fmt::format("no field of {} is marked as a certificate", type->full_name()));
}

// The list of certificates in a create request: its repeated message field
// whose entries have a field marked as a certificate; an error where none is.
fendral::errors::Result<const gp::FieldDescriptor*> CertificatesField(const gp::Descriptor* request) {
  for (int i = 0; i < request->field_count(); ++i) {
    const gp::FieldDescriptor* f = request->field(i);
    if (f->is_repeated() && !f->is_map() && f->message_type() && CertificateField(f->message_type()).ok()) return f;
  }
  return fendral::errors::Plain(
      fmt::format("no list field of {} holds a field marked as a certificate", request->full_name()));
}

class CertificateFileExtra : public resourcecmd::Extra {
 public:
  explicit CertificateFileExtra(std::string usage) : usage_(std::move(usage)) {}

  void BindMethod(const std::string& method) override { method_ = method; }

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs.String(&path_, "certificate-file", "", "", usage_);
    (void)fs.SetAnnotation("certificate-file", pkg::cmdline::kBashCompFilenameExt, {"pem", "crt"});
  }

  // The file is read and checked before anything is looked up.
  Error Before() override {
    if (path_.empty()) return {};
    // The text fills a certificate's data in the create's list of them.
    ORU_ASSIGN_OR_RETURN(certificates_, CertificatesField(resourcecmd::pieces::MethodOrDie(method_)->input_type()));
    ORU_ASSIGN_OR_RETURN(const gp::FieldDescriptor* fills, CertificateField(certificates_->message_type()));
    ORU_ASSIGN_OR_RETURN(text_,
                         ::cli::metadata::LoadFlagFileText({.flag = "certificate-file", .path = path_, .fills = fills},
                                                           pkg::fs::InputKind::kKeyOrCertificate));
    return {};
  }

  Error Apply(const framework::Context&, framework::Deps&, sdk::SDK&, const config::Config&,
              gp::Message& request) override {
    if (text_.empty()) return {};
    gp::Message* cert = request.GetReflection()->AddMessage(&request, certificates_);
    ORU_ASSIGN_OR_RETURN(const gp::FieldDescriptor* data, CertificateField(cert->GetDescriptor()));
    cert->GetReflection()->SetString(cert, data, text_);
    return {};
  }

  std::vector<std::string> Paths() const override { return {"certificates"}; }

 private:
  std::string usage_;
  std::string method_;
  std::string path_;
  std::string text_;
  const gp::FieldDescriptor* certificates_ = nullptr;
};

class CertificateDataExtra : public resourcecmd::Extra {
 public:
  CertificateDataExtra(std::string usage, bool resolve_first)
      : usage_(std::move(usage)), resolve_first_(resolve_first) {}

  void BindMethod(const std::string& method) override { method_ = method; }

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    fs.String(&path_, "certificate-file", "", "", usage_);
    (void)fs.SetAnnotation("certificate-file", pkg::cmdline::kBashCompFilenameExt, {"pem", "crt"});
  }

  Error AfterSDK() override { return resolve_first_ ? nullptr : Read(); }

  Error Apply(const framework::Context&, framework::Deps&, sdk::SDK&, const config::Config&,
              gp::Message& request) override {
    if (resolve_first_) ORU_RETURN_IF_ERROR(Read());
    ORU_ASSIGN_OR_RETURN(const gp::FieldDescriptor* data, CertificateField(request.GetDescriptor()));
    request.GetReflection()->SetString(&request, data, text_);
    return {};
  }

  std::vector<std::string> Paths() const override { return {"certificate_data"}; }

 private:
  Error Read() {
    ORU_RETURN_IF_ERROR(flags::FlagMustBeChanged(*fs_, "certificate-file"));
    ORU_ASSIGN_OR_RETURN(const gp::FieldDescriptor* fills,
                         CertificateField(resourcecmd::pieces::MethodOrDie(method_)->input_type()));
    ORU_ASSIGN_OR_RETURN(text_,
                         ::cli::metadata::LoadFlagFileText({.flag = "certificate-file", .path = path_, .fills = fills},
                                                           pkg::fs::InputKind::kKeyOrCertificate));
    return {};
  }

  std::string usage_;
  std::string method_;
  bool resolve_first_;
  pkg::cmdline::FlagSet* fs_ = nullptr;
  std::string path_;
  std::string text_;
};

class BareReferenceExtra : public resourcecmd::Extra {
 public:
  explicit BareReferenceExtra(resourcecmd::Reference ref) : ref_({std::move(ref)}) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override { ref_.BindFlags(fs); }

  // Both flags of a pair are refused before anything is looked up, as bare
  // as the pair's resolution failing later would be.
  Error Before() override {
    if (Error err = ref_.PairRefusals()) return resourcecmd::PassedOn(err);
    return {};
  }

  Error Apply(const framework::Context& ctx, framework::Deps&, sdk::SDK& sdk, const config::Config& config,
              gp::Message& request) override {
    if (Error err = resolver::ResolveAll(ctx, sdk, ref_.Resolvers(config))) return resourcecmd::PassedOn(err);
    ref_.Apply(request);
    return {};
  }

  std::vector<std::string> Paths() const override { return ref_.Paths(); }

 private:
  resourcecmd::pieces::ReferenceValues ref_;
};

// The password pieces of a create (password::CreateCmdWithPassword) or of an
// add-password (password::AddPasswordCmd) into `password`.
template <class Pieces>
class PasswordExtra : public resourcecmd::Extra {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override { password_.BindFlags(fs, PasswordCmdConfig()); }

  // The flags' rule and a password given on the command line, before
  // anything is looked up; a password read from input once it is resolved.
  Error Before() override { return password_.Check(); }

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

}  // namespace

std::shared_ptr<resourcecmd::Extra> CertificateFile(std::string usage) {
  return std::make_shared<CertificateFileExtra>(std::move(usage));
}

std::shared_ptr<resourcecmd::Extra> CertificateData(std::string usage, bool resolve_first) {
  return std::make_shared<CertificateDataExtra>(std::move(usage), resolve_first);
}

std::shared_ptr<resourcecmd::Extra> BareReference(resourcecmd::Reference ref) {
  return std::make_shared<BareReferenceExtra>(std::move(ref));
}

std::shared_ptr<resourcecmd::Extra> AddPassword() {
  return std::make_shared<PasswordExtra<password::AddPasswordCmd>>();
}

std::shared_ptr<resourcecmd::Extra> CreatePassword() {
  return std::make_shared<PasswordExtra<password::CreateCmdWithPassword>>();
}

std::shared_ptr<resourcecmd::Extra> LogOptionsFlags(std::string kind) {
  return resourcecmd::LogOptions("Disable logging for " + kind + ".");
}

}  // namespace cli::public_::iot
