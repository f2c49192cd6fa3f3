// The `certificate` subgroup of `federation saml`: the X.509 certificates of
// a federation. A certificate named by name is looked up within the
// federation that --federation-id or --federation-name gives, so the
// federation is resolved first, in a lookup of its own.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "cli/pkg/argname/arg_name.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/flags/binding.h"
#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/listcmd/list_cmd.h"
#include "cli/pkg/public/metadata/metadata.h"
#include "cli/pkg/public/organizationmanager/organizationmanager.h"
#include "cli/pkg/public/organizationmanager/saml_helpers.h"
#include "cli/pkg/resolver/arg.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "cli/pkg/resourcecmd/pieces.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "pkg/cmdline/bash_completion_legacy.h"
#include "sdk/gen/organizationmanager/saml/saml.h"
#include "sdk/sdkresolvers/name_kinds.h"
#include "zarvok/cloud/organizationmanager/v1/saml/certificate_service.oru.pb.h"

namespace cli::public_::organizationmanager {

namespace {

using fendral::errors::Error;
using fendral::errors::Result;
using framework::Args;
using framework::Command;
using framework::Context;
using framework::Deps;
namespace rc = resourcecmd;
namespace saml = ::zarvok::cloud::organizationmanager::v1::saml;
using saml::Certificate;
using saml::CertificateServiceClient;

constexpr const char* kService = "zarvok.cloud.organizationmanager.v1.saml.CertificateService.";

// The federation id of the command that asks, as resolved so far.
using getFederationID = std::function<std::string()>;

// The certificate kind, looked up within the federation `federation_id`
// gives at the time a resolver is made.
std::unique_ptr<resolver::Description> CertificateDescription(getFederationID federation_id) {
  return std::make_unique<resolver::Description>(resolver::Description{
      .Args = resolver::SimpleArgNames("certificate"),
      .NameDescription = "Name of the certificate.",
      .IDDescription = "ID of the certificate.",
      .GetByNameResolver =
          [federation_id](const config::Config&, std::string* out, const std::string& name) {
            return sdk::sdkresolvers::OrganizationSamlCertificateResolver(
                name, {sdk::sdkresolvers::Out(out), sdk::sdkresolvers::FederationID(federation_id())});
          },
      .GetByIDResolver =
          [federation_id](std::string* out, const std::string& id) {
            return resolver::OrganizationSamlCertificateArgResolver(
                id, {sdk::sdkresolvers::Out(out), sdk::sdkresolvers::FederationID(federation_id())});
          },
  });
}

void RegisterCertificateTable() {
  encoder::MustRegisterTableEncoder<Certificate>({
      {"ID", [](const Certificate& c) { return c.id(); }},
      {"NAME", [](const Certificate& c) { return c.name(); }},
      {"DESCRIPTION", [](const Certificate& c) { return c.description(); }},
      // The time message as it stands, not formatted as a date.
      {"CREATED_AT", encoder::AsMessage(&Certificate::has_created_at, &Certificate::created_at)},
  });
}

using resolver::ResolveAll;

// The federation flags of a command: --federation-id, --federation-name.
class FederationFlagCommand : public framework::BindRunner {
 protected:
  void BindFederationFlag(pkg::cmdline::FlagSet& fs) {
    flags::CommandLineFlags set(fs);
    federation_ = FederationDescription().BindFlag(set);
  }
  // SDK, configuration, then the federation flag in a lookup of its own.
  // `before_lookup` runs once the federation flag's own refusal is told and
  // before the federation is looked up: what the command can tell without
  // it (what the lookups that need its id refuse, a file's content).
  Error StartAndResolveFederation(const Context& ctx, Deps& deps, bool optional,
                                  const std::function<Error()>& before_lookup = nullptr) {
    ORU_RETURN_IF_ERROR(run_.Load(ctx, deps));
    std::vector<resolver::Option> options;
    if (optional) options.push_back(resolver::Optional());
    std::vector<resolver::ResolverPtr> resolvers;
    resolvers.push_back(federation_->Resolver(run_.config, options));
    ORU_RETURN_IF_ERROR(resolver::Refusals(resolvers));
    if (before_lookup) ORU_RETURN_IF_ERROR(before_lookup());
    return ResolveAll(ctx, *run_.sdk, resolvers);
  }
  CertificateServiceClient Client() { return run_.sdk->OrganizationManagerSAML().Certificate(); }

