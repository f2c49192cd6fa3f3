// iot device: the devices of registries, their topic aliases, certificates
// and passwords.

#include "cli/pkg/encoder/cells.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/public/iot/owner_items.h"
#include "cli/pkg/public/iot/request_parts.h"
#include "cli/pkg/public/iot/resource_commands.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "zarvok/cloud/iot/devices/v1/device.pb.h"

namespace cli::public_::iot {

namespace {

using framework::Command;
namespace rc = resourcecmd;
namespace devices = ::zarvok::cloud::iot::devices::v1;

const rc::Kind& DeviceKind() {
  static const rc::Kind* const kKind = new rc::Kind{
      .description = &DeviceDescription(),
      .service = "zarvok.cloud.iot.devices.v1.DeviceService",
      .id_field = "device_id",
      .resource = "zarvok.cloud.iot.devices.v1.Device",
  };
  return *kKind;
}

void RegisterDeviceTables() {
  encoder::MustRegisterTableEncoder<devices::Device>({
      {"ID", [](const devices::Device& d) { return d.id(); }},
      {"NAME", [](const devices::Device& d) { return d.name(); }},
  });
  encoder::MustRegisterTableEncoder<devices::DeviceCertificate>({
      {"FINGERPRINT", [](const devices::DeviceCertificate& c) { return c.fingerprint(); }},
      {"CREATED AT", [](const devices::DeviceCertificate& c) { return encoder::PrintTimestamp(c.created_at()); }},
  });
  encoder::MustRegisterTableEncoder<devices::DevicePassword>({
      {"ID", [](const devices::DevicePassword& p) { return p.id(); }},
      {"CREATED AT", [](const devices::DevicePassword& p) { return encoder::PrintTimestamp(p.created_at()); }},
  });
}

Owner DeviceOwner() {
  return {.word = "device",
          .group = "IoT device",
          .description = &DeviceDescription(),
          .id_field = "device_id",
          .certificate = "zarvok.cloud.iot.devices.v1.DeviceCertificate",
          .resolve_first = true};
}

// The devices of one registry are listed and made there.
std::vector<rc::Reference> InRegistry() {
  return {{.description = &RegistryDescription(), .path = "registry_id"}};
}

const char kAliasesUsage[] = "A list of ALIAS=TOPIC_PREFIX pairs to add.";

// The device's alias map, edited as labels are: read, changed on the
// client, written back whole under "topic_aliases".
const cmdcommon::MapFlag kTopicAliases = {.flag = "topic-aliases",
                                          .add_usage = kAliasesUsage,
                                          .remove_usage = "Aliases to remove.",
                                          .path = "topic_aliases"};

}  // namespace

Command DeviceCommand() {
  RegisterDeviceTables();
  const rc::Kind& kind = DeviceKind();
  const rc::UseWords words = rc::NameOrID("DEVICE");
  return Command{
      .use = "device",
      .aliases = {"devices"},
      .short_help = "Manage IoT devices",
      .sub_commands =
          {
              rc::GetLeaf(words, "Show information about specified device",
                          rc::Failing(rc::Get(kind), "unable to get specified device"), rc::kAllFlags),
              rc::ListLeaf("List IoT devices",
                           rc::Failing(rc::List(kind, {.items_field = "devices", .references = InRegistry()}),
                                       "unable to list IoT devices")),
              rc::CreateLeaf(words, "Create new device device",
                  rc::Failing(
                      // The registry first, the certificate file before the aliases.
                      rc::InOrder(
                          rc::Create(kind, {.name_usage = "Name of device.",
                                            .name_after_references = true,
                                            .references = InRegistry(),
                                            .fields = {{.flag = "description", .usage = "Description of device/"},
                                                       {.flag = "topic-aliases", .type = rc::ValueType::kStringMap,
                                                        .usage = kAliasesUsage}},
                                            .extras = {CertificateFile("Path to X.509 certificate file to associate "
                                                                       "with selected device."),
                                                       CreatePassword()}}),
                          {"registry-id", "registry-name", "name", "description", "certificate-file", rc::kOtherFlags}),
                      "unable to create new device")),
              rc::UpdateLeaf(words, "Update specified device",
                  rc::Failing(
                      rc::InOrder(
                          rc::Update(kind,
                                     {.fields = {{.flag = "new-name", .usage = "A new name of device.", .path = "name"},
                                                 {.flag = "description", .usage = "Description of device."},
                                                 {.flag = "topic-aliases",
                                                  .type = rc::ValueType::kStringMap,
                                                  .usage = kAliasesUsage}}}),
                          {"id", "name", "async"}),
                      "unable to update specified device")),
              Command{
                  .use = "logs <" + words.one + "  [Flags...] [Global Flags...]",
                  .short_help = "Show logs for the specified device",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = rc::Logs(kind, {.resource_type = "iot.device",
                                                 .folder_owner_field = "registry_id",
                                                 .folder_owner_method = "zarvok.cloud.iot.devices.v1.RegistryService.Get",
                                                 .failure = "unable to get logs for the specified device",
                                                 .wrap_group_error = true}),
              },
              Command{
                  .use = "add-topic-aliases " + words.one +
                         " --topic-aliases ALIAS=TOPIC[,ALIAS=TOPIC...] [Flags...] [Global Flags...]",
                  .short_help = "Add aliases for topics of specified device",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = rc::Labels(kind, true, kTopicAliases),
              },
              Command{
                  .use = "remove-topic-aliases " + words.one +
                         " --topic-aliases ALIAS[,ALIAS...] [Flags...] [Global Flags...]",
                  .short_help = "Remove aliases for topics of specified device",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = rc::Labels(kind, false, kTopicAliases),
              },
              rc::DeleteLeaf(words, "Delete specified device",
                             rc::Failing(rc::Delete(kind), "unable to delete specified device"), rc::kAllFlags),
              CertificateCommand(kind, DeviceOwner()),
              PasswordCommand(kind, DeviceOwner()),
          },
  };
}

}  // namespace cli::public_::iot
