#include "cli/pkg/cmdcommon/descriptions/folder_kind.h"
#include "cli/pkg/cmdcommon/labels.h"
#include "cli/pkg/encoder/cells.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/public/certificatemanager/commands.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "cli/pkg/resourcecmd/access_bindings.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "sdk/sdkresolvers/name_kinds.h"
#include "zarvok/cloud/certificatemanager/v1/certificate.pb.h"
#include "zarvok/cloud/certificatemanager/v1/certificate_content_service.pb.h"

namespace cli::public_::certificatemanager {

namespace {

namespace cm = ::zarvok::cloud::certificatemanager::v1;
namespace rc = resourcecmd;
using framework::Command;

using cmdcommon::kLabelsUsage;
constexpr const char* kFullUsage = "Also show a list of active challenges to validate domains";

const rc::Kind& CertificateKind() {
  static const rc::Kind* const kKind = new rc::Kind{
      .description = &CertificateDescription(),
      .service = "zarvok.cloud.certificatemanager.v1.CertificateService",
      .id_field = "certificate_id",
      .resource = "zarvok.cloud.certificatemanager.v1.Certificate",
  };
  return *kKind;
}

void RegisterTables() {
  encoder::MustRegisterTableEncoder<cm::Certificate>({
      {"ID", &cm::Certificate::id},
      {"NAME", &cm::Certificate::name},
      {"DOMAINS", encoder::CommaSeparated(&cm::Certificate::domains)},
      {"NOT AFTER", encoder::AsTimestamp(&cm::Certificate::not_after)},
      {"TYPE", &cm::Certificate::type},
      {"STATUS", &cm::Certificate::status},
  });
  encoder::MustRegisterTableEncoder<cm::GetCertificateContentResponse>({
      {"ID", &cm::GetCertificateContentResponse::certificate_id},
      {"CERTIFICATE CHAIN",
       [](const cm::GetCertificateContentResponse& r) {
         return JoinChain({r.certificate_chain().begin(), r.certificate_chain().end()});
       }},
      {"PRIVATE KEY", &cm::GetCertificateContentResponse::private_key},
  });
}

using rc::Leaf;

std::vector<rc::Field> NewCertificateRows() {
  return {{.flag = "description", .usage = "Specifies the textual description of the certificate."},
          {.flag = "labels", .type = rc::ValueType::kStringMap, .usage = kLabelsUsage}};
}

Command CertificateCommand() {
  RegisterTables();
  const rc::Kind& kind = CertificateKind();
  const rc::Scope folder{rc::ScopeSource::kFolder, "folder_id"};
  const auto none = pkg::cmdline::NoArgs();
  const auto at_most_one = pkg::cmdline::MaximumNArgs(1);
  const rc::Field deletion_protection{.flag = "deletion-protection", .type = rc::ValueType::kBool,
                                      .usage = "Protects deletion of certificate."};

  std::vector<rc::Field> create_rows = NewCertificateRows();
  create_rows.push_back({.flag = "chain", .type = rc::ValueType::kFileText,
                         .usage = "Path to PEM file with a chain of the certificate.",
                         .file_error = "Unable to read the file with certificate chain",
                         .file_kind = pkg::fs::InputKind::kKeyOrCertificate});
  create_rows.push_back({.flag = "key", .type = rc::ValueType::kFileText,
                         .usage = "Path to PEM file with a private key of the certificate.", .path = "private_key",
                         .file_error = "Unable to read the file with certificate private key",
                         .file_kind = pkg::fs::InputKind::kKeyOrCertificate});
  create_rows.push_back(deletion_protection);

  std::vector<rc::Field> request_rows = NewCertificateRows();
  request_rows.push_back({.flag = "domains", .type = rc::ValueType::kCommaList,
                          .usage = "Specifies the list of domains of the certificate."});
  request_rows.push_back({.flag = "challenge", .type = rc::ValueType::kEnum,
                          .usage = "Specifies the challenge type to validate ownership of the domains.",
                          .path = "challenge_type", .def = "DNS"});
  request_rows.push_back(deletion_protection);

  const std::vector<rc::Field> update_rows = {
      {.flag = "new-name", .usage = "Specifies the new name of the certificate.", .path = "name"},
      {.flag = "description", .usage = "Specifies the new description of the certificate."},
      {.flag = "labels", .type = rc::ValueType::kStringMap, .usage = "A list of new label KEY=VALUE pairs to update."},
      {.flag = "chain", .type = rc::ValueType::kFileText,
       .usage = "Path to the PEM file with the new certificate chain. Only for imported certificates.",
       .file_kind = pkg::fs::InputKind::kKeyOrCertificate},
      {.flag = "key", .type = rc::ValueType::kFileText,
       .usage = "Path to the PEM file with the new private key. Only for imported certificates.",
       .path = "private_key", .file_kind = pkg::fs::InputKind::kKeyOrCertificate},
      deletion_protection,
      {.flag = "no-deletion-protection", .type = rc::ValueType::kBool,
       .usage = "Remove deletion protection of certificate.", .path = "deletion_protection", .mask_only = true},
  };

  const rc::UseWords words = rc::OneWord("<CERTIFICATE>");
  const std::string one = " " + words.one + rc::kAllFlags;
  return Command{
      .use = "certificate",
      .aliases = {"certificates"},
      .short_help = "Manage certificates",
      .sub_commands = rc::Joined<Command>({
          {
              rc::GetLeaf(words, "Show information about the specified certificate",
                          rc::Get(kind, rc::GetSpec{.view = {kFullUsage, "view"}})),
              Leaf("content " + words.many + rc::kGlobalFlags, {"get-content", "download"},
                   "Download content of the specified certificate: chain and private key", nullptr, ContentCommand()),
              rc::ListLeaf("List certificates in the specified folder", rc::List(kind, {.items_field = "certificates",
                                                                                        .scope = folder,
                                                                                        .paging = rc::Paging::kOnePage,
                                                                                        .view = {kFullUsage, "view"}})),
              Leaf("create [Flags...] [Global Flags...]", {"import"}, "Create an imported certificate", none,
                   rc::Create(kind, {.name_usage = "Specifies the name of the certificate.",
                                     .scope = folder,
                                     .fields = create_rows})),
              Leaf("request [Flags...] [Global Flags...]", {"request-new", "new"}, "Request a managed certificate",
                   none,
                   rc::Create(kind, {.method = "RequestNew",
                                     .name_usage = "Specifies the name of the certificate.",
                                     .scope = folder,
                                     .fields = request_rows})),
              rc::UpdateLeaf(words, "Update the specified certificate",
                             rc::InOrder(rc::Update(kind, {.fields = update_rows,
                                                           .extras = {rc::Conflicting("deletion-protection",
                                                                                      "no-deletion-protection")}}),
                                         {"id", "name", "async"})),
              rc::DeleteLeaf(words, "Delete the specified certificate", rc::Delete(kind, {.response = kind.resource})),
              Leaf("list-operations" + one, {}, "List operations for the specified certificate", at_most_one,
                   rc::ListOperations(kind, "", rc::Paging::kOnePage)),
          },
          rc::AccessBindingCommands(
              kind,
              {.object = words.one, .texts = rc::UsualAccessTexts("certificate"), .paging = rc::Paging::kOnePage}),
      }),
  };
}

}  // namespace

std::string JoinChain(const std::vector<std::string>& chain) {
  std::string out;
  for (const auto& pem : chain) out += pem;
  return out;
}

const resolver::Description& CertificateDescription() {
  static const resolver::Description* const kDesc = new resolver::Description(
      cmdcommon::descriptions::FolderKindDescription("certificate", "Specifies the certificate name.",
                                                     "Specifies the certificate ID.",
                                                     sdk::sdkresolvers::CertificateResolver,
                                                     resolver::CertificateArgResolver));
  return *kDesc;
}

Command CMD() {
  return Command{
      .use = "certificate-manager",
      .aliases = {"cm"},
      .short_help = "Manage Certificate Manager resources",
      .make_sub_commands = [] { return std::vector<Command>{CertificateCommand()}; },
  };
}

}  // namespace cli::public_::certificatemanager
