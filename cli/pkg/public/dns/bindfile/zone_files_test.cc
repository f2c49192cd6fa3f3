// The zone files other projects ship, through the real binary, BIND's zone
// compiler and the HCL checker. scripts/install-deps fetches the files.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <set>

#include <fmt/format.h>

#include "cli/pkg/public/dns/bindfile/migrate_testing.h"
#include "cli/pkg/public/dns/bindfile/terraform.h"
#include "cli/pkg/public/dns/bindfile/text.h"
#include "cli/pkg/public/dns/bindfile/zone_reader.h"
#include "pkg/strutil/case.h"
#include "tests/support/golden.h"

namespace cli::public_::dns::bindfile {
namespace {

using nlohmann::json;
using testing::CheckHCL;
using testing::MigrateBinary;
using testing::ReadAll;

const std::string kSamples = std::string(ORU_ZONE_SAMPLES) + "/root/";
// Relative to the sample root: PathOf puts kSamples in front, as it does for each path that does
// not start with "fixtures/".
const std::string kDesignate = "usr/lib/python3/dist-packages/designate/tests/resources/zonefiles/";
const std::string kTestdata = std::string(ORU_SOURCE_DIR) + "/tests/testdata/bindfile/";

// One sample and the names it is read under. `domain` goes to the command as the user would type
// it, while `origin` goes to the reader and to BIND and keeps its trailing dot.
struct ZoneFile {
  std::string path;    // under the sample root, or "fixtures/..." under kTestdata
  std::string domain;  // --domain, or empty when the file names its origin
  std::string origin;  // the origin the records are read with
  std::string golden;  // under kTestdata, or none
};

std::string PathOf(const ZoneFile& f) {
  return f.path.starts_with("fixtures/") ? kTestdata + f.path : kSamples + f.path;
}

// The order of this list counts: the conversion test matches the checker's reports to the files by
// index. An entry without a golden file still goes through the other comparisons.
const std::vector<ZoneFile>& ConvertingFiles() {
  static const std::vector<ZoneFile> files = {
      {"etc/bind/db.local", "localhost", "localhost.", "db.local.tf"},
      {"etc/bind/db.127", "127.in-addr.arpa", "127.in-addr.arpa.", "db.127.tf"},
      {"etc/bind/db.0", "0.in-addr.arpa", "0.in-addr.arpa.", "db.0.tf"},
      {"etc/bind/db.255", "255.in-addr.arpa", "255.in-addr.arpa.", "db.255.tf"},
      {"etc/bind/db.empty", "empty.test", "empty.test.", "db.empty.tf"},
      {kDesignate + "example.com.zone", "", "example.com.", "example.com.tf"},
      {kDesignate + "two_example.com.zone", "", "example2.com.", "two_example.com.tf"},
      {kDesignate + "noorigin_example.com.zone", "example.com", "example.com.", "noorigin_example.com.tf"},
      {kDesignate + "nosoa_example.com.zone", "", "example.com.", "nosoa_example.com.tf"},
      {"usr/share/doc/yadifa/examples/somedomain.eu.zone", "", "somedomain.eu.", "somedomain.eu.tf"},
      {"var/lib/yadifa/primaries/localhost.zone", "", "localhost.", "yadifa-localhost.tf"},
      {"var/lib/yadifa/primaries/localhost6.zone", "", "localhost6.", "yadifa-localhost6.tf"},
      {"var/lib/yadifa/primaries/0.0.127.in-addr.arpa.zone", "", "0.0.127.in-addr.arpa.", "yadifa-0.0.127.tf"},
      {"var/lib/yadifa/primaries/0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.ip6.arpa.zone", "",
       "0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.ip6.arpa.", "yadifa-ip6.tf"},
      {"usr/share/dns/root.hints", ".", ".", "root.hints.tf"},
      {"etc/bind/db.intern", "intern", "intern.", ""},
      {"etc/bind/db.subnet00.intern", "subnet00.intern", "subnet00.intern.", ""},
      {"etc/bind/db.subnet01.intern", "subnet01.intern", "subnet01.intern.", ""},
      {"etc/bind/db.10.in-addr.arpa.", "10.in-addr.arpa", "10.in-addr.arpa.", ""},
      {"etc/bind/db.0.168.192.in-addr.arpa.", "0.168.192.in-addr.arpa", "0.168.192.in-addr.arpa.", ""},
      {"etc/bind/db.1.168.192.in-addr.arpa.", "1.168.192.in-addr.arpa", "1.168.192.in-addr.arpa.", ""},
      {"usr/share/doc/dkim-rotate/examples/example.zone", "example.com", "example.com.", ""},
      // Small files of our own, each for a few cases.
      {"fixtures/ttl0.zone", "", "zone.test.", "fixtures/ttl0.tf"},
      {"fixtures/ttl_inherit.zone", "", "zone.test.", "fixtures/ttl_inherit.tf"},
      {"fixtures/soa_comments.zone", "zone.test", "zone.test.", "fixtures/soa_comments.tf"},
      {"fixtures/crlf.zone", "", "zone.test.", "fixtures/crlf.tf"},
      {"fixtures/names.zone", "", "zone.test.", "fixtures/names.tf"},
      {"fixtures/quoted.zone", "", "zone.test.", "fixtures/quoted.tf"},
      {"fixtures/duplicates.zone", "", "zone.test.", "fixtures/duplicates.tf"},
      {"fixtures/upper_origin.zone", "", "zone.test.", "fixtures/upper_origin.tf"},
      {"fixtures/template_origin.zone", "", "${x}.", "fixtures/template_origin.tf"},
      {"fixtures/types.zone", "", "zone.test.", "fixtures/types.tf"},
      {"fixtures/root.zone", ".", ".", "fixtures/root.tf"},
      {"fixtures/comments.zone", "", "zone.test.", "fixtures/comments.tf"},
  };
  return files;
}

// The conversion test compares the output with all records of the file, so a type excluded here
// would show up as missing data.
std::vector<std::string> Args(const ZoneFile& f, const std::string& path) {
  std::vector<std::string> args = {path, "--exclude-types", ""};
  if (!f.domain.empty()) args.insert(args.end(), {"--domain", f.domain});
  return args;
}

// A name in one presentation form: escapes decoded, ASCII lower-cased, every
// byte but letters, digits, '-', '_' and '*' as \DDD.
std::string CanonicalName(const std::string& name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = name[i];
    // Taken before escapes are decoded, so that an escaped dot does not count as a label
    // separator: "a\.b.test." becomes "a\046b.test.", with the first dot part of the label.
    bool separator = c == '.';
    if (c == '\\' && i + 3 < name.size() && isdigit(name[i + 1]) && isdigit(name[i + 2]) && isdigit(name[i + 3])) {
      // The three digits are a decimal byte value: "\065" is 'A', which then goes out as 'a'. The
      // loop's own ++i steps over the last digit.
      c = static_cast<unsigned char>(std::stoi(name.substr(i + 1, 3)));
      i += 3;
    } else if (c == '\\' && i + 1 < name.size()) {
      c = name[++i];
    }
    if (separator) {
      out += '.';
    } else if (isalnum(c) || c == '-' || c == '_' || c == '*') {
      out += static_cast<char>(tolower(c));
    } else {
      out += fmt::format("\\{:03d}", c);
    }
  }
  return out;
}

// Compares bytes, so both names must already be in the form CanonicalName gives. The dot put
// before the origin keeps "myzone.test." out of "zone.test."; the root needs its own case, since
// "." with a dot in front would match no ordinary name.
bool InZone(const std::string& name, const std::string& origin) {
  if (origin == ".") return true;
  return name == origin || (name.size() > origin.size() && name.ends_with("." + origin));
}

using Triples = std::multiset<std::tuple<std::string, uint32_t, std::string>>;

// What named-compilezone makes of the file; nullopt when BIND does not load it.
std::optional<Triples> CompiledByBind(const std::string& path, const std::string& origin) {
  std::string out = oru::testing::MakeTempDir() + "/compiled";
  // The policy checks are set to ignore, so that a file is refused for not loading and not for its
  // content being unusual. The full style writes owner, TTL, class and type on every line, which
  // the field split below relies on.
  auto r = oru::testing::RunBash(
      "named-compilezone -q -i none -k ignore -n ignore -m ignore -r ignore -M ignore -S ignore -T ignore -W ignore "
      "-s full -o " + out + " '" + origin + "' '" + path + "'");
  // 127 is the shell's code for a command not found. Without this check a missing tool would look
  // like a file BIND refuses, and the comparison would be skipped without notice.
  EXPECT_NE(r.exit_code, 127) << "named-compilezone is missing: run scripts/install-deps";
  if (r.exit_code != 0) return std::nullopt;
  // A multiset, because two A records of one owner with the same TTL give equal triples and both
  // must count.
  Triples triples;
  std::istringstream lines(ReadAll(out));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string owner, klass, type;
    uint32_t ttl;
    // The record data stays unread at the end of the line: BIND may spell it differently, so only
    // owner, TTL and type are compared.
    fields >> owner >> ttl >> klass >> type;
    triples.emplace(CanonicalName(owner), ttl, type);
  }
  return triples;
}