  RunStart run_;
  std::shared_ptr<resolver::Flag> federation_;
};

// One certificate within the optional federation.
class CertificateArgCommand : public FederationFlagCommand {
 protected:
  void BindCertificate(pkg::cmdline::FlagSet& fs) {
    BindFederationFlag(fs);
    description_ = CertificateDescription([this] { return federation_->ID(); });
    flags::CommandLineFlags set(fs);
    certificate_ = description_->BindArg(set);
  }
  // `before_lookup` as for StartAndResolveFederation, once the
  // certificate's flags are told too.
  Error StartAndResolve(const Context& ctx, Deps& deps, const Args& args,
                        const std::function<Error()>& before_lookup = nullptr) {
    // The certificate's lookup needs the federation's id: one is made and
    // asked what it refuses before the federation is looked up, never run.
    auto certificate = [&] {
      std::vector<resolver::ResolverPtr> resolvers;
      resolvers.push_back(certificate_->Resolver(run_.config, args));
      return resolvers;
    };
    ORU_RETURN_IF_ERROR(StartAndResolveFederation(ctx, deps, /*optional=*/true, [&]() -> Error {
      ORU_RETURN_IF_ERROR(resolver::Refusals(certificate()));
      return before_lookup ? before_lookup() : nullptr;
    }));
    return ResolveAll(ctx, *run_.sdk, certificate());
  }

  std::unique_ptr<resolver::Description> description_;
  std::shared_ptr<resolver::Arg> certificate_;
};

// Any number of certificates within the optional federation.
class CertificateArgsCommand : public FederationFlagCommand {
 protected:
  void BindCertificates(pkg::cmdline::FlagSet& fs) {
    BindFederationFlag(fs);
    description_ = CertificateDescription([this] { return federation_->ID(); });
    flags::CommandLineFlags set(fs);
    certificates_.FlagArg = description_->BindArg(set);
  }
  Result<std::vector<std::string>> StartAndResolve(const Context& ctx, Deps& deps, const Args& args) {
    // The lookups of a copy of the certificates' argument are asked what
    // they refuse before the federation is looked up: those of the argument
    // itself are made once, with the federation's id.
    ORU_RETURN_IF_ERROR(StartAndResolveFederation(ctx, deps, /*optional=*/true, [&] {
      resolver::MultipleObjectsArg probe{.FlagArg = certificates_.FlagArg};
      return resolver::Refusals(probe.Resolver(run_.config, args));
    }));
    ORU_RETURN_IF_ERROR(ResolveAll(ctx, *run_.sdk, certificates_.Resolver(run_.config, args)));
    return certificates_.IDs();
  }

  std::unique_ptr<resolver::Description> description_;
  resolver::MultipleObjectsArg certificates_;
};

class CertificateGet : public CertificateArgsCommand, public resourcecmd::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override { BindCertificates(fs); }

  Result<encoder::Value> Run(const Context& ctx, Deps& deps, const Args& args) override {
    ORU_ASSIGN_OR_RETURN(std::vector<std::string> ids, StartAndResolve(ctx, deps, args));
    std::vector<Certificate> found;
    for (const std::string& id : ids) {
      saml::GetCertificateRequest req;
      req.set_certificate_id(id);
      ORU_ASSIGN_OR_RETURN(Certificate certificate, Client().Get(ctx, req));
      found.push_back(std::move(certificate));
    }
    if (found.size() == 1) return encoder::Value::Of(found.front());
    return encoder::Value::List(found);
  }

