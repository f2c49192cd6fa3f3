/*
 * Computes the parts of VPC resources that need more than a plain copy of request fields, and
 * serves pages of seeded used addresses. Each effect function takes the request and the resource
 * as plain messages, has As cast both to the types it works on, and edits the resource in place.
 * The security group functions draw on AddRule to number rules and on MaskNames to read update
 * masks. SeedUsedAddresses stands apart: it installs a handler that keeps the seeded map.
 */
#include "tests/testcloud/vpc_answers.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <utility>

#include <google/protobuf/message.h>

#include "tests/testcloud/fields.h"
#include "zarvok/cloud/vpc/v1/address_service.pb.h"
#include "zarvok/cloud/vpc/v1/gateway_service.pb.h"
#include "zarvok/cloud/vpc/v1/security_group_service.pb.h"

namespace tests::testcloud {
namespace {

namespace gp = google::protobuf;
namespace vpc = zarvok::cloud::vpc::v1;

// Runs `change` on the request and resource as the types the row is for.
template <typename Request, typename Resource, typename Change>
grpc::Status As(const gp::Message& request, gp::Message* resource, Change change) {
  // The casts need the generated classes: a dynamic message of the same type would fail them and
  // give INTERNAL, as would a request meant for another function.
  const auto* typed_request = dynamic_cast<const Request*>(&request);
  auto* typed_resource = dynamic_cast<Resource*>(resource);
  if (typed_request == nullptr || typed_resource == nullptr) {
    return {grpc::StatusCode::INTERNAL, "effect on " + resource->GetDescriptor()->full_name() + " from " +
                                            request.GetDescriptor()->full_name() + ": not the types it is for"};
  }
  return change(*typed_request, *typed_resource);
}

// The number that ends an id such as "address-12"; 0 when none does.
long TrailingNumber(const std::string& id) {
  // Parses from the last dash, so "sg-1-rule-3" gives 3. Text after the dash that is not a number
  // gives 0, as strtol does.
  auto dash = id.rfind('-');
  return dash == std::string::npos ? 0 : std::strtol(id.c_str() + dash + 1, nullptr, 10);
}

// Appends a rule made from `spec` (their fields share names) with an id that
// no rule of the group has had.
void AddRule(const vpc::SecurityGroupRuleSpec& spec, vpc::SecurityGroup& group) {
  // Starting from 0 gives the first rule of an empty group number 1; with rules ending in 1 and 3
  // the next is 4.
  long last = 0;
  for (const auto& rule : group.rules()) last = std::max(last, TrailingNumber(rule.id()));
  vpc::SecurityGroupRule* rule = group.add_rules();
  CopySameNamedFields(spec, rule);
  rule->set_id(group.id() + "-rule-" + std::to_string(last + 1));
}

// An empty mask names every path. Otherwise the match is exact: "labels" is found in a mask of
// "labels" but not in one of "labels.env".
bool MaskNames(const gp::FieldMask& mask, const std::string& path) {
  return mask.paths().empty() || std::find(mask.paths().begin(), mask.paths().end(), path) != mask.paths().end();
}

}  // namespace

grpc::Status AddressFromSpec(const gp::Message& request, gp::Message* resource) {
  return As<vpc::CreateAddressRequest, vpc::Address>(request, resource, [](const auto& create, auto& address) {
    if (create.has_external_ipv4_address_spec()) {
      const auto& spec = create.external_ipv4_address_spec();
      auto* external = address.mutable_external_ipv4_address();
      // Maps the number into 1 to 254, so the last part is never 0 or 255: 1 gives 1, 254 gives
      // 254, 255 wraps to 1, and an id without a number gives 254. The resource must have its id
      // before this runs.
      external->set_address(!spec.address().empty()
                                ? spec.address()
                                : "203.0.113." + std::to_string(1 + (TrailingNumber(address.id()) + 253) % 254));
      external->set_zone_id(spec.zone_id());
      // Copied only when present, so that an address does not show an empty requirements message.
      if (spec.has_requirements()) *external->mutable_requirements() = spec.requirements();
      address.set_type(vpc::Address::EXTERNAL);
      address.set_ip_version(vpc::Address::IPV4);
    }
    address.clear_dns_records();
    for (const auto& spec : create.dns_record_specs()) CopySameNamedFields(spec, address.add_dns_records());
    return grpc::Status::OK;
  });
}

grpc::Status RulesFromSpecs(const gp::Message& request, gp::Message* resource) {
  // Rules are cleared before the first AddRule, so numbering begins at 1: two specs on group sg-1
  // give sg-1-rule-1 and sg-1-rule-2.
  auto replace = [](const auto& specs, vpc::SecurityGroup& group) {
    group.clear_rules();
    for (const auto& spec : specs) AddRule(spec, group);
    return grpc::Status::OK;
  };
  // Whatever is not an update is taken for a create, and As rejects it if it is neither.
  if (dynamic_cast<const vpc::UpdateSecurityGroupRequest*>(&request) != nullptr) {
    return As<vpc::UpdateSecurityGroupRequest, vpc::SecurityGroup>(
        request, resource, [&](const auto& update, auto& group) {
          return MaskNames(update.update_mask(), "rule_specs") ? replace(update.rule_specs(), group)
                                                                 : grpc::Status::OK;
        });
  }
  return As<vpc::CreateSecurityGroupRequest, vpc::SecurityGroup>(
      request, resource, [&](const auto& create, auto& group) { return replace(create.rule_specs(), group); });
}

grpc::Status ChangeRules(const gp::Message& request, gp::Message* resource) {
  return As<vpc::UpdateSecurityGroupRulesRequest, vpc::SecurityGroup>(
      request, resource, [](const auto& change, auto& group) {
        // The ids are checked in full before the erase, so one unknown id leaves the group as it
        // was. An id given twice passes, as `have` does not shrink between checks.
        std::set<std::string> have;
        for (const auto& rule : group.rules()) have.insert(rule.id());
        for (const auto& id : change.deletion_rule_ids()) {
          if (!have.count(id)) return grpc::Status(grpc::StatusCode::NOT_FOUND, "rule " + id + " not found");
        }
        const std::set<std::string> gone(change.deletion_rule_ids().begin(), change.deletion_rule_ids().end());
        auto* rules = group.mutable_rules();
        rules->erase(std::remove_if(rules->begin(), rules->end(), [&](const auto& r) { return gone.count(r.id()); }),
                     rules->end());
        for (const auto& spec : change.addition_rule_specs()) AddRule(spec, group);
        return grpc::Status::OK;
      });
}

grpc::Status ChangeRule(const gp::Message& request, gp::Message* resource) {
  return As<vpc::UpdateSecurityGroupRuleRequest, vpc::SecurityGroup>(
      request, resource, [](const auto& change, auto& group) {
        for (auto& rule : *group.mutable_rules()) {
          if (rule.id() != change.rule_id()) continue;
          if (MaskNames(change.update_mask(), "description")) rule.set_description(change.description());
          if (MaskNames(change.update_mask(), "labels")) {
            // Labels are replaced as a whole, not merged: one that the request lacks is gone
            // afterwards.
            rule.mutable_labels()->clear();
            rule.mutable_labels()->insert(change.labels().begin(), change.labels().end());
          }
          return grpc::Status::OK;
        }
        return grpc::Status(grpc::StatusCode::NOT_FOUND, "rule " + change.rule_id() + " not found");
      });
}

grpc::Status GatewayFromSpec(const gp::Message& request, gp::Message* resource) {
  return As<vpc::CreateGatewayRequest, vpc::Gateway>(request, resource, [](const auto& create, auto& gateway) {
    // Calling the mutable accessor is enough to mark the field as set; nothing is written into the
    // message.
    if (create.has_shared_egress_gateway_spec()) gateway.mutable_shared_egress_gateway();
    return grpc::Status::OK;
  });
}

void SeedUsedAddresses(TestCloud& cloud, std::map<std::string, std::vector<vpc::UsedAddress>> by_subnet) {
  // The handler needs the map after this function has returned, so it shares ownership; const
  // keeps calls from changing the seeds.
  auto seeded = std::make_shared<const std::map<std::string, std::vector<vpc::UsedAddress>>>(std::move(by_subnet));
  cloud.SetHandler("/zarvok.cloud.vpc.v1.SubnetService/ListUsedAddresses",
                   [seeded](const RecordedCall& call, Reply& reply) {
                     vpc::ListUsedAddressesRequest request;
                     request.CopyFrom(call.request());
                     vpc::ListUsedAddressesResponse page;
                     auto it = seeded->find(request.subnet_id());
                     if (it != seeded->end()) {
                       const auto& all = it->second;
                       // An empty token parses as 0. An offset past the end is cut to the size and
                       // gives an empty page.
                       size_t start = std::min(all.size(), std::strtoul(request.page_token().c_str(), nullptr, 10));
                       size_t end = request.page_size() > 0
                                        ? std::min(all.size(), start + static_cast<size_t>(request.page_size()))
                                        : all.size();
                       for (size_t i = start; i < end; ++i) *page.add_addresses() = all[i];
                       // A token goes out only while addresses remain: five seeded with page_size
                       // 2 give tokens "2" and "4", then a last page of one without a token. A
                       // page_size of 0 returns them all at once.
                       if (end < all.size()) page.set_next_page_token(std::to_string(end));
                     }
                     reply.Add()->CopyFrom(page);
                     return grpc::Status::OK;
                   });
}

}  // namespace tests::testcloud
