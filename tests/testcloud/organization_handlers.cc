/*
 * Answers organization membership, group member and group mapping calls from maps held in memory.
 * Install registers one lambda per method path, and each lambda shares ownership of the state. A
 * handler turns the recorded request into its own type, takes the mutex that guards the maps and
 * the operation counter, and then either adds a response to the reply or changes a map and answers
 * with an operation. The list methods page through the same helper, and a failed lookup returns a
 * status before anything is added to the reply.
 */
#include "tests/testcloud/organization_handlers.h"

#include <algorithm>
#include <cstdlib>

#include <google/protobuf/empty.pb.h>

#include "tests/testcloud/handler_answers.h"
#include "tests/testcloud/handler_sets.h"
#include "tests/testcloud/iam_tokens.h"
#include "zarvok/cloud/operation/operation.pb.h"
#include "zarvok/cloud/organizationmanager/v1/group_mapping_service.pb.h"
#include "zarvok/cloud/organizationmanager/v1/user_service.pb.h"

namespace tests::testcloud {
namespace {

namespace om = zarvok::cloud::organizationmanager::v1;
using zarvok::cloud::operation::Operation;

// Handlers are keyed by the full gRPC path, so this prefix plus "UserService/" plus "ListMembers"
// gives "/zarvok.cloud.organizationmanager.v1.UserService/ListMembers".
constexpr char kPrefix[] = "/zarvok.cloud.organizationmanager.v1.";

// Copies the call's request into the concrete type M. M must be the request type of the method
// that the handler is installed for, because protobuf's CopyFrom needs both messages to be of the
// same type.
template <typename M>
M RequestOf(const RecordedCall& call) {
  M m;
  m.CopyFrom(call.request());
  return m;
}

// One page of `items` from the request's token (an offset) and page size.
template <typename T, typename Add>
std::string Page(const std::vector<T>& items, int64_t page_size, const std::string& token, Add add) {
  // An empty token, as on a first request, parses as 0. An offset past the end makes the loop run
  // zero times and returns no further token.
  size_t start = std::strtoul(token.c_str(), nullptr, 10);
  // A page size of zero or less means all the remaining items. With 5 items and size 2, the token
  // "" gives items 0 and 1 and returns "2", then "2" gives items 2 and 3 and returns "4", and "4"
  // gives item 4 and returns "".
  size_t end = page_size > 0 ? std::min(items.size(), start + static_cast<size_t>(page_size)) : items.size();
  for (size_t i = start; i < end; ++i) add(items[i]);
  // The token is empty as soon as the last item is sent, so a list that ends exactly on a page
  // boundary is not followed by an empty page.
  return end < items.size() ? std::to_string(end) : "";
}

grpc::Status NotFound(const std::string& what) { return {grpc::StatusCode::NOT_FOUND, what + " not found"}; }

}  // namespace

// A repeated call returns the set that the cloud already carries, so seeded members survive and
// its handlers are not replaced. The state keeps a plain reference to the cloud, which must
// therefore outlive its use.
std::shared_ptr<OrganizationHandlers> OrganizationHandlers::Install(TestCloud& cloud) {
  // A cloud carries one of each set from its start.
  if (auto kept = cloud.Handlers().organization) return kept;
  // The constructor is private, so std::make_shared could not call it.
  std::shared_ptr<OrganizationHandlers> state(new OrganizationHandlers(cloud));
  // These steps call shared_from_this, which works only once a shared_ptr owns the object, so they
  // cannot move into the constructor.
  state->InstallMembership();
  state->InstallGroupMembers();
  state->InstallGroupMappings();
  return state;
}

// Creates the organization's list on first use and does not look for duplicates: a subject added
// twice is listed twice, and one DeleteMembership removes only its first entry.
void OrganizationHandlers::AddMember(const std::string& organization_id, const std::string& subject_id) {
  std::lock_guard lock(mu_);
  members_[organization_id].push_back(subject_id);
}

// Returns a copy made under the lock, so the caller can read it while handlers go on changing the
// list. An unknown organization gives an empty vector and, unlike operator[], adds no entry.
std::vector<std::string> OrganizationHandlers::Members(const std::string& organization_id) const {
  std::lock_guard lock(mu_);
  auto it = members_.find(organization_id);
  return it == members_.end() ? std::vector<std::string>{} : it->second;
}

std::vector<om::GroupMember> OrganizationHandlers::GroupMembers(const std::string& group_id) const {
  std::lock_guard lock(mu_);
  auto it = group_members_.find(group_id);
  return it == group_members_.end() ? std::vector<om::GroupMember>{} : it->second;
}

void OrganizationHandlers::InstallMembership() {
  auto self = shared_from_this();
  const std::string service = std::string(kPrefix) + "UserService/";
  cloud_.SetHandler(service + "ListMembers", [self](const RecordedCall& call, Reply& reply) {
    auto req = RequestOf<om::ListMembersRequest>(call);
    std::lock_guard lock(self->mu_);
    om::ListMembersResponse out;
    // An unknown organization answers with an empty page, not NOT_FOUND, since operator[] creates
    // its list. Page fills the users through the callback and its result becomes the token, so one
    // expression builds the whole response.
    out.set_next_page_token(Page(self->members_[req.organization_id()], req.page_size(), req.page_token(),
                                 [&](const std::string& subject) {
                                   auto* claims = out.add_users()->mutable_subject_claims();
                                   claims->set_sub(subject);
                                   // The map keeps bare ids, so each member is reported as a user
                                   // account.
                                   claims->set_sub_type(zarvok::cloud::oauth::USER_ACCOUNT);
                                 }));
    reply.Add()->CopyFrom(out);
    return grpc::Status::OK;
  });
  // An empty subject is the calling account, whose membership ends.
  cloud_.SetHandler(service + "DeleteMembership", [self](const RecordedCall& call, Reply& reply) {
    auto req = RequestOf<om::DeleteMembershipRequest>(call);
    std::string subject = req.subject_id();
    if (subject.empty()) {
      std::string auth = call.Header("authorization");
      constexpr std::string_view kBearer = "Bearer ";
      // Runs before the mutex is taken, so the token lookup is not made under this state's lock. A
      // token without an account leaves the subject empty.
      if (auth.starts_with(kBearer)) subject = self->cloud_.Tokens().AccountOf(auth.substr(kBearer.size())).value_or("");
    }
    std::lock_guard lock(self->mu_);
    auto& list = self->members_[req.organization_id()];
    auto it = std::find(list.begin(), list.end(), subject);
    // The empty check covers a caller that could not be identified, which must get NOT_FOUND even
    // if an empty id was ever seeded.
    if (subject.empty() || it == list.end()) return NotFound("member " + subject);
    list.erase(it);
    om::DeleteMembershipMetadata metadata;
    metadata.set_organization_id(req.organization_id());
    metadata.set_subject_id(subject);
    om::DeleteMembershipResponse response;
    response.set_organization_id(req.organization_id());
    response.set_subject_id(subject);
    // The counter is read and advanced under the lock and shared by the handlers here, so their
    // operations are numbered "op-1", "op-2" and so on across services. Calls that fail earlier
    // use up no number.
    AnswerOperation(reply, "op-" + std::to_string(self->next_operation_++), metadata, response);
    return grpc::Status::OK;
  });
}

void OrganizationHandlers::InstallGroupMembers() {
  auto self = shared_from_this();
  const std::string service = std::string(kPrefix) + "GroupService/";
  cloud_.SetHandler(service + "ListMembers", [self](const RecordedCall& call, Reply& reply) {
    auto req = RequestOf<om::ListGroupMembersRequest>(call);
    std::lock_guard lock(self->mu_);
    om::ListGroupMembersResponse out;
    // As with organizations, an unknown group is an empty one, not an error.
    out.set_next_page_token(Page(self->group_members_[req.group_id()], req.page_size(), req.page_token(),
                                 [&](const om::GroupMember& m) { *out.add_members() = m; }));
    reply.Add()->CopyFrom(out);
    return grpc::Status::OK;
  });
  // Adding a member twice or removing an absent one changes nothing.
  cloud_.SetHandler(service + "UpdateMembers", [self](const RecordedCall& call, Reply& reply) {
    auto req = RequestOf<om::UpdateGroupMembersRequest>(call);
    std::lock_guard lock(self->mu_);
    // A reference into the map, so deltas take effect at once and in request order, each seeing
    // the result of those before it: ADD u1, ADD u1, REMOVE u1 leaves the group without u1.
    auto& list = self->group_members_[req.group_id()];
    for (const auto& delta : req.member_deltas()) {
      auto it = std::find_if(list.begin(), list.end(),
                             [&](const om::GroupMember& m) { return m.subject_id() == delta.subject_id(); });
      if (delta.action() == om::MemberDelta::ADD && it == list.end()) {
        om::GroupMember m;
        m.set_subject_id(delta.subject_id());
        m.set_subject_type("userAccount");
        list.push_back(m);
      } else if (delta.action() == om::MemberDelta::REMOVE && it != list.end()) {
        // Erasing invalidates the iterator, which is why each delta searches the list again.
        list.erase(it);
      } else if (delta.action() != om::MemberDelta::ADD && delta.action() != om::MemberDelta::REMOVE) {
        return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "unknown member action");
      }
    }
    om::UpdateGroupMembersMetadata metadata;
    metadata.set_group_id(req.group_id());
    AnswerOperation(reply, "op-" + std::to_string(self->next_operation_++), metadata, google::protobuf::Empty());
    return grpc::Status::OK;
  });
}

