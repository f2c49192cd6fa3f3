#include "sdk/pkg/grpcclient/message_codec.h"

#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/text_format.h>
#include <google/protobuf/type.pb.h>
#include <google/protobuf/util/message_differencer.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "fendral/errors/error.h"
#include "oru/testing/required_fields.pb.h"
#include "tests/support/settings_builds.h"

namespace sdk::grpcclient {
namespace {

namespace pb = google::protobuf;

grpc::ByteBuffer BufferOf(const pb::Message& message) {
  // Partial: a message that lacks a required field is sent as it is.
  std::string bytes = message.SerializePartialAsString();
  grpc::Slice slice(bytes);
  return grpc::ByteBuffer(&slice, 1);
}

pb::UninterpretedOption Option(int names, bool complete_last) {
  pb::UninterpretedOption option;
  for (int i = 0; i < names; ++i) {
    auto* name = option.add_name();
    name->set_name_part("part-" + std::to_string(i));
    if (i + 1 < names || complete_last) name->set_is_extension(false);
  }
  return option;
}

// A reply is refused exactly when a required field is missing at any depth,
// in the order the rows come: what is learnt of a type from one reply (that
// its messages may be skipped) must not hide a missing field in the next.
TEST(DecodeMessageTest, RefusesAReplyMissingARequiredFieldAtAnyDepth) {
  pb::DescriptorProto with_options;
  *with_options.add_field()->mutable_options()->add_uninterpreted_option() = Option(1, false);
  pb::Type proto3;
  proto3.set_name("type-1");
  proto3.add_fields()->set_name("field-1");
  proto3.add_options()->mutable_value()->set_type_url("type.googleapis.com/t");
  proto3.mutable_source_context()->set_file_name("file-1");
  struct Row {
    const char* name;
    const pb::Message& reply;
    bool valid;
  };
  const pb::UninterpretedOption none = Option(0, true), complete = Option(2, true), incomplete = Option(2, false);
  const Row rows[] = {
      {"no held message", none, true},
      {"held messages complete", complete, true},
      {"the last held message incomplete", incomplete, false},
      {"complete again", complete, true},
      {"incomplete inside a type that takes extensions", with_options, false},
      {"proto3, first", proto3, true},
      {"proto3, again", proto3, true},
  };
  for (const Row& row : rows) {
    std::unique_ptr<pb::Message> got(row.reply.New());
    fendral::errors::Error err = DecodeMessage(BufferOf(row.reply), got.get());
    if (!row.valid) {
      EXPECT_TRUE(err) << row.name;
      continue;
    }
    ASSERT_FALSE(err) << row.name << ": " << fendral::errors::TextOf(err);
    EXPECT_TRUE(pb::util::MessageDifferencer::Equals(*got, row.reply)) << row.name;
  }
}

// The same through the field readers of generated classes: a required field
// missing in a singular field, a list, a map's value, a oneof member or two
// levels down. Each row is decoded after the ones above it, so that the kinds
// of the lists learnt from one reply (numbers, or messages) are used for the
// next.
TEST(DecodeMessageTest, RefusesAGeneratedReplyMissingARequiredField) {
  struct Row {
    const char* name;
    const char* reply;  // text format of an oru.testing.Required
    bool valid;
  };
  const Row rows[] = {
      {"lists of numbers and texts", "id: 'r' numbers: [1, 2] labels { key: 'k' value: 'v' }", true},
      {"every field holding complete messages",
       "id: 'r' part { name: 'p' inner { name: 'i' } } parts { name: 'a' } parts { name: 'b' } "
       "by_name { key: 'k' value { name: 'v' } } chosen { name: 'c' }",
       true},
      {"the id", "part { name: 'p' }", false},
      {"in a singular field", "id: 'r' part {}", false},
      {"two levels down", "id: 'r' part { name: 'p' inner {} }", false},
      {"in the second of a list", "id: 'r' parts { name: 'a' } parts {}", false},
      {"in a map's value", "id: 'r' by_name { key: 'k' value {} }", false},
      {"in a oneof member", "id: 'r' chosen {}", false},
      {"none missing again", "id: 'r' label: 'l' numbers: 3", true},
  };
  pb::TextFormat::Parser parser;
  parser.AllowPartialMessage(true);
  for (const Row& row : rows) {
    oru::testing::Required reply;
    ASSERT_TRUE(parser.ParseFromString(row.reply, &reply)) << row.name;
    oru::testing::Required got;
    fendral::errors::Error err = DecodeMessage(BufferOf(reply), &got);
    if (!row.valid) {
      ASSERT_TRUE(err) << row.name;
      EXPECT_EQ(fendral::errors::TextOf(err),
                "rpc error: code = Internal desc = the reply is not a valid oru.testing.Required message")
          << row.name;
      continue;
    }
    ASSERT_FALSE(err) << row.name << ": " << fendral::errors::TextOf(err);
    EXPECT_TRUE(pb::util::MessageDifferencer::Equals(got, reply)) << row.name;
  }
}

// A cluster's settings are one of many versions, each a large schema file:
// decoding a reply builds the file of the version it holds and no other. Run
// in a process of its own, where no file is built before.
TEST(DecodeMessageDeathTest, BuildsTheFilesOfTheTypesTheReplyHolds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        auto cluster = oru::testing::PostgresqlCluster15();
        std::unique_ptr<pb::Message> got(cluster->New());
        const bool decoded =
            !DecodeMessage(BufferOf(*cluster), got.get()) && got->SerializeAsString() == cluster->SerializeAsString();
        std::fprintf(stderr, "decoded %d; %s\n", decoded, oru::testing::BuiltSettingsFiles().c_str());
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "decoded 1; built 15: 1, 10: 0, 16: 0");
}

}  // namespace
}  // namespace sdk::grpcclient
