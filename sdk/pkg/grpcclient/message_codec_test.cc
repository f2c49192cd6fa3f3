#include "sdk/pkg/grpcclient/message_codec.h"

#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/type.pb.h>
#include <google/protobuf/util/message_differencer.h>

#include <gtest/gtest.h>

#include "fendral/errors/error.h"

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

}  // namespace
}  // namespace sdk::grpcclient
