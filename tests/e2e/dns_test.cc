// The dns zone subgroup end to end against the test cloud: zones with their
// visibility, the update masks, the record commands with their merging and
// tables, and the group's help.
#include <gtest/gtest.h>

#include "tests/support/cli_cases.h"
#include "tests/testcloud/access_bindings.h"
#include "tests/testcloud/dns_handlers.h"
#include "tests/testcloud/handler_sets.h"
#include "zarvok/cloud/dns/v1/dns_zone.pb.h"

namespace oru::testing {
namespace {

using tests::testcloud::TestCloud;
namespace dns = zarvok::cloud::dns::v1;

// Takes the words after the group, such as {"get", "inner"}, and returns the full argument list:
// dns zone get inner --folder-id folder-1. The vector is taken by value, so the inserts work on a
// copy that belongs to this call.
std::vector<std::string> Zone(std::vector<std::string> args) {
  args.insert(args.begin(), {"dns", "zone"});
  // The folder goes last, behind the positional arguments. folder-1 must stay equal to the
  // folder_id of the seeded zones and of the expected List and Create requests. Commands that
  // address a zone by --id carry the flag too, but their expected requests show no folder.
  args.insert(args.end(), {"--folder-id", "folder-1"});
  return args;
}

// Builds one record set, which is all the data under one name and type with a single TTL.
// Set("mail", "MX", 300, {"10 mx1", "20 mx2"}) is one set with two data entries, in the order
// given; the tables print it as one row with a second line for the second entry.
dns::RecordSet Set(const std::string& name, const std::string& type, int64_t ttl, std::vector<std::string> data) {
  dns::RecordSet s;
  s.set_name(name);
  s.set_type(type);
  s.set_ttl(ttl);
  for (const auto& d : data) s.add_data(d);
  return s;
}

// Gives each TEST_F a cloud of its own, since GoogleTest constructs a new fixture and runs SetUp
// for every test. What one test creates, deletes or relabels is therefore gone in the next, while
// the cases inside a single RunCases call work on the same cloud.
class DnsZoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come first: both Install calls and every Put below dereference this pointer.
    cloud_ = TestCloud::Start();
    records_ = tests::testcloud::DnsHandlers::Install(*cloud_);
    bindings_ = tests::testcloud::AccessBindings::Install(*cloud_);
    // Public and private with two networks.
    auto both = std::make_unique<dns::DnsZone>();
    // The id and the name differ on purpose of the lookup cases: a command given "inner" must turn
    // it into "zone-1" before its final request, and the expected calls show both values.
    both->set_id("zone-1");
    both->set_folder_id("folder-1");
    both->set_name("inner");
    both->set_zone("example.com.");
    both->set_description("both ways");
    // The result is ignored because the call itself does the work: in protobuf, mutable_ on a
    // message field marks it present even when it stays empty. Presence alone makes the zone
    // public, and the list table prints it as PUBLIC.
    both->mutable_public_visibility();
    // Both calls return the same submessage, so net-b is appended after net-a. The list table
    // gives each network its own PRIVATE line, and the Update cases count on exactly these two.
    both->mutable_private_visibility()->add_network_ids("net-a");
    both->mutable_private_visibility()->add_network_ids("net-b");
    // The zone is moved away here, so nothing may be set through this pointer afterwards.
    cloud_->Put(kService, std::move(both));
    // Private without networks.
    auto closed = std::make_unique<dns::DnsZone>();
    closed->set_id("zone-2");
    closed->set_folder_id("folder-1");
    closed->set_name("closed");
    closed->set_zone("corp.");
    // Present but empty, which is not the same as absent: the zone is private with no network to
    // name. The list case expects a blank VISIBILITY cell for it.
    closed->mutable_private_visibility();
    cloud_->Put(kService, std::move(closed));
    records_->Seed("zone-1", Set("www", "A", 600, {"192.0.2.1"}));
    // 300 is deliberately unlike the 600 sent by default. The replacement case sends 600 for "mail
    // MX 30 mx3" yet expects 300 in both table rows, so request and table can be told apart.
    records_->Seed("zone-1", Set("mail", "MX", 300, {"10 mx1", "20 mx2"}));
    // Shares its name with the first set but not its type, so the two stay separate sets.
    // ListRecords expects the three in the order seeded here, and its paging case counts on mail
    // being the second; another seed would change those tables.
    records_->Seed("zone-1", Set("www", "TXT", 60, {"hello world"}));
  }

