#include "api/orupendpoints/well_known.h"

#include <map>
#include <vector>

#include "api/orupendpoints/tables.h"

namespace api::orupendpoints {
namespace {

using Registry = std::map<std::string, wellKnownEndpointDescriptor, std::less<>>;

Registry* BuildRegistry() {
  stableEndpoints stable;
  unstableEndpoints unstable;
  auto* r = new Registry;
  (*r)["prod"] = {"cloud.zarvok.net", unstable.Prod(), stable.Prod(), "auth.cloud.zarvok.net"};
  (*r)["preprod"] = {"cloud-preprod.zarvok.net", unstable.PreProd(), stable.PreProd(), "auth.cloud-preprod.zarvok.net"};
  (*r)["testing"] = {"cloud-testing.zarvok.net", unstable.Testing(), nullptr, "auth.cloud-testing.zarvok.net"};
  (*r)["cloudvm"] = {"cloudvm.zarvok.net", unstable.CloudVM(), nullptr, ""};
  (*r)["internal-prod"] = {"zarvok-team.net", unstable.InternalProd(), nullptr, ""};
  (*r)["internal-prestable"] = {"prestable.zarvok-team.net", unstable.InternalPrestable(), nullptr, ""};
  (*r)["internal-dev"] = {"dev.zarvok-team.net", unstable.InternalDev(), nullptr, ""};
  (*r)["zarvok"] = {"zarvok-team.net", unstable.Zarvok(), nullptr, ""};
  (*r)["hw-blue-lab"] = {"hw-blue.cloud-lab.zarvok.net", unstable.HwBlueLab(), nullptr,
                         "auth.hw-blue.cloud-lab.zarvok.net:9090"};
  (*r)["quenby"] = {"cloud.quenby.net", unstable.Quenby(), stable.Quenby(), "auth.cloud.quenby.net"};
  (*r)["drovik"] = {"cloud.drovik.net", unstable.Drovik(), stable.Drovik(), "auth.cloud.drovik.net"};
  (*r)["sorvel"] = {"cloud.sorvel.net", unstable.Sorvel(), nullptr, "auth.cloud.sorvel.net"};
  (*r)["ulvane"] = {"cloud.ulvane.net", unstable.Ulvane(), nullptr, "auth.cloud.ulvane.net"};
  (*r)["brevane-aws-prod"] = {"brevane-aws.zarvok.net", unstable.BrevaneAwsProd(), nullptr,
                              "auth.brevane-aws.zarvok.net"};
  (*r)["brevane-aws-preprod"] = {"brevane-aws-preprod.zarvok.net", unstable.BrevaneAwsPreprod(), nullptr,
                                 "auth.brevane-aws-preprod.zarvok.net"};
  return r;
}

const Registry& wellKnownEndpoints() {
  static const Registry* registry = BuildRegistry();
  return *registry;
}

}  // namespace

orupsdk::ORUPPrefixToEndpoint BuildTable(std::span<const TableEntry> rows) {
  orupsdk::ORUPPrefixToEndpoint table;
  for (const auto& row : rows) {
    auto params = std::make_shared<orupsdk::EndpointParams>();
    params->Addr = row.addr;
    if (row.option == EntryOption::kSkipTLSVerify) params->Append({orupsdk::SkipTLSVerify()});
    if (row.option == EntryOption::kPlaintext) params->Append({orupsdk::Plaintext()});
    table[row.prefix] = std::move(params);
  }
  return table;
}

const wellKnownEndpointDescriptor* WellKnownEndpoint(std::string_view environment) {
  const auto& registry = wellKnownEndpoints();
  auto it = registry.find(environment);
  return it == registry.end() ? nullptr : &it->second;
}

std::string WellKnownEnvironmentDomain(std::string_view environment) {
  const auto* record = WellKnownEndpoint(environment);
  return record ? record->domain : "";
}

const std::vector<std::string>& WellKnownEnvironmentNames() {
  static const auto* names = new std::vector<std::string>{"prod",         "preprod",          "testing",
                                                          "cloudvm",      "internal-prod",    "internal-prestable",
                                                          "internal-dev", "zarvok",           "hw-blue-lab",
                                                          "quenby",       "drovik",           "sorvel",
                                                          "ulvane",       "brevane-aws-prod", "brevane-aws-preprod"};
  return *names;
}

}  // namespace api::orupendpoints
