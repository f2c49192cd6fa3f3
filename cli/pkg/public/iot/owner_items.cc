#include "cli/pkg/public/iot/owner_items.h"

#include "cli/pkg/public/iot/request_parts.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"

namespace cli::public_::iot {

namespace rc = resourcecmd;
using framework::Command;

std::vector<rc::Reference> In(const Owner& owner) {
  return {{.description = owner.description, .path = owner.id_field}};
}

rc::ListSpec WholeList(const std::string& method, const std::string& items, std::vector<rc::Reference> refs) {
  return {.method = method, .items_field = items, .references = std::move(refs), .paging = rc::Paging::kWhole};
}

Command ItemLeaf(const std::string& verb, const std::string& short_help, std::shared_ptr<framework::BindRunner> runner) {
  return Command{
      .use = verb + " [Flags...] [Global Flags...]",
      .short_help = short_help,
      .args = pkg::cmdline::NoArgs(),
      .bind_runner = std::move(runner),
  };
}

std::shared_ptr<framework::BindRunner> DeleteItem(const rc::Kind& kind, const std::string& method,
                                                  std::vector<rc::Reference> refs, rc::Field item) {
  std::string flag = item.flag;
  return rc::Create(kind, {.method = method,
                           .references = std::move(refs),
                           .fields = {std::move(item)},
                           .extras = {rc::MustBeGiven({flag})},
                           .response = ""});
}

namespace {

// The leaf's short help, and behind "unable to" in lower case the first line
// of each of its failures.
Command FailingLeaf(const std::string& verb, const std::string& short_help,
                    std::shared_ptr<framework::BindRunner> runner) {
  std::string message = short_help;
  message[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(message[0])));
  return ItemLeaf(verb, short_help, rc::Failing(std::move(runner), "unable to " + message));
}

}  // namespace

Command CertificateCommand(const rc::Kind& kind, const Owner& owner) {
  const std::string& w = owner.word;
  return Command{
      .use = "certificate",
      .aliases = {"certificates"},
      .short_help = "Manage " + owner.group + " certificates",
      .sub_commands =
          {
              FailingLeaf("list", "List certificates associated with specified " + w,
                          rc::List(kind, WholeList("ListCertificates", "certificates", In(owner)))),
              FailingLeaf("add", "Add new certificate to specified " + w,
                          rc::Create(kind, {.method = "AddCertificate",
                                            .references = In(owner),
                                            .extras = {CertificateData(
                                                "Path to X.509 certificate file to associate with selected " + w + ".",
                                                owner.resolve_first)},
                                            .response = owner.certificate})),
              FailingLeaf("delete", "Delete specified certificate from " + w,
                          DeleteItem(kind, "DeleteCertificate", In(owner),
                                     {.flag = "fingerprint", .usage = "Fingerprint of certificate to be deleted."})),
          },
  };
}

Command PasswordCommand(const rc::Kind& kind, const Owner& owner) {
  const std::string& w = owner.word;
  return Command{
      .use = "password",
      .aliases = {"passwords"},
      .short_help = "Manage " + owner.group + " passwords",
      .sub_commands =
          {
              FailingLeaf("list", "List passwords associated with specified " + w,
                          rc::List(kind, WholeList("ListPasswords", "passwords", In(owner)))),
              FailingLeaf("add", "Add new password to specified " + w,
                          rc::Create(kind, {.method = "AddPassword",
                                            .references = In(owner),
                                            .extras = {AddPassword()},
                                            .response = ""})),
              FailingLeaf("delete", "Delete specified password from specified " + w,
                          DeleteItem(kind, "DeletePassword", In(owner),
                                     {.flag = "password-id", .usage = "ID of password to be deleted."})),
          },
  };
}

}  // namespace cli::public_::iot