  // Full protobuf service name, under which Put files the zones. The expected calls in the cases
  // use the short form, DnsZoneService/Method.
  static constexpr const char* kService = "zarvok.cloud.dns.v1.DnsZoneService";
  // Declared before the two handler pointers, so it is destroyed after them: C++ destroys members
  // in reverse order of declaration.
  std::unique_ptr<TestCloud> cloud_;
  // Shared because the cloud holds the same object, as the pointer comparison in
  // EveryCloudAnswersRecordSets shows.
  std::shared_ptr<tests::testcloud::DnsHandlers> records_;
  std::shared_ptr<tests::testcloud::AccessBindings> bindings_;
};

// A zone given by name costs three requests: a List filtered on the name, a Get that tries the
// name as an id, then a Get of the id found, here zone-1. With --id the lookup falls away and only
// the command's own request remains. The lookup's page_size of 100 is separate from --limit, which
// reaches the list requests unchanged, as 5, 7 and 3 do. An empty calls list expects that nothing
// was sent, so wrong arguments must be refused before any request.
TEST_F(DnsZoneTest, ReadCommands) {
  // The numbers in the expected requests stand in quotes because protobuf's JSON form writes
  // 64-bit integers as strings: --limit 5 becomes "page_size":"5".
  RunCases(
      *cloud_,
      {
          {.name = "get by name tries the name as an id at the same time",
           .args = Zone({"get", "inner", "--format", "json"}),
           .out_contains = "\"id\": \"zone-1\"",
           .calls = {{"DnsZoneService/List", R"({"folder_id":"folder-1","page_size":"100","filter":"name = \"inner\""})"},
                     {"DnsZoneService/Get", R"({"dns_zone_id":"inner"})"},
                     {"DnsZoneService/Get", R"({"dns_zone_id":"zone-1"})"}}},
          {.name = "get takes one zone, whatever its use line shows",
           .args = Zone({"get", "zone-1", "zone-2"}),
           .exit_code = 1,
           .err_contains = "Usage: oru dns zone get",
           .calls = {}},
          {.name = "list: one request of --limit, the zone table with its visibility lines",
           .args = {"dns", "zones", "list", "--folder-id", "folder-1", "--limit", "5"},
           .out = "+--------+--------+--------------+---------------+-------------+\n"
                  "|   ID   |  NAME  |     ZONE     |  VISIBILITY   | DESCRIPTION |\n"
                  "+--------+--------+--------------+---------------+-------------+\n"
                  "| zone-1 | inner  | example.com. | PUBLIC        | both ways   |\n"
                  "|        |        |              | PRIVATE net-a |             |\n"
                  "|        |        |              | PRIVATE net-b |             |\n"
                  "| zone-2 | closed | corp.        |               |             |\n"
                  "+--------+--------+--------------+---------------+-------------+\n\n",
           .calls = {{"DnsZoneService/List", R"({"folder_id":"folder-1","page_size":"5"})"}}},
          {.name = "list without --limit asks for 1000 and takes no argument",
           .args = Zone({"list", "--format", "json"}),
           .out_contains = "\"id\": \"zone-2\"",
           .calls = {{"DnsZoneService/List", R"({"folder_id":"folder-1","page_size":"1000"})"}}},
          {.name = "list refuses a positional argument",
           .args = Zone({"list", "inner"}),
           .exit_code = 1,
           .err_contains = "Usage: oru dns zone list",
           .calls = {}},
          {.name = "list-operations: one request of --limit",
           .args = Zone({"list-operations", "--id", "zone-1", "--limit", "7", "--format", "json"}),
           .out = "[]\n\n",
           .calls = {{"DnsZoneService/ListOperations", R"({"dns_zone_id":"zone-1","page_size":"7"})"}}},
          {.name = "list-access-bindings: one request of --limit",
           .args = Zone({"list-access-bindings", "--id", "zone-1", "--limit", "3", "--format", "json"}),
           .out = "[]\n\n",
           .calls = {{"DnsZoneService/ListAccessBindings", R"({"resource_id":"zone-1","page_size":"3"})"}}},
      });
}

