/*
 * Drives the add and remove edits directly, without a command or a cloud: flags are parsed into an
 * edit, a current map is passed in, and the resulting map or mask is compared.
 */
#include "cli/pkg/cmdcommon/metadata.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "tests/support/run_oru.h"

namespace cli::cmdcommon {
namespace {

// The field metadata fills in these tests: none.
const google::protobuf::FieldDescriptor* NoField() { return nullptr; }

// The flag set is bound to the local edit's members and dies with this function; the parsed values
// travel in the returned edit.
template <class Edit, class... Made>
Edit Parsed(const std::vector<std::string>& args, Made... made) {
  Edit edit(made...);
  pkg::cmdline::FlagSet fs("test");
  edit.BindFlags(fs);
  EXPECT_EQ(fs.Parse(args), nullptr);
  return edit;
}

TEST(MetadataCommandsTest, AddJoinsFlagsAndFilesOverTheCurrentMap) {
  std::string file = oru::testing::MakeTempDir() + "/user-data";
  std::ofstream(file) << "from-file";
  // `k` comes from both flags and the file's value wins; `x` replaces the current "0", while `old`
  // is carried over.
  auto add = Parsed<AddMetadata>({"--metadata", "k=inline,x=1", "--metadata-from-file", "k=" + file}, NoField);
  MetadataMap current = {{"old", "o"}, {"x", "0"}};
  ASSERT_EQ(add.ReadInput(), nullptr);
  ASSERT_EQ(add.PrepareMetadata(&current), nullptr);
  EXPECT_EQ(*add.UpdatedMetadata(), (MetadataMap{{"k", "from-file"}, {"old", "o"}, {"x", "1"}}));

  auto missing = Parsed<AddMetadata>({"--metadata-from-file", "k=/nonexistent/file"}, NoField);
  auto err = missing.ReadInput();
  ASSERT_NE(err, nullptr);
  // rfind from position 0 tests for a prefix, so whatever cause follows the path is not compared.
  EXPECT_EQ(err->Text().rfind("unable to read file '/nonexistent/file'", 0), 0u) << err->Text();
}

TEST(MetadataCommandsTest, RemoveKeysOrEverything) {
  MetadataMap current = {{"a", "1"}, {"b", "2"}};
  // `zz` is not in the map, which must not be an error.
  auto keys = Parsed<RemoveMetadata>({"--keys", "a,zz"});
  EXPECT_TRUE(keys.ResourceRequired());
  ASSERT_EQ(keys.PrepareMetadata(&current), nullptr);
  EXPECT_EQ(*keys.UpdatedMetadata(), (MetadataMap{{"b", "2"}}));

  // --all overrides --keys, and a null current map is accepted because nothing was fetched.
  auto all = Parsed<RemoveMetadata>({"--all", "--keys", "a"});
  EXPECT_FALSE(all.ResourceRequired()) << "--all needs no fetch";
  ASSERT_EQ(all.PrepareMetadata(nullptr), nullptr);
  EXPECT_FALSE(all.UpdatedMetadata().has_value());

  auto none = Parsed<RemoveMetadata>({});
  ASSERT_EQ(none.PrepareMetadata(&current), nullptr);
  EXPECT_EQ(*none.UpdatedMetadata(), current) << "no flags: the current metadata unchanged";
}

TEST(MetadataCommandsTest, MaskNamesTheMapInsideItsTemplate) {
  AddMetadata add(NoField);
  EXPECT_EQ(add.UpdateMask().paths(0), "metadata");
  EXPECT_EQ(add.UpdateMask({"instance_template"}).paths(0), "instance_template.metadata");
}

}  // namespace
}  // namespace cli::cmdcommon
