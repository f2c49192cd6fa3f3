#include "sdk/iamkey/key_yaml.h"

#include <gtest/gtest.h>

#include "api/pkg/yamlutil/load.h"

namespace sdk::iamkey {
namespace {

TEST(KeyYAMLTest, KeepsTheKeyFileOrderAndReadsBack) {
  Key key;
  key.id = "k1";
  key.subject = SubjectKind::kServiceAccount;
  key.subject_id = "123";  // stays a string
  key.created_at = KeyTime{.seconds = 1600000000};
  key.key_algorithm = kRsa4096;
  key.private_key = "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n";
  auto node = MarshalYAML(key);
  ASSERT_TRUE(node.ok());
  std::string text = api::yamlutil::EmitYAML(*node, {.indent = 2});
  EXPECT_EQ(text,
            "id: k1\n"
            "service_account_id: \"123\"\n"
            "created_at: \"2020-09-13T12:26:40Z\"\n"
            "key_algorithm: RSA_4096\n"
            "private_key: |\n"
            "  -----BEGIN PRIVATE KEY-----\n"
            "  AAAA\n"
            "  -----END PRIVATE KEY-----\n");
  auto back = UnmarshalYAML(api::yamlutil::LoadDocument(text));
  ASSERT_TRUE(back.ok()) << back.error()->Text();
  EXPECT_EQ(*back, key);
}

// A scalar is the value a request file's is, quoted as the text wrote it
// where it is refused; a number given for the algorithm is its number where
// it is an integer exactly.
TEST(KeyYAMLTest, ScalarsAreReadAsRequestFilesReadThem) {
  const std::pair<const char*, const char*> cases[] = {
      {"id: 12\n", "key unmarshal fail: id holds 12, not a string"},
      {"id: 010\n", "key unmarshal fail: id holds 010, not a string"},
      {"id: 1e3\n", "key unmarshal fail: id holds 1e3, not a string"},
      {"id: 9007199254740993.0\n", "key unmarshal fail: id holds 9007199254740993.0, not a string"},
      {"id: [k, 0x10, '1']\n", "key unmarshal fail: id holds [\"k\",0x10,\"1\"], not a string"},
      {"id: '010'\nkey_algorithm: 1.5\n", "key unmarshal fail: key_algorithm: unknown algorithm 1.5"},
      {"id: '010'\nkey_algorithm: 0x2\n", nullptr},
      {"id: '010'\nkey_algorithm: 2.0\n", nullptr},
  };
  for (const auto& [text, error] : cases) {
    SCOPED_TRACE(text);
    auto key = UnmarshalYAML(api::yamlutil::LoadDocument(text), text);
    if (error == nullptr) {
      ASSERT_TRUE(key.ok()) << key.error()->Text();
      EXPECT_EQ(key->id, "010");
      EXPECT_EQ(key->key_algorithm, kRsa4096);
    } else {
      ASSERT_FALSE(key.ok());
      EXPECT_EQ(key.error()->Text(), error);
    }
  }
}

// A member's name is the text it is written as; a key that is no text, a
// null among them (one tagged null too), is refused at its place.
TEST(KeyYAMLTest, KeysThatAreNoTextAreRefused) {
  for (const std::string text : {"id: k1\n~: x\n", "id: k1\n[a]: x\n", "id: k1\n? \n: x\n", "id: k1\n!!null id: x\n"}) {
    SCOPED_TRACE(text);
    auto key = UnmarshalYAML(api::yamlutil::LoadDocument(text), text);
    ASSERT_FALSE(key.ok());
    EXPECT_EQ(key.error()->Text().substr(0, 30), "invalid YAML at line 2, column");
    EXPECT_NE(key.error()->Text().find("a value of the wrong kind"), std::string::npos) << key.error()->Text();
  }
}

}  // namespace
}  // namespace sdk::iamkey