// Visibility is sent as presence. A switch that is given yields its message, empty if need be, and
// one that is left out yields no field, so --private-visibility alone sends
// "private_visibility":{}. Networks may be split by commas or by repeating the flag: "net-a,net-b"
// followed by "net-c" arrives as one list of three. The name is accepted as an argument or through
// --name. Delete by name goes through the same lookup as get and must end with the id zone-2, not
// the name.
TEST_F(DnsZoneTest, CreateAndDelete) {
  // Shared by two refusals, because the public switch does not satisfy the rule either: networks
  // belong to private visibility only.
  constexpr char kNetworkRule[] = "--network-ids can be set only when --private-visibility flag is specified";
  RunCases(
      *cloud_,
      {
          {.name = "networks without the private switch",
           .args = Zone({"create", "z", "--zone", "a.", "--network-ids", "net-a"}),
           .exit_code = 1,
           .err_contains = kNetworkRule,
           .calls = {}},
          {.name = "networks with the public switch only",
           .args = Zone({"create", "z", "--zone", "a.", "--public-visibility", "--network-ids", "net-a"}),
           .exit_code = 1,
           .err_contains = kNetworkRule,
           .calls = {}},
          {.name = "both visibilities, networks listed",
           .args = Zone({"create", "--name", "z", "--zone", "a.", "--description", "d", "--labels", "k=v",
                         "--public-visibility", "--private-visibility", "--network-ids", "net-a,net-b",
                         "--network-ids", "net-c", "--deletion-protection", "--format", "json"}),
           .out_contains = "\"name\": \"z\"",
           .calls = {{"DnsZoneService/Create",
                      R"({"folder_id":"folder-1","name":"z","description":"d","labels":{"k":"v"},"zone":"a.",)"
                      R"("private_visibility":{"network_ids":["net-a","net-b","net-c"]},"public_visibility":{},)"
                      R"("deletion_protection":true})"}}},
          {.name = "private without networks sends an empty private visibility",
           .args = Zone({"create", "z", "--zone", "a.", "--private-visibility", "--async", "--format", "json"}),
           .out_contains = "\"done\": true",
           .calls = {{"DnsZoneService/Create",
                      R"({"folder_id":"folder-1","name":"z","zone":"a.","private_visibility":{}})"}}},
          {.name = "delete waits and prints nothing",
           .args = Zone({"delete", "closed"}),
           .out = "",
           .calls = {{"DnsZoneService/List",
                      R"({"folder_id":"folder-1","page_size":"100","filter":"name = \"closed\""})"},
                     {"DnsZoneService/Get", R"({"dns_zone_id":"closed"})"},
                     {"DnsZoneService/Delete", R"({"dns_zone_id":"zone-2"})"}}},
      });
}