  std::vector<resourcecmd::MethodUse> Uses() const override {
    return {{.method = std::string(kService) + "Get", .request_fields = {"certificate_id"}}};
  }
};

class CertificateCreate : public FederationFlagCommand, public resourcecmd::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    BindFederationFlag(fs);
    name_.BindFlags(fs, "A name of the certificate.");
    fs.String(&description_, "description", "", "", "Specifies a textual description of the certificate.");
    fs.String(&certificate_file_, "certificate-file", "", "",
              "Path to X.509 certificate file to associate with selected federation.");
    syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const Context& ctx, Deps& deps, const Args& args) override {
    saml::CreateCertificateRequest req;
    // The name and the file are read and checked before the federation is
    // looked up.
    ORU_RETURN_IF_ERROR(StartAndResolveFederation(ctx, deps, /*optional=*/false, [&]() -> Error {
      ORU_RETURN_IF_ERROR(name_.Parse(args));
      if (certificate_file_.empty()) return nullptr;
      ORU_ASSIGN_OR_RETURN(*req.mutable_data(),
                           metadata::LoadFlagFileText({.flag = "certificate-file",
                                                       .path = certificate_file_,
                                                       .fills = req.GetDescriptor()->FindFieldByName("data")},
                                                      pkg::fs::InputKind::kKeyOrCertificate));
      return nullptr;
    }));
    req.set_federation_id(federation_->ID());
    req.set_name(name_.Value());
    req.set_description(description_);
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(Client().Create(ctx, req));
  }

  std::vector<resourcecmd::MethodUse> Uses() const override {
    return {{.method = std::string(kService) + "Create",
             .request_fields = {"federation_id", "name", "description", "data"},
             .fills = {{"description", "description"}}}};
  }

 private:
  argname::ArgName name_;
  std::string description_;
  std::string certificate_file_;
  opwait::Syncer syncer_ = opwait::Syncer::For<Certificate>();
};

class CertificateUpdate : public CertificateArgCommand, public resourcecmd::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    BindCertificate(fs);
    rows_.BindFlags(fs, Method());
    fs.String(&certificate_file_, "certificate-file", "", "",
              "Path to X.509 certificate file to associate with selected federation.");
    (void)fs.SetAnnotation("certificate-file", pkg::cmdline::kBashCompFilenameExt, {"pem", "crt"});
    syncer_.BindFlags(fs);
    mask_ = flags::MaskFlagSet(fs);
  }

  Result<encoder::Value> Run(const Context& ctx, Deps& deps, const Args& args) override {
    saml::UpdateCertificateRequest req;
    // The mask comes first: a command with nothing to change touches nothing.
    ORU_ASSIGN_OR_RETURN(*req.mutable_update_mask(), mask_.UpdateMaskFromFlags(MaskTable(), req));
    // The file is read and checked before anything is looked up.
    ORU_RETURN_IF_ERROR(StartAndResolve(ctx, deps, args, [&]() -> Error {
      if (certificate_file_.empty()) return nullptr;
      ORU_ASSIGN_OR_RETURN(*req.mutable_data(),
                           metadata::LoadFlagFileText({.flag = "certificate-file",
                                                       .path = certificate_file_,
                                                       .fills = req.GetDescriptor()->FindFieldByName("data")},
                                                      pkg::fs::InputKind::kKeyOrCertificate));
      return nullptr;
    }));
    req.set_certificate_id(certificate_->ID());
    ORU_RETURN_IF_ERROR(rows_.Apply(req));
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(Client().Update(ctx, req));
  }

  std::vector<resourcecmd::MethodUse> Uses() const override {
    resourcecmd::MethodUse use{
        .method = Method(), .request_fields = {"certificate_id", "update_mask", "data"}, .typed_fields = rows_.Typed()};
    for (const auto& path : rows_.Paths()) use.request_fields.push_back(path);
    for (const auto& [flag, path] : MaskTable()) use.mask.emplace_back(flag, path);
    return {use};
  }

 private:
  static std::string Method() { return std::string(kService) + "Update"; }

  // The rows' paths and the file's.
  flags::MaskTable MaskTable() const {
    flags::MaskTable table = rows_.MaskTable();
    table["certificate-file"] = "data";
    return table;
  }

  resourcecmd::pieces::FieldValues rows_{
      {{.flag = "new-name", .usage = "A new name of the certificate.", .path = "name"},
       {.flag = "description", .usage = "Specifies a textual description of the certificate."}}};
  std::string certificate_file_;
  opwait::Syncer syncer_ = opwait::Syncer::For<Certificate>();
  flags::MaskFlagSet mask_;
};

