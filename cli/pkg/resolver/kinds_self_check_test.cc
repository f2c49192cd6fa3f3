// Every row of the resolver tables names a service, method and fields that
// exist in the descriptor pool with the types the resolvers set and read.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <google/protobuf/descriptor.h>

#include "cli/pkg/resolver/id_kinds.h"
#include "pkg/protoregistry/registry.h"
#include "sdk/gen/service_ids.h"
#include "sdk/sdkresolvers/name_kinds.h"

namespace cli::resolver {
namespace {

namespace gp = google::protobuf;
using sdk::sdkresolvers::Listing;
using sdk::sdkresolvers::NameKind;
using sdk::sdkresolvers::Scope;

// Adds at most one problem per call: a missing field is reported by message and name, and its type
// is then not looked at. CPPTYPE_STRING covers both string and bytes fields, so a bytes field
// passes where a string is asked for.
void NeedField(const gp::Descriptor* m, std::string_view name, gp::FieldDescriptor::CppType type, bool repeated,
               std::vector<std::string>& problems) {
  const gp::FieldDescriptor* f = m->FindFieldByName(std::string(name));
  if (f == nullptr) {
    problems.push_back(m->full_name() + " has no field " + std::string(name));
  } else if (f->cpp_type() != type || f->is_repeated() != repeated) {
    problems.push_back(f->full_name() + " has the wrong type");
  }
}

// Null means the method is not in the pool, and the callers stop there because they have no
// request or reply type to look into. A missing service id is recorded but the method is still
// returned, so the field checks go on and one run shows both kinds of problem.
const gp::MethodDescriptor* NeedMethod(std::string_view name, std::vector<std::string>& problems) {
  const gp::MethodDescriptor* method = pkg::protoregistry::FindMethodByName(name);
  if (method == nullptr) {
    problems.push_back("no method " + std::string(name));
    return nullptr;
  }
  if (sdk::gen::ServiceIdFor(method->service()->file()->package(), method->service()->name()).empty()) {
    problems.push_back("no service id for " + method->service()->full_name());
  }
  return method;
}

// Gathers the problems of one row instead of stopping at the first; an empty vector means the row
// holds.
std::vector<std::string> CheckNameKind(const NameKind& kind) {
  std::vector<std::string> problems;
  const gp::MethodDescriptor* method = NeedMethod(kind.list_method, problems);
  if (method == nullptr) return problems;
  const auto str = gp::FieldDescriptor::CPPTYPE_STRING;
  const gp::Descriptor* request = method->input_type();
  const gp::Descriptor* reply = method->output_type();
  // A scope and its field come together or not at all. kFolder with "folder_id" compares false
  // with false and passes; kNone with "folder_id" compares true with false and is reported, as is
  // kFolder with an empty field.
  if ((kind.scope == Scope::kNone) != kind.scope_field.empty()) problems.push_back("scope and scope field disagree");
  if (!kind.scope_field.empty()) NeedField(request, kind.scope_field, str, false, problems);
  if (kind.listing == Listing::kGetByName) {
    // One call that answers the object itself.
    NeedField(request, kind.name_field, str, false, problems);
    NeedField(reply, "id", str, false, problems);
    if (!kind.items_field.empty()) problems.push_back("a lookup by name reads no page");
    return problems;
  }
  if (!kind.name_field.empty()) problems.push_back("only a lookup by name names a request field for the name");
  if (kind.listing == Listing::kFiltered) NeedField(request, "filter", str, false, problems);
  // Only the presence of page_size is checked here, not its type. Lookups by name have returned
  // above, so kOneCallUnpaged is the one listing left that may do without it.
  if (kind.listing != Listing::kOneCallUnpaged && request->FindFieldByName("page_size") == nullptr) {
    problems.push_back(request->full_name() + " has no field page_size");
  }
  if (kind.listing == Listing::kWholeScope) {
    NeedField(request, "page_token", str, false, problems);
    NeedField(reply, "next_page_token", str, false, problems);
  }
  NeedField(reply, kind.items_field, gp::FieldDescriptor::CPPTYPE_MESSAGE, true, problems);
  // NeedField has already reported a missing or mistyped items field. The two null tests keep the
  // element checks from following a null pointer, since message_type() is null for a field that is
  // not a message.
  if (const gp::FieldDescriptor* items = reply->FindFieldByName(std::string(kind.items_field));
      items != nullptr && items->message_type() != nullptr) {
    NeedField(items->message_type(), "id", str, false, problems);
    NeedField(items->message_type(), "name", str, false, problems);
  }
  return problems;
}

std::vector<std::string> CheckIdKind(const IdKind& kind) {
  std::vector<std::string> problems;
  const gp::MethodDescriptor* method = NeedMethod(kind.get_method, problems);
  if (method == nullptr) return problems;
  const auto str = gp::FieldDescriptor::CPPTYPE_STRING;
  const auto int64 = gp::FieldDescriptor::CPPTYPE_INT64;
  // numeric_id decides the type on both sides: the id sent in the request here and the id read
  // from the entity below must both be int64, or both be strings.
  NeedField(method->input_type(), kind.id_field, kind.numeric_id ? int64 : str, false, problems);
  if (!kind.cluster_field.empty()) NeedField(method->input_type(), kind.cluster_field, str, false, problems);
  if (!kind.folder_field.empty()) NeedField(method->input_type(), kind.folder_field, str, false, problems);
  const gp::Descriptor* entity = method->output_type();
  // With no entity_field the reply itself is the entity. Otherwise the checks step into that
  // field, and stop if it is missing or no message, which NeedField has just recorded.
  if (!kind.entity_field.empty()) {
    NeedField(entity, kind.entity_field, gp::FieldDescriptor::CPPTYPE_MESSAGE, false, problems);
    const gp::FieldDescriptor* f = entity->FindFieldByName(std::string(kind.entity_field));
    if (f == nullptr || f->message_type() == nullptr) return problems;
    entity = f->message_type();
  }
  const std::string_view id = kind.entity_id_field.empty() ? "id" : kind.entity_id_field;
  NeedField(entity, id, kind.numeric_id ? int64 : str, false, problems);
  return problems;
}

TEST(ResolverKindsSelfCheckTest, EveryRowExistsInThePool) {
  for (const NameKind& kind : sdk::sdkresolvers::NameKinds()) {
    EXPECT_EQ(CheckNameKind(kind), std::vector<std::string>{}) << kind.constructor;
    // Compares addresses, not contents: two rows with the same constructor get the same row back
    // from the search by name, so one of them fails here.
    EXPECT_EQ(&sdk::sdkresolvers::NameKindOf(kind.constructor), &kind) << "constructor named twice";
  }
  for (const IdKind& kind : IdKinds()) {
    EXPECT_EQ(CheckIdKind(kind), std::vector<std::string>{}) << kind.constructor;
    EXPECT_EQ(&IdKindOf(kind.constructor), &kind) << "constructor named twice";
  }
}

// Keeps the table test from passing emptily: a good row must give no problem, and a copy with one
// broken cell must give exactly one.
TEST(ResolverKindsSelfCheckTest, TheCheckFindsBrokenRows) {
  const NameKind good = {.constructor = "SampleResolver",
                         .kind_word = "sample",
                         .scope = Scope::kFolder,
                         .list_method = "zarvok.cloud.sample.v1.SampleService.List",
                         .scope_field = "folder_id",
                         .items_field = "samples"};
  EXPECT_EQ(CheckNameKind(good), std::vector<std::string>{});
  NameKind bad_items = good;
  bad_items.items_field = "sample";
  EXPECT_EQ(CheckNameKind(bad_items).size(), 1u);
  NameKind bad_method = good;
  bad_method.list_method = "zarvok.cloud.sample.v1.SampleService.Lisst";
  EXPECT_EQ(CheckNameKind(bad_method), std::vector<std::string>{"no method zarvok.cloud.sample.v1.SampleService.Lisst"});

  const IdKind id = {.constructor = "SampleArgResolver",
                     .get_method = "zarvok.cloud.sample.v1.SampleService.Get",
                     .id_field = "sample_id"};
  EXPECT_EQ(CheckIdKind(id), std::vector<std::string>{});
  IdKind bad_field = id;
  // Only the request check fails: entity_id_field stays empty, so the reply is still searched for
  // the default "id", which it has.
  bad_field.id_field = "id";
  EXPECT_EQ(CheckIdKind(bad_field), std::vector<std::string>{"zarvok.cloud.sample.v1.GetSampleRequest has no field id"});
}

}  // namespace
}  // namespace cli::resolver