// A federation has an entry in mappings_ only between Create and Delete. The other handlers look
// it up with find, since operator[] would bring a mapping into being and turn their NOT_FOUND
// answers into successes.
void OrganizationHandlers::InstallGroupMappings() {
  auto self = shared_from_this();
  const std::string service = std::string(kPrefix) + "GroupMappingService/";
  cloud_.SetHandler(service + "Get", [self](const RecordedCall& call, Reply& reply) {
    auto req = RequestOf<om::GetGroupMappingRequest>(call);
    std::lock_guard lock(self->mu_);
    auto it = self->mappings_.find(req.federation_id());
    if (it == self->mappings_.end()) return NotFound("group mapping of " + req.federation_id());
    om::GetGroupMappingResponse out;
    *out.mutable_group_mapping() = it->second.mapping;
    reply.Add()->CopyFrom(out);
    return grpc::Status::OK;
  });
  cloud_.SetHandler(service + "Create", [self](const RecordedCall& call, Reply& reply) {
    auto req = RequestOf<om::CreateGroupMappingRequest>(call);
    std::lock_guard lock(self->mu_);
    if (self->mappings_.count(req.federation_id()) != 0) {
      return grpc::Status(grpc::StatusCode::ALREADY_EXISTS, "group mapping of " + req.federation_id() + " exists");
    }
    // Creates the entry, with an empty item list, only after the check above has ruled out an
    // existing one.
    Mapping& m = self->mappings_[req.federation_id()];
    m.mapping.set_federation_id(req.federation_id());
    m.mapping.set_enabled(req.enabled());
    om::CreateGroupMappingMetadata metadata;
    metadata.set_federation_id(req.federation_id());
    AnswerOperation(reply, "op-" + std::to_string(self->next_operation_++), metadata, m.mapping);
    return grpc::Status::OK;
  });
  cloud_.SetHandler(service + "Update", [self](const RecordedCall& call, Reply& reply) {
    auto req = RequestOf<om::UpdateGroupMappingRequest>(call);
    std::lock_guard lock(self->mu_);
    auto it = self->mappings_.find(req.federation_id());
    if (it == self->mappings_.end()) return NotFound("group mapping of " + req.federation_id());
    const auto& paths = req.update_mask().paths();
    // An empty mask counts as naming every field. A mask that names only other paths changes
    // nothing, yet the call still succeeds and answers with the mapping as it stands.
    if (paths.empty() || std::find(paths.begin(), paths.end(), "enabled") != paths.end()) {
      it->second.mapping.set_enabled(req.enabled());
    }
    om::UpdateGroupMappingMetadata metadata;
    metadata.set_federation_id(req.federation_id());
    AnswerOperation(reply, "op-" + std::to_string(self->next_operation_++), metadata, it->second.mapping);
    return grpc::Status::OK;
  });
  cloud_.SetHandler(service + "Delete", [self](const RecordedCall& call, Reply& reply) {
    auto req = RequestOf<om::DeleteGroupMappingRequest>(call);
    std::lock_guard lock(self->mu_);
    // erase returns the number of entries removed, so one call both tests and deletes. The items
    // go with the mapping, and a mapping created again for the same federation starts without
    // them.
    if (self->mappings_.erase(req.federation_id()) == 0) return NotFound("group mapping of " + req.federation_id());
    om::DeleteGroupMappingMetadata metadata;
    metadata.set_federation_id(req.federation_id());
    AnswerOperation(reply, "op-" + std::to_string(self->next_operation_++), metadata, google::protobuf::Empty());
    return grpc::Status::OK;
  });
  cloud_.SetHandler(service + "ListItems", [self](const RecordedCall& call, Reply& reply) {
    auto req = RequestOf<om::ListGroupMappingItemsRequest>(call);
    std::lock_guard lock(self->mu_);
    auto it = self->mappings_.find(req.federation_id());
    if (it == self->mappings_.end()) return NotFound("group mapping of " + req.federation_id());
    om::ListGroupMappingItemsResponse out;
    out.set_next_page_token(Page(it->second.items, req.page_size(), req.page_token(),
                                 [&](const om::GroupMappingItem& item) { *out.add_group_mapping_items() = item; }));
    reply.Add()->CopyFrom(out);
    return grpc::Status::OK;
  });
  // The response lists the deltas that changed something.
  cloud_.SetHandler(service + "UpdateItems", [self](const RecordedCall& call, Reply& reply) {
    auto req = RequestOf<om::UpdateGroupMappingItemsRequest>(call);
    std::lock_guard lock(self->mu_);
    auto it = self->mappings_.find(req.federation_id());
    if (it == self->mappings_.end()) return NotFound("group mapping of " + req.federation_id());
    auto& items = it->second.items;
    om::UpdateGroupMappingItemsResponse response;
    for (const auto& delta : req.group_mapping_item_deltas()) {
      // An item is identified by the pair of its group ids, so one external group can map to
      // several internal ones: (a, x) and (a, y) are two items, and removing one keeps the other.
      auto found = std::find_if(items.begin(), items.end(), [&](const om::GroupMappingItem& i) {
        return i.external_group_id() == delta.item().external_group_id() &&
               i.internal_group_id() == delta.item().internal_group_id();
      });
      // Only an ADD of an absent item or a REMOVE of a present one is echoed. For an empty
      // mapping, ADD (a, x) sent twice stores one item and returns one delta.
      if (delta.action() == om::GroupMappingItemDelta::ADD && found == items.end()) {
        items.push_back(delta.item());
        *response.add_group_mapping_item_deltas() = delta;
      } else if (delta.action() == om::GroupMappingItemDelta::REMOVE && found != items.end()) {
        items.erase(found);
        *response.add_group_mapping_item_deltas() = delta;
      } else if (delta.action() != om::GroupMappingItemDelta::ADD &&
                 delta.action() != om::GroupMappingItemDelta::REMOVE) {
        // Reached only by an action other than ADD and REMOVE; an ADD or REMOVE with nothing to do
        // matches no branch and passes silently.
        return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "unknown mapping item action");
      }
    }
    om::UpdateGroupMappingItemsMetadata metadata;
    metadata.set_federation_id(req.federation_id());
    AnswerOperation(reply, "op-" + std::to_string(self->next_operation_++), metadata, response);
    return grpc::Status::OK;
  });
}

// Dropping the returned pointer does not end the state, because the installed handlers own it too.
void InstallOrganizationHandlers(TestCloud& cloud) { OrganizationHandlers::Install(cloud); }

}  // namespace tests::testcloud
