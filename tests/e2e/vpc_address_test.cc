// Address commands end to end against the test cloud: the external address
// and DNS record specs through to the request, the update masks, and the
// ADDRESS cell of the table.
#include <gtest/gtest.h>

#include "tests/support/cli_cases.h"
#include "zarvok/cloud/vpc/v1/address.pb.h"

namespace oru::testing {
namespace {

using tests::testcloud::TestCloud;
using zarvok::cloud::vpc::v1::Address;

// The seeded addresses are stored under this full service name, while the expected calls in the
// cases name the service by its last part alone, as in "AddressService/List".
constexpr const char* kAddresses = "zarvok.cloud.vpc.v1.AddressService";

// Googletest builds a new fixture object for each test, so a test starts from its own cloud with
// just the two addresses put there by SetUp. Within one test the cloud is shared by whatever cases
// run against it.
class VpcAddressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    auto external = std::make_unique<Address>();
    external->set_id("address-1");
    external->set_folder_id("folder-1");
    // The update case gives this name instead of an id: its Get asks for "web", a List follows,
    // and the Update request carries "address-1". Renaming the seed breaks that case as well as
    // the table.
    external->set_name("web");
    // The mutable accessor creates the nested message, which is what gives this address a value
    // for its ADDRESS cell.
    external->mutable_external_ipv4_address()->set_address("198.51.100.7");
    // Used stays unset here and prints as false. The other address has the two flags the other way
    // round, so a table that swapped the RESERVED and USED columns would not match.
    external->set_reserved(true);
    cloud_->Put(kAddresses, std::move(external));
    // No external part: an empty ADDRESS cell.
    auto bare = std::make_unique<Address>();
    bare->set_id("address-2");
    bare->set_folder_id("folder-1");
    bare->set_name("spare");
    bare->set_used(true);
    cloud_->Put(kAddresses, std::move(bare));
  }

  std::unique_ptr<TestCloud> cloud_;
};

// Builds a full command line from the words after "vpc address": {"list"} becomes vpc address list
// --folder-id folder-1. The folder is the one both seeded addresses belong to. The vector is taken
// by value, so the inserts change only this copy, and args.end() is read after the first insert,
// which may have moved the elements.
std::vector<std::string> Addresses(std::vector<std::string> args) {
  args.insert(args.begin(), {"vpc", "address"});
  args.insert(args.end(), {"--folder-id", "folder-1"});
  return args;
}

