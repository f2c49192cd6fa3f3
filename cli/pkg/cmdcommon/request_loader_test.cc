#include "cli/pkg/cmdcommon/request_loader.h"

#include <fcntl.h>

#include <gtest/gtest.h>

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "zarvok/cloud/sample/v1/sample.pb.h"

namespace cli::cmdcommon {
namespace {

using zarvok::cloud::sample::v1::Sample;

class RequestLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto dir = pkg::fs::MkdirTemp(fs_, fs_.TempDir(), "request-loader");
    ASSERT_TRUE(dir.ok());
    dir_ = *dir;
  }
  void TearDown() override {
    for (const auto& name : written_) fs_.Remove(name);
    fs_.Remove(dir_);
  }

  std::string Write(const std::string& name, const std::string& text) {
    std::string path = dir_ + "/" + name;
    auto f = fs_.OpenFile(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_TRUE(f.ok());
    EXPECT_EQ((*f)->Write(text), nullptr);
    (*f)->Close();
    written_.push_back(path);
    return path;
  }

  // The loaded message in text form, or the error's text.
  std::string Load(const std::string& path) {
    RequestLoader loader{.filepath = path};
    Sample sample;
    if (auto err = loader.LoadRequest(&sample)) return "error: " + err->Text();
    return sample.ShortDebugString();
  }

  pkg::fs::OsFileSystem& fs_ = pkg::fs::OsFileSystem::Instance();
  std::string dir_;
  std::vector<std::string> written_;
};

TEST_F(RequestLoaderTest, YAMLAndJSONLoadTheSame) {
  const std::string want =
      "id: \"42\" name: \"on\" created_at { seconds: 1704164645 } labels { key: \"k\" value: \"v\" } colour: GREEN";
  EXPECT_EQ(Load(Write("r.yaml",
                       "id: \"42\"\nname: \"on\"\ncreatedAt: 2024-01-02T03:04:05Z\nlabels:\n  - key: k\n    value: v\n"
                       "colour: GREEN\n")),
            want);
  EXPECT_EQ(Load(Write("r.json",
                       R"({"id": "42", "name": "on", "created_at": "2024-01-02T03:04:05Z",
                           "labels": [{"key": "k", "value": "v"}], "colour": "GREEN"})")),
            want);
}

TEST_F(RequestLoaderTest, Failures) {
  // A field the message lacks fails instead of being ignored.
  std::string unknown = Load(Write("unknown.yaml", "id: x\nsize: 3\n"));
  EXPECT_EQ(unknown.rfind("error: ", 0), 0u) << unknown;
  EXPECT_NE(unknown.find("size"), std::string::npos) << unknown;
  EXPECT_EQ(Load(Write("bad.yaml", "id: [x\n")), "error: invalid YAML at line 2, column 1: a '[' list is not closed");
  EXPECT_NE(Load(Write("number.yaml", "id: 5\n")), "id: \"5\"") << "a number is not a string field's text";

  RequestLoader loader{.filepath = dir_ + "/missing.yaml"};
  Sample sample;
  auto err = loader.LoadRequest(&sample);
  ASSERT_NE(err, nullptr);
  auto messages = framework::clierrors::ExtractMessages(err);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], "request file '" + dir_ + "/missing.yaml' read failed");
  EXPECT_NE(messages[1].find("no such file or directory"), std::string::npos) << messages[1];
}

TEST(YAMLToJSONTest, Scalars) {
  auto got = YAMLToJSON("a: 1\nb: '1'\nc: true\nd: ~\ne: 0x10\nf: 1.5\ng: text\nh: [1, x]\n");
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(*got, R"({"a":1,"b":"1","c":true,"d":null,"e":16,"f":1.5,"g":"text","h":[1,"x"]})");
}

TEST(RequestLoaderFlagsTest, BindsFileWithItsDefault) {
  pkg::cmdline::FlagSet fs("test");
  RequestLoader loader{.filepath = "default.yaml"};
  loader.BindFlags(fs, "Request file.");
  EXPECT_EQ(fs.Lookup("file")->def_value, "default.yaml");
  ASSERT_EQ(fs.Parse({"--file=x.yaml"}), nullptr);
  EXPECT_EQ(loader.filepath, "x.yaml");
}

}  // namespace
}  // namespace cli::cmdcommon