// Runs in two passes: the first converts each file through the binary and gathers the texts, the
// second takes one checker report per text and compares it with the reader's records and then with
// BIND's.
TEST(ZoneFilesTest, FilesConvertToWhatTheyHold) {
  std::vector<std::string> texts;
  for (const ZoneFile& f : ConvertingFiles()) {
    std::string path = PathOf(f);
    // An absent sample must stop the test here, as an empty text would otherwise be blamed on the
    // conversion.
    ASSERT_FALSE(ReadAll(path).empty()) << path << " is missing: run scripts/install-deps";
    auto r = MigrateBinary(Args(f, path), 0);
    ASSERT_EQ(r.err, "") << f.path;
    if (!f.golden.empty()) {
      SCOPED_TRACE(f.path);
      ::oru::testing::ExpectGoldenFile(kTestdata + f.golden, r.out);
    }
    // A zone name derived from a domain is a Terraform name, that of
    // 127.in-addr.arpa. included.
    auto zone_name = ZoneNameFromDomain(f.origin);
    ASSERT_TRUE(zone_name.ok()) << f.path;
    // "127.in-addr.arpa." gives "_127-in-addr-arpa", the root gives "_", and the origin "${x}."
    // gives "__x_".
    EXPECT_TRUE(IsIdentifier(*zone_name)) << f.path << ": " << *zone_name;
    texts.push_back(r.out);
  }
  json reports = CheckHCL(texts);
  // Reports are matched to files by index below, so a different count has to end the test first.
  ASSERT_EQ(reports.size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    const ZoneFile& f = ConvertingFiles()[i];
    EXPECT_EQ(reports[i]["problems"], json::array()) << f.path;
    EXPECT_TRUE(reports[i]["canonical"].get<bool>()) << f.path;
    // What Terraform reads is what the reader took from the file.
    std::string path = PathOf(f);
    auto records = ReadZoneRecords(path, ReadAll(path), f.origin);
    ASSERT_TRUE(records.ok()) << f.path;
    std::map<std::pair<std::string, std::string>, std::vector<std::string>> want;
    for (const ZoneRecord& rec : *records) {
      // Repeats by hand what MergeRecords does to the case of owners and CNAME targets, so a
      // change there needs the same change here.
      std::string owner = pkg::strutil::ToLower(rec.owner);
      std::string data = rec.type_name == "CNAME" ? pkg::strutil::ToLower(rec.data) : rec.data;
      // True if the first quote or backslash after the opening quote is the last character. For
      // "a" "b" the search stops at index 2, so data made of two strings does not count as one.
      bool one_string = data.size() >= 2 && data.front() == '"' && data.back() == '"' &&
                        data.find_first_of("\"\\", 1) == data.size() - 1;
      // Such data goes into the file with its own quotes serving as HCL's, so the checker reads
      // "abc" back as abc. TXT data is quoted whole and keeps its quotes as part of the value.
      if (one_string && rec.type_name != "TXT") data = data.substr(1, data.size() - 2);
      want[{owner, rec.type_name}].push_back(data);
    }
    std::map<std::pair<std::string, std::string>, std::vector<std::string>> got;
    for (const json& b : reports[i]["blocks"]) {
      if (b["labels"][0] != "zarvok_dns_recordset") continue;
      // Assigns and does not append: if one record set were split over two blocks, the first
      // block's data would be lost here and the comparison below would fail.
      got[{b["attrs"]["name"], b["attrs"]["type"]}] = b["attrs"]["data"].get<std::vector<std::string>>();
    }
    // The data lists are vectors, so the order of values within a record set must match the file
    // as well.
    EXPECT_EQ(got, want) << f.path;
    // Owner, TTL and type of every record as BIND reads them.
    auto bind = CompiledByBind(path, f.origin);
    // A file BIND does not load has no reference to compare with; the checks above have still
    // covered it.
    if (!bind) continue;
    Triples ours;
    for (const ZoneRecord& rec : *records) {
      // BIND leaves out records whose owner lies outside the zone, while the reader's list can
      // hold them, so they are dropped from our side before comparing.
      if (InZone(CanonicalName(rec.owner), CanonicalName(f.origin))) {
        ours.emplace(CanonicalName(rec.owner), rec.ttl, rec.type_name);
      }
    }
    EXPECT_EQ(ours, *bind) << f.path;
  }
}

