#include "cli/pkg/public/metadata/metadata.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "cli/pkg/framework/clierrors/clierrors.h"

namespace cli::metadata {
namespace {

namespace clierrors = cli::framework::clierrors;

class MetadataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "metadata-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& text) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path) << text;
    return path;
  }

  std::string dir_;
};

TEST_F(MetadataTest, LoadsFilesWithAndWithoutSubstitution) {
  setenv("ORU_METADATA_TEST_USER", "alice", 1);
  std::string path = Write("user-data", "user: ${ORU_METADATA_TEST_USER}\nprice: $$5\n");
  auto raw = LoadFileString(path, pkg::fs::InputKind::kData);
  ASSERT_TRUE(raw.ok());
  EXPECT_EQ(*raw, "user: ${ORU_METADATA_TEST_USER}\nprice: $$5\n");
  auto subst = LoadFileStringEnvSubs(path);
  ASSERT_TRUE(subst.ok());
  EXPECT_EQ(*subst, "user: alice\nprice: $5\n");
  unsetenv("ORU_METADATA_TEST_USER");
}

TEST_F(MetadataTest, ReadErrorsNameThePathAsGiven) {
  std::string missing = dir_ + "/100%s-missing";
  auto got = LoadFileStringEnvSubs(missing);
  ASSERT_FALSE(got.ok());
  EXPECT_TRUE(clierrors::IsClientSideError(got.error()));
  EXPECT_EQ(clierrors::ExtractMessages(got.error()),
            (std::vector<std::string>{"unable to read file '" + missing + "'",
                                      "cannot open " + missing + ": no such file or directory"}));

  std::string bad = Write("bad", "x: ${USER\n");
  got = LoadFileStringEnvSubs(bad);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(clierrors::ExtractMessages(got.error()),
            (std::vector<std::string>{"unable to read file '" + bad + "'", "closing brace expected"}));
}

TEST_F(MetadataTest, JoinMetadataPrefersFiles) {
  std::string path = Write("ssh-keys", "key from file");
  auto joined = JoinMetadata({{"ssh-keys", "inline"}, {"other", "o"}}, {{"ssh-keys", path}});
  ASSERT_TRUE(joined.ok());
  EXPECT_EQ(*joined, (Metadata{{"ssh-keys", "key from file"}, {"other", "o"}}));

  auto failed = JoinMetadata({{"a", "b"}}, {{"ssh-keys", path}, {"user-data", dir_ + "/missing"}});
  EXPECT_FALSE(failed.ok());
}

}  // namespace
}  // namespace cli::metadata