// The mask names just the fields the flags ask for, in camelCase paths sorted alphabetically,
// while the body uses snake_case. --clear-network-ids plays two parts. For the mask its value
// matters: false adds no path, so alone it leaves nothing to update. For the exclusion rule its
// mere appearance matters: false beside --network-ids is still refused. Clearing sends the path
// with an empty private_visibility, since the path tells the cloud to overwrite the list and the
// empty message holds nothing to put there.
TEST_F(DnsZoneTest, Update) {
  // Order counts, because the cases change zone-1 one after another. The description case expects
  // net-a and net-b and must run before update-private-networks, which adds net-c, drops net-a and
  // leaves net-b and net-c. The later --network-ids net-c replaces the whole list. add-labels
  // merges into a zone seeded without labels, so its request holds only a=1; placed after the case
  // that sets k=v, it would have to send both.
  RunCases(
      *cloud_,
      {
          {.name = "only --async",
           .args = Zone({"update", "--id", "zone-1", "--async"}),
           .exit_code = 1,
           .err_contains = "no fields to update",
           .calls = {}},
          // A false switch asks for nothing: the zone keeps its networks.
          {.name = "--clear-network-ids=false alone",
           .args = Zone({"update", "--id", "zone-1", "--clear-network-ids=false"}),
           .exit_code = 1,
           .err_contains = "no fields to update",
           .calls = {}},
          {.name = "--clear-network-ids=false beside another field",
           .args = Zone({"update", "--id", "zone-1", "--clear-network-ids=false", "--description", "x", "--format",
                         "json"}),
           .out_contains = "\"network_ids\": [\n      \"net-a\",\n      \"net-b\"\n    ]",
           .calls = {{"DnsZoneService/Update",
                      R"({"dns_zone_id":"zone-1","update_mask":"description","description":"x"})"}}},
          {.name = "update-private-networks sends both lists as given",
           .args = Zone({"update-private-networks", "--id", "zone-1", "--add-network-ids", "net-c",
                         "--delete-network-ids", "net-a", "--format", "json"}),
           .out_contains = "\"network_ids\": [\n      \"net-b\",\n      \"net-c\"\n    ]",
           .calls = {{"DnsZoneService/UpdatePrivateNetworks",
                      R"({"dns_zone_id":"zone-1","private_network_id_additions":["net-c"],)"
                      R"("private_network_id_deletions":["net-a"]})"}}},
          {.name = "add-labels reads the zone and sends the merged map",
           .args = Zone({"add-labels", "--id", "zone-1", "--labels", "a=1", "--format", "json"}),
           .out_contains = "\"a\": \"1\"",
           .calls = {{"DnsZoneService/Get", R"({"dns_zone_id":"zone-1"})"},
                     {"DnsZoneService/Update",
                      R"({"dns_zone_id":"zone-1","update_mask":"labels","labels":{"a":"1"}})"}}},
          {.name = "both network flags: refused before the zone named by name is looked up",
           .args = Zone({"update", "inner", "--network-ids", "net-c", "--clear-network-ids"}),
           .exit_code = 1,
           .err_contains = "maximum one of '--network-ids' or '--clear-network-ids' should be set",
           .calls = {}},
          {.name = "--clear-network-ids=false beside the networks counts in the rule",
           .args = Zone({"update", "--id", "zone-1", "--clear-network-ids=false", "--network-ids", "net-c"}),
           .exit_code = 1,
           .err_contains = "maximum one of '--network-ids' or '--clear-network-ids' should be set",
           .check_calls = false},
          {.name = "the mask sorted, public visibility never sent",
           .args = Zone({"update", "--id", "zone-1", "--network-ids", "net-c", "--new-name", "renamed", "--labels",
                         "k=v", "--deletion-protection", "--format", "json"}),
           .out_contains = "\"name\": \"renamed\"",
           .calls = {{"DnsZoneService/Update",
                      R"({"dns_zone_id":"zone-1","update_mask":"deletionProtection,labels,name,)"
                      R"(privateVisibility.networkIds","name":"renamed","labels":{"k":"v"},)"
                      R"("private_visibility":{"network_ids":["net-c"]},"deletion_protection":true})"}}},
          {.name = "--clear-network-ids empties the list under its mask path",
           .args = Zone({"update", "--id", "zone-1", "--clear-network-ids", "--format", "json"}),
           .out_contains = "\"private_visibility\": {},\n  \"public_visibility\": {}",
           .calls = {{"DnsZoneService/Update", R"({"dns_zone_id":"zone-1","update_mask":"privateVisibility.networkIds",)"
                                               R"("private_visibility":{}})"}}},
      });
}

// The declined case forces an interactive run, answers "n" on stdin and expects the notice on
// stderr with no request, so the question has to come before the call. The second case changes one
// binding through a delta marked ADD, without reading the present bindings first.
// --service-account-id sa-1 supplies both halves of the subject: the id sa-1 and the type
// serviceAccount, which --access-binding would spell as type:id.
TEST_F(DnsZoneTest, AccessBindings) {
  RunCases(
      *cloud_,
      {
          {.name = "set declined sends nothing and exits 0",
           .args = Zone({"set-access-bindings", "--id", "zone-1", "--access-binding",
                         "role=dns.viewer,subject=userAccount:user-1"}),
           .stdin_text = "n\n",
           .out = "",
           .err_contains = "The operation was canceled.",
           .calls = {},
           .env = {{"ORU_TEST_FORCE_INTERACTIVE", "1"}}},
          {.name = "add one binding",
           .args = Zone({"add-access-binding", "--id", "zone-1", "--role", "dns.viewer", "--service-account-id",
                         "sa-1"}),
           .out = "",
           .calls = {{"DnsZoneService/UpdateAccessBindings",
                      R"({"resource_id":"zone-1","access_binding_deltas":[{"action":"ADD","access_binding":)"
                      R"({"role_id":"dns.viewer","subject":{"id":"sa-1","type":"serviceAccount"}}}]})"}}},
      });
}

