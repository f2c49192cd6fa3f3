// The record-set changes of the test cloud's DNS zones: what each list of an
// upsert or update does to the stored sets, and the diff it answers.
#include "tests/testcloud/dns_handlers.h"

#include <gtest/gtest.h>
#include <google/protobuf/text_format.h>

#include <string>
#include <vector>

namespace tests::testcloud {
namespace {

namespace dns = zarvok::cloud::dns::v1;

// Text format is parsed against M's own descriptor, so a misspelt field in a test's text fails the
// test and prints that text. EXPECT is used because ASSERT returns void and cannot stand in a
// function with a result; the caller still gets whatever was parsed.
template <typename M>
M Parse(const std::string& text) {
  M m;
  EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(text, &m)) << text;
  return m;
}

// The text is compared as an exact string, so the order of repeated sets and data counts.
// Single-line mode puts a space after each field, the last one too; the trailing space is trimmed
// so that expected strings can end at the closing brace.
std::string Text(const google::protobuf::Message& m) {
  std::string out;
  google::protobuf::TextFormat::Printer p;
  p.SetSingleLineMode(true);
  p.PrintToString(m, &out);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// A zone holding www A (TTL 600) 192.0.2.1 and .2, and mail MX (TTL 300) "10 mx".
ZoneRecords Seeded() {
  // The seed goes through Upsert itself, as merges into an empty zone, so the tests start from
  // sets in the order www, mail.
  ZoneRecords zone;
  zone.Upsert(Parse<dns::UpsertRecordSetsRequest>(
      R"(merges { name: "www" type: "A" ttl: 600 data: "192.0.2.1" data: "192.0.2.2" }
         merges { name: "mail" type: "MX" ttl: 300 data: "10 mx" })"));
  return zone;
}

// One string holds the zone's names, TTLs, data and order of sets, so a single comparison also
// catches a set that moved or was left behind.
std::string SetsOf(const ZoneRecords& zone) {
  dns::RecordSetDiff holder;  // any message with a list of sets prints them
  for (const auto& s : zone.sets()) *holder.add_additions() = s;
  return Text(holder);
}

// In the first case www loses .1 and keeps .2, mail takes the new datum but stays at TTL 300
// although 900 is sent, and the merge into www adds just .3 because .2 is there, ignoring its TTL
// of 100. The diff prints additions before deletions whatever ran first; within each list the sets
// follow the order of the steps.
TEST(ZoneRecords, UpsertAppliesDeletionsReplacementsAndMergesInTurn) {
  struct Case {
    const char* what;
    const char* request;
    const char* diff;
    // Checked apart from the diff, so that a change reported but not stored, or stored but not
    // reported, fails.
    const char* sets;  // the zone's sets afterwards, as additions of one message
  };
  const Case cases[] = {
      {"one of each: a datum leaves, a set is replaced keeping its TTL, data join a set and a new set comes",
       R"(deletions { name: "www" type: "A" data: "192.0.2.1" }
          replacements { name: "mail" type: "MX" ttl: 900 data: "20 mx2" }
          merges { name: "www" type: "A" ttl: 100 data: "192.0.2.2" data: "192.0.2.3" }
          merges { name: "txt" type: "TXT" ttl: 60 data: "x" })",
       R"(additions { name: "mail" type: "MX" ttl: 300 data: "20 mx2" } )"
       R"(additions { name: "www" type: "A" ttl: 600 data: "192.0.2.3" } )"
       R"(additions { name: "txt" type: "TXT" ttl: 60 data: "x" } )"
       R"(deletions { name: "www" type: "A" ttl: 600 data: "192.0.2.1" } )"
       R"(deletions { name: "mail" type: "MX" ttl: 300 data: "10 mx" })",
       R"(additions { name: "www" type: "A" ttl: 600 data: "192.0.2.2" data: "192.0.2.3" } )"
       R"(additions { name: "mail" type: "MX" ttl: 300 data: "20 mx2" } )"
       R"(additions { name: "txt" type: "TXT" ttl: 60 data: "x" })"},
      {"a set whose data all go disappears; absent data and sets change nothing",
       R"(deletions { name: "www" type: "A" data: "192.0.2.1" data: "192.0.2.2" data: "192.0.2.9" }
          deletions { name: "nobody" type: "A" data: "192.0.2.1" }
          deletions { name: "mail" type: "TXT" data: "10 mx" })",
       R"(deletions { name: "www" type: "A" ttl: 600 data: "192.0.2.1" data: "192.0.2.2" })",
       R"(additions { name: "mail" type: "MX" ttl: 300 data: "10 mx" })"},
      {"a deletion without data takes the whole set; a replacement with the same data and a merge of present "
       "data change nothing",
       R"(deletions { name: "mail" type: "MX" }
          replacements { name: "www" type: "A" ttl: 5 data: "192.0.2.1" data: "192.0.2.2" }
          merges { name: "www" type: "A" data: "192.0.2.2" })",
       R"(deletions { name: "mail" type: "MX" ttl: 300 data: "10 mx" })",
       R"(additions { name: "www" type: "A" ttl: 600 data: "192.0.2.1" data: "192.0.2.2" })"},
      {"names and types match exactly: WWW is another set",
       R"(merges { name: "WWW" type: "A" ttl: 600 data: "192.0.2.1" })",
       R"(additions { name: "WWW" type: "A" ttl: 600 data: "192.0.2.1" })",
       R"(additions { name: "www" type: "A" ttl: 600 data: "192.0.2.1" data: "192.0.2.2" } )"
       R"(additions { name: "mail" type: "MX" ttl: 300 data: "10 mx" } )"
       R"(additions { name: "WWW" type: "A" ttl: 600 data: "192.0.2.1" })"},
  };
  for (const Case& c : cases) {
    // Each case starts from a newly seeded zone, so no case depends on the ones before it.
    ZoneRecords zone = Seeded();
    // This call makes the change as well as checking its diff, so it has to come before the look
    // at the zone's sets.
    EXPECT_EQ(Text(zone.Upsert(Parse<dns::UpsertRecordSetsRequest>(c.request))), c.diff) << c.what;
    EXPECT_EQ(SetsOf(zone), c.sets) << c.what;
  }
}

