/*
 * Checks the value parsers on their own, then single flags taken from the real endpoint tables.
 * The fixture binds a whole table to a fresh command line, parses the arguments and hands back one
 * flag, on which a test calls Validate and then compares the filled settings as JSON. Using real
 * tables means that the limits and messages expected here come from those tables as well as from
 * the flag kinds, so a changed limit in a table shows up as a failure here. File cases write to a
 * temporary directory.
 */
#include "cli/pkg/public/zedoradeduve/endpoint/flag.h"

#include <gtest/gtest.h>

#include <fstream>

#include <google/protobuf/util/json_util.h>

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/public/zedoradeduve/endpoint/table.h"
#include "tests/support/run_oru.h"
#include "zarvok/cloud/zedoradeduve/v1/endpoint/postgres.pb.h"

namespace cli::public_::zedoradeduve::endpoint {
namespace {

// Joins the user messages with " | ". A null error gives an empty text, which is how the tests
// below state that a value is accepted.
std::string Messages(const Error& err) {
  std::string out;
  for (const auto& m : framework::clierrors::ExtractMessages(err)) out += (out.empty() ? "" : " | ") + m;
  return out;
}

TEST(DelimiterSplitterTest, EscapesAndCounts) {
  struct Case {
    std::string value;
    std::vector<std::string> parts;
    std::string error;
  };
  const Case cases[] = {
      {"a:b", {"a", "b"}, ""},
      {R"(a\:b:c)", {"a:b", "c"}, ""},
      {R"(a\\:b)", {"a\\", "b"}, ""},
      {"s1:fe80\\:\\:1", {"s1", "fe80::1"}, ""},
      {"\xc3\xa9:\xc3\xa0", {"\xc3\xa9", "\xc3\xa0"}, ""},  // two-byte characters pass whole
      {"a:", {"a", ""}, ""},                               // a trailing delimiter ends an empty part
      {"a:b:c", {}, "expected 2 components, got 3"},
      {"", {}, "expected 2 components, got 1"},
      {R"(a\x:b)", {}, "unknown escaped character x at offset 2"},
      {"ab\\", {}, "unterminated backslash escape sequence at offset 3"},
  };
  // The cases expect exactly two components, so the count errors come from values with one or
  // three.
  const DelimiterSplitter split(':', 2);
  for (const auto& c : cases) {
    auto got = split.Parse(c.value);
    // An empty error text marks a case that must parse. The ASSERT forms stop the test before a
    // failed result is dereferenced, or the error of a successful one is read.
    if (c.error.empty()) {
      ASSERT_TRUE(got.ok()) << c.value << ": " << got.error()->Text();
      EXPECT_EQ(*got, c.parts) << c.value;
    } else {
      ASSERT_FALSE(got.ok()) << c.value;
      EXPECT_EQ(got.error()->Text(), c.error) << c.value;
    }
  }
}

TEST(RegexParserTest, GroupsOfTheLeftmostMatch) {
  const RegexParser collection(R"(^([^.]+)\.([^.]+)$)");
  EXPECT_EQ(*collection.Parse("db.coll"), (std::vector<std::string>{"db", "coll"}));
  // Neither group can cross a dot and the anchors demand the whole text, so a second dot leaves no
  // match.
  auto bad = collection.Parse("a.b.c");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error()->Text(), R"(value does not match regular expression ^([^.]+)\.([^.]+)$)");
  EXPECT_EQ(*RegexParser("(x)?(b)").Parse("ab"), (std::vector<std::string>{"", "b"}));
  // A match without capture groups is a success with no parts, not an error.
  EXPECT_TRUE(RegexParser("^[a-z]*$").Parse("abc")->empty());
}

TEST(EndpointCommonTest, ObjectTypesAndEnumFields) {
  EXPECT_EQ(CanonizeSchemaObjectType("Primary-Key"), "primary_key");
  ::zarvok::cloud::zedoradeduve::v1::endpoint::PostgresObjectTransferSettings s;
  // A field that cannot take a single enumeration value is refused, and the zero byte size below
  // shows that the message was left untouched.
  EXPECT_FALSE(SetEnumFieldByName(s, "tables", 1));
  EXPECT_EQ(s.ByteSizeLong(), 0u);
  EXPECT_TRUE(SetEnumFieldByName(s, "view", 2));
  EXPECT_EQ(s.view(), 2);
}

// One flag of a real table, given on a command line of its own.
class EndpointTableFlagTest : public ::testing::Test {
 protected:
  // The returned flag belongs to the table held by the fixture. The next call replaces that table
  // and destroys its flags, so each test finishes with one reference before asking for another.
  // The table's flags are all bound, so the arguments are parsed next to the flag's real
  // neighbours, short names included.
  Flag& Given(std::unique_ptr<Table> table, const std::string& flag, const std::vector<std::string>& args) {
    table_ = std::move(table);
    fs_ = std::make_unique<pkg::cmdline::FlagSet>("test");
    for (Flag* f : table_->Flags()) f->Bind(*fs_, f->Name(), f->ShortName(), f->Usage());
    EXPECT_EQ(fs_->Parse(args), nullptr);
    Flag* f = table_->Find(flag);
    EXPECT_NE(f, nullptr);
    return *f;
  }
  // Starts from empty settings, so the JSON shows what this one flag set and nothing else. Field
  // names stay as in the proto, the same spelling the paths use. Plain fields holding zero values
  // are left out of the JSON, which is why some tests look at the paths too.
  std::string Filled(Flag& f, Paths* paths = nullptr) {
    Settings settings;
    Paths p = f.FillEndpointSettings(settings);
    if (paths) *paths = p;
    std::string json;
    google::protobuf::util::JsonPrintOptions options;
    options.preserve_proto_field_names = true;
    (void)google::protobuf::util::MessageToJsonString(settings, &json, options);
    return json;
  }
  std::unique_ptr<Table> table_;
  std::unique_ptr<pkg::cmdline::FlagSet> fs_;
};

TEST_F(EndpointTableFlagTest, FileContentIsTheValueByteForByte) {
  const std::string dir = oru::testing::MakeTempDir();
  // With its line end this file is exactly 200 long, the longest accepted, so the case shows both
  // that the line end counts and that it is kept in the password. The temporary stream is closed
  // at the end of the statement, so the text is on disk before Validate reads it.
  std::ofstream(dir + "/200") << std::string(199, 'p') << "\n";
  std::ofstream(dir + "/201") << std::string(201, 'p');
  Flag& ok = Given(NewPostgresSourceFlags(), "password-file", {"--password-file", dir + "/200"});
  ASSERT_EQ(ok.Validate(), nullptr);
  EXPECT_EQ(Filled(ok), R"({"postgres_source":{"password":{"raw":")" + std::string(199, 'p') + R"(\n"}}})");
  Flag& big = Given(NewPostgresSourceFlags(), "password-file", {"--password-file", dir + "/201"});
  EXPECT_EQ(Messages(big.Validate()), "value must not be longer than 200 characters");
  Flag& none = Given(NewPostgresSourceFlags(), "password-file", {"--password-file", dir + "/none"});
  EXPECT_EQ(Messages(none.Validate()), "cannot open " + dir + "/none: no such file or directory");
  // A directory can be opened for reading but not read, so the message says "read" where the
  // missing file above says "open".
  Flag& folder = Given(NewPostgresSourceFlags(), "password-file", {"--password-file", dir});
  EXPECT_EQ(Messages(folder.Validate()), "cannot read " + dir + ": is a directory");
  // The text fills a password: a byte that is not UTF-8 is told by its place.
  std::ofstream(dir + "/latin1") << "pa\xe9ss";
  Flag& latin1 = Given(NewPostgresSourceFlags(), "password-file", {"--password-file", dir + "/latin1"});
  EXPECT_EQ(Messages(latin1.Validate()), "file '" + dir + "/latin1' is not valid UTF-8 at line 1, column 3");
}

TEST_F(EndpointTableFlagTest, NumberBounds) {
  for (const char* v : {"0", "-5", "70000", "1", "65535"}) {
    Flag& port = Given(NewPostgresSourceFlags(), "port", {std::string("--port=") + v});
    // The port has to lie in 1 to 65535, both ends included: 70000 breaks the upper limit, 0 and
    // -5 the lower, and the other two expect no message.
    const std::string want = std::string(v) == "70000" ? "value must not be greater than 65535"
                             : std::atoi(v) < 1     ? "value must not be smaller than 1"
                                                    : "";
    EXPECT_EQ(Messages(port.Validate()), want) << v;
  }
  // A negative lag limit is accepted, which shows that signed values get through where the table
  // sets no such minimum.
  Flag& lag = Given(NewPostgresSourceFlags(), "slot-lag-limit", {"--slot-lag-limit=-7"});
  EXPECT_EQ(lag.Validate(), nullptr);
}

TEST_F(EndpointTableFlagTest, RepeatedValuesKeepOrderAndCommas) {
  // The group "g1,g3" must stay one item, and the order given must survive; splitting at commas or
  // sorting would change the JSON below.
  Flag& groups = Given(NewZvdsSourceFlags(), "security-group",
                       {"--security-group", "g2", "--security-group", "g1,g3", "--security-group", "g0"});
  ASSERT_EQ(groups.Validate(), nullptr);
  EXPECT_EQ(Filled(groups), R"({"zvds_source":{"security_groups":["g2","g1,g3","g0"]}})");
  std::vector<std::string> many;
  // Gives 1001 tables, s.t0 to s.t1000, one over the limit, through the short form of the flag.
  for (int i = 0; i < 1001; ++i) many.insert(many.end(), {"-i", "s.t" + std::to_string(i)});
  Flag& tables = Given(NewPostgresSourceFlags(), "include-table", many);
  EXPECT_EQ(Messages(tables.Validate()), "at most 1000 items must be specified");
}

TEST_F(EndpointTableFlagTest, ZeroValuesStillNameTheirPath) {
  Paths paths;
  // A false switch leaves no trace in the JSON beyond its parent message, so the returned path is
  // what tells an update that the field was given.
  Flag& order = Given(NewZvdsTargetFlags(), "save-tx-order", {"--save-tx-order=false"});
  EXPECT_TRUE(order.IsSet());
  EXPECT_EQ(Filled(order, &paths), R"({"zvds_target":{}})");
  EXPECT_EQ(paths, Paths{"save_tx_order"});
  Flag& cluster = Given(NewPostgresSourceFlags(), "cluster-id", {"--cluster-id="});
  // The empty id is printed although it is a zero value, so the field tracks presence and the fill
  // did set it.
  EXPECT_EQ(Filled(cluster, &paths), R"({"postgres_source":{"connection":{"mdb_cluster_id":""}}})");
  // A switch that selects a message fills nothing when false, yet counts as
  // given in the checks.
  Flag& by_id = Given(NewClickhouseTargetFlags(), "shard-by-transfer-id", {"--shard-by-transfer-id=false"});
  EXPECT_TRUE(by_id.IsSet());
  EXPECT_EQ(Filled(by_id, &paths), "{}");
  EXPECT_TRUE(paths.empty());
}

TEST_F(EndpointTableFlagTest, ClickhouseShards) {
  // Hosts are grouped by the name before the colon: b is given twice and ends up with h1 and h3 in
  // the order given, while the shards come out sorted by name. The colons of the IPv6 address are
  // escaped so that they do not count as delimiters.
  Flag& hosts = Given(NewClickhouseSourceFlags(), "host",
                      {"--host", "b:h1", "--host", "a:h2", "--host", "b:h3", "--host", "s1:fe80\\:\\:1"});
  ASSERT_EQ(hosts.Validate(), nullptr);
  EXPECT_EQ(Filled(hosts),
            R"({"clickhouse_source":{"connection":{"connection_options":{"on_premise":{"shards":[)"
            R"({"name":"a","hosts":["h2"]},{"name":"b","hosts":["h1","h3"]},{"name":"s1","hosts":["fe80::1"]}]}}}}})");
  struct Case {
    std::vector<std::string> values;
    std::string error;
  };
  std::vector<std::string> many;
  // Each value names a shard of its own, so 21 values make 21 shards, one over the limit.
  for (int i = 0; i < 21; ++i) many.push_back("s" + std::to_string(i) + ":h");
  // The value "s:" splits into two parts with an empty host, so its message has nothing between
  // the two spaces after "host". The last case sits on both length limits, a name of 100 and a
  // host of 500, and must pass.
  const Case cases[] = {
      {{"db1"}, "host db1 is invalid: expected 2 components, got 1"},
      {{"a:b:c"}, "host a:b:c is invalid: expected 2 components, got 3"},
      {{std::string(101, 's') + ":h"}, "shard " + std::string(101, 's') +
                                           " is invalid: name length is outside allowed interval [1, 100]"},
      {{"s:"}, "host  is invalid: name length is outside allowed interval [1, 500]"},
      {many, "number of shards (21) is outside allowed interval [1, 20]"},
      {{std::string(100, 's') + ":" + std::string(500, 'h')}, ""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args;
    // Each value gets its own --host, so the shard count case reaches the check as 21 separate
    // items.
    for (const auto& v : c.values) args.insert(args.end(), {"--host", v});
    Flag& f = Given(NewClickhouseSourceFlags(), "host", args);
    EXPECT_EQ(Messages(f.Validate()), c.error) << c.values.front();
  }
}

}  // namespace
}  // namespace cli::public_::zedoradeduve::endpoint
