#include "pkg/genutil/utf8.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include <google/protobuf/struct.pb.h>

#include "oru/testing/field_kinds.pb.h"

namespace pkg::genutil {
namespace {

namespace gp = google::protobuf;

// A string that is not UTF-8 is named by the path of fields down to it,
// however the message holds it: a field of a nested message, a map's key or
// value (named by the map), a Struct's member name or text, an item of a
// list value, at any depth.
TEST(CheckUTF8Test, NamesThePathToTheString) {
  const std::string bad = "a\xff";
  struct Case {
    const char* name;
    std::function<void(oru::testing::FieldKinds&)> fill;
    std::function<void(gp::Value&)> fill_value;  // the message checked is a Value where set
    std::string want;                            // the path named, empty where the text is UTF-8
  } cases[] = {
      {"a nested message's field", [&](auto& m) { m.mutable_inner()->add_more()->set_note(bad); }, nullptr,
       "inner.more.note"},
      {"a map's value", [&](auto& m) { (*m.mutable_labels())["k"] = bad; }, nullptr, "labels"},
      {"a map's key", [&](auto& m) { (*m.mutable_labels())[bad] = "v"; }, nullptr, "labels"},
      {"a member's text", nullptr,
       [&](gp::Value& v) { (*v.mutable_struct_value()->mutable_fields())["k"].set_string_value(bad); },
       "struct_value.fields.string_value"},
      {"a member's name", nullptr,
       [&](gp::Value& v) { (*v.mutable_struct_value()->mutable_fields())[bad].set_bool_value(true); },
       "struct_value.fields"},
      {"an item of a list in a member", nullptr,
       [&](gp::Value& v) {
         auto& members = *v.mutable_struct_value()->mutable_fields();
         members["a"].set_string_value("fine");
         auto* items = members["b"].mutable_list_value();
         items->add_values()->set_number_value(1);
         (*items->add_values()->mutable_struct_value()->mutable_fields())["c"].set_string_value(bad);
       },
       "struct_value.fields.list_value.values.struct_value.fields.string_value"},
      {"text that is UTF-8 throughout", nullptr,
       [](gp::Value& v) {
         auto* items = (*v.mutable_struct_value()->mutable_fields())["b"].mutable_list_value();
         items->add_values()->set_string_value("caf\xC3\xA9");
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    oru::testing::FieldKinds kinds;
    gp::Value value;
    if (c.fill) c.fill(kinds);
    if (c.fill_value) c.fill_value(value);
    const fendral::errors::Error err = c.fill_value ? CheckUTF8(value) : CheckUTF8(kinds);
    if (c.want.empty()) {
      EXPECT_EQ(err, nullptr);
      continue;
    }
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(err->Text(), "request field '" + c.want + "' is not valid UTF-8");
    ASSERT_NE(FindInvalidUTF8(err), nullptr);
    EXPECT_EQ(FindInvalidUTF8(err)->value(), bad);
  }
}

}  // namespace
}  // namespace pkg::genutil