// A record reads as name, optional TTL, type, and the rest as data. In "mail MX 30 mx3" the second
// word is the type, so 30 belongs to the data and the TTL falls to 600; "hello world" stays one
// entry despite its space. Records of equal name and type are joined into one set, which can carry
// only one TTL, so "www A ..." and "www 300 A ..." clash. Both this clash and a malformed record
// must stop the run before any request, even the name lookup.
TEST_F(DnsZoneTest, RecordChanges) {
  RunCases(
      *cloud_,
      {
          {.name = "two records of one name and type go as one set; the diff table",
           .args = Zone({"add-records", "--id", "zone-1", "--record", "api 300 A 192.0.2.7", "--record",
                         "api 300 A 192.0.2.8", "--record", "www A 192.0.2.1"}),
           .out = "+--------+------+------+-----------+-----+\n"
                  "| ACTION | NAME | TYPE |   DATA    | TTL |\n"
                  "+--------+------+------+-----------+-----+\n"
                  "| +      | api  | A    | 192.0.2.7 | 300 |\n"
                  "|        |      |      | 192.0.2.8 |     |\n"
                  "+--------+------+------+-----------+-----+\n\n",
           .calls = {{"DnsZoneService/UpsertRecordSets",
                      R"({"dns_zone_id":"zone-1","merges":[{"name":"api","type":"A","ttl":"300",)"
                      R"("data":["192.0.2.7","192.0.2.8"]},{"name":"www","type":"A","ttl":"600",)"
                      R"("data":["192.0.2.1"]}]})"}}},
          {.name = "a replacement lists its deletion before its addition",
           .args = Zone({"replace-records", "--id", "zone-1", "--record", "mail MX 30 mx3"}),
           .out = "+--------+------+------+--------+-----+\n"
                  "| ACTION | NAME | TYPE |  DATA  | TTL |\n"
                  "+--------+------+------+--------+-----+\n"
                  "| -      | mail | MX   | 10 mx1 | 300 |\n"
                  "|        |      |      | 20 mx2 |     |\n"
                  "| +      | mail | MX   | 30 mx3 | 300 |\n"
                  "+--------+------+------+--------+-----+\n\n",
           .calls = {{"DnsZoneService/UpsertRecordSets",
                      R"({"dns_zone_id":"zone-1","replacements":[{"name":"mail","type":"MX","ttl":"600",)"
                      R"("data":["30 mx3"]}]})"}}},
          {.name = "TTLs that disagree: before the zone named by name is looked up",
           .args = Zone({"delete-records", "inner", "--record", "www A 192.0.2.1", "--record",
                         "www 300 A 192.0.2.2"}),
           .exit_code = 1,
           .err_contains = "Records with same name and type must have same TTL",
           .calls = {}},
          {.name = "a record out of format ends the run while the command line is read",
           .args = Zone({"add-records", "--id", "zone-1", "--record", "www A"}),
           .exit_code = 1,
           .err_contains = "record must be in format \"<NAME> [TTL] <TYPE> <DATA>\"",
           .calls = {}},
          {.name = "no --record still calls, with empty lists",
           .args = Zone({"add-records", "--id", "zone-1", "--format", "json"}),
           .out = "{}\n\n",
           .calls = {{"DnsZoneService/UpsertRecordSets", R"({"dns_zone_id":"zone-1"})"}}},
          {.name = "delete-records sends deletions",
           .args = Zone({"delete-records", "--id", "zone-1", "--record", "www 600 TXT hello world", "--async",
                         "--format", "json"}),
           .out_contains = "\"done\": true",
           .calls = {{"DnsZoneService/UpsertRecordSets",
                      R"({"dns_zone_id":"zone-1","deletions":[{"name":"www","type":"TXT","ttl":"600",)"
                      R"("data":["hello world"]}]})"}}},
          {.name = "the hidden update-records: additions, then deletions",
           .args = Zone({"update-records", "--id", "zone-1", "--delete-record", "www A 192.0.2.1", "--add-record",
                         "www A 192.0.2.9", "--format", "json"}),
           .out_contains = "\"192.0.2.9\"",
           .calls = {{"DnsZoneService/UpdateRecordSets",
                      R"({"dns_zone_id":"zone-1","deletions":[{"name":"www","type":"A","ttl":"600",)"
                      R"("data":["192.0.2.1"]}],"additions":[{"name":"www","type":"A","ttl":"600",)"
                      R"("data":["192.0.2.9"]}]})"}}},
      });
}

