#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/text_format.h>
#include <gtest/gtest.h>

#include "sdk/iamkey/key.h"

namespace sdk::iamkey {
namespace {

// The IAM key service's reply, described here so the test needs no schema.
constexpr const char* kReplySchema = R"pb(
  name: "iamkey_new_test.proto"
  package: "zarvok.cloud.iam.v1"
  dependency: "google/protobuf/timestamp.proto"
  syntax: "proto3"
  message_type {
    name: "Key"
    field { name: "id" number: 1 type: TYPE_STRING label: LABEL_OPTIONAL }
    field { name: "user_account_id" number: 2 type: TYPE_STRING label: LABEL_OPTIONAL oneof_index: 0 }
    field { name: "service_account_id" number: 3 type: TYPE_STRING label: LABEL_OPTIONAL oneof_index: 0 }
    field {
      name: "created_at"
      number: 4
      type: TYPE_MESSAGE
      type_name: ".google.protobuf.Timestamp"
      label: LABEL_OPTIONAL
    }
    field { name: "description" number: 5 type: TYPE_STRING label: LABEL_OPTIONAL }
    field {
      name: "key_algorithm"
      number: 6
      type: TYPE_ENUM
      type_name: ".zarvok.cloud.iam.v1.Key.Algorithm"
      label: LABEL_OPTIONAL
    }
    field { name: "public_key" number: 7 type: TYPE_STRING label: LABEL_OPTIONAL }
    enum_type {
      name: "Algorithm"
      value { name: "ALGORITHM_UNSPECIFIED" number: 0 }
      value { name: "RSA_2048" number: 1 }
      value { name: "RSA_4096" number: 2 }
    }
    oneof_decl { name: "subject" }
  }
  message_type {
    name: "CreateKeyResponse"
    field { name: "key" number: 1 type: TYPE_MESSAGE type_name: ".zarvok.cloud.iam.v1.Key" label: LABEL_OPTIONAL }
    field { name: "private_key" number: 2 type: TYPE_STRING label: LABEL_OPTIONAL }
  }
)pb";

TEST(KeyNewTest, BuildsTheKeyFromTheCreateReply) {
  google::protobuf::FileDescriptorProto file;
  ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(kReplySchema, &file));
  google::protobuf::DescriptorPool pool(google::protobuf::DescriptorPool::generated_pool());
  ASSERT_NE(pool.BuildFile(file), nullptr);
  google::protobuf::DynamicMessageFactory factory(&pool);
  std::unique_ptr<google::protobuf::Message> reply(
      factory.GetPrototype(pool.FindMessageTypeByName("zarvok.cloud.iam.v1.CreateKeyResponse"))->New());
  ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(
      R"pb(key {
             id: "k1"
             user_account_id: "u1"
             created_at { seconds: 5 nanos: 7 }
             description: "d"
             key_algorithm: RSA_4096
             public_key: "pub"
           }
           private_key: "priv")pb",
      reply.get()));

  Key key = New(*reply);
  EXPECT_EQ(key.id, "k1");
  EXPECT_EQ(key.GetUserAccountId(), "u1");
  ASSERT_TRUE(key.created_at.has_value());
  EXPECT_EQ(key.created_at->seconds, 5);
  EXPECT_EQ(key.created_at->nanos, 7);
  EXPECT_EQ(key.description, "d");
  EXPECT_EQ(key.key_algorithm, kRsa4096);
  EXPECT_EQ(key.public_key, "pub");
  EXPECT_EQ(key.private_key, "priv");

  reply->Clear();
  Key empty = New(*reply);
  EXPECT_EQ(empty, Key{});
}

}  // namespace
}  // namespace sdk::iamkey
