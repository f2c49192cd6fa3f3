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
  (*r)["prod"] = {"prod.zarvok.example", unstable.Prod(), stable.Prod(), "sign-in.prod.zarvok.example"};
  (*r)["preprod"] = {"preprod.zarvok.example", unstable.PreProd(), stable.PreProd(), "sign-in.preprod.zarvok.example"};
  (*r)["testing"] = {"testing.zarvok.example", unstable.Testing(), nullptr, "sign-in.testing.zarvok.example"};
  (*r)["cloudvm"] = {"cloudvm.zarvok.example", unstable.CloudVM(), nullptr, ""};
  (*r)["internal-prod"] = {"internal-prod.zarvok.example", unstable.InternalProd(), nullptr, ""};
  (*r)["internal-prestable"] = {"internal-prestable.zarvok.example", unstable.InternalPrestable(), nullptr, ""};
  (*r)["internal-dev"] = {"internal-dev.zarvok.example", unstable.InternalDev(), nullptr, ""};
  (*r)["zarvok"] = {"internal-prod.zarvok.example", unstable.Zarvok(), nullptr, ""};
  (*r)["hw-blue-lab"] = {"hw-blue-lab.zarvok.example", unstable.HwBlueLab(), nullptr,
                         "sign-in.hw-blue-lab.zarvok.example:9090"};
  (*r)["quenby"] = {"quenby.example", unstable.Quenby(), stable.Quenby(), "sign-in.quenby.example"};
  (*r)["drovik"] = {"drovik.example", unstable.Drovik(), stable.Drovik(), "sign-in.drovik.example"};
  (*r)["sorvel"] = {"sorvel.example", unstable.Sorvel(), nullptr, "sign-in.sorvel.example"};
  (*r)["ulvane"] = {"ulvane.example", unstable.Ulvane(), nullptr, "sign-in.ulvane.example"};
  (*r)["brevane-aws-prod"] = {"brevane-aws-prod.zarvok.example", unstable.BrevaneAwsProd(), nullptr,
                              "sign-in.brevane-aws-prod.zarvok.example"};
  (*r)["brevane-aws-preprod"] = {"brevane-aws-preprod.zarvok.example", unstable.BrevaneAwsPreprod(), nullptr,
                                 "sign-in.brevane-aws-preprod.zarvok.example"};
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