// --limit counts record sets, not printed lines: limit 1 with token 1 returns the single set mail,
// which fills two lines, and offers token 2 for the set after it. Without --limit the request asks
// for 1000. The filter joins type and name with AND, type first, and a lone condition stands
// without it. Values are quoted but not changed in case, so "mx" finds nothing although an MX set
// exists, and the empty answer prints as {}.
TEST_F(DnsZoneTest, ListRecords) {
  RunCases(
      *cloud_,
      {
          {.name = "the whole zone; no token, no token line",
           .args = Zone({"list-records", "--id", "zone-1"}),
           .out = "+------+-----+------+-------------+\n"
                  "| NAME | TTL | TYPE |    DATA     |\n"
                  "+------+-----+------+-------------+\n"
                  "| www  | 600 | A    | 192.0.2.1   |\n"
                  "| mail | 300 | MX   | 10 mx1      |\n"
                  "|      |     |      | 20 mx2      |\n"
                  "| www  | 60  | TXT  | hello world |\n"
                  "+------+-----+------+-------------+\n\n",
           .calls = {{"DnsZoneService/ListRecordSets", R"({"dns_zone_id":"zone-1","page_size":"1000"})"}}},
          {.name = "a page with a next-page token, which is passed back",
           .args = Zone({"list-records", "--id", "zone-1", "--limit", "1", "--page-token", "1"}),
           .out = "+------+-----+------+--------+\n"
                  "| NAME | TTL | TYPE |  DATA  |\n"
                  "+------+-----+------+--------+\n"
                  "| mail | 300 | MX   | 10 mx1 |\n"
                  "|      |     |      | 20 mx2 |\n"
                  "+------+-----+------+--------+\n"
                  "+--------------------+\n"
                  "| Next page token: 2 |\n"
                  "+--------------------+\n\n",
           .calls = {{"DnsZoneService/ListRecordSets",
                      R"({"dns_zone_id":"zone-1","page_size":"1","page_token":"1"})"}}},
          {.name = "type and name",
           .args = Zone({"list-records", "--id", "zone-1", "--record-type", "TXT", "--record-name", "www", "--format",
                         "json"}),
           .out_contains = "hello world",
           .calls = {{"DnsZoneService/ListRecordSets",
                      R"({"dns_zone_id":"zone-1","page_size":"1000","filter":"type=\"TXT\" AND name=\"www\""})"}}},
          {.name = "type alone, sent as typed",
           .args = Zone({"list-records", "--id", "zone-1", "--record-type", "mx", "--format", "json"}),
           .out = "{}\n\n",
           .calls = {{"DnsZoneService/ListRecordSets",
                      R"({"dns_zone_id":"zone-1","page_size":"1000","filter":"type=\"mx\""})"}}},
          {.name = "name alone",
           .args = Zone({"list-records", "--id", "zone-1", "--record-name", "mail", "--format", "json"}),
           .out_contains = "10 mx1",
           .calls = {{"DnsZoneService/ListRecordSets",
                      R"({"dns_zone_id":"zone-1","page_size":"1000","filter":"name=\"mail\""})"}}},
      });
}

// A cloud answers record sets from its start, as the test cloud program
// does: nothing installed by the test, and a later Install hands back the
// set the cloud already carries.
TEST(DnsRecordsTest, EveryCloudAnswersRecordSets) {
  // A plain TEST rather than the fixture, whose SetUp would install the DNS handlers and so hide
  // what is being proved here.
  auto cloud = TestCloud::Start();
  auto zone = std::make_unique<dns::DnsZone>();
  zone->set_id("zone-1");
  zone->set_folder_id("folder-1");
  zone->set_name("inner");
  zone->set_zone("example.com.");
  zone->mutable_public_visibility();
  cloud->Put("zarvok.cloud.dns.v1.DnsZoneService", std::move(zone));
  // The second case reads back what the first one wrote, so their order matters. Requests are left
  // unchecked, as only the visible result counts here.
  RunCases(*cloud, {{.name = "add",
                     .args = Zone({"add-records", "inner", "--record", "www 600 A 192.0.2.1"}),
                     .out_contains = "| +      | www  | A    | 192.0.2.1 | 600 |",
                     .check_calls = false},
                    {.name = "list",
                     .args = Zone({"list-records", "inner"}),
                     .out_contains = "| www  | 600 | A    | 192.0.2.1 |",
                     .check_calls = false}});
  // Compares pointers, not contents: an Install that built a fresh object would fail here. It is
  // called after the commands have run, so the set it returns is the one that served them.
  EXPECT_EQ(tests::testcloud::DnsHandlers::Install(*cloud), cloud->Handlers().dns);
  // One set, the www record added above, shows that the command's write reached this very object.
  ASSERT_EQ(cloud->Handlers().dns->RecordSets("zone-1").size(), 1u);
}

// Passes the path of the group itself, with no subcommand after it.
TEST(DnsHelpTest, ZoneGroup) { ExpectHelp({{{"dns", "zone"}}}); }

}  // namespace
}  // namespace oru::testing