// Each entry pairs a file with the text that must follow its path in the error. The second pins
// only the line number, not the wording.
TEST(ZoneFilesTest, BrokenFilesFailWithTheirLine) {
  const std::vector<std::pair<std::string, std::string>> files = {
      {kDesignate + "malformed_example.com.zone", ":12: unbalanced parentheses"},
      {"usr/share/samba/setup/provision.zone", ":5: "},
  };
  for (const auto& [file, where] : files) {
    std::string path = kSamples + file;
    ASSERT_FALSE(ReadAll(path).empty()) << path << " is missing: run scripts/install-deps";
    auto r = MigrateBinary({path}, 1);
    // The 7 is the length of "ERROR: ". Comparing just the prefix leaves the rest of the message
    // free to change.
    EXPECT_EQ(r.err.substr(0, 7 + path.size() + where.size()), "ERROR: " + path + where) << r.err;
    // A failed conversion must print nothing, so that no half-written configuration can be taken
    // for a result.
    EXPECT_EQ(r.out, "") << file;
  }
}

// Damaged copies of the files: each converts to text the checker accepts or
// fails with one of the command's errors, never anything in between.
TEST(ZoneFilesTest, DamagedFilesConvertCleanlyOrFail) {
  // The fixed seed repeats the same damage on every run with the same standard library, so a
  // failure can be reproduced.
  std::mt19937 rng(20261227);
  // An index from 0 to n - 1. n must not be 0, as n - 1 would wrap round to the largest size_t.
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  const std::string inserts = "\"()\\;$ \n";
  std::vector<std::string> texts;
  int failed = 0;
  for (const ZoneFile& f : ConvertingFiles()) {
    std::string path = PathOf(f);
    const std::string original = ReadAll(path);
    ASSERT_FALSE(original.empty()) << path << " is missing: run scripts/install-deps";
    // Derived once from the undamaged origin, so damage to the text cannot change the zone name
    // passed in.
    auto zone_name = ZoneNameFromDomain(f.origin);
    ASSERT_TRUE(zone_name.ok());
    for (int run = 0; run < 200; ++run) {
      std::string text = original;
      // One to three edits. A cut can empty the text, and the loop must then end, because pick(0)
      // is not allowed.
      for (size_t edits = 1 + pick(3); edits > 0 && !text.empty(); --edits) {
        size_t at = pick(text.size());
        switch (pick(3)) {
          // The mask runs from 1 to 255 and is never 0, so the byte always changes; it can also
          // become one that is no valid UTF-8.
          case 0: text[at] = static_cast<char>(text[at] ^ (1 + pick(255))); break;
          case 1: {  // cut the rest of a line
            // The line feed itself stays, so later lines keep their numbers; a cut that starts on
            // the line feed removes nothing.
            size_t end = text.find('\n', at);
            text.erase(at, end == std::string::npos ? std::string::npos : end - at);
            break;
          }
          default: text.insert(at, 1, inserts[pick(inserts.size())]);
        }
      }
      // Called directly and not through the binary, so the error checked below comes without the
      // "ERROR: " prefix.
      auto out = ConvertZoneFile(path, text, {f.origin}, {*zone_name}, {});
      if (out.ok()) {
        texts.push_back(*out);
        continue;
      }
      ++failed;
      std::string err = fendral::errors::TextOf(out.error());
      // A reader error is the path, a colon and a line number. The prefix test comes first, so the
      // index read after it is at most err.size(), where std::string yields a null character.
      bool reader_error = err.starts_with(path + ":") && std::isdigit(static_cast<unsigned char>(err[path.size() + 1]));
      EXPECT_TRUE(reader_error || err.starts_with("cannot create resource name from record ")) << err;
    }
  }
  // If no copy failed, the error checks above would never have run and the test would say nothing
  // about them.
  EXPECT_GT(failed, 0);
  json reports = CheckHCL(texts);
  ASSERT_EQ(reports.size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    // The texts of failed runs were never added, so an index here does not lead back to a file or
    // run; the text itself is printed instead.
    EXPECT_EQ(reports[i]["problems"], json::array()) << texts[i];
    EXPECT_TRUE(reports[i]["canonical"].get<bool>()) << texts[i];
  }
}

}  // namespace
}  // namespace cli::public_::dns::bindfile