// All cases run against the one cloud, and the exact table is expected first, before any case
// creates, renames or moves an address. A new case that relies on the two seeded rows alone
// belongs ahead of those. The later updates that must reach the server name the address by its id,
// so they don't depend on the name "web" after the rename to "front".
TEST_F(VpcAddressTest, Commands) {
  // The expected requests are JSON forms of protobuf messages, which explains some of their
  // shapes. A ttl typed as 0x10 is read as hexadecimal and appears as "16", quoted because 64-bit
  // integers are strings in that form. A field at its default is left out: after --reserved=false
  // the body has no reserved field, and only the mask "dnsRecordSpecs,name,reserved" shows that it
  // is to be changed. Clearing the records works the same way, with the path in the mask and no
  // dns_record_specs beside it. Each case that expects exit code 1 also expects no call at all.
  RunCases(
      *cloud_,
      {
          {.name = "list prints the external address, reserved and used",
           .args = Addresses({"list"}),
           .out = "+-----------+-------+--------------+----------+-------+\n"
                  "|    ID     | NAME  |   ADDRESS    | RESERVED | USED  |\n"
                  "+-----------+-------+--------------+----------+-------+\n"
                  "| address-1 | web   | 198.51.100.7 | true     | false |\n"
                  "| address-2 | spare |              | false    | true  |\n"
                  "+-----------+-------+--------------+----------+-------+\n\n",
           .calls = {{"AddressService/List", R"({"folder_id":"folder-1","page_size":"1000"})"}}},
          {.name = "create: the last --external-ipv4 wins, each --dns-record is one spec in order",
           .args = Addresses({"create", "edge", "--external-ipv4", "zone=zone-a", "--external-ipv4", "zone=zone-b",
                              "--dns-record", "fqdn=a.example.,dns-zone=dns-1,ttl=0x10,ptr", "--dns-record",
                              "fqdn=b.example.", "--deletion-protection", "--labels", "env=prod", "--format", "json"}),
           .out_contains = "\"zone_id\": \"zone-b\"",
           .calls = {{"AddressService/Create",
                      R"({"folder_id":"folder-1","name":"edge","labels":{"env":"prod"},)"
                      R"("external_ipv4_address_spec":{"zone_id":"zone-b"},"deletion_protection":true,)"
                      R"("dns_record_specs":[{"fqdn":"a.example.","dns_zone_id":"dns-1","ttl":"16","ptr":true},)"
                      R"({"fqdn":"b.example."}]})"}}},
          {.name = "create without a name sends an empty one",
           .args = Addresses({"create", "--external-ipv4", "zone=zone-a", "--async", "--format", "json"}),
           .out_contains = "\"done\"",
           .calls = {{"AddressService/Create",
                      R"({"folder_id":"folder-1","external_ipv4_address_spec":{"zone_id":"zone-a"}})"}}},
          {.name = "create without --external-ipv4 calls nothing",
           .args = Addresses({"create", "edge"}),
           .exit_code = 1,
           .err_contains = "flag 'external-ipv4' should be set",
           .calls = {}},
          {.name = "create with an empty zone calls nothing",
           .args = Addresses({"create", "edge", "--external-ipv4", "zone="}),
           .exit_code = 1,
           .err_contains = "key 'zone' of flag '--external-ipv4' should be set",
           .calls = {}},
          {.name = "an unknown key is refused while parsing",
           .args = Addresses({"create", "--external-ipv4", "zone=zone-a,address=203.0.113.4"}),
           .exit_code = 1,
           .err_contains = "unknown property 'address'",
           .calls = {}},
          {.name = "update: the mask names the given flags, sorted; reserved false is sent",
           .args = Addresses({"update", "web", "--reserved=false", "--new-name", "front", "--dns-record",
                              "fqdn=c.example.", "--format", "json"}),
           .out_contains = "\"name\": \"front\"",
           .calls = {{"AddressService/Get", R"({"address_id":"web"})"},
                     {"AddressService/List", ""},
                     {"AddressService/Update",
                      R"({"address_id":"address-1","update_mask":"dnsRecordSpecs,name,reserved","name":"front",)"
                      R"("dns_record_specs":[{"fqdn":"c.example."}]})"}}},
          {.name = "update --clear-dns-records sends the path with no records",
           .args = Addresses({"update", "address-1", "--clear-dns-records", "--async", "--format", "json"}),
           .out_contains = "\"done\"",
           .calls = {{"AddressService/Get", R"({"address_id":"address-1"})"},
                     {"AddressService/List", ""},
                     {"AddressService/Update", R"({"address_id":"address-1","update_mask":"dnsRecordSpecs"})"}}},
          {.name = "update --clear-dns-records=false alone clears nothing",
           .args = Addresses({"update", "address-1", "--clear-dns-records=false"}),
           .exit_code = 1,
           .err_contains = "no fields to update",
           .calls = {}},
          {.name = "update --clear-dns-records=false with a record is no conflict and names the path once",
           .args = Addresses({"update", "address-1", "--clear-dns-records=false", "--dns-record", "fqdn=d.example.",
                              "--async", "--format", "json"}),
           .out_contains = "\"done\"",
           .calls = {{"AddressService/Get", ""},
                     {"AddressService/List", ""},
                     {"AddressService/Update", R"({"address_id":"address-1","update_mask":"dnsRecordSpecs",)"
                                               R"("dns_record_specs":[{"fqdn":"d.example."}]})"}}},
          {.name = "update with both DNS flags fails before resolving",
           .args = Addresses({"update", "web", "--clear-dns-records", "--dns-record", "fqdn=d.example."}),
           .exit_code = 1,
           .err_contains = "can't use --clear-dns-records and --dns-record flags together",
           .calls = {}},
          {.name = "update with no flag of its own",
           .args = Addresses({"update", "web", "--async"}),
           .exit_code = 1,
           .err_contains = "no fields to update",
           .calls = {}},
          {.name = "mv is move",
           .args = Addresses({"mv", "address-2", "--destination-folder-id", "folder-2", "--format", "json"}),
           .out_contains = "\"folder_id\": \"folder-2\"",
           .calls = {{"AddressService/Get", ""},
                     {"AddressService/List", ""},
                     {"AddressService/Move", R"({"address_id":"address-2","destination_folder_id":"folder-2"})"}}},
      });
}

// The help check needs no cloud, so it is a plain TEST. It has a suite name of its own because
// googletest doesn't allow TEST and TEST_F to share one.
TEST(VpcAddressHelpTest, Group) { ExpectHelp({{{"vpc", "address"}}}); }

}  // namespace
}  // namespace oru::testing
