#include "cli/pkg/public/iot/request_parts.h"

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
#include "pkg/protofield/protofield.h"

namespace cli::public_::iot {

namespace {

namespace gp = google::protobuf;
using fendral::errors::Error;
using pkg::protofield::SetString;

class CertificateFileExtra : public resourcecmd::Extra {
 public:
  CertificateFileExtra(std::string usage, const resourcecmd::Kind& kind) : usage_(std::move(usage)), kind_(&kind) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs.String(&path_, "certificate-file", "", "", usage_);
    (void)fs.SetAnnotation("certificate-file", pkg::cmdline::kBashCompFilenameExt, {"pem", "crt"});
  }

  // The file is read and checked before anything is looked up.
  Error Before() override {
    if (path_.empty()) return {};
    ORU_ASSIGN_OR_RETURN(text_, ::cli::metadata::LoadFlagFileText(
                                    {.flag = "certificate-file", .path = path_, .fills = CertificateData()},
                                    pkg::fs::InputKind::kKeyOrCertificate));
    return {};
  }

  Error Apply(const framework::Context&, framework::Deps&, sdk::SDK&, const config::Config&,
              gp::Message& request) override {
    if (text_.empty()) return {};
    const gp::FieldDescriptor* certificates = request.GetDescriptor()->FindFieldByName("certificates");
    gp::Message* cert = request.GetReflection()->AddMessage(&request, certificates);
    SetString(*cert, "certificate_data", text_);
    return {};
  }

  std::vector<std::string> Paths() const override { return {"certificates"}; }

 private:
  // The field the file's text fills: a certificate's data in the create's
  // `certificates`.
  const gp::FieldDescriptor* CertificateData() const {
    const gp::MethodDescriptor* create =
        resourcecmd::pieces::MethodOrDie(resourcecmd::pieces::MethodName(*kind_, "Create"));
    return pkg::protofield::FieldAt(create->input_type(), "certificates.certificate_data");
  }

  std::string usage_;
  const resourcecmd::Kind* kind_;
  std::string path_;
  std::string text_;
};

class CertificateDataExtra : public resourcecmd::Extra {
 public:
  CertificateDataExtra(std::string usage, const resourcecmd::Kind& kind, bool resolve_first)
      : usage_(std::move(usage)), kind_(&kind), resolve_first_(resolve_first) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    fs.String(&path_, "certificate-file", "", "", usage_);
    (void)fs.SetAnnotation("certificate-file", pkg::cmdline::kBashCompFilenameExt, {"pem", "crt"});
  }

  Error AfterSDK() override { return resolve_first_ ? nullptr : Read(); }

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
    const gp::MethodDescriptor* add =
        resourcecmd::pieces::MethodOrDie(resourcecmd::pieces::MethodName(*kind_, "AddCertificate"));
    ORU_ASSIGN_OR_RETURN(text_, ::cli::metadata::LoadFlagFileText(
                                    {.flag = "certificate-file",
                                     .path = path_,
                                     .fills = pkg::protofield::FieldAt(add->input_type(), "certificate_data")},
                                    pkg::fs::InputKind::kKeyOrCertificate));
    return {};
  }

  std::string usage_;
  const resourcecmd::Kind* kind_;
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

std::shared_ptr<resourcecmd::Extra> CertificateFile(std::string usage, const resourcecmd::Kind& kind) {
  return std::make_shared<CertificateFileExtra>(std::move(usage), kind);
}

std::shared_ptr<resourcecmd::Extra> CertificateData(std::string usage, const resourcecmd::Kind& kind,
                                                    bool resolve_first) {
  return std::make_shared<CertificateDataExtra>(std::move(usage), kind, resolve_first);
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
