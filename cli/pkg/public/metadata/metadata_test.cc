/*
 * Checks the file loaders and JoinMetadata against real files and the real process environment.
 * The fixture gives each test a fresh directory, the tests write their input there, and results
 * are compared as whole texts or whole error messages. Variables set with setenv are visible to
 * the entire process, so the tests use names of their own and unset them.
 */
#include "cli/pkg/public/metadata/metadata.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "zarvok/cloud/compute/v1/instance_service.pb.h"
#include "zarvok/cloud/k8s/v1/node.pb.h"

namespace cli::metadata {
namespace {

namespace clierrors = cli::framework::clierrors;

class MetadataTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the six trailing X characters in place, so it needs a writable string, and
  // tmpl holds the real directory name only after the call.
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "metadata-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // The stream is a temporary that is destroyed at the end of its statement, which flushes and
  // closes the file before the path is returned, so a loader sees the full text.
  std::string Write(const std::string& name, const std::string& text) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path) << text;
    return path;
  }

  std::string dir_;
};

TEST_F(MetadataTest, LoadsFilesWithAndWithoutSubstitution) {
  setenv("ORU_METADATA_TEST_USER", "alice", 1);
  // One input covers both loaders: the raw one must keep the reference and "$$5" as written, the
  // substituting one must turn them into "alice" and "$5".
  std::string path = Write("user-data", "user: ${ORU_METADATA_TEST_USER}\nprice: $$5\n");
  auto raw = LoadFileString(path, pkg::fs::InputKind::kData);
  ASSERT_TRUE(raw.ok());
  EXPECT_EQ(*raw, "user: ${ORU_METADATA_TEST_USER}\nprice: $$5\n");
  auto subst = LoadFileStringEnvSubs({.flag = "metadata-from-file", .path = path});
  ASSERT_TRUE(subst.ok());
  EXPECT_EQ(*subst, "user: alice\nprice: $5\n");
  unsetenv("ORU_METADATA_TEST_USER");
}

TEST_F(MetadataTest, ReadErrorsNameThePathAsGiven) {
  // The "%s" in the name shows that the path is treated as plain text and not as a format string.
  std::string missing = dir_ + "/100%s-missing";
  auto got = LoadFileStringEnvSubs({.flag = "metadata-from-file", .path = missing});
  ASSERT_FALSE(got.ok());
  EXPECT_TRUE(clierrors::IsClientSideError(got.error()));
  EXPECT_EQ(clierrors::ExtractMessages(got.error()),
            (std::vector<std::string>{"unable to read file '" + missing + "'",
                                      "cannot open " + missing + ": no such file or directory"}));

  // The name ends at the newline, where Braced stops with its error before any lookup, so the
  // result does not depend on whether USER is set.
  std::string bad = Write("bad", "x: ${USER\n");
  got = LoadFileStringEnvSubs({.flag = "metadata-from-file", .path = bad});
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(clierrors::ExtractMessages(got.error()),
            (std::vector<std::string>{"unable to read file '" + bad + "'", "closing brace expected"}));
}

TEST_F(MetadataTest, JoinMetadataPrefersFiles) {
  std::string path = Write("ssh-keys", "key from file");
  auto joined = JoinMetadata({{"ssh-keys", "inline"}, {"other", "o"}}, {{"ssh-keys", path}}, {.flag = "files"});
  ASSERT_TRUE(joined.ok());
  EXPECT_EQ(*joined, (Metadata{{"ssh-keys", "key from file"}, {"other", "o"}}));

  // The map is walked in key order, so ssh-keys loads first and user-data then fails; the entry
  // already read is not returned.
  auto failed = JoinMetadata({{"a", "b"}}, {{"ssh-keys", path}, {"user-data", dir_ + "/missing"}}, {.flag = "files"});
  EXPECT_FALSE(failed.ok());
}

// A file's text that is not UTF-8 is refused before substitution, naming the
// flag, the entry and the file; its byte is shown only where the field it
// fills is not masked in the logs.
TEST_F(MetadataTest, TextThatIsNotUTF8NamesTheFlagEntryAndFile) {
  const std::string path = Write("user-data", "#!\xff ${HOME}\n");
  const auto* masked = ::zarvok::cloud::compute::v1::CreateInstanceRequest::descriptor()->FindFieldByName("metadata");
  const auto* plain = ::zarvok::cloud::k8s::v1::NodeTemplate::descriptor()->FindFieldByName("labels");
  struct Row {
    const char* name;
    const google::protobuf::FieldDescriptor* fills;
    std::string want;
  } rows[] = {
      {"a masked field", masked,
       "--metadata-from-file entry 'user-data' file '" + path + "' is not valid UTF-8 at line 1, column 3"},
      {"a field shown in logs", plain,
       "--metadata-from-file entry 'user-data' file '" + path + "' is not valid UTF-8: byte 0xFF at line 1, column 3"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto got = JoinMetadata({}, {{"user-data", path}}, {.flag = "metadata-from-file", .fills = row.fills});
    ASSERT_FALSE(got.ok());
    EXPECT_TRUE(clierrors::IsClientSideError(got.error()));
    EXPECT_EQ(got.error()->Text(), row.want);
  }
}

// The text sent is the file's with the variables' values put in: a value
// that is not UTF-8 is refused naming the flag, the entry, the file and the
// variable.
TEST_F(MetadataTest, AValuePutInThatIsNotUTF8NamesTheVariable) {
  // The file itself is plain ASCII and passes the first check; the invalid byte enters only
  // through the variable.
  setenv("ORU_METADATA_TEST_BYTE", "\xff", 1);
  const std::string path = Write("user-data", "x${ORU_METADATA_TEST_BYTE}y");
  auto got = JoinMetadata({}, {{"user-data", path}}, {.flag = "metadata-from-file"});
  // Unset before the assertions, because a failing ASSERT returns at once and would leave the
  // variable set for later tests.
  unsetenv("ORU_METADATA_TEST_BYTE");
  ASSERT_FALSE(got.ok());
  EXPECT_TRUE(clierrors::IsClientSideError(got.error()));
  EXPECT_EQ(got.error()->Text(), "--metadata-from-file entry 'user-data' file '" + path +
                                     "': the value of the environment variable 'ORU_METADATA_TEST_BYTE' is not "
                                     "valid UTF-8");
}

}  // namespace
}  // namespace cli::metadata
