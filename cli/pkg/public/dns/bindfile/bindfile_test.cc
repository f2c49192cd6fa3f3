/*
 * Exercises the zone-file migration from its command line to its output. Most tests write a small
 * zone file to a temporary directory, run the command in-process and compare the error and the
 * captured standard output. Where the text must be valid Terraform it also goes through the HCL
 * checker, and a pseudo-terminal or the real binary is used where the terminal or the exit code
 * matters.
 */
#include "cli/pkg/public/dns/bindfile/bindfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/pkg/public/dns/bindfile/migrate_testing.h"
#include "tests/support/pty_run.h"

namespace cli::public_::dns::bindfile {
namespace {

using testing::Migrate;
using testing::WriteFile;

// The two "web" records differ in TTL, so they test merging; the others take 3600 from $TTL. SOA
// and NS are there to be dropped by the default exclusion, and the capitals in the MX and CNAME
// targets show how each type treats case.
const char kZone[] =
    "$ORIGIN zone.test.\n"
    "$TTL 3600\n"
    "@ IN SOA ns1 admin 1 2 3 4 5\n"
    "@ IN NS ns1\n"
    "web 300 IN A 192.0.2.1 ; web server\n"
    "web 600 IN A 192.0.2.2\n"
    "mail IN MX 10 Mail.Zone.Test.\n"
    "www IN CNAME WEB.zone.test.\n"
    "@ IN TXT \"v=spf1 -all\"\n";

TEST(MigrateToTerraformTest, ZoneAndMergedRecordSets) {
  auto r = Migrate({WriteFile("zone.db", kZone)});
  ASSERT_EQ(r.err, "");
  // The two A records share one block with TTL 300, and the comment of the first stands above it.
  // The MX target keeps its capitals while the CNAME target is lowered. A record at the origin is
  // named after the zone alone, "zone-test-TXT", and the quotes of its data are escaped inside the
  // HCL string.
  EXPECT_EQ(r.out,
            "resource \"zarvok_dns_zone\" \"zone-test\" {\n"
            "  name   = \"zone-test\"\n"
            "  zone   = \"zone.test.\"\n"
            "  public = true\n"
            "}\n"
            "\n"
            "#  web server\n"
            "resource \"zarvok_dns_recordset\" \"web-zone-test-A\" {\n"
            "  zone_id = zarvok_dns_zone.zone-test.id\n"
            "  name    = \"web.zone.test.\"\n"
            "  type    = \"A\"\n"
            "  ttl     = \"300\"\n"
            "  data    = [\"192.0.2.1\", \"192.0.2.2\"]\n"
            "}\n"
            "\n"
            "resource \"zarvok_dns_recordset\" \"mail-zone-test-MX\" {\n"
            "  zone_id = zarvok_dns_zone.zone-test.id\n"
            "  name    = \"mail.zone.test.\"\n"
            "  type    = \"MX\"\n"
            "  ttl     = \"3600\"\n"
            "  data    = [\"10 Mail.Zone.Test.\"]\n"
            "}\n"
            "\n"
            "resource \"zarvok_dns_recordset\" \"www-zone-test-CNAME\" {\n"
            "  zone_id = zarvok_dns_zone.zone-test.id\n"
            "  name    = \"www.zone.test.\"\n"
            "  type    = \"CNAME\"\n"
            "  ttl     = \"3600\"\n"
            "  data    = [\"web.zone.test.\"]\n"
            "}\n"
            "\n"
            "resource \"zarvok_dns_recordset\" \"zone-test-TXT\" {\n"
            "  zone_id = zarvok_dns_zone.zone-test.id\n"
            "  name    = \"zone.test.\"\n"
            "  type    = \"TXT\"\n"
            "  ttl     = \"3600\"\n"
            "  data    = [\"\\\"v=spf1 -all\\\"\"]\n"
            "}\n");
}

// The flags and where the file, the domain and the zone name come from.
TEST(MigrateToTerraformTest, FlagsAndArguments) {
  std::string zone = WriteFile("zone.db", kZone);
  // Has no $ORIGIN, so a run on it needs --domain.
  std::string bare = WriteFile("bare.db", "$TTL 60\nweb A 192.0.2.1\n");
  // Each record takes the origin in force at its own line, while the zone takes the last one: the
  // names are web.a.test. and web.b.test., the zone B.Test.
  std::string two =
      WriteFile("two.db", "$ORIGIN a.test.\n$TTL 60\nweb A 192.0.2.1\n$ORIGIN B.Test.\nweb A 192.0.2.2\n");
  std::string capitals = WriteFile("capitals.db", "$ORIGIN Zone.Test.\n$TTL 300\nweb IN A 192.0.2.1\n");
  std::string digit = WriteFile("digit.db", "$ORIGIN 1.test.\n$TTL 300\nweb IN A 192.0.2.1\n");
  // The owner is absolute, so the odd --domain used with this file reaches the zone block but no
  // record name.
  std::string absolute = WriteFile("absolute.db", "$TTL 60\nweb.zone.test. A 192.0.2.1\n");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string err;
    std::vector<std::string> lines;  // lines the output holds
  };
  // The exclusion list is split at commas and not trimmed: "NS, SOA" gives "NS" and " SOA", hence
  // the two spaces in the expected error. Empty items are skipped, and names are raised to
  // capitals before the lookup, so "nope" is reported as NOPE.
  const std::vector<Case> cases = {
      {"no file", {}, "either --file flag or argument required", {}},
      {"--file wins over the argument", {"--file", zone, "/nonexistent"}, "", {"  zone   = \"zone.test.\""}},
      {"missing file", {"/nonexistent/zone.db"}, "cannot open /nonexistent/zone.db: no such file or directory", {}},
      {"no domain", {bare}, "either --domain flag or $ORIGIN parameter at the bind file required", {}},
      {"--domain that is not text", {bare, "--domain", "zone.t\xffst"}, "value of --domain is not valid UTF-8", {}},
      {"--domain that is not text, beside a zone name", {bare, "--domain", "zone.t\xffst", "--zone-name", "z"},
       "value of --domain is not valid UTF-8", {}},
      {"--domain gets one dot", {bare, "--domain", "zone.test.."}, "",
       {"  zone   = \"zone.test.\"", "  name    = \"web.zone.test.\""}},
      {"--zone-name as typed", {bare, "--domain", "zone.test", "--zone-name", "My_Zone-1"}, "",
       {"  name   = \"My_Zone-1\"", "  zone_id = zarvok_dns_zone.My_Zone-1.id"}},
      {"--zone-name as typed, also when no Terraform name", {capitals, "--zone-name", "my.zone"}, "",
       {"resource \"zarvok_dns_zone\" \"my.zone\" {", "  zone_id = zarvok_dns_zone.my.zone.id"}},
      {"--zone-name and --domain go into the zone block as typed",
       {absolute, "--domain", "a\"b ${x}", "--zone-name", "a\"b ${x}"},
       "",
       {"resource \"zarvok_dns_zone\" \"a\"b ${x}\" {", "  name   = \"a\"b ${x}\"", "  zone   = \"a\"b ${x}.\""}},
      {"last $ORIGIN is the domain, its case kept", {two}, "",
       {"  zone   = \"B.Test.\"", "  name    = \"web.a.test.\"", "  name    = \"web.b.test.\""}},
      {"the domain's case is kept in the zone and its name", {capitals}, "",
       {"  name   = \"Zone-Test\"", "  zone   = \"Zone.Test.\"", "  zone_id = zarvok_dns_zone.Zone-Test.id",
        "  name    = \"web.zone.test.\""}},
      {"a name from the domain that starts with a digit gets '_' in front", {digit}, "",
       {"resource \"zarvok_dns_zone\" \"_1-test\" {", "  name   = \"_1-test\"",
        "  zone_id = zarvok_dns_zone._1-test.id"}},
      {"empty --exclude-types keeps SOA and NS", {zone, "--exclude-types", ""}, "",
       {"resource \"zarvok_dns_recordset\" \"zone-test-SOA\" {",
        "resource \"zarvok_dns_recordset\" \"zone-test-NS\" {"}},
      {"lower-case and empty items", {zone, "--exclude-types", "a,,soa,ns,"}, "", {"  type    = \"MX\""}},
      {"a space is kept", {zone, "--exclude-types", "NS, SOA"}, "invalid record type  SOA", {}},
      {"unknown type", {zone, "--exclude-types", "nope"}, "invalid record type NOPE", {}},
  };
  for (const auto& c : cases) {
    auto r = Migrate(c.args);
    EXPECT_EQ(r.err, c.err) << c.name;
    // A failed run must leave standard output empty, not merely return an error.
    if (!c.err.empty()) EXPECT_EQ(r.out, "") << c.name;
    // The added newline pins the end of the line, so a longer value that only begins the same way
    // does not match.
    for (const auto& line : c.lines) EXPECT_NE(r.out.find(line + "\n"), std::string::npos) << c.name << ": " << line;
  }
  // The table can only check that lines are present; that the A records are gone needs a run of
  // its own.
  EXPECT_EQ(Migrate({zone, "--exclude-types", "a,,soa,ns,"}).out.find("\"A\""), std::string::npos);
}

// The zone name stands unquoted in every record set's zone reference: one
// derived from a file's $ORIGIN is made an identifier, so that the text
// reads back as a reference to the zone it declares. Letters of any script
// stay; a leading digit or '-' gets '_' in front.
TEST(MigrateToTerraformTest, ZoneNameFromTheFileCannotBreakOutOfTheReference) {
  // Inner dots become '-' and the final dot goes. An ASCII character no identifier may hold
  // becomes '_', one for one: in "${x}." the '$', '{' and '}' give "__x_". In the last row the
  // whole name takes an xn-- form instead, with its ASCII part "caf-test" kept in front.
  const std::vector<std::pair<std::string, std::string>> origins = {
      {"a\\\"b.test.", "a__b-test"},
      {"z{b}.test.", "z_b_-test"},
      {"${x}.", "__x_"},
      {"a'b.test.", "a_b-test"},
      {"Zone.Test.", "Zone-Test"},
      {"_z-1.test.", "_z-1-test"},
      {"1.test.", "_1-test"},
      {"-x.test.", "_-x-test"},
      {"café.test.", "café-test"},
      {"пример.test.", "пример-test"},
      {"e\u0301.test.", "e\u0301-test"},         // a combining mark
      {"caf\u20ac.test.", "xn--caf-test-6r4d"},  // a sign that is no identifier character
  };
  std::vector<std::string> texts;
  for (const auto& [origin, name] : origins) {
    auto r = Migrate({WriteFile("zone.db", "$ORIGIN " + origin + "\n$TTL 60\nweb A 192.0.2.1\n")});
    // Stops at a failure, since texts[i] must stay paired with origins[i] for the checks below.
    ASSERT_EQ(r.err, "") << origin;
    texts.push_back(r.out);
  }
  // The text a hostile name gave while it went into the reference as it
  // was: the checker refuses it.
  const std::string reference = "zarvok_dns_zone.Zone-Test.id";
  // Index 4 is the "Zone.Test." row, whose name the reference above spells out; reordering the
  // table means changing both.
  std::string injected = texts[4];
  // The replacement closes the record set early and declares a second zone. Its final '#' comments
  // out only the rest of that line, so the record set's other attributes and its closing brace are
  // left outside any block.
  injected.replace(injected.find(reference), reference.size(),
                   "zarvok_dns_zone.z.id\n}\nresource \"zarvok_dns_zone\" \"other\" {\n  name = \"x\"\n}\n#.id");
  // Goes last, so the reports of the table's rows keep their indexes.
  texts.push_back(injected);
  nlohmann::json reports = testing::CheckHCL(texts);
  ASSERT_EQ(reports.size(), origins.size() + 1);
  for (size_t i = 0; i < origins.size(); ++i) {
    const auto& [origin, name] = origins[i];
    EXPECT_EQ(reports[i]["problems"], nlohmann::json::array()) << origin;
    ASSERT_EQ(reports[i]["blocks"].size(), 2u) << origin;
    EXPECT_EQ(reports[i]["blocks"][0]["labels"][1], name);
    // The checker gives the reference as the bare zone name, so equality with the label above
    // shows that the record set points at the declared zone.
    EXPECT_EQ(reports[i]["blocks"][1]["attrs"]["zone_id"], name);
  }
  EXPECT_NE(reports.back()["problems"], nlohmann::json::array()) << injected;
}

// A comment is the file's text: written as read to a file or a pipe
// (Terraform reads its control characters), made visible on a terminal.
// Only bytes that are no UTF-8, which Terraform cannot read, become \DDD.
TEST(MigrateToTerraformTest, CommentsAsReadExceptOnATerminal) {
  // Holds an escape sequence, a carriage return, a DEL, one byte that is not UTF-8 and a valid
  // two-byte letter, so each kind of treatment shows in one comment.
  std::string path =
      WriteFile("zone.db", "$ORIGIN zone.test.\n$TTL 60\nweb A 192.0.2.1 ; \x1b[31mred\r \x7f \xff \xc3\xa9\n");
  auto r = Migrate({path});
  ASSERT_EQ(r.err, "");
  // Only the byte 0xff changes, to its decimal form \255.
  EXPECT_NE(r.out.find("}\n\n#  \x1b[31mred\r \x7f \\255 \xc3\xa9\nresource "), std::string::npos) << r.out;
  nlohmann::json reports = testing::CheckHCL({r.out});
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0]["problems"], nlohmann::json::array());

  oru::testing::PtyRun terminal({"dns", "bind-file", "migrate-to-terraform", path});
  auto shown = terminal.Wait();
  EXPECT_EQ(shown.exit_code, 0) << shown.err;
  // The control characters now show as \x1b, \x0d and \x7f. The \255 is already plain text by then
  // and the accented letter is printable, so both pass unchanged.
  EXPECT_NE(shown.out.find("#  \\x1b[31mred\\x0d \\x7f \\255 \xc3\xa9"), std::string::npos) << shown.out;
  EXPECT_EQ(shown.out.find('\x1b'), std::string::npos) << shown.out;
}

