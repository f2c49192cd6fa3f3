// The record grammar "<NAME> [TTL] <TYPE> <DATA>" and the merging of records
// into record sets.
#include "cli/pkg/public/dns/records.h"

#include <gtest/gtest.h>

#include "fendral/errors/error.h"

namespace cli::public_::dns {
namespace {

// The error text, or "" for none.
std::string Err(const fendral::errors::Error& err) { return err ? fendral::errors::TextOf(err) : ""; }

constexpr char kFormat[] = "record must be in format \"<NAME> [TTL] <TYPE> <DATA>\"";

TEST(DnsRecordTest, Parse) {
  struct Case {
    const char* text;
    Record want;
  };
  const Case cases[] = {
      {"www A 192.0.2.1", {"www", "A", 600, "192.0.2.1"}},
      {"www 300 A 192.0.2.1", {"www", "A", 300, "192.0.2.1"}},
      // With three pieces a number in second place is the type.
      {"www 300 A", {"www", "300", 600, "A"}},
      // The data is the whole rest, its inner and trailing blanks kept.
      {"www TXT hello world", {"www", "TXT", 600, "hello world"}},
      {"www TXT hello  world ", {"www", "TXT", 600, "hello  world "}},
      {"www 300 TXT hello world", {"www", "TXT", 300, "hello world"}},
      // Runs of mixed blanks separate as one.
      {"www \t 300\tA  x", {"www", "A", 300, "x"}},
      // A signed decimal is a TTL, sent unchecked; other numbers are not.
      {"www -5 A x", {"www", "A", -5, "x"}},
      {"www +7 A x", {"www", "A", 7, "x"}},
      {"www 0x10 A x", {"www", "0x10", 600, "A x"}},
      {"www 99999999999999999999 A x", {"www", "99999999999999999999", 600, "A x"}},
      // A leading blank gives an empty name and shifts the pieces.
      {" www A 192.0.2.1", {"", "www", 600, "A 192.0.2.1"}},
      // A trailing blank after the type leaves empty data.
      {"www A ", {"www", "A", 600, ""}},
      // Nothing is normalised.
      {"WWW.Example. aaaa ::1", {"WWW.Example.", "aaaa", 600, "::1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Record r;
    ASSERT_EQ(Err(r.Parse(c.text)), "");
    EXPECT_EQ(r.Name, c.want.Name);
    EXPECT_EQ(r.Type, c.want.Type);
    EXPECT_EQ(r.TTL, c.want.TTL);
    EXPECT_EQ(r.Data, c.want.Data);
  }
  for (const char* bad : {"www A", "www", "", " www", "www\t"}) {
    SCOPED_TRACE(bad);
    Record r;
    EXPECT_EQ(Err(r.Parse(bad)), kFormat);
  }
}

TEST(DnsRecordsTest, FlagValue) {
  Records records;
  auto flag = records.Flag();
  EXPECT_EQ(flag->Type(), "\"<NAME> [TTL] <TYPE> <DATA>\"");
  EXPECT_EQ(flag->String(), "");
  ASSERT_EQ(Err(flag->Set("www A 192.0.2.1")), "");
  EXPECT_EQ(Err(flag->Set("www A")), kFormat);
  ASSERT_EQ(Err(flag->Set("mail 300 MX 10 mx")), "");
  EXPECT_EQ(records.records().size(), 2u);
  EXPECT_EQ(flag->String(), "\"www A 600 192.0.2.1\"\n\"mail MX 300 10 mx\"");
}

std::string Sets(const Records& records) {
  auto sets = records.RecordSets();
  if (!sets.ok()) return Err(sets.error());
  std::string out;
  for (const auto& s : *sets) {
    out += s.name() + " " + s.type() + " " + std::to_string(s.ttl()) + ":";
    for (const auto& d : s.data()) out += " [" + d + "]";
    out += ";";
  }
  return out;
}

TEST(DnsRecordsTest, RecordSets) {
  struct Case {
    const char* what;
    std::vector<const char*> records;
    const char* want;
  };
  const Case cases[] = {
      {"no record, no set", {}, ""},
      {"one name and type make one set, data in flag order",
       {"www A 192.0.2.2", "www A 192.0.2.1"},
       "www A 600: [192.0.2.2] [192.0.2.1];"},
      {"sets in the order of their first record; the default TTL equals an explicit 600",
       {"www A x", "mail MX 10 mx", "www 600 A y", "www AAAA ::1"},
       "www A 600: [x] [y];mail MX 600: [10 mx];www AAAA 600: [::1];"},
      {"names and types compare by case", {"www A x", "WWW A y", "www a z"}, "www A 600: [x];WWW A 600: [y];www a 600: [z];"},
      {"equal data are sent twice", {"www A x", "www A x"}, "www A 600: [x] [x];"},
      {"a TTL differing from the set's", {"www A 192.0.2.1", "www 300 A 192.0.2.2"},
       "Records with same name and type must have same TTL"},
      {"the conflict is found after other sets", {"mail MX 10 mx", "www 60 A x", "www 61 A y"},
       "Records with same name and type must have same TTL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Records records;
    for (const char* text : c.records) ASSERT_EQ(Err(records.Set(text)), "");
    EXPECT_EQ(Sets(records), c.want);
  }
}

}  // namespace
}  // namespace cli::public_::dns
