// iot broker: brokers, their certificates and passwords.

#include "cli/pkg/encoder/cells.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/public/iot/owner_items.h"
#include "cli/pkg/public/iot/request_parts.h"
#include "cli/pkg/public/iot/resource_commands.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "zarvok/cloud/iot/broker/v1/broker.pb.h"

namespace cli::public_::iot {

namespace {

using framework::Command;
namespace rc = resourcecmd;
namespace broker = ::zarvok::cloud::iot::broker::v1;

// One description of the broker service for all the commands built below, so the service name and
// the broker_id field are stated once for get, list, create, update, labels, delete, logs,
// certificates and passwords.
const rc::Kind& BrokerKind() {
  // Allocated once and never freed: a reference to it stays good up to process exit, even while
  // other statics are being destroyed.
  static const rc::Kind* const kKind = new rc::Kind{
      .description = &BrokerDescription(),
      .service = "zarvok.cloud.iot.broker.v1.BrokerService",
      .id_field = "broker_id",
      .resource = "zarvok.cloud.iot.broker.v1.Broker",
  };
  return *kKind;
}

// Ties three message types to their text columns. A column is a header and a function from the
// message to a string, so a new column needs no other change here.
void RegisterBrokerTables() {
  // Labels and description have no column, so a broker's text row shows its id and name alone.
  encoder::MustRegisterTableEncoder<broker::Broker>({
      {"ID", [](const broker::Broker& b) { return b.id(); }},
      {"NAME", [](const broker::Broker& b) { return b.name(); }},
  });
  // A certificate's row is identified by its fingerprint, where brokers and passwords show an id.
  encoder::MustRegisterTableEncoder<broker::BrokerCertificate>({
      {"FINGERPRINT", [](const broker::BrokerCertificate& c) { return c.fingerprint(); }},
      {"CREATED AT", [](const broker::BrokerCertificate& c) { return encoder::PrintTimestamp(c.created_at()); }},
  });
  // The row tells passwords apart by id and creation time; no column carries a password's value.
  encoder::MustRegisterTableEncoder<broker::BrokerPassword>({
      {"ID", [](const broker::BrokerPassword& p) { return p.id(); }},
      {"CREATED AT", [](const broker::BrokerPassword& p) { return encoder::PrintTimestamp(p.created_at()); }},
  });
}

// What the certificate and password subgroups are told about the resource that owns their items.
// It repeats the description and the broker_id field of BrokerKind, so the two must change
// together.
Owner BrokerOwner() {
  return {.word = "broker",
          .group = "IoT broker",
          .description = &BrokerDescription(),
          .id_field = "broker_id",
          .certificate = "zarvok.cloud.iot.broker.v1.BrokerCertificate"};
}

}  // namespace

// Builds the broker subtree from generic runners, each configured by the kind plus its own
// options. Most leaves wrap their runner in rc::Failing with a message for that action; logs
// passes its message as an option instead, and the two label commands give none.
Command BrokerCommand() {
  // Comes before the tree is built, so the tables are in place by the time a command has a broker,
  // certificate or password to print.
  RegisterBrokerTables();
  const rc::Kind& kind = BrokerKind();
  // The shared wording for naming a broker; the label and logs commands, which write their use
  // line by hand, splice in words.one so that their help matches the other leaves.
  const rc::UseWords words = rc::NameOrID("BROKER");
  // List and create both take their scope from the folder and send it as folder_id. In update,
  // --new-name needs an explicit path because it sets the field "name", while --name is one of the
  // flags that InOrder puts first. The label commands share one runner, where true adds and false
  // removes. Their limit of one argument also lets zero through, so the count does not catch a
  // missing broker. The limit of three for logs covers the broker, SINCE and FILTER.
  return Command{
      .use = "broker",
      .aliases = {"brokers"},
      .short_help = "Manage IoT brokers",
      .sub_commands =
          {
              rc::GetLeaf(words, "Show information about specified broker",
                          rc::Failing(rc::Get(kind), "unable to get specified broker"), rc::kAllFlags),
              rc::ListLeaf("List IoT brokers",
                  rc::Failing(
                      rc::List(kind, {.items_field = "brokers", .scope = {rc::ScopeSource::kFolder, "folder_id"}}),
                      "unable to list IoT brokers")),
              rc::CreateLeaf(words, "Create new broker",
                  rc::Failing(
                      rc::Create(kind,
                                 {.name_usage = "Name of broker.",
                                  .scope = {rc::ScopeSource::kFolder, "folder_id"},
                                  .fields = {{.flag = "description", .usage = "Description of broker/"},
                                             {.flag = "labels", .type = rc::ValueType::kStringMap,
                                              .usage = kLabelsUsage}},
                                  .extras = {CertificateFile("Path to X.509 certificate file to associate with "
                                                             "selected broker."),
                                             CreatePassword(), LogOptionsFlags("broker")}}),
                      "unable to create new broker")),
              rc::UpdateLeaf(words, "Update specified broker",
                  rc::Failing(
                      rc::InOrder(
                          rc::Update(
                              kind,
                              {.fields = {{.flag = "new-name", .usage = "A new name of broker.", .path = "name"},
                                          {.flag = "description", .usage = "Description of broker."},
                                          {.flag = "labels", .type = rc::ValueType::kStringMap, .usage = kLabelsUsage}},
                               .extras = {LogOptionsFlags("broker")}}),
                          {"id", "name", "async"}),
                      "unable to update specified broker")),
              Command{
                  .use = "add-labels " + words.one + " --labels KEY=VALUE[,KEY=VALUE...] [Flags...] [Global Flags...]",
                  .short_help = "Add labels to specified broker",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = rc::Labels(kind, true),
              },
              Command{
                  .use = "remove-labels " + words.one + " --labels KEY,[KEY...] [Flags...] [Global Flags...]",
                  .short_help = "Remove labels from specified broker",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = rc::Labels(kind, false),
              },
              rc::DeleteLeaf(words, "Delete specified broker",
                             rc::Failing(rc::Delete(kind), "unable to delete specified broker"), rc::kAllFlags),
              Command{
                  .use = "logs " + words.one + " [SINCE] [FILTER] [Flags...] [Global Flags...]",
                  .short_help = "Show logs for the specified broker",
                  .args = pkg::cmdline::MaximumNArgs(3),
                  .bind_runner = rc::Logs(kind, {.resource_type = "iot.broker",
                                                 .since_and_filter_args = true,
                                                 .failure = "unable to get logs for the specified broker"}),
              },
              CertificateCommand(kind, BrokerOwner()),
              PasswordCommand(kind, BrokerOwner()),
          },
  };
}

}  // namespace cli::public_::iot
