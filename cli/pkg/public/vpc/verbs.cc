#include "cli/pkg/public/vpc/verbs.h"

#include <fmt/format.h>

#include "cli/pkg/public/names.h"
#include "cli/pkg/public/vpc/descriptions.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"

namespace cli::public_::vpc {

namespace {

// A kind of the service "zarvok.cloud.vpc.v1.<Name>Service" whose message is
// <Name>, kept for the life of the program. Each kind passes its own
// lambda, so each has its own instance of the static.
template <class Describe>
const rc::Kind& Kept(const char* name, const char* id_field, Describe describe) {
  static const rc::Kind* const kKind = new rc::Kind{
      .description = describe(),
      .service = fmt::format("zarvok.cloud.vpc.v1.{}Service", name),
      .id_field = id_field,
      .resource = fmt::format("zarvok.cloud.vpc.v1.{}", name),
  };
  return *kKind;
}

}  // namespace

const rc::Kind& NetworkKind() {
  return Kept("Network", "network_id", [] { return &NetworkDescription(); });
}
const rc::Kind& SubnetKind() {
  return Kept("Subnet", "subnet_id", [] { return &SubnetDescription(); });
}
const rc::Kind& AddressKind() {
  return Kept("Address", "address_id", [] { return &AddressDescription(); });
}
const rc::Kind& RouteTableKind() {
  return Kept("RouteTable", "route_table_id", [] { return &RouteTableDescription(); });
}
const rc::Kind& SecurityGroupKind() {
  return Kept("SecurityGroup", "security_group_id", [] { return &SGDesc(); });
}
const rc::Kind& GatewayKind() {
  return Kept("Gateway", "gateway_id", [] { return &GatewayDesc(); });
}

std::string Verbs::One() const { return rc::NameOrID(word).one; }

Command Verbs::Get(std::string short_help, std::vector<std::string> aliases) const {
  return rc::Leaf("get " + rc::NameOrID(word).many + rc::kGlobalFlags, std::move(aliases), std::move(short_help),
                  pkg::cmdline::ArgsRule(), rc::Get(kind));
}

Command Verbs::List(std::string short_help) const {
  return rc::ListLeaf(std::move(short_help), rc::List(kind, {.items_field = items_field,
                                                             .scope = {rc::ScopeSource::kFolder, "folder_id"},
                                                             .paging = rc::Paging::kOnePage}));
}

Command Verbs::Delete(std::string short_help) const {
  return rc::DeleteLeaf(rc::NameOrID(word), std::move(short_help), rc::Delete(kind));
}

Command Verbs::Move(std::string short_help, std::vector<std::string> aliases) const {
  return rc::Leaf(fmt::format("move {} --destination-folder-id VALUE [Global Flags...]", One()), std::move(aliases),
                  std::move(short_help), pkg::cmdline::MaximumNArgs(1),
                  // The moved object is printed as the operation answers it.
                  rc::Move(kind, {.any_response = true}));
}

Command Verbs::ListOperations(std::string short_help) const {
  return OnOne("list-operations", std::move(short_help), rc::ListOperations(kind, "", rc::Paging::kOnePage));
}

Command Verbs::AddLabels(std::string short_help) const {
  return rc::Leaf(fmt::format("add-labels {} --labels KEY=VALUE[,KEY=VALUE...] [Flags...] [Global Flags...]", One()),
                  std::move(short_help), 1, rc::Labels(kind, true));
}

Command Verbs::RemoveLabels(std::string short_help) const {
  return rc::Leaf(fmt::format("remove-labels {} --labels KEY,[KEY...] [Flags...] [Global Flags...]", One()),
                  std::move(short_help), 1, rc::Labels(kind, false));
}

Command Verbs::Create(std::string short_help, std::shared_ptr<framework::BindRunner> runner) const {
  return rc::CreateLeaf(rc::NameOrID(word), std::move(short_help), std::move(runner));
}

Command Verbs::Create(std::string short_help, const std::string& name_usage, std::string description_usage,
                      std::string labels_usage, rc::Prepare prepare, std::vector<std::string> prepared) const {
  return Create(
      std::move(short_help),
      rc::Create(kind,
                 {.name_usage = name_usage,
                  .scope = {rc::ScopeSource::kFolder, "folder_id"},
                  .fields = {{.flag = "description", .usage = std::move(description_usage)},
                             {.flag = "labels", .type = rc::ValueType::kStringMap, .usage = std::move(labels_usage)}},
                  .prepare = std::move(prepare),
                  .prepared_fields = std::move(prepared)}));
}

Command Verbs::Update(std::string short_help, std::string new_name_usage, std::string description_usage,
                      std::string labels_usage) const {
  return OnOne(
      "update", std::move(short_help),
      rc::InOrder(rc::Update(kind,
                             {.fields = {{.flag = "new-name", .usage = std::move(new_name_usage), .path = "name"},
                                         {.flag = "description", .usage = std::move(description_usage)},
                                         {.flag = "labels",
                                          .type = rc::ValueType::kStringMap,
                                          .usage = std::move(labels_usage)}}}),
                  {"id", "name", "async"}));
}

Command Verbs::OnOne(std::string verb, std::string short_help, std::shared_ptr<framework::BindRunner> runner,
                     std::vector<std::string> aliases) const {
  return rc::Leaf(fmt::format("{} {} [Flags...] [Global Flags...]", verb, One()), std::move(aliases),
                  std::move(short_help), pkg::cmdline::MaximumNArgs(1), std::move(runner));
}

}  // namespace cli::public_::vpc
