#include "cli/pkg/resourcecmd/pieces.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/framework/flag_fields.h"
#include "cli/pkg/resourcecmd/described.h"
#include "oru/testing/rules.pb.h"
#include "pkg/cmdline/flag.h"
#include "tests/support/run_oru.h"
#include "zarvok/cloud/iam/v1/saml/federation_service.pb.h"
#include "zarvok/cloud/resourcemanager/v1/folder_service.pb.h"
#include "zarvok/cloud/serverless/functions/v1/function_service.pb.h"

namespace cli::resourcecmd::pieces {
namespace {

using ::zarvok::cloud::iam::v1::saml::ListFederationsRequest;
using ::zarvok::cloud::resourcemanager::v1::UpdateFolderRequest;

// Rows over the members of one oneof: the one given is sent, the other does
// not take the oneof's place with an empty value.
TEST(ResourceCmdFieldRows, AFlagNotGivenLeavesItsOneofAlone) {
  const std::string method = "zarvok.cloud.iam.v1.saml.FederationService.List";
  for (const auto& [args, want_cloud] : std::vector<std::pair<std::vector<std::string>, bool>>{
           {{"--cloud-id", "c1"}, true}, {{"--folder-id", "f1"}, false}}) {
    FieldValues rows({{.flag = "cloud-id"}, {.flag = "folder-id"}});
    pkg::cmdline::FlagSet fs;
    rows.BindFlags(fs, method);
    ASSERT_FALSE(fs.Parse(args));
    ListFederationsRequest request;
    ASSERT_FALSE(rows.Apply(request));
    if (want_cloud) {
      EXPECT_EQ(request.scope_case(), ListFederationsRequest::kCloudId);
      EXPECT_EQ(request.cloud_id(), "c1");
    } else {
      EXPECT_EQ(request.scope_case(), ListFederationsRequest::kFolderId);
      EXPECT_EQ(request.folder_id(), "f1");
    }
  }
}

// The command object of rows alone, bound as the framework binds it.
class RowsCmd : public framework::BindRunner, public Described {
 public:
  RowsCmd(std::string method, std::vector<Field> rows) : method_(std::move(method)), rows_(std::move(rows)) {}
  void BindFlags(pkg::cmdline::FlagSet& fs) override { rows_.BindFlags(fs, method_); }
  framework::Result<encoder::Value> Run(const framework::Context&, framework::Deps&, const framework::Args&) override {
    return encoder::Value();
  }
  std::vector<MethodUse> Uses() const override { return {{.method = method_, .typed_fields = rows_.Typed()}}; }