class CertificateDelete : public CertificateArgsCommand, public resourcecmd::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    BindCertificates(fs);
    syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const Context& ctx, Deps& deps, const Args& args) override {
    ORU_ASSIGN_OR_RETURN(std::vector<std::string> ids, StartAndResolve(ctx, deps, args));
    ORU_ASSIGN_OR_RETURN(auto requests,
                         resourcecmd::EachRequest<saml::DeleteCertificateRequest>(ids, "certificate_id"));
    return resourcecmd::DeleteEach(ctx, deps, args, requests, syncer_, [&](const saml::DeleteCertificateRequest& req) {
      return Client().Delete(ctx, req);
    });
  }

  std::vector<resourcecmd::MethodUse> Uses() const override {
    return {{.method = std::string(kService) + "Delete", .request_fields = {"certificate_id"}}};
  }

 private:
  opwait::Syncer syncer_;
};

class CertificateListOperations : public CertificateArgCommand, public resourcecmd::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    BindCertificate(fs);
    limit_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const Context& ctx, Deps& deps, const Args& args) override {
    ORU_RETURN_IF_ERROR(StartAndResolve(ctx, deps, args));
    saml::ListCertificateOperationsRequest req;
    req.set_certificate_id(certificate_->ID());
    ORU_ASSIGN_OR_RETURN(auto operations, Client().CertificateOperationsIterator(ctx, req).Take(limit_.Limit));
    return encoder::Value::List(operations);
  }

  std::vector<resourcecmd::MethodUse> Uses() const override {
    return {{.method = std::string(kService) + "ListOperations",
             .request_fields = {"certificate_id"},
             .reply_fields = {"operations"}}};
  }

 private:
  listcmd::LimitFlag limit_;
};

const resourcecmd::Kind& CertificateKind() {
  static const resourcecmd::Kind* const kKind = new resourcecmd::Kind{
      .service = "zarvok.cloud.organizationmanager.v1.saml.CertificateService",
      .id_field = "certificate_id",
      .resource = "zarvok.cloud.organizationmanager.v1.saml.Certificate",
  };
  return *kKind;
}

}  // namespace

Command certificateCommand() {
  RegisterCertificateTable();
  const rc::UseWords words = rc::NameOrID("CERTIFICATE");
  return Command{
      .use = "certificate",
      .aliases = {"certificates"},
      .short_help = "Manage certificates for the SAML-compatible identity federation",
      .sub_commands =
          {
              rc::GetLeaf(words, "Show information about the specified certificate",
                          std::make_shared<CertificateGet>()),
              rc::ListLeaf("List certificates",
                  resourcecmd::List(
                      CertificateKind(),
                      {.items_field = "certificates",
                       .references = {{.description = &FederationDescription(), .path = "federation_id"}}})),
              rc::CreateLeaf(words, "Create a certificate", std::make_shared<CertificateCreate>()),
              rc::UpdateLeaf(words, "Update the specified certificate", std::make_shared<CertificateUpdate>()),
              rc::DeleteLeaf(words, "Delete the specified certificate", std::make_shared<CertificateDelete>()),
              Command{
                  .use = "list-operations " + words.one + " [Flags...] [Global Flags...]",
                  .short_help = "List operations for the specified certificate",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = std::make_shared<CertificateListOperations>(),
              },
          },
  };
}

}  // namespace cli::public_::organizationmanager