// A file that does not convert whole prints nothing and names where it stopped.
TEST(MigrateToTerraformTest, FailuresPrintNothing) {
  struct Case {
    const char* name;
    std::string text;
    std::string reason;
  };
  // Each reason begins with the line number the error must name; an unclosed parenthesis or quote
  // is reported where it opened, not at the file's end. The long label has 64 characters, one over
  // the DNS limit of 63. In the last case ';' and 65536 'x' make 65537 bytes.
  const std::vector<Case> cases = {
      {"bad syntax after good records", "$TTL 60\nweb A 192.0.2.1\nweb A 1.2.3\n",
       ":3: the record data cannot be read"},
      {"text after the data", "$TTL 60\nweb A 192.0.2.1 extra\n", ":2: more text after the record data"},
      {"long label", "$TTL 60\n" + std::string(64, 'a') + " A 192.0.2.1\n", ":2: the record cannot be read"},
      {"include", "$TTL 60\nweb A 192.0.2.1\n$INCLUDE /etc/passwd\n", ":3: $INCLUDE is not supported"},
      {"no TTL", "web A 192.0.2.1\n", ":1: no TTL for the record and no $TTL before it"},
      {"unknown directive", "$GENERATE 1-2 a$ A 192.0.2.$\n", ":1: unknown directive $GENERATE"},
      {"invalid origin", "$TTL 60\n$ORIGIN a..b.\nweb A 192.0.2.1\n", ":2: invalid origin a..b."},
      {"include in lower case", "$TTL 60\n$include other.zone\n", ":2: $INCLUDE is not supported"},
      {"garbage line", "$TTL 60\nweb A 192.0.2.1\nthis is not a record\n", ":3: unknown record type is"},
      {"type 0", "$TTL 60\nweb TYPE0 \\# 0\n", ":2: "},
      {"unbalanced", "$TTL 60\nweb A 192.0.2.1 )\n", ":2: unbalanced parentheses"},
      {"open parenthesis", "$TTL 60\n@ SOA ns admin ( 1 2\n3 4 5\n", ":2: missing closing parenthesis"},
      {"open quote", "$TTL 60\nweb TXT \"abc\n", ":2: missing closing quote"},
      {"blank owner first", "$TTL 60\n  A 192.0.2.1\n", ":2: no previous owner name"},
      {"line of 64 KiB + 1", "$TTL 60\n;" + std::string(64 * 1024, 'x') + "\n", ":2: line longer than 65536 bytes"},
  };
  for (const auto& c : cases) {
    std::string path = WriteFile("bad.db", c.text);
    // With --domain given there is no origin search, so the errors come from reading the records.
    auto r = Migrate({path, "--domain", "zone.test"});
    EXPECT_EQ(r.err.substr(0, path.size()), path) << c.name;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.name;
  }
  // The origin search reads the same lines, and tells the domain's faults
  // at its line too.
  std::string long_line = WriteFile("long.db", "$TTL 60\n;" + std::string(64 * 1024, 'x') + "\n");
  // Without --domain the origin search meets the long line first and must report it in the same
  // words.
  EXPECT_EQ(Migrate({long_line}).err, long_line + ":2: line longer than 65536 bytes");
  std::string not_text = WriteFile("origin.db",
                                   "$TTL 60\n$ORIGIN a.test.\nweb A 192.0.2.1\n$ORIGIN ex\xff"
                                   "ample.com.\n");
  // Run through the real binary to cover the exit code and the "ERROR: " prefix as well.
  const auto refused = testing::MigrateBinary({not_text}, 1);
  EXPECT_EQ(refused.err, "ERROR: " + not_text + ":4: the $ORIGIN name is not valid UTF-8\n");
  EXPECT_EQ(refused.out, "");
  // A line of exactly 64 KiB is read.
  std::string longest = WriteFile("ok.db", "$TTL 60\n;" + std::string(64 * 1024 - 1, 'x') + "\n");
  // Here ';' and 65535 'x' make exactly 65536 bytes. The file holds no record, which is no error
  // either.
  EXPECT_EQ(Migrate({longest, "--domain", "z"}).err, "");
}

