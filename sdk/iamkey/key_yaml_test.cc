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

  auto number = UnmarshalYAML(api::yamlutil::LoadDocument("id: 12\n"));
  ASSERT_FALSE(number.ok());
  EXPECT_EQ(number.error()->Text(), "key unmarshal fail: id holds 12, not a string");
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
