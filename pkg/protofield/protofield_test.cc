/*
 * Exercises SetString and ParentOf on google.protobuf.Api, a well-known type that has scalar,
 * enum, message and repeated fields to hand. One test follows good paths; the other runs each bad
 * path in a death test.
 */
#include "pkg/protofield/protofield.h"

#include <gtest/gtest.h>

#include <google/protobuf/api.pb.h>

namespace pkg::protofield {
namespace {

namespace gp = google::protobuf;

TEST(ProtofieldTest, SetStringFollowsDottedPathAndCreatesMessagesOnTheWay) {
  gp::Api api;
  SetString(api, "name", "api-1");
  SetString(api, "source_context.file_name", "file-1.proto");
  EXPECT_EQ(api.name(), "api-1");
  EXPECT_TRUE(api.has_source_context());
  EXPECT_EQ(api.source_context().file_name(), "file-1.proto");

  const gp::FieldDescriptor* f = nullptr;
  gp::Message* parent = ParentOf(api, "source_context.file_name", &f);
  // Equal pointers show that ParentOf returns the message inside `api`, not a copy.
  EXPECT_EQ(parent, api.mutable_source_context());
  EXPECT_EQ(f->name(), "file_name");
}

TEST(ProtofieldDeathTest, PathTheTypeLacksAborts) {
  struct Case {
    const char* path;
    // A regular expression sought in the dying process's error output, so its dots match any
    // character and a row may give only the end.
    const char* message;
  };
  const Case cases[] = {
      {"title", "field path title: google.protobuf.Api has no field title"},
      {"source_context.line", "google.protobuf.SourceContext has no field line"},
      {"name.first", "google.protobuf.Api.name is not a message field"},
      {"methods.name", "google.protobuf.Api.methods is not a message field"},  // repeated on the way
      {"syntax", "google.protobuf.Api.syntax is not a string field"},
      {"source_context", "google.protobuf.Api.source_context is not a string field"},
  };
  for (const Case& c : cases) {
    gp::Api api;
    EXPECT_DEATH(SetString(api, c.path, "x"), c.message) << c.path;
  }
}

}  // namespace
}  // namespace pkg::protofield
