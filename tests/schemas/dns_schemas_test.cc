// The DNS zone schemas: every name registered on first use with the files'
// declaration orders and imports, the method options, the rules that differ
// from the common ones, the masking of the operations list, and every method
// through the generated client against the test cloud.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/empty.pb.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "cli/pkg/resolver/id_kinds.h"
#include "pkg/logutil/hide_message.h"
#include "pkg/protoregistry/registry.h"
#include "sdk/sdk.h"
#include "tests/support/cloud_sdk.h"
#include "tests/support/method_options.h"
#include "tests/support/rule_cases.h"
#include "tests/testcloud/access_bindings.h"
#include "tests/testcloud/dns_handlers.h"
#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/dns/v1/dns_zone_service.oru.pb.h"

namespace {

namespace gp = google::protobuf;
namespace reg = pkg::protoregistry;
namespace dns = zarvok::cloud::dns::v1;
using oru::testing::MakeRow;
using oru::testing::RuleCase;

// The trailing dot lets a bare message name be appended directly. `kPackage + m` compiles because
// `m` is a std::string; where the other side is a char pointer too, one of them must be wrapped in
// std::string first.
constexpr char kPackage[] = "zarvok.cloud.dns.v1.";

// Counts `m` and, by recursion, every type nested in it. A map field brings a nested entry type,
// so a message with one `labels` map adds 2: itself and its LabelsEntry. The total is added to
// `messages`, which the caller must set to zero for each file.
void Count(const gp::Descriptor* m, int& messages) {
  ++messages;
  for (int i = 0; i < m->nested_type_count(); ++i) Count(m->nested_type(i), messages);
}

// Looks every name up, then both files, and exits 0 when all is as declared.
[[noreturn]] void SweepAndExit() {
  // `bad` alone decides the exit code. `found` counts the top-level names tried, whether or not
  // the lookup succeeded.
  int bad = 0, found = 0;
  // Records a mismatch and carries on, so a single run prints everything that is wrong instead of
  // stopping at the first.
  auto fail = [&](const std::string& what) {
    std::fprintf(stderr, "missing or wrong: %s\n", what.c_str());
    ++bad;
  };
  // Has to come before any registry lookup: the lookups below register the files, after which this
  // check could no longer tell start-up registration from registration on demand.
  if (gp::DescriptorPool::generated_pool()->FindFileByName("zarvok/cloud/dns/v1/dns_zone.proto") != nullptr) {
    fail("dns_zone.proto registered at start-up");
  }
  // Expected shape of one file. Both lists are compared as whole vectors, so the order of the
  // names matters as much as their presence.
  struct File {
    const char* name;
    int messages;  // map entries included
    std::vector<std::string> top_level;
    std::vector<std::string> imports;
  };
  // The counts follow from the lists plus the map entries: 4 top-level types and
  // DnsZone.LabelsEntry give 5, while 21 top-level types and the LabelsEntry of the create and
  // update requests give 23. A new message or map field must change both the count and, if
  // top-level, the list.
  const File files[] = {
      {"zarvok/cloud/dns/v1/dns_zone.proto",
       5,
       {"DnsZone", "RecordSet", "PrivateVisibility", "PublicVisibility"},
       {"zarvok/cloud/validation.proto", "google/protobuf/timestamp.proto"}},
      {"zarvok/cloud/dns/v1/dns_zone_service.proto",
       23,
       {"UpdateDnsZonePrivateNetworksRequest", "UpdateDnsZonePrivateNetworksMetadata", "GetDnsZoneRequest",
        "ListDnsZonesRequest", "ListDnsZonesResponse", "CreateDnsZoneRequest", "CreateDnsZoneMetadata",
        "UpdateDnsZoneRequest", "UpdateDnsZoneMetadata", "DeleteDnsZoneRequest", "DeleteDnsZoneMetadata",
        "GetDnsZoneRecordSetRequest", "ListDnsZoneRecordSetsRequest", "ListDnsZoneRecordSetsResponse",
        "UpdateRecordSetsRequest", "UpdateRecordSetsMetadata", "UpsertRecordSetsRequest",
        "UpsertRecordSetsMetadata", "RecordSetDiff", "ListDnsZoneOperationsRequest",
        "ListDnsZoneOperationsResponse"},
       {"google/api/annotations.proto", "google/protobuf/field_mask.proto", "zarvok/cloud/access/access.proto",
        "zarvok/cloud/api/operation.proto", "zarvok/cloud/api/tools/options.proto",
        "zarvok/cloud/dns/v1/dns_zone.proto", "zarvok/cloud/operation/operation.proto",
        "zarvok/cloud/validation.proto"}},
  };
  // By full name first, each lookup registering what it needs.
  for (const File& f : files) {
    for (const std::string& m : f.top_level) {
      // The null test on `d` comes first in the condition, so the file name is read only from a
      // descriptor that exists. A name registered under the wrong one of the two files also counts
      // as a failure.
      const gp::Descriptor* d = reg::FindMessageTypeByName(kPackage + m);
      if (d == nullptr || reg::Prototype(kPackage + m) == nullptr || d->file()->name() != f.name) fail(m);
      ++found;
    }
  }
  // Map entry types are nested, so the loop above does not reach them. They are looked up by their
  // dotted path and are left out of `found`.
  for (const char* entry :
       {"DnsZone.LabelsEntry", "CreateDnsZoneRequest.LabelsEntry", "UpdateDnsZoneRequest.LabelsEntry"}) {
    if (reg::FindMessageTypeByName(kPackage + std::string(entry)) == nullptr) fail(entry);
  }
  const auto* service = reg::FindServiceByName(std::string(kPackage) + "DnsZoneService");
  std::vector<std::string> methods;
  // With no service the loop body never runs, `methods` stays empty, and the comparison below
  // reports the failure without touching a null pointer.
  for (int i = 0; service != nullptr && i < service->method_count(); ++i) methods.push_back(service->method(i)->name());
  if (methods != std::vector<std::string>{"Get", "List", "Create", "Update", "Delete", "GetRecordSet",
                                          "ListRecordSets", "UpdateRecordSets", "UpsertRecordSets",
                                          "ListOperations", "ListAccessBindings", "SetAccessBindings",
                                          "UpdateAccessBindings", "UpdatePrivateNetworks"}) {
    fail("DnsZoneService methods");
  }
  // Then each file: its type tables, declaration order and imports.
  for (const File& f : files) {
    // Checking the file as a whole catches what lookups by name cannot: an extra message, a
    // changed declaration order or a different import list.
    const gp::FileDescriptor* file = reg::FindFileByName(f.name);
    if (file == nullptr) {
      fail(f.name);
      // The remaining checks all read through `file`, so a file that is not found gets one failure
      // line and is skipped.
      continue;
    }
    int messages = 0;
    std::vector<std::string> top_level, imports;
    for (int i = 0; i < file->message_type_count(); ++i) {
      // Count goes into the nested types while `top_level` takes only the outer name, which is why
      // the two are checked separately.
      Count(file->message_type(i), messages);
      top_level.push_back(file->message_type(i)->name());
    }
    for (int i = 0; i < file->dependency_count(); ++i) imports.push_back(file->dependency(i)->name());
    if (messages != f.messages || file->enum_type_count() != 0) fail(std::string(f.name) + " counts");
    if (top_level != f.top_level) fail(std::string(f.name) + " order");
    if (imports != f.imports) fail(std::string(f.name) + " imports");
    if (file->options().java_package() != "zarvok.cloud.api.dns.v1" || file->options().go_package() != "dns") {
      fail(std::string(f.name) + " options");
    }
  }
  // EveryNameRegistersOnFirstLookup matches this line as text, so its wording and the 25 expected
  // there (4 + 21 top-level names) have to change together with the tables.
  std::fprintf(stderr, "messages: %d, wrong: %d\n", found, bad);
  // _Exit ends the process at once, running neither static destructors nor atexit handlers, so the
  // exit code reflects only the sweep. The failure lines are not lost, since stderr is unbuffered.
  std::_Exit(bad == 0 ? 0 : 1);
}

TEST(DnsSchemasDeathTest, EveryNameRegistersOnFirstLookup) {
  // In the threadsafe style googletest starts the test binary again for the child instead of only
  // forking. The sweep therefore begins with a fresh registry, whatever earlier tests in this
  // process have already looked up; a forked child would inherit their registrations.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(SweepAndExit(), ::testing::ExitedWithCode(0), "messages: 25, wrong: 0");
}

TEST(DnsSchemas, WireNumbersAndMethodOptions) {
  // `field(0)` goes by declaration order and `number()` by the wire, so these two lines pin both
  // for `additions`.
  EXPECT_EQ(dns::RecordSetDiff::descriptor()->field(0)->name(), "additions");
  EXPECT_EQ(dns::RecordSetDiff::descriptor()->field(0)->number(), 1);
  EXPECT_EQ(dns::RecordSetDiff::descriptor()->FindFieldByName("deletions")->number(), 2);
  // `deletions` has the number 2 here as well as in RecordSetDiff.
  EXPECT_EQ(dns::UpdateRecordSetsRequest::descriptor()->FindFieldByName("deletions")->number(), 2);
  EXPECT_EQ(dns::DnsZone::descriptor()->oneof_decl_count(), 0);  // both visibilities may be present
  EXPECT_EQ(dns::DnsZone::descriptor()->FindFieldByName("deletion_protection")->number(), 10);

  // Each row gives the method, its HTTP verb and path with a trailing `*` on the POST and PATCH
  // routes, the operation's metadata and response types, and a flag. The GET methods return their
  // answer directly, so both type columns are empty. The access binding routes name their path
  // variable `resource_id`, unlike the zone's own methods.
  oru::testing::CheckMethodOptions(std::string(kPackage) + "DnsZoneService", {
      {"Get", "GET /dns/v1/zones/{dns_zone_id}", "", "", false},
      {"List", "GET /dns/v1/zones", "", "", false},
      {"Create", "POST /dns/v1/zones *", "CreateDnsZoneMetadata", "DnsZone", false},
      {"Update", "PATCH /dns/v1/zones/{dns_zone_id} *", "UpdateDnsZoneMetadata", "DnsZone", false},
      {"Delete", "DELETE /dns/v1/zones/{dns_zone_id}", "DeleteDnsZoneMetadata", "google.protobuf.Empty", false},
      {"GetRecordSet", "GET /dns/v1/zones/{dns_zone_id}:getRecordSet", "", "", false},
      {"ListRecordSets", "GET /dns/v1/zones/{dns_zone_id}:listRecordSets", "", "", false},
      {"UpdateRecordSets", "POST /dns/v1/zones/{dns_zone_id}:updateRecordSets *", "UpdateRecordSetsMetadata",
       "RecordSetDiff", true},
      {"UpsertRecordSets", "POST /dns/v1/zones/{dns_zone_id}:upsertRecordSets *", "UpsertRecordSetsMetadata",
       "RecordSetDiff", false},
      {"ListOperations", "GET /dns/v1/zones/{dns_zone_id}/operations", "", "", false},
      {"ListAccessBindings", "GET /dns/v1/zones/{resource_id}:listAccessBindings", "", "", false},
      {"SetAccessBindings", "POST /dns/v1/zones/{resource_id}:setAccessBindings *",
       "access.SetAccessBindingsMetadata", "google.protobuf.Empty", false},
      {"UpdateAccessBindings", "POST /dns/v1/zones/{resource_id}:updateAccessBindings *",
       "access.UpdateAccessBindingsMetadata", "google.protobuf.Empty", true},
      {"UpdatePrivateNetworks", "PATCH /dns/v1/zones/{dns_zone_id}:updatePrivateNetworks *",
       "UpdateDnsZonePrivateNetworksMetadata", "DnsZone", false},
  });
}

// Where the DNS rules leave the common pattern.
TEST(DnsSchemas, Rules) {
  // The doubled backslash in these literals is a single one in the message text, and the outer
  // slashes are part of the message, not of the pattern. A key must start with a lower-case
  // letter, whereas a value may be empty.
  const std::string key = "Field does not match the pattern /[a-z][-_./\\@0-9a-z]*/";
  const std::string value = "Field does not match the pattern /[-_./\\@0-9a-z]*/";
  // Accepts either a lone dot or a name that ends in one: `.` and `example.com.` match,
  // `example.com` does not.
  const std::string zone = "Field does not match the pattern /[.]|[a-z0-9][-a-z0-9.]*\\./";
  // The empty alternative before the bar lets a name be left out. Otherwise the longest match is 1
  // + 61 + 1 = 63 characters, and the last one must be a letter or digit.
  const std::string name = "Field does not match the pattern /|[a-z]([-a-z0-9]{0,61}[a-z0-9])?/";
  // Starts from a request that passes, so the messages of a row come only from its own change.
  // `more` runs last and can overwrite the defaults, as the empty zone row does. It is captured by
  // copy because the parameter ends when `create` returns.
  auto create = [](std::function<void(dns::CreateDnsZoneRequest&)> more) {
    return MakeRow<dns::CreateDnsZoneRequest>([more](auto& r) {
      r.set_folder_id("folder-1");
      r.set_zone("example.com.");
      more(r);
    });
  };
  const std::string id21 = "dns-zone-000000000001";  // one character too many
  // A row holds a title, the message to check, the messages expected and, optionally, the mask
  // paths to limit the check to. An empty list of messages means that the request must pass.
  oru::testing::RunRuleCases({
      {"a dot, a slash and an at sign pass in label keys and values", create([](auto& r) {
         (*r.mutable_labels())["a.b/c@d"] = "x.y/z@w";
       }),
       {}},
      {"a bad key is reported at its entry, a bad value at the map, with the backslash", create([](auto& r) {
         (*r.mutable_labels())["Key"] = "Value";
       }),
       {"labels[Key]: " + key, "labels: " + value}},
      {"an empty zone is required and fails the pattern", create([](auto& r) { r.set_zone(""); }),
       {"zone: Field is required", "zone: " + zone}},
      {"a zone without its final dot", create([](auto& r) { r.set_zone("example.com"); }), {"zone: " + zone}},
      {"the root zone and an empty name pass", create([](auto& r) { r.set_zone("."); }), {}},
      {"a 63-character name passes", create([](auto& r) { r.set_name("a" + std::string(62, 'b')); }),
       {}},
      {"a 64-character name fails", create([](auto& r) { r.set_name("a" + std::string(63, 'b')); }),
       {"name: " + name}},
      {"so does a final hyphen", create([](auto& r) { r.set_name("inner-"); }), {"name: " + name}},
      {"network ids: exactly 20 characters, each once",
       create([](auto& r) {
         // The 19-character id is reported at its own index 0. The two equal ids of 20 characters
         // are valid one by one, so their clash is reported on the list, without an index.
         r.mutable_private_visibility()->add_network_ids(std::string(19, 'n'));
         r.mutable_private_visibility()->add_network_ids(std::string(20, 'n'));
         r.mutable_private_visibility()->add_network_ids(std::string(20, 'n'));
       }),
       {"private_visibility.network_ids[0]: Length must be equal to 20",
        "private_visibility.network_ids: Elements must be unique"}},
      {"get: an empty id is required", MakeRow<dns::GetDnsZoneRequest>([](auto&) {}),
       {"dns_zone_id: Field is required"}},
      {"get: any other id passes", MakeRow<dns::GetDnsZoneRequest>([](auto& r) { r.set_dns_zone_id("z"); }), {}},
      {"delete: an empty id fails the exact length, not the requirement",
       MakeRow<dns::DeleteDnsZoneRequest>([](auto&) {}), {"dns_zone_id: Length must be equal to 20"}},
      {"update: 21 characters",
       MakeRow<dns::UpdateDnsZoneRequest>([id21](auto& r) { r.set_dns_zone_id(id21); }),
       {"dns_zone_id: Length must be equal to 20"}},
      {"private networks: nothing is checked", MakeRow<dns::UpdateDnsZonePrivateNetworksRequest>([](auto& r) {
         // Both the missing zone id and the one-character network id go unreported here, although
         // the same network id inside `private_visibility` would break the length of 20.
         r.add_private_network_id_additions("n");
       }),
       {}},
      {"zones list: a negative page size passes, the token is bounded at 1000",
       MakeRow<dns::ListDnsZonesRequest>([](auto& r) {
         // The folder is filled in so that its absence adds no message. The token is one character
         // over the bound.
         r.set_folder_id("folder-1");
         r.set_page_size(-5);
         r.set_page_token(std::string(1001, 't'));
       }),
       {"page_token: Length must be less than or equal to 1000"}},
      {"record sets list: 1001 fails", MakeRow<dns::ListDnsZoneRecordSetsRequest>([](auto& r) {
         // Exactly 20 characters, which leaves the page size as the only broken rule.
         r.set_dns_zone_id(std::string(20, 'z'));
         r.set_page_size(1001);
       }),
       {"page_size: Value must be less than or equal to 1000"}},
      {"operations list: the page size has a lower bound", MakeRow<dns::ListDnsZoneOperationsRequest>([](auto& r) {
         // With -1 the message names a range, 0 to 1000, while the record sets list above names
         // only an upper bound. The texts differ because the rules do.
         r.set_dns_zone_id(std::string(20, 'z'));
         r.set_page_size(-1);
       }),
       {"page_size: Value must be in the range of 0 to 1000"}},
      {"get record set: every field", MakeRow<dns::GetDnsZoneRecordSetRequest>([](auto& r) {
         // Type is one character over the limit of 10; the record set itself allows up to 20. The
         // two fields left empty fail differently: the zone id by its exact length, the name by
         // being required.
         r.set_type(std::string(11, 'A'));
       }),
       {"dns_zone_id: Length must be equal to 20", "name: Field is required",
        "type: Length must be less than or equal to 10"}},
      {"record set: each rule of an empty set", MakeRow<dns::RecordSet>([](auto& r) { r.set_ttl(-1); }),
       {"name: Length must be in the range of 1 to 254", "type: Length must be in the range of 1 to 20",
        "ttl: Value must be in the range of 0 to 2147483647",
        "data: Number of elements must be in the range of 1 to 100"}},
      {"record set: three equal empty data, one uniqueness message after the element ones",
       MakeRow<dns::RecordSet>([](auto& r) {
         // Name and type are valid and ttl stays 0, which is in range, so only `data` reports.
         // Three equal values still yield one uniqueness message, not one per pair, and the
         // invalid elements take part in that comparison.
         r.set_name("www");
         r.set_type("A");
         for (int i = 0; i < 3; ++i) r.add_data("");
       }),
       {"data[0]: Length must be in the range of 1 to 255", "data[1]: Length must be in the range of 1 to 255",
        "data[2]: Length must be in the range of 1 to 255", "data: Elements must be unique"}},
      {"record set: a mask naming ttl checks nothing else", MakeRow<dns::RecordSet>([](auto& r) {
         // One more than the upper bound, 2147483647. Name, type and data are empty and would fail
         // as in the empty set above, but the mask leaves them out.
         r.set_ttl(2147483648);
       }),
       {"ttl: Value must be in the range of 0 to 2147483647"},
       {"ttl"}},
      {"upsert: all lists empty", MakeRow<dns::UpsertRecordSetsRequest>([](auto& r) {
         r.set_dns_zone_id(std::string(20, 'z'));
       }),
       {}},
      {"upsert: a merge is checked at its index", MakeRow<dns::UpsertRecordSetsRequest>([](auto& r) {
         // The first merge is left empty and fails on name, type and data; its ttl of 0 is
         // allowed. The second is complete except for the ttl of -1, so its only message carries
         // index 1.
         r.set_dns_zone_id(std::string(20, 'z'));
         r.add_merges();
         auto* m = r.add_merges();
         m->set_name("www");
         m->set_type("A");
         m->set_ttl(-1);
         m->add_data("192.0.2.1");
       }),
       {"merges[0].name: Length must be in the range of 1 to 254",
        "merges[0].type: Length must be in the range of 1 to 20",
        "merges[0].data: Number of elements must be in the range of 1 to 100",
        "merges[1].ttl: Value must be in the range of 0 to 2147483647"}},
  });
}

// The metadata travels in an Any, as a type URL and packed bytes. Comparing the whole serialized
// response before and after would reveal a change inside those bytes as well.
TEST(DnsSchemas, OnlyTheOperationsListMasks) {
  dns::ListDnsZoneOperationsResponse ops;
  dns::UpdateDnsZoneMetadata metadata;
  metadata.set_dns_zone_id("dns-zone-1");
  ops.add_operations()->mutable_metadata()->PackFrom(metadata);
  const std::string before = ops.SerializeAsString();
  pkg::logutil::HideSensitive(&ops);
  EXPECT_EQ(ops.SerializeAsString(), before);  // DNS metadata carry nothing secret
  // HasSensitive is asked about the type through its descriptor, so no message with values has to
  // be built.
  for (const gp::Descriptor* d : {dns::DnsZone::descriptor(), dns::RecordSet::descriptor(),
                                  dns::CreateDnsZoneRequest::descriptor(), dns::UpsertRecordSetsRequest::descriptor(),
                                  dns::RecordSetDiff::descriptor()}) {
    EXPECT_FALSE(pkg::logutil::HasSensitive(d)) << d->full_name();
  }
}

// Uses EXPECT_TRUE because googletest's ASSERT macros return without a value and do not compile in
// a function returning M. On a type mismatch the test is marked failed, the actual type URL is
// printed, and the caller goes on with an empty message.
template <typename M>
M Unpacked(const google::protobuf::Any& any) {
  M m;
  EXPECT_TRUE(any.UnpackTo(&m)) << any.type_url();
  return m;
}

// Copies the field into a vector, so EXPECT_EQ can compare it, order included, with a literal
// list, and the result does not depend on the message it came from.
std::vector<std::string> Strings(const gp::RepeatedPtrField<std::string>& list) { return {list.begin(), list.end()}; }

using DnsClientsTest = oru::testing::CloudClientsTest;

// Zones in the resource store, their private networks by effect rows, and
// their record sets through the installed handlers.
TEST_F(DnsClientsTest, ZoneLifecycle) {
  static_assert(dns::DnsZoneServiceClient::kServiceId == std::string_view("dns"));
  auto zones = sdk_->ServiceClient<dns::DnsZoneServiceClient>();
  // The handle is kept because the test later reads the stored record sets from it, bypassing the
  // client.
  auto records = tests::testcloud::DnsHandlers::Install(*cloud_);
  auto bindings = tests::testcloud::AccessBindings::Install(*cloud_);

  // `network-1` has 9 characters and would break the length of 20 seen in Rules. The call is
  // expected to succeed all the same: this test covers the methods, not the rules.
  dns::CreateDnsZoneRequest create;
  create.set_folder_id("folder-1");
  create.set_name("inner");
  create.set_zone("example.com.");
  create.mutable_private_visibility()->add_network_ids("network-1");
  // Calling the mutable accessor is enough to make the empty message present, which is what
  // `has_public_visibility` checks after the create.
  create.mutable_public_visibility();
  auto created = zones.Create(ctx_, create);
  ASSERT_TRUE(created.ok()) << fendral::errors::TextOf(created.error());
  auto zone = Unpacked<dns::DnsZone>(created->response());
  const std::string id = zone.id();
  // Every later call uses this id, so the test stops here when it is empty.
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(Unpacked<dns::CreateDnsZoneMetadata>(created->metadata()).dns_zone_id(), id);
  EXPECT_TRUE(zone.has_public_visibility());

  dns::ListDnsZonesRequest list;
  list.set_folder_id("folder-1");
  list.set_filter("name = \"inner\"");
  auto listed = zones.DnsZoneIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(listed.ok());
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].id(), id);

  dns::UpdateDnsZoneRequest update;
  update.set_dns_zone_id(id);
  update.set_description("the inner zone");
  // The request leaves name and zone unset; the mask confines the update to the description.
  update.mutable_update_mask()->add_paths("description");
  ASSERT_TRUE(zones.Update(ctx_, update).ok());

  // The zone starts with network-1; removing it and adding two others must leave network-2 and
  // network-3, in that order.
  dns::UpdateDnsZonePrivateNetworksRequest networks;
  networks.set_dns_zone_id(id);
  networks.add_private_network_id_additions("network-2");
  networks.add_private_network_id_additions("network-3");
  networks.add_private_network_id_deletions("network-1");
  auto changed = zones.UpdatePrivateNetworks(ctx_, networks);
  ASSERT_TRUE(changed.ok()) << fendral::errors::TextOf(changed.error());
  EXPECT_EQ(Unpacked<dns::UpdateDnsZonePrivateNetworksMetadata>(changed->metadata()).dns_zone_id(), id);
  EXPECT_EQ(Strings(Unpacked<dns::DnsZone>(changed->response()).private_visibility().network_ids()),
            (std::vector<std::string>{"network-2", "network-3"}));
  // Reads the zone again, to show that both the description and the networks were stored and not
  // merely echoed in an operation's response. The same request is used once more after the delete.
  dns::GetDnsZoneRequest get;
  get.set_dns_zone_id(id);
  auto got = zones.Get(ctx_, get);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got->description(), "the inner zone");
  EXPECT_EQ(Strings(got->private_visibility().network_ids()), (std::vector<std::string>{"network-2", "network-3"}));
  // The command line's lookup of the zone by its id.
  std::string resolved;
  // The resolver writes its result through the pointer to `resolved`, and a null return from
  // Resolve means no error. Resolve gets a raw pointer, so `by_id` has to stay alive during the
  // call.
  auto by_id = cli::resolver::DNSZoneArgResolver(id, {sdk::sdkresolvers::Out(&resolved)});
  ASSERT_EQ(sdk_->Resolve(ctx_, {by_id.get()}), nullptr);
  EXPECT_EQ(resolved, id);

  // Record sets: the upsert answers its diff, the list filters and pages.
  dns::UpsertRecordSetsRequest upsert;
  upsert.set_dns_zone_id(id);
  // Three sets share the name `www` and differ in type. None exists yet, so the diff must show 3
  // additions. Later steps rely on A coming first.
  for (const char* type : {"A", "AAAA", "TXT"}) {
    auto* m = upsert.add_merges();
    m->set_name("www");
    m->set_type(type);
    m->set_ttl(600);
    // Wrapping `type` in a std::string compares the characters; `==` on two char pointers would
    // compare addresses.
    m->add_data(std::string(type) == "TXT" ? "hello" : "192.0.2.1");
  }
  auto upserted = zones.UpsertRecordSets(ctx_, upsert);
  ASSERT_TRUE(upserted.ok()) << fendral::errors::TextOf(upserted.error());
  EXPECT_EQ(Unpacked<dns::RecordSetDiff>(upserted->response()).additions_size(), 3);
  EXPECT_TRUE(upserted->metadata().Is<dns::UpsertRecordSetsMetadata>());
  dns::ListDnsZoneRecordSetsRequest sets;
  sets.set_dns_zone_id(id);
  sets.set_page_size(1);
  sets.set_filter("name=\"www\"");
  // One page holds 1 of the 3 sets and returns a token for the rest. The iterator below gets the
  // same request and must go beyond that first page to collect all 3.
  auto page = zones.ListRecordSets(ctx_, sets);
  ASSERT_TRUE(page.ok());
  EXPECT_EQ(page->record_sets_size(), 1);
  EXPECT_EQ(page->next_page_token(), "1");
  auto all = zones.DnsZoneRecordSetsIterator(ctx_, sets).TakeAll();
  ASSERT_TRUE(all.ok()) << fendral::errors::TextOf(all.error());
  EXPECT_EQ(all->size(), 3u);
  sets.set_filter("type=\"TXT\" AND name=\"www\"");
  // A page size of 0 must still return rows, since the next line reads the first one.
  sets.set_page_size(0);
  EXPECT_EQ(zones.ListRecordSets(ctx_, sets)->record_sets(0).data(0), "hello");

  dns::UpdateRecordSetsRequest records_update;
  // The set to delete is the first one as the list returned it, the A set. That leaves 3 - 1 = 2
  // in the handlers' store.
  records_update.set_dns_zone_id(id);
  *records_update.add_deletions() = (*all)[0];
  auto updated = zones.UpdateRecordSets(ctx_, records_update);
  ASSERT_TRUE(updated.ok());
  EXPECT_EQ(Unpacked<dns::RecordSetDiff>(updated->response()).deletions(0).type(), "A");
  EXPECT_EQ(records->RecordSets(id).size(), 2u);
  dns::GetDnsZoneRecordSetRequest one;
  one.set_dns_zone_id(id);
  one.set_name("www");
  one.set_type("AAAA");
  EXPECT_EQ(zones.GetRecordSet(ctx_, one)->data(0), "192.0.2.1");
  // The same name with another type is a different set: AAAA is still found while the deleted A
  // gives NotFound, with name and type in the text.
  one.set_type("A");
  EXPECT_EQ(fendral::errors::TextOf(zones.GetRecordSet(ctx_, one).error()),
            "rpc error: code = NotFound desc = RecordSet www A not found");

  zarvok::cloud::access::SetAccessBindingsRequest set_bindings;
  set_bindings.set_resource_id(id);
  auto* binding = set_bindings.add_access_bindings();
  binding->set_role_id("dns.viewer");
  binding->mutable_subject()->set_id("sa-1");
  binding->mutable_subject()->set_type("serviceAccount");
  ASSERT_TRUE(zones.SetAccessBindings(ctx_, set_bindings).ok());
  zarvok::cloud::access::ListAccessBindingsRequest list_bindings;
  list_bindings.set_resource_id(id);
  auto granted = zones.DnsZoneAccessBindingsIterator(ctx_, list_bindings).TakeAll();
  ASSERT_TRUE(granted.ok()) << fendral::errors::TextOf(granted.error());
  ASSERT_EQ(granted->size(), 1u);
  EXPECT_EQ((*granted)[0].role_id(), "dns.viewer");

  dns::DeleteDnsZoneRequest del;
  del.set_dns_zone_id(id);
  auto deleted = zones.Delete(ctx_, del);
  ASSERT_TRUE(deleted.ok());
  EXPECT_TRUE(deleted->response().Is<google::protobuf::Empty>());
  EXPECT_FALSE(zones.Get(ctx_, get).ok());

  // The operations can be listed after the zone itself is gone. Only the four changes to the zone
  // are expected, in the order they were made; the record set and access binding calls do not
  // appear.
  dns::ListDnsZoneOperationsRequest ops;
  ops.set_dns_zone_id(id);
  auto made = zones.DnsZoneOperationsIterator(ctx_, ops).TakeAll();
  ASSERT_TRUE(made.ok()) << fendral::errors::TextOf(made.error());
  std::vector<std::string> metadata;
  for (const auto& op : *made) {
    const std::string& url = op.metadata().type_url();
    // Keeps what follows the last dot, so a URL ending in `dns.v1.CreateDnsZoneMetadata` gives
    // `CreateDnsZoneMetadata`. Without a dot, rfind returns npos, adding 1 wraps to 0, and the
    // whole string is kept.
    metadata.push_back(url.substr(url.rfind('.') + 1));
  }
  EXPECT_EQ(metadata, (std::vector<std::string>{"CreateDnsZoneMetadata", "UpdateDnsZoneMetadata",
                                                "UpdateDnsZonePrivateNetworksMetadata", "DeleteDnsZoneMetadata"}));
}

}  // namespace