// A failed write of the text is the command's error.
TEST(MigrateToTerraformTest, WriteFailureIsReturned) {
  std::string path = WriteFile("zone.db", kZone);
  // Text still buffered would otherwise be flushed into /dev/full and lost.
  std::fflush(stdout);
  int saved = dup(STDOUT_FILENO);
  // Opening this device works, but every write to it fails with "no space left on device".
  int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  dup2(full, STDOUT_FILENO);
  close(full);
  oru::testing::FakeDeps deps;
  // Calls RunMigrate directly, because Migrate would point standard output at its own capture
  // file.
  auto err = testing::RunMigrate({path}, deps);
  // Restored before the check, so that a failure message reaches the real output.
  dup2(saved, STDOUT_FILENO);
  close(saved);
  EXPECT_EQ(fendral::errors::TextOf(err), "cannot write the output: no space left on device");
}

// $INCLUDE is refused before its path is touched: a FIFO would block an open.
TEST(MigrateToTerraformTest, IncludeNeverOpensItsPath) {
  // Nothing ever opens the FIFO for writing, so an attempt to read it would hang the test rather
  // than fail it.
  std::string fifo = oru::testing::MakeTempDir() + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string path = WriteFile("inc.db", "$TTL 60\n$INCLUDE " + fifo + "\n");
  EXPECT_EQ(Migrate({path, "--domain", "zone.test"}).err, path + ":2: $INCLUDE is not supported");
}

}  // namespace
}  // namespace cli::public_::dns::bindfile
