// iot registry: registries themselves, the topic aliases of their devices.

#include "cli/pkg/cmdcommon/descriptions/account_description.h"
#include "cli/pkg/encoder/cells.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/public/iot/owner_items.h"
#include "cli/pkg/public/iot/request_parts.h"
#include "cli/pkg/public/iot/resource_commands.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "zarvok/cloud/iot/devices/v1/registry.pb.h"

namespace cli::public_::iot {

namespace {

using framework::Command;
namespace rc = resourcecmd;
namespace devices = ::zarvok::cloud::iot::devices::v1;

const rc::Kind& RegistryKind() {
  static const rc::Kind* const kKind = new rc::Kind{
      .description = &RegistryDescription(),
      .service = "zarvok.cloud.iot.devices.v1.RegistryService",
      .id_field = "registry_id",
      .resource = "zarvok.cloud.iot.devices.v1.Registry",
  };
  return *kKind;
}

void RegisterRegistryTables() {
  encoder::MustRegisterTableEncoder<devices::Registry>({
      {"ID", [](const devices::Registry& r) { return r.id(); }},
      {"NAME", [](const devices::Registry& r) { return r.name(); }},
  });
  encoder::MustRegisterTableEncoder<devices::DeviceAlias>({
      {"ALIAS", [](const devices::DeviceAlias& a) { return a.alias(); }},
      {"TOPIC_PREFIX", [](const devices::DeviceAlias& a) { return a.topic_prefix(); }},
      {"DEVICE_ID", [](const devices::DeviceAlias& a) { return a.device_id(); }},
  });
  encoder::MustRegisterTableEncoder<devices::RegistryCertificate>({
      {"FINGERPRINT", [](const devices::RegistryCertificate& c) { return c.fingerprint(); }},
      {"CREATED AT", [](const devices::RegistryCertificate& c) { return encoder::PrintTimestamp(c.created_at()); }},
  });
  encoder::MustRegisterTableEncoder<devices::RegistryPassword>({
      {"ID", [](const devices::RegistryPassword& p) { return p.id(); }},
      {"CREATED AT", [](const devices::RegistryPassword& p) { return encoder::PrintTimestamp(p.created_at()); }},
  });
  encoder::MustRegisterTableEncoder<devices::DataStreamExport>({
      {"ID", [](const devices::DataStreamExport& e) { return e.id(); }},
      {"NAME", [](const devices::DataStreamExport& e) { return e.name(); }},
      {"STREAM", [](const devices::DataStreamExport& e) { return e.stream(); }},
      {"TOPIC FILTER", [](const devices::DataStreamExport& e) { return e.mqtt_topic_filter(); }},
      {"CREATED AT", [](const devices::DataStreamExport& e) { return encoder::PrintTimestamp(e.created_at()); }},
  });
}

Owner RegistryOwner() {
  return {.word = "registry",
          .group = "IoT device registry",
          .description = &RegistryDescription(),
          .id_field = "registry_id",
          .certificate = "zarvok.cloud.iot.devices.v1.RegistryCertificate"};
}

// The stream's service account, looked up as any service account is, under
// flags of its own.
const resolver::Description& StreamServiceAccountDescription() {
  static const resolver::Description* const kDesc = [] {
    auto* d = new resolver::Description(cmdcommon::descriptions::ServiceAccountDescription());
    d->Args = resolver::SimpleArgNames("stream-service-account");
    d->NameDescription = "Service account to be used to write to data stream.";
    d->IDDescription = "Service account to be used to write to data stream.";
    return d;
  }();
  return *kDesc;
}

std::vector<rc::Reference> InRegistry() { return In(RegistryOwner()); }

Command ExportCommand(const rc::Kind& kind) {
  // The stream's account is looked up once the database and the stream are
  // known to be given.
  std::vector<std::shared_ptr<rc::Extra>> add_extras = {
      rc::MustBeGiven({"database", "stream"}),
      BareReference({.description = &StreamServiceAccountDescription(), .path = "service_account_id"})};
  return Command{
      .use = "zvds-export",
      .aliases = {"zvds"},
      .short_help = "Manage IoT device registry ZVDS exports",
      .sub_commands =
          {
              ItemLeaf("list", "List data stream exports associated with specified registry",
                   rc::Failing(rc::List(kind, WholeList("ListDataStreamExports", "data_stream_exports", InRegistry())),
                               "unable to list data stream exports associated with specified registry")),
              ItemLeaf("add", "Add new data stream export to specified registry",
                   rc::Failing(rc::InOrder(rc::Create(kind, {.method = "AddDataStreamExport",
                                                             .name_usage = "Name of data stream export.",
                                                             .references = InRegistry(),
                                                             .fields = {{.flag = "database",
                                                                         .usage = "Data stream database."},
                                                                        {.flag = "stream",
                                                                         .usage = "Data stream name."},
                                                                        {.flag = "mqtt-topic-filter",
                                                                         .usage = "MQTT topic filter."}},
                                                             .extras = std::move(add_extras),
                                                             .response = ""}),
                                           {"registry-id", "registry-name", "name", "database", "stream",
                                            "mqtt-topic-filter"}),
                               "unable to add new data stream export to specified registry")),
              ItemLeaf("delete", "Delete specified data stream export from specified registry",
                   rc::Failing(DeleteItem(kind, "DeleteDataStreamExport", InRegistry(),
                                          {.flag = "ds-export-id",
                                           .usage = "ID of data stream export to be deleted.",
                                           .path = "data_stream_export_id"}),
                               "unable to delete specified data stream export from specified registry")),
          },
  };
}

}  // namespace

Command RegistryCommand() {
  RegisterRegistryTables();
  const rc::Kind& kind = RegistryKind();
  const rc::UseWords words = rc::NameOrID("REGISTRY");
  return Command{
      .use = "registry",
      .aliases = {"registries"},
      .short_help = "Manage IoT registries",
      .sub_commands =
          {
              rc::GetLeaf(words, "Show information about specified registry",
                          rc::Failing(rc::Get(kind), "unable to get specified registry"), rc::kAllFlags),
              rc::ListLeaf("List IoT registries",
                  rc::Failing(
                      rc::List(kind, {.items_field = "registries", .scope = {rc::ScopeSource::kFolder, "folder_id"}}),
                      "unable to list IoT registries")),
              rc::CreateLeaf(words, "Create new device registry",
                  rc::Failing(
                      rc::Create(kind,
                                 {.name_usage = "Name of registry.",
                                  .scope = {rc::ScopeSource::kFolder, "folder_id"},
                                  .fields = {{.flag = "description", .usage = "Description of registry/"},
                                             {.flag = "labels", .type = rc::ValueType::kStringMap,
                                              .usage = kLabelsUsage}},
                                  .extras = {CertificateFile("Path to X.509 certificate file to associate with "
                                                             "selected registry."),
                                             CreatePassword(), LogOptionsFlags("registry")}}),
                      "unable to create new device registry")),
              rc::UpdateLeaf(words, "Update specified registry",
                  rc::Failing(
                      rc::InOrder(
                          rc::Update(
                              kind,
                              {.fields = {{.flag = "new-name", .usage = "A new name of registry.", .path = "name"},
                                          {.flag = "description", .usage = "Description of registry."},
                                          {.flag = "labels", .type = rc::ValueType::kStringMap, .usage = kLabelsUsage}},
                               .extras = {LogOptionsFlags("registry")}}),
                          {rc::kOtherFlags, "id", "name", "async"}),
                      "unable to update specified registry")),
              Command{
                  .use = "logs " + words.one + "  [Flags...] [Global Flags...]",
                  .short_help = "Show logs for the specified registry",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = rc::Logs(kind, {.resource_type = "iot.registry",
                                                 .failure = "unable to get logs for the specified registry"}),
              },
              Command{
                  .use = "add-labels " + words.one + " --labels KEY=VALUE[,KEY=VALUE...] [Flags...] [Global Flags...]",
                  .short_help = "Add labels to specified registry",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = rc::Labels(kind, true),
              },
              Command{
                  .use = "remove-labels " + words.one + " --labels KEY,[KEY...] [Flags...] [Global Flags...]",
                  .short_help = "Remove labels from specified registry",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = rc::Labels(kind, false),
              },
              rc::DeleteLeaf(words, "Delete specified registry",
                             rc::Failing(rc::Delete(kind), "unable to delete specified registry"), rc::kAllFlags),
              Command{
                  .use = "list-device-topic-aliases " + words.one + " [Flags...] [Global Flags...]",
                  .short_help = "List all topic aliases set for devices in this registry",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner =
                      rc::Failing(rc::InOrder(rc::ListItems(kind, {.method = "ListDeviceTopicAliases",
                                                                   .items_field = "aliases",
                                                                   .paging = rc::Paging::kOnePage}),
                                              {"limit"}),
                                  "unable to list all topic aliases set for devices in this registry"),
              },
              CertificateCommand(kind, RegistryOwner()),
              PasswordCommand(kind, RegistryOwner()),
              ExportCommand(kind),
          },
  };
}

}  // namespace cli::public_::iot
