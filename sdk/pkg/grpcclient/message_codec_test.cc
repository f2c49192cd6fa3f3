#include "sdk/pkg/grpcclient/message_codec.h"

#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/text_format.h>
#include <google/protobuf/type.pb.h>
#include <google/protobuf/util/message_differencer.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <thread>

#include "fendral/errors/error.h"
#include "oru/testing/required_fields.pb.h"
#include "pkg/protojson/message_reader.h"
#include "tests/support/settings_builds.h"
#include "zarvok/cloud/logging/v1/log_ingestion_service.pb.h"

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

// A JSON text held for a Struct as the tool holds a payload.
pb::Struct Held(const std::string& text) {
  pb::Struct held;
  const pkg::protojson::JsonRead read = pkg::protojson::ReadJsonStruct(text, &held, "the payload", 2);
  EXPECT_FALSE(read.not_json || read.refused) << text.substr(0, 40);
  return held;
}

// The held bytes of a Struct's members, as its unknown fields hold them.
const std::string& Member(const pb::Message& held, int i) {
  return held.GetReflection()->GetUnknownFields(held).field(i).length_delimited();
}

// A request is sent as the message library writes it, byte for byte, with
// every field of it around its held payloads; the bytes of each large held
// member go out as they are held, not copied, and any other bytes of it are
// copied, as is everything of a message whose fields the library writes
// otherwise (a message that takes extensions).
TEST(EncodeMessageTest, LendsTheLargeHeldBytesAndSendsWhatTheLibraryWrites) {
  namespace lg = ::zarvok::cloud::logging::v1;
  const std::string large(kLentSize, 'x'), larger(kLentSize + 300, 'y');
  lg::WriteRequest request;
  request.mutable_destination()->set_log_group_id("group-1");
  request.mutable_resource()->set_type("type-1");
  lg::IncomingLogEntry* first = request.add_entries();
  first->mutable_timestamp()->set_seconds(1700000000);
  first->set_message("m");
  *first->mutable_json_payload() = Held(R"({"items": ")" + large + R"("})");
  lg::IncomingLogEntry* second = request.add_entries();
  second->set_level(lg::LogLevel::WARN);
  *second->mutable_json_payload() = Held(R"({"small": [1, true, null]})");
  lg::IncomingLogEntry* third = request.add_entries();
  *third->mutable_json_payload() = Held(R"({"a": ")" + large + R"(", "b": 1.5, "c": {"d": ")" + larger + R"("}})");
  third->set_stream_name("stream-1");
  *request.mutable_defaults()->mutable_json_payload() = Held(R"({"k": ")" + larger + R"("})");
  // Unknown fields of every kind around a large one, and a group holding one.
  pb::UnknownFieldSet& unknown = *request.GetReflection()->MutableUnknownFields(&request);
  unknown.AddVarint(100, 300);
  unknown.AddFixed32(101, 7);
  unknown.AddLengthDelimited(102, larger);
  unknown.AddFixed64(103, 9);
  pb::UnknownFieldSet* group = unknown.AddGroup(104);
  group->AddLengthDelimited(1, large);
  group->AddVarint(2, 1);
  unknown.AddLengthDelimited(105, "short");

  // A held payload beside members of its map.
  pb::Struct mixed = Held(R"({"held": ")" + large + R"("})");
  (*mixed.mutable_fields())["map"].set_string_value("v");
  // A message that takes extensions is written by the library whole.
  pb::FieldOptions options;
  options.set_deprecated(true);
  options.GetReflection()->MutableUnknownFields(&options)->AddLengthDelimited(1000, larger);

  struct Row {
    const char* name;
    const pb::Message& message;
    std::vector<const std::string*> lent;  // the held bytes sent as they are
  };
  const Row rows[] = {
      {"a request around held payloads",
       request,
       {&Member(first->json_payload(), 0), &Member(third->json_payload(), 0), &Member(third->json_payload(), 2),
        &Member(request.defaults().json_payload(), 0), &unknown.field(2).length_delimited(),
        &group->field(0).length_delimited()}},
      {"a payload held beside members of its map", mixed, {&Member(mixed, 0)}},
      {"the payloads alone",
       third->json_payload(),
       {&Member(third->json_payload(), 0), &Member(third->json_payload(), 2)}},
      {"nothing held large", second->json_payload(), {}},
      {"a message that takes extensions", options, {}},
  };
  for (const Row& row : rows) {
    LentBytes lent;
    const grpc::ByteBuffer buffer = EncodeMessage(row.message, &lent);
    std::vector<grpc::Slice> slices;
    ASSERT_TRUE(buffer.Dump(&slices).ok()) << row.name;
    std::string sent;
    std::set<const void*> starts;
    for (const grpc::Slice& slice : slices) {
      sent.append(reinterpret_cast<const char*>(slice.begin()), slice.size());
      starts.insert(slice.begin());
    }
    EXPECT_EQ(sent, row.message.SerializeAsString()) << row.name;
    for (const std::string* held : row.lent) EXPECT_TRUE(starts.count(held->data())) << row.name;
    if (row.lent.empty()) EXPECT_EQ(slices.size(), 1u) << row.name;
    // Without a lender every byte is copied.
    const grpc::ByteBuffer copied = EncodeMessage(row.message);
    ASSERT_TRUE(copied.Dump(&slices).ok()) << row.name;
    ASSERT_EQ(slices.size(), 1u) << row.name;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(slices[0].begin()), slices[0].size()), sent) << row.name;
  }
}

// The bytes lent are the message's until the runtime lets go of them: the
// lender's end waits for that.
TEST(EncodeMessageTest, TheLenderWaitsUntilTheLentBytesAreLetGo) {
  const std::string held(kLentSize, 'x');
  std::atomic<bool> let_go{false};
  std::thread runtime;
  {
    LentBytes lent;
    const grpc_slice slice = lent.Lend(held.data(), held.size());
    runtime = std::thread([slice, &let_go] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      let_go = true;
      grpc_slice_unref(slice);
    });
  }
  EXPECT_TRUE(let_go);
  runtime.join();
}

}  // namespace
}  // namespace sdk::grpcclient