// The request lists its addition first to show that the order of the text does not matter.
// Deleting .1 and .2 removes www, and the addition then makes it anew behind mail. Had the
// addition run first, .1 would have been present already and then deleted, leaving mail alone.
TEST(ZoneRecords, UpdateDeletesThenAdds) {
  ZoneRecords zone = Seeded();
  auto diff = zone.Update(Parse<dns::UpdateRecordSetsRequest>(
      R"(additions { name: "www" type: "A" ttl: 600 data: "192.0.2.1" }
         deletions { name: "www" type: "A" data: "192.0.2.1" data: "192.0.2.2" })"));
  // The datum .1 stands in both lists: the diff records each step and does not cancel a deletion
  // against a later addition.
  EXPECT_EQ(Text(diff), R"(additions { name: "www" type: "A" ttl: 600 data: "192.0.2.1" } )"
                        R"(deletions { name: "www" type: "A" ttl: 600 data: "192.0.2.1" data: "192.0.2.2" })");
  EXPECT_EQ(SetsOf(zone), R"(additions { name: "mail" type: "MX" ttl: 300 data: "10 mx" } )"
                          R"(additions { name: "www" type: "A" ttl: 600 data: "192.0.2.1" })");
}

TEST(ZoneRecords, Filters) {
  ZoneRecords zone = Seeded();
  // A second set named www, of another type, lets the name filter admit two sets and makes the
  // joined filter need both of its parts.
  zone.Upsert(Parse<dns::UpsertRecordSetsRequest>(R"(merges { name: "www" type: "AAAA" data: "2001:db8::1" })"));
  struct Case {
    std::string filter;
    std::vector<std::string> want;  // "name type" of each set
  };
  // Wanted sets stand in the zone's order. The cases cover spaces around the equals sign, both
  // orders of the two fields, and a filter that is valid yet admits nothing, which is still an OK
  // answer.
  const Case cases[] = {
      {"", {"www A", "mail MX", "www AAAA"}},
      {R"(type="A")", {"www A"}},
      {R"(name = "www")", {"www A", "www AAAA"}},
      {R"(type="AAAA" AND name="www")", {"www AAAA"}},
      {R"(name="mail" AND type="A")", {}},
  };
  for (const Case& c : cases) {
    std::vector<dns::RecordSet> found;
    // A refused filter ends the test here, since the comparison below would mean nothing without a
    // result.
    ASSERT_TRUE(zone.Matching(c.filter, &found).ok()) << c.filter;
    std::vector<std::string> got;
    for (const auto& s : found) got.push_back(s.name() + " " + s.type());
    EXPECT_EQ(got, c.want) << c.filter;
  }
  std::vector<dns::RecordSet> found;
  // A record set does have a ttl, but filters know just name and type; the message must repeat the
  // refused filter.
  EXPECT_EQ(zone.Matching(R"(ttl="600")", &found).error_message(), R"(unsupported filter ttl="600")");
}

}  // namespace
}  // namespace tests::testcloud