 private:
  std::string method_;
  FieldValues rows_;
};

// A secret row's value, and the whole value of a row whose field the logs
// mask, never reach the logged command line; a plain field's value does, and
// so does the name of a file whose content fills a masked field.
TEST(ResourceCmdFieldRows, SecretRowsAreMasked) {
  {
    auto cmd = std::make_shared<RowsCmd>(
        "zarvok.cloud.resourcemanager.v1.FolderService.Update",
        std::vector<Field>{{.flag = "description", .secret = true}, {.flag = "labels", .type = ValueType::kStringMap}});
    pkg::cmdline::FlagSet fs;
    framework::BindFlagsOf(cmd, fs);
    EXPECT_EQ(fs.MaskArgs({"--description=d-1", "--labels", "a=1,pin=2,b=3"}),
              (std::vector<std::string>{"--description=*** hidden ***", "--labels", "a=1,pin=2,b=3"}));
  }
  {
    auto cmd = std::make_shared<RowsCmd>(
        "zarvok.cloud.compute.v1.InstanceService.UpdateMetadata",
        std::vector<Field>{{.flag = "upsert", .type = ValueType::kStringMap}, {.flag = "instance-id"}});
    pkg::cmdline::FlagSet fs;
    framework::BindFlagsOf(cmd, fs);
    // The metadata values are masked in the logs; the instance's id is not.
    // A secret cut at a comma, or a misspelt key, is hidden with the rest.
    EXPECT_EQ(
        fs.MaskArgs({"--upsert=a=1,pin=2,34", "--upsert", "a=1,pni=2", "--instance-id", "i-1"}),
        (std::vector<std::string>{"--upsert=*** hidden ***", "--upsert", "*** hidden ***", "--instance-id", "i-1"}));
  }
  auto cmd = std::make_shared<RowsCmd>(
      "zarvok.cloud.serverless.functions.v1.FunctionService.CreateVersion",
      std::vector<Field>{{.flag = "entrypoint-file", .type = ValueType::kFileText, .path = "entrypoint"}});
  pkg::cmdline::FlagSet fs;
  framework::BindFlagsOf(cmd, fs);
  EXPECT_EQ(fs.MaskArgs({"--entrypoint-file", "main.txt"}),
            (std::vector<std::string>{"--entrypoint-file", "main.txt"}));
}

// Plain fields are set whether given or not (an update's mask decides); a
// field inside a message is set only when given, so no empty parent appears.
TEST(ResourceCmdFieldRows, PlainFieldsAlwaysNestedOnlyWhenGiven) {
  const std::string method = "zarvok.cloud.resourcemanager.v1.FolderService.Update";
  FieldValues rows({{.flag = "description"},
                    {.flag = "labels", .type = ValueType::kStringMap},
                    {.flag = "paths", .type = ValueType::kCommaList, .path = "update_mask.paths"}});
  pkg::cmdline::FlagSet fs;
  rows.BindFlags(fs, method);
  ASSERT_FALSE(fs.Parse({"--labels", "a=1"}));
  UpdateFolderRequest request;
  request.set_description("old");
  ASSERT_FALSE(rows.Apply(request));
  EXPECT_EQ(request.description(), "");
  EXPECT_EQ(request.labels().at("a"), "1");
  EXPECT_FALSE(request.has_update_mask());

  ASSERT_FALSE(fs.Parse({"--paths", "x,y"}));
  ASSERT_FALSE(rows.Apply(request));
  ASSERT_EQ(request.update_mask().paths_size(), 2);
  EXPECT_EQ(request.update_mask().paths(1), "y");
}

// An integer row fills a field of any width, and a value that does not fit
// is the user's error, not a silently cut number.
TEST(ResourceCmdFieldRows, IntegersOutOfTheFieldsRange) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  for (const Case& c : std::vector<Case>{
           {{"--cores", "8", "--big", "9"}, ""},
           {{"--cores", "3000000000"}, "--cores: value 3000000000 is out of range"},
           {{"--cores", "-2147483649"}, "--cores: value -2147483649 is out of range"},
           {{"--big", "-1"}, "--big: value -1 is out of range"},
       }) {
    SCOPED_TRACE(c.args[1]);
    FieldValues rows({{.flag = "cores", .type = ValueType::kInteger}, {.flag = "big", .type = ValueType::kInteger}});
    pkg::cmdline::FlagSet fs;
    rows.BindFlags(fs, "");
    ASSERT_FALSE(fs.Parse(c.args));
    oru::testing::Rules request;
    auto err = rows.Apply(request);
    if (c.error.empty()) {
      ASSERT_FALSE(err) << err->Text();
      EXPECT_EQ(request.cores(), 8);
      EXPECT_EQ(request.big(), 9u);
    } else {
      ASSERT_TRUE(err);
      EXPECT_EQ(err->Text(), c.error);
    }
  }
}

// The rows' values are checked as the flag set's check, before any command
// built on them runs: a value its request would refuse fails there, and a
// file a row names is read there once, for Apply to set later. Rows of a
// message other than the method's request are left to their command.
TEST(ResourceCmdFieldRows, TheRowsAreCheckedAsTheFlagSetsCheck) {
  const std::string method = "zarvok.cloud.resourcemanager.v1.FolderService.Update";
  (void)UpdateFolderRequest::descriptor();
  const std::string file = oru::testing::MakeTempDir() + "/description";
  const std::vector<Field> fields = {{.flag = "new-name", .path = "name"},
                                     {.flag = "description-file", .type = ValueType::kFileText, .path = "description"}};
  for (const auto& [content, err] : std::vector<std::pair<std::string, std::string>>{
           {"from a file", ""},
           {std::string("not \xff text"), "not valid UTF-8"},
       }) {
    SCOPED_TRACE(err);
    std::ofstream(file) << content;
    FieldValues rows(fields);
    pkg::cmdline::FlagSet fs;
    rows.BindFlags(fs, method);
    ASSERT_FALSE(fs.Parse({"--new-name", "f1", "--description-file", file}));
    Error got = fs.RunChecks();
    if (!err.empty()) {
      ASSERT_TRUE(got);
      EXPECT_NE(got->Text().find(err), std::string::npos) << got->Text();
      continue;
    }
    ASSERT_FALSE(got) << got->Text();
    std::filesystem::remove(file);
    UpdateFolderRequest request;
    ASSERT_FALSE(rows.Apply(request));
    EXPECT_EQ(request.name(), "f1");
    EXPECT_EQ(request.description(), "from a file");
  }
  FieldValues other({{.flag = "resource-preset-id"}});
  pkg::cmdline::FlagSet fs;
  other.BindFlags(fs, method);
  ASSERT_FALSE(fs.Parse({"--resource-preset-id", "p1"}));
  EXPECT_FALSE(fs.RunChecks());
}

// An empty duration: refused as no duration by a plain row, so that it can
// neither clear a field under an update's mask nor drop a row's default;
// left absent by a row that takes it as unset.
TEST(ResourceCmdFieldRows, AnEmptyDurationIsNoneUnlessTheRowTakesItAsUnset) {
  const std::vector<Field> fields = {{.flag = "timeout", .type = ValueType::kDuration, .def = "72h"},
                                     {.flag = "period", .type = ValueType::kDuration, .empty_unset = true}};
  {
    FieldValues rows(fields);
    pkg::cmdline::FlagSet fs;
    rows.BindFlags(fs, "");
    auto err = fs.Parse({"--timeout="});
    ASSERT_TRUE(err);
    EXPECT_EQ(err->Text(), R"(invalid argument "" for "--timeout" flag: invalid duration "")");
  }
  FieldValues rows(fields);
  pkg::cmdline::FlagSet fs;
  rows.BindFlags(fs, "");
  ASSERT_FALSE(fs.Parse({"--period", "1s", "--period="}));
  oru::testing::Rules request;
  ASSERT_FALSE(rows.Apply(request));
  EXPECT_EQ(request.timeout().seconds(), 72 * 3600);
  EXPECT_FALSE(request.has_period());
}

// The names of a cluster's parts by the positional names or --name: which
// names a command over several objects and one over one object take, and
// what kind of error a missing name or a name given both ways is.
TEST(ResourceCmdPartNames, PositionalNamesAndTheNameFlag) {
  struct Case {
    std::string name;
    bool shard_style;  // user errors, the positional names first
    std::vector<std::string> args;
    std::string flag;
    std::string error;  // empty: none
    bool user_error = false;
    std::vector<std::string> several;
    std::string one;
  };
  for (const Case& c : std::vector<Case>{
           {"positional names", false, {"a", "b"}, "", "", false, {"a", "b"}, "a"},
           {"--name alone", true, {}, "x", "", false, {"x"}, "x"},
           // An empty first argument is no positional name: --name serves
           // one object; over several the arguments stay where they come first.
           {"empty first argument beside --name", false, {"", "b"}, "x", "", false, {"x"}, "x"},
           {"empty first argument beside --name, arguments first", true, {"", "b"}, "x", "", false, {"", "b"}, "x"},
           {"no name", false, {}, "", "missing", false},
           {"no name, user error", true, {""}, "", "missing", true},
           {"both ways", false, {"a"}, "x", "conflict", false},
           {"both ways, user error", true, {"a"}, "x", "conflict", true},
       }) {
    SCOPED_TRACE(c.name);
    static const resolver::Description cluster;
    const Kind kind{.parent = &cluster,
                    .part_name = {.usage = "Part name.",
                                  .missing = "missing",
                                  .conflict = "conflict",
                                  .user_errors = c.shard_style,
                                  .arguments_first = c.shard_style}};
    PartNames names(kind);
    pkg::cmdline::FlagSet fs;
    names.BindFlags(fs);
    if (!c.flag.empty()) ASSERT_FALSE(fs.Parse({"--name", c.flag}));
    auto err = names.Check(c.args);
    if (!c.error.empty()) {
      ASSERT_TRUE(err);
      EXPECT_EQ(err->Text(), c.error);
      EXPECT_EQ(framework::clierrors::IsClientSideError(err), c.user_error);
      continue;
    }
    ASSERT_FALSE(err) << err->Text();
    EXPECT_EQ(names.Names(c.args, /*several=*/true), c.several);
    EXPECT_EQ(names.Names(c.args).front(), c.one);
  }
}

}  // namespace
}  // namespace cli::resourcecmd::pieces
