// How registries, devices and brokers are named on the command line: by id,
// or by name in the profile's folder (a device's name across all the
// folder's registries).
#include "cli/pkg/cmdcommon/descriptions/folder_kind.h"
#include "cli/pkg/public/iot/resource_commands.h"
#include "cli/pkg/resolver/combinators.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::public_::iot {

namespace {

resolver::Description* NewDescription(const std::string& kind, const std::string& word,
                                      const sdk::sdkresolvers::NameResolverConstructor& by_name,
                                      resolver::IDResolverConstructor by_id) {
  return new resolver::Description(
      cmdcommon::descriptions::FolderKindDescription(kind, word + " name.", word + " id.", by_name, by_id));
}

}  // namespace

const resolver::Description& RegistryDescription() {
  static const resolver::Description* const kDesc = NewDescription(
      "registry", "Registry", sdk::sdkresolvers::DeviceRegistryResolver, resolver::DeviceRegistryArgResolver);
  return *kDesc;
}

const resolver::Description& DeviceDescription() {
  static const resolver::Description* const kDesc =
      NewDescription("device", "Device", sdk::sdkresolvers::DeviceResolver, resolver::DeviceArgResolver);
  return *kDesc;
}

const resolver::Description& BrokerDescription() {
  static const resolver::Description* const kDesc =
      NewDescription("broker", "Broker", sdk::sdkresolvers::BrokerResolver, resolver::BrokerArgResolver);
  return *kDesc;
}

}  // namespace cli::public_::iot
