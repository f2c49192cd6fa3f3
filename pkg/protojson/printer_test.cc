/*
 * The tests pin Marshal's output and its error texts as exact strings, first for messages that a
 * TestSchema parses from protobuf text format. Later ones need no fixed text: they print the same
 * content twice, once from a generated class and once from a dynamic message, or once from held
 * bytes and once after a trip over the wire, and compare the two. JsonWriter is also driven alone,
 * without a walk, to check its escaping against a simple byte-by-byte model. The last tests cover
 * the functions that work on JSON text itself, with no message involved.
 */
#include "pkg/protojson/printer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/empty.pb.h>
#include <google/protobuf/struct.pb.h>
#include <google/protobuf/text_format.h>

#include "oru/testing/field_kinds.pb.h"
#include "pkg/protojson/json_text.h"
#include "pkg/protojson/testing/test_schema.h"
#include "pkg/protoregistry/field_readers.h"
#include "pkg/protoregistry/registry.h"
#include "tests/support/settings_builds.h"

namespace pkg::protojson {
namespace {

using testing::TestSchema;

// Holds one schema for each test. Its resolver goes into Marshal so that an Any can be opened when
// it holds one of the schema's own message types.
class ProtoJSONTest : public ::testing::Test {
 protected:
  // Returns an empty string when Marshal fails, after recording the error text, so the caller's
  // comparison fails too and the test runs on. The default here is the schema's field names, the
  // opposite of MarshalOptions; pass false to get lowerCamel names.
  std::string Print(const google::protobuf::Message& m, bool proto_names = true) {
    auto r = Marshal(m, {.use_proto_names = proto_names, .resolver = schema_.Resolver()});
    EXPECT_TRUE(r.ok()) << fendral::errors::TextOf(r.error());
    return r.ok() ? *r : "";
  }
  // Gives the text of the error that Marshal must return. It is meant for messages that cannot be
  // printed; a success is recorded as a test failure.
  std::string PrintError(const google::protobuf::Message& m) {
    auto r = Marshal(m, {.resolver = schema_.Resolver()});
    EXPECT_FALSE(r.ok());
    return fendral::errors::TextOf(r.error());
  }
  // MutableMessage creates the submessage when it is unset, so calling this also marks the field
  // as present. The result belongs to m, and the name must be that of a singular message field of
  // m.
  google::protobuf::Message* Sub(google::protobuf::Message* m, const char* field) {
    return m->GetReflection()->MutableMessage(m, m->GetDescriptor()->FindFieldByName(field));
  }

  // GoogleTest makes a new fixture object for each test, and the locals of a test body are
  // destroyed before this member is.
  TestSchema schema_;
};

TEST_F(ProtoJSONTest, EmptyMessage) {
  EXPECT_EQ(Print(*schema_.Parse("")), "{}");
  // Fields holding their defaults are left out; explicit presence is kept.
  EXPECT_EQ(Print(*schema_.Parse("name: '' size: 0 flag: false count: 0")), R"({"count":0})");
}

TEST_F(ProtoJSONTest, ScalarsInDeclarationOrder) {
  // The fields are given out of order on purpose (big and flag first), so that the expected text
  // shows the schema's order and not the input's. The same goes for the labels, given as z then a
  // and printed as a then z.
  auto m = schema_.Parse(R"pb(
    big: 18446744073709551615
    flag: true
    folder_id: "folder-1"
    name: "a<b&c \"q\"\n\t\x01"
    size: 10
    status: ACTIVE
    created_at { seconds: 1680674828 nanos: 120000000 }
    labels { key: "z" value: "1" }
    labels { key: "a" value: "2" }
    tags: "x"
    tags: "y"
    data: "hi"
    ratio: 0.5
    share: 1.5
    num: 7
    ttl { seconds: 1 nanos: 500000000 }
    limit {}
    sizes { key: 10 value: 1 }
    sizes { key: -2 value: 2 }
  )pb");
  EXPECT_EQ(Print(*m),
            R"({"folder_id":"folder-1","name":"a<b&c \"q\"\n\t\u0001","size":"10","status":"ACTIVE",)"
            R"("created_at":"2023-04-05T06:07:08.120Z","labels":{"a":"2","z":"1"},"tags":["x","y"],)"
            R"("data":"aGk=","ratio":0.5,"share":1.5,"num":7,"ttl":"1.500s","limit":"0","flag":true,)"
            R"("big":"18446744073709551615","sizes":{"-2":"2","10":"1"}})");
  // An empty created_at is still a set message field, so it prints as the epoch and is not left
  // out.
  EXPECT_EQ(Print(*schema_.Parse("folder_id: 'x' created_at {}"), false), R"({"folderId":"x","createdAt":"1970-01-01T00:00:00Z"})");
}

TEST_F(ProtoJSONTest, NumberForms) {
  // Fractions are written in groups of three digits, as many as the value needs: 1000 nanoseconds
  // give ".000001" and 1 gives ".000000001". A duration of -5000 nanoseconds has zero seconds, so
  // its minus sign must come from the nanoseconds. The share row guards the float width: widened
  // to double, 0.1f would print as 0.10000000149011612.
  struct Case {
    const char* text;
    const char* json;
  } cases[] = {
      {"ratio: 1e-7", R"({"ratio":1e-7})"},
      {"ratio: 1e21", R"({"ratio":1e+21})"},
      {"ratio: 123456789", R"({"ratio":123456789})"},
      {"ratio: -0.0", R"({"ratio":-0})"},  // -0 is not the default
      {"ratio: nan", R"({"ratio":"NaN"})"},
      {"ratio: -inf", R"({"ratio":"-Infinity"})"},
      {"share: 0.1", R"({"share":0.1})"},  // float32 shortest form
      {"created_at { seconds: 1 nanos: 1000 }", R"({"created_at":"1970-01-01T00:00:01.000001Z"})"},
      {"created_at { seconds: -62135596800 nanos: 1 }", R"({"created_at":"0001-01-01T00:00:00.000000001Z"})"},
      {"ttl { seconds: -1 nanos: -500000000 }", R"({"ttl":"-1.500s"})"},
      {"ttl { nanos: -5000 }", R"({"ttl":"-0.000005s"})"},
      {"ttl { seconds: 3 }", R"({"ttl":"3s"})"},
  };
  // The row's input is added to each failure, since EXPECT_EQ carries on to the next row.
  for (const auto& c : cases) EXPECT_EQ(Print(*schema_.Parse(c.text)), c.json) << c.text;
}

TEST_F(ProtoJSONTest, UnknownEnumNumberPrintsAsNumber) {
  auto m = schema_.Parse("");
  // The number 5 has no name in the enum. It is stored as it is and printed as a bare number,
  // without quotes.
  m->GetReflection()->SetEnumValue(m.get(), schema_.folder()->FindFieldByName("status"), 5);
  EXPECT_EQ(Print(*m), R"({"status":5})");
}

TEST_F(ProtoJSONTest, StructFieldMaskAndAny) {
  // The Struct's members are given as b then a and must come out sorted. Mask paths turn to camel
  // case even though Print asks for the schema's field names, because that form belongs to the
  // mask's own text; each part between dots is converted by itself, and the paths are joined with
  // commas.
  auto m = schema_.Parse(R"pb(
    meta {
      fields {
        key: "b"
        value {
          list_value {
            values { number_value: 1 }
            values { string_value: "s" }
            values { null_value: NULL_VALUE }
            values { bool_value: true }
          }
        }
      }
      fields { key: "a" value { struct_value {} } }
    }
    mask { paths: "folder_id" paths: "created_at.seconds" }
  )pb");
  auto inner = schema_.Parse("name: 'in' size: 3");
  // The cast holds only while the schema makes this field's message an object of the generated Any
  // class. A dynamic message of the same type name would make it undefined behaviour.
  static_cast<google::protobuf::Any*>(Sub(m.get(), "detail"))->PackFrom(*inner);
  EXPECT_EQ(Print(*m), R"({"meta":{"a":{},"b":[1,"s",null,true]},"mask":"folderId,createdAt.seconds",)"
                       R"("detail":{"@type":"type.googleapis.com/test.v1.Folder","name":"in","size":"3"}})");

  // A packed type with a special JSON form cannot put its fields beside "@type", so its form goes
  // under "value". The Folder above, an ordinary message, has its fields written straight into the
  // object.
  auto wkt = schema_.Parse("");
  google::protobuf::Duration d;
  d.set_seconds(2);
  static_cast<google::protobuf::Any*>(Sub(wkt.get(), "detail"))->PackFrom(d);
  EXPECT_EQ(Print(*wkt), R"({"detail":{"@type":"type.googleapis.com/google.protobuf.Duration","value":"2s"}})");
  // Packing again replaces the Duration. Empty also takes the "value" form, with an empty object.
  static_cast<google::protobuf::Any*>(Sub(wkt.get(), "detail"))->PackFrom(google::protobuf::Empty());
  EXPECT_EQ(Print(*wkt), R"({"detail":{"@type":"type.googleapis.com/google.protobuf.Empty","value":{}}})");
  // An Any with neither type URL nor value is legal and prints as an empty object; a value without
  // a URL is refused, as the Errors test shows.
  EXPECT_EQ(Print(*schema_.Parse("detail {}")), R"({"detail":{}})");
}

TEST_F(ProtoJSONTest, Errors) {
  // Several rows sit just past a limit: 253402300800 is the first second of the year 10000,
  // 315576000001 is one second over the longest duration, and 1000000000 nanoseconds make a whole
  // second. The path fooBar is refused because its camel form would read back as foo_bar.
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"detail { type_url: 'types.test/x.Y' value: 'abc' }",
       R"(cannot write JSON: an Any message holds the unknown type "types.test/x.Y")"},
      {"detail { value: 'abc' }", "cannot write JSON: an Any message holds a value but no type URL"},
      {"mask { paths: 'fooBar' }",
       R"(cannot write JSON: the field mask path "fooBar" does not read back the same from its camel-case form)"},
      {"mask { paths: 'a..b' }", R"(cannot write JSON: the field mask path "a..b" is not a dotted list of field names)"},
      {"meta { fields { key: 'n' value { number_value: nan } } }",
       "cannot write JSON: a Value message holds the number NaN, which JSON cannot show"},
      {"meta { fields { key: 'n' value { } } }", "cannot write JSON: a Value message holds no value of any kind"},
      {"created_at { seconds: 253402300800 }",
       "cannot write JSON: a time of 253402300800 seconds is outside the years 1 to 9999"},
      {"created_at { nanos: -1 }", "cannot write JSON: a time holds -1 nanoseconds, more than a second or below zero"},
      {"ttl { seconds: 315576000001 }", "cannot write JSON: a duration of 315576000001 seconds is longer than 10000 years"},
      {"ttl { nanos: 1000000000 }", "cannot write JSON: a duration holds 1000000000 nanoseconds, a whole second or more"},
      {"ttl { seconds: 1 nanos: -1 }", "cannot write JSON: a duration has seconds and nanoseconds of opposite signs"},
  };
  // The whole text is compared, so rewording an error in the printer means changing its row here.
  for (const auto& c : cases) EXPECT_EQ(PrintError(*schema_.Parse(c.text)), c.error) << c.text;
}

TEST_F(ProtoJSONTest, Indented) {
  auto m = schema_.Parse("name: 'n' tags: 'a' tags: 'b' labels { key: 'k' value: 'v' } meta {}");
  // No resolver is passed, as the message holds no Any. The text gives tags before labels, yet
  // labels print first, and the empty meta stays "{}" on its line.
  auto r = Marshal(*m, {.indent = "  ", .use_proto_names = true});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, "{\n  \"name\": \"n\",\n  \"labels\": {\n    \"k\": \"v\"\n  },\n  \"tags\": [\n    \"a\",\n"
                "    \"b\"\n  ],\n  \"meta\": {}\n}");
}

// A map is printed sorted by its keys, each key read from its entry once
// however many comparisons the sort makes: string keys, signed ones (below
// zero before zero) and a Struct's members.
TEST_F(ProtoJSONTest, MapKeysReadOncePerEntry) {
  // The wanted texts are built by a loop of their own in rising order, so they do not depend on
  // how the map stores its entries.
  std::string labels, sizes, want_labels, want_sizes;
  constexpr int kEntries = 1000;
  // Entries are added from the highest key down, the reverse of the printed order. The four-digit
  // padding makes text order equal number order for the labels. The sizes run from -500 to 499,
  // where sorting as text would put -1 before -500 and sorting as unsigned would put the negatives
  // last.
  for (int i = kEntries - 1; i >= 0; --i) {
    labels += fmt::format("labels {{ key: 'label-{:04}' value: 'v' }} ", i);
    sizes += fmt::format("sizes {{ key: {} value: 1 }} ", i - kEntries / 2);
  }
  for (int i = 0; i < kEntries; ++i) {
    want_labels += fmt::format("{}\"label-{:04}\":\"v\"", i == 0 ? "" : ",", i);
    want_sizes += fmt::format("{}\"{}\":\"1\"", i == 0 ? "" : ",", i - kEntries / 2);
  }
  auto m = schema_.Parse(labels + sizes);
  // The counter belongs to the thread and keeps growing, so only the difference around one print
  // means anything. That print must run on this thread, with no other walk between the two
  // readings.
  size_t before = MapKeyReads();
  EXPECT_EQ(Print(*m), "{\"labels\":{" + want_labels + "},\"sizes\":{" + want_sizes + "}}");
  // Two maps of 1000 entries make 2000 reads; a sort that fetched keys in its comparisons would
  // make many more.
  EXPECT_EQ(MapKeyReads() - before, 2u * kEntries);

  google::protobuf::Struct payload;
  for (int i = kEntries - 1; i >= 0; --i) (*payload.mutable_fields())[fmt::format("k-{:04}", i)].set_bool_value(true);
  before = MapKeyReads();
  // The text is kept so that the reads are counted after a single print; printing again for the
  // check below would add to the counter.
  const std::string printed = Print(payload);
  EXPECT_EQ(MapKeyReads() - before, size_t{kEntries});
  // The first two members are enough to show the order, and a failure prints only the first 40
  // characters of the long text.
  EXPECT_TRUE(printed.starts_with("{\"k-0000\":true,\"k-0001\":true,")) << printed.substr(0, 40);
}

// Strings are scanned eight bytes at a time: a byte that needs an escape,
// and one above ASCII, is found at every place of a word and of the tail.
TEST(JsonWriterTest, EscapesAtEveryPlace) {
  // One character at a time, as the writer must quote it.
  auto expected = [](std::string_view s, bool html) {
    // A plain model of the writer, slow but easy to check by eye, against which the word-wise scan
    // is compared. It knows only the escapes that the inputs below need.
    std::string out = "\"";
    for (size_t i = 0; i < s.size(); ++i) {
      const unsigned char b = static_cast<unsigned char>(s[i]);
      if (b == '"') {
        out += "\\\"";
      } else if (b == '\\') {
        out += "\\\\";
      } else if (b == '\n') {
        out += "\\n";
      } else if (b < 0x20) {
        out += fmt::format("\\u{:04x}", b);
      } else if (html && (b == '<' || b == '>' || b == '&')) {
        out += fmt::format("\\u{:04x}", b);
      } else if (html && b == 0xE2 && s.substr(i, 3) == "\xE2\x80\xA8") {
        out += "\\u2028";
        // The separator is three bytes long: two are skipped here and the loop's own step skips
        // the third.
        i += 2;
      } else {
        out += static_cast<char>(b);
      }
    }
    return out + "\"";
  };
  // The inputs sit on both sides of each rule. 0x1f is the last control byte; "<" and "&" change
  // only with html on; U+20AC begins with the same byte 0xE2 as U+2028 but must pass through
  // unchanged.
  for (std::string_view odd : {"\"", "\\", "\n", "\x01", "\x1f", "<", "&", "\xC3\xA9", "\xE2\x80\xA8", "\xE2\x82\xAC"}) {
    // The lengths cover a tail alone (1, 7), whole words (8, 16), and words with a tail (9, 23,
    // 70).
    for (size_t length : {1, 7, 8, 9, 16, 23, 70}) {
      for (size_t at = 0; at < length; ++at) {
        std::string s(length, 'a');
        // One "a" gives way to the whole odd text, so the string may grow. With length 9 and place
        // 7, U+2028 takes bytes 7 to 9 and so crosses from the first word into the next.
        s.replace(at, 1, odd);
        for (bool html : {false, true}) {
          std::string out;
          // The writer appends to its string, so each case starts with an empty one and a new
          // writer.
          JsonWriter w(&out, {.escape_html = html});
          w.String(s);
          EXPECT_EQ(out, expected(s, html)) << "length " << length << " at " << at << " html " << html;
        }
      }
    }
  }
}

TEST_F(ProtoJSONTest, InvalidTextFoundAtEveryPlace) {
  // Twenty bytes are two whole words and a tail of four, so the bad byte visits each place of
  // both.
  for (size_t at = 0; at < 20; ++at) {
    std::string name(20, 'n');
    // The byte 0xff occurs nowhere in valid UTF-8, so the string is invalid wherever it stands.
    name[at] = '\xff';
    auto m = schema_.Parse("");
    m->GetReflection()->SetString(m.get(), m->GetDescriptor()->FindFieldByName("name"), name);
    EXPECT_NE(PrintError(*m).find("holds invalid UTF-8"), std::string::npos) << at;
  }
}

// A generated Value, Struct and ListValue are read as their classes hold
// them and give what a dynamic copy of their types gives through
// reflection: the text, or the same refusal.
TEST(ProtoJSONGeneratedTest, AValueReadsAsReflectionReadsIt) {
  // Some rows cannot be printed: the numbers NaN and infinity, invalid UTF-8 in a string or a key,
  // and a Value with no kind set. For these the two readings must agree on the error text.
  const char* cases[] = {
      "null_value: NULL_VALUE",
      "number_value: 1.5",
      "number_value: nan",
      "number_value: -inf",
      "string_value: 'caf\\303\\251'",
      "string_value: 'a\\377'",
      "bool_value: false",
      "",
      R"pb(struct_value {
             fields {
               key: "z"
               value {
                 list_value {
                   values { number_value: 1 }
                   values { struct_value {} }
                 }
               }
             }
             fields {
               key: "a"
               value { string_value: "x" }
             }
           })pb",
      "list_value { values { bool_value: true } values {} }",
      "struct_value { fields { key: 'a\\377' value { null_value: NULL_VALUE } } }",
  };
  // The schema file is copied into a pool of its own, so that Value gets a second descriptor under
  // the same full name with no generated class behind it. The file imports nothing, so it builds
  // alone. The pool is declared before the factory, and must outlive it and the messages made from
  // it.
  google::protobuf::FileDescriptorProto file;
  google::protobuf::Value::descriptor()->file()->CopyTo(&file);
  google::protobuf::DescriptorPool pool;
  ASSERT_NE(pool.BuildFile(file), nullptr);
  google::protobuf::DynamicMessageFactory factory;
  const google::protobuf::Message* prototype =
      factory.GetPrototype(pool.FindMessageTypeByName("google.protobuf.Value"));
  ASSERT_NE(prototype, nullptr);
  // Turns a result into one string, its JSON or its error, so that a success on one side and a
  // refusal on the other also show as a difference.
  const auto text = [](const fendral::errors::Result<std::string>& r) {
    return r.ok() ? r.value() : fendral::errors::TextOf(r.error());
  };
  for (const char* c : cases) {
    SCOPED_TRACE(c);
    google::protobuf::Value generated;
    // The message comes from the factory's prototype and must be destroyed before the factory; the
    // loop's scope sees to that.
    std::unique_ptr<google::protobuf::Message> dynamic(prototype->New());
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(c, &generated));
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(c, dynamic.get()));
    EXPECT_EQ(text(Marshal(generated, {})), text(Marshal(*dynamic, {})));
  }
}

// A message of a generated class is read through the class's accessors, a
// dynamic message of the same type through reflection: both give the same
// text, with every kind of field set, unset or holding its zero.
TEST(ProtoJSONGeneratedTest, ClassAccessorsReadWhatReflectionReads) {
  const char* cases[] = {
      "",
      // Every field set; an unset message beside them; -0.0 counts as set.
      R"pb(small: -5
           big: -9000000000
           count: 4000000000
           huge: 18446744073709551615
           zigzag: -3
           stamp: 77
           offset: -1
           ratio: -0.0
           share: 2.5
           flag: true
           colour: GREEN
           name: "n\303\251"
           data: "\000\377"
           inner {
             note: "x"
             more { note: "y" }
           }
           limit: 0
           label: "l"
           numbers: [ 1, -2 ]
           tags: [ "a", "" ]
           items { note: "i1" }
           items {}
           labels { key: "k" value: "v" }
           colours: [ RED, GREEN ]
           blobs: "b")pb",
      // A oneof's message member, an enum number without a name, NaN.
      "detail { note: 'd' } colour: 7 share: nan ratio: inf",
  };
  // The class has its readers, and they read its fields in order.
  const auto* readers = pkg::protoregistry::ReadersOf("oru.testing.FieldKinds");
  // Without this check the comparison below could pass with both sides read through reflection,
  // proving nothing about the accessors.
  ASSERT_NE(readers, nullptr);
  EXPECT_EQ(*readers->type, typeid(oru::testing::FieldKinds));
  // Every field of the schema must have its reader, so a field added to the message but not to the
  // readers fails here.
  EXPECT_EQ(readers->field_count, oru::testing::FieldKinds::descriptor()->field_count());
  // A map's entry type is not a message class of its own to read, so it has no readers.
  EXPECT_EQ(pkg::protoregistry::ReadersOf("oru.testing.FieldKinds.LabelsEntry"), nullptr);
  google::protobuf::DynamicMessageFactory factory;
  // The descriptor is the generated one, but a DynamicMessageFactory by default still makes its
  // own dynamic class for it, which is what forces the reading through reflection.
  const google::protobuf::Message* prototype = factory.GetPrototype(oru::testing::FieldKinds::descriptor());
  for (const char* text : cases) {
    oru::testing::FieldKinds generated;
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(text, &generated)) << text;
    std::unique_ptr<google::protobuf::Message> dynamic(prototype->New());
    // The content crosses over in wire form, which carries the unnamed enum number 7 and NaN
    // along.
    dynamic->ParseFromString(generated.SerializeAsString());
    for (bool proto_names : {false, true}) {
      const MarshalOptions options{.indent = "  ", .use_proto_names = proto_names};
      auto direct = Marshal(generated, options);
      auto reflected = Marshal(*dynamic, options);
      // This has to stop the test on a mismatch, as the branches below take a value or an error
      // from both results on the strength of checking one.
      ASSERT_EQ(direct.ok(), reflected.ok()) << text;
      if (direct.ok()) {
        EXPECT_EQ(*direct, *reflected) << text;
      } else {
        EXPECT_EQ(fendral::errors::TextOf(direct.error()), fendral::errors::TextOf(reflected.error())) << text;
      }
    }
  }
  // A field set in the generated message shows (the reading is not empty).
  oru::testing::FieldKinds one;
  // Two messages that both printed "{}" would also agree, so a fixed text with a field inside
  // nested messages is checked as well.
  one.set_name("folder-1");
  one.mutable_inner()->add_more()->set_note("deep");
  auto json = Marshal(one, {.use_proto_names = true});
  ASSERT_TRUE(json.ok());
  EXPECT_EQ(*json, R"({"name":"folder-1","inner":{"more":[{"note":"deep"}]}})");
}

// A type's plan is made without asking its fields for their types: a field
// that is not set does not build the schema file of its type (here those of
// the maintenance window and the backup time of a cluster), nor does a oneof
// member that is not (the settings of other versions). Run in a process of
// its own, where no file is built before.
TEST(ProtoJSONGeneratedDeathTest, BuildsOnlyTheFilesOfTheTypesSet) {
  // In this style the child process runs the test binary afresh for this one test instead of going
  // on from a fork, so files built by earlier tests do not count.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child reports on stderr, which is matched against the last argument. InternalIsFileLoaded
  // asks whether a file has been built without building it, so the question does not spoil the
  // answer. The settings file of version 15, the member that is set, must be built, and those of
  // 10 and 16 must not. _Exit ends the child at once, without running exit handlers or static
  // destructors.
  EXPECT_EXIT(
      {
        auto cluster = oru::testing::PostgresqlCluster15();
        auto json = Marshal(*cluster, {.use_proto_names = true});
        const bool printed = json.ok() && *json == R"({"name":"pg-1","config":{"postgresql_config_15":{}}})";
        const auto* pool = google::protobuf::DescriptorPool::generated_pool();
        std::fprintf(stderr, "printed %d; built maintenance: %d, time of day: %d; %s\n", printed,
                     pool->InternalIsFileLoaded("zarvok/cloud/mdb/postgresql/v1/maintenance.proto"),
                     pool->InternalIsFileLoaded("google/type/timeofday.proto"),
                     oru::testing::BuiltSettingsFiles().c_str());
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "printed 1; built maintenance: 0, time of day: 0; built 15: 1, 10: 0, 16: 0");
}

// The wire form of one field: a varint, eight bytes or a length and bytes.
std::string Tag(int number, int type) { return std::string(1, static_cast<char>(number << 3 | type)); }
// The value must stay below 128 to fit one byte, and in all these helpers the field number must
// stay below 16 for the tag to fit one. Varint(4, 1) gives the bytes 0x20 0x01.
std::string Varint(int number, uint8_t v) { return Tag(number, 0) + static_cast<char>(v); }
// Copies the host's byte order, which is the wire's order on a little-endian machine.
std::string Double(int number, double d) {
  std::string bytes(8, '\0');
  std::memcpy(bytes.data(), &d, 8);
  return Tag(number, 1) + bytes;
}
// The length is written as a single byte, so the content must be shorter than 128 bytes. Bytes(3,
// "t") gives 0x1a 0x01 and then the letter.
std::string Bytes(int number, const std::string& bytes) {
  return Tag(number, 2) + static_cast<char>(bytes.size()) + bytes;
}
// On the wire a map entry is a small message with the key as field 1 and the value as field 2. The
// value passed in is the encoded Value, not its text.
std::string Entry(const std::string& key, const std::string& value) { return Bytes(1, key) + Bytes(2, value); }

// A Struct held as its entries' bytes (as a JSON payload is held) shows as
// a peer reads what is sent: bytes of the shape the holder writes, and of
// any other, beside members of its map, of one name the last sent; bytes
// that are not well formed are refused.
TEST(ProtoJSONHeldTest, AHeldStructShowsAsAPeerReadsIt) {
  // A Value holding the string "t", whose string member is field 3. The rows use the other numbers
  // likewise: 1 for null, 2 a number, 4 a bool, 5 a Struct and 6 a list.
  const std::string text = Bytes(3, "t");
  // Each entry is the content of one map entry, without the outer tag and length. The last rows
  // pad a varint with a continuation bit and a zero byte: 0x81 0x00 is still 1, and 0x8a 0x00 is
  // still the tag 0x0a. The zero is added as a char because a C string literal would end at it.
  struct Row {
    const char* name;
    std::vector<std::string> entries;
    bool with_map = false;
  } rows[] = {
      {"each kind, as the holder writes it",
       {Entry("s", text), Entry("n", Double(2, -1.5)), Entry("b", Varint(4, 1)), Entry("z", Varint(1, 0)),
        Entry("o", Bytes(5, Bytes(1, Entry("k", text)))),
        Entry("l", Bytes(6, Bytes(1, Varint(4, 0)) + Bytes(1, Bytes(6, ""))))}},
      {"beside the map's members, of one name the held", {Entry("a", text), Entry("m", Varint(1, 0))}, true},
      {"one name twice: the later", {Entry("k", text), Entry("k", Double(2, 2))}},
      {"a Value of two kinds: the later", {Entry("k", text + Double(2, 3))}},
      {"a Struct given in two pieces: merged", {Entry("k", Bytes(5, Bytes(1, Entry("a", text))) +
                                                           Bytes(5, Bytes(1, Entry("b", text))))}},
      {"a list given in two pieces: merged", {Entry("k", Bytes(6, Bytes(1, text)) + Bytes(6, Bytes(1, text)))}},
      {"the Value before the key", {Bytes(2, text) + Bytes(1, "k")}},
      {"an entry with no Value", {Bytes(1, "k") + Bytes(2, Bytes(3, "x")) + Bytes(9, "")}},
      {"fields no Value has", {Entry("k", Varint(7, 1) + text)}},
      // Lengths and tags in more bytes than they take, as a writer may give them.
      {"a name's length in two bytes", {Tag(1, 2) + "\x81" + '\0' + "k" + Bytes(2, text), Entry("j", text)}},
      {"a Value's length in two bytes", {Bytes(1, "k") + Tag(2, 2) + "\x83" + '\0' + text, Entry("j", text)}},
      {"a name's tag in two bytes", {std::string("\x8a") + '\0' + "\x01k" + Bytes(2, text), Entry("j", text)}},
      {"a Value's tag in two bytes", {Bytes(1, "k") + "\x92" + '\0' + "\x03" + text, Entry("j", text)}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    google::protobuf::Struct held;
    // The member "a" is in the map and also among the held entries. Unknown fields are serialized
    // after the known ones, so the held "a" arrives last and wins with "t", while "c" from the map
    // stays.
    if (row.with_map) {
      (*held.mutable_fields())["a"].set_string_value("map");
      (*held.mutable_fields())["c"].set_bool_value(true);
    }
    // Field 1 is the number of the Struct's own map, so these bytes sit among the unknown fields
    // but become ordinary members for whoever parses the message.
    auto& unknown = *held.GetReflection()->MutableUnknownFields(&held);
    for (const std::string& entry : row.entries) *unknown.AddLengthDelimited(1) = entry;
    // Serializing and parsing again moves the held entries into the map, with protobuf's own rules
    // for merging and repeated keys. Its print is therefore the measure for the held form.
    google::protobuf::Struct sent;
    ASSERT_TRUE(sent.ParseFromString(held.SerializeAsString()));
    auto shown = Marshal(held, {.indent = " "});
    auto want = Marshal(sent, {.indent = " "});
    ASSERT_TRUE(want.ok());
    ASSERT_TRUE(shown.ok()) << fendral::errors::TextOf(shown.error());
    EXPECT_EQ(*shown, *want);
  }

  // The first entry is cut after the Value's tag, so its length is missing. The second is whole
  // outside, but a key inside its nested Struct claims five bytes where one follows; damage that
  // deep must be found too.
  for (const std::string& damaged : {Entry("k", text).substr(0, 4), Entry("k", Bytes(5, Bytes(1, "\x0a\x05k")))}) {
    google::protobuf::Struct held;
    *held.GetReflection()->MutableUnknownFields(&held)->AddLengthDelimited(1) = damaged;
    auto shown = Marshal(held, {});
    ASSERT_FALSE(shown.ok());
    // Both kinds of damage give the same text, which does not say where the bytes went wrong.
    EXPECT_EQ(fendral::errors::TextOf(shown.error()), "cannot write JSON: a held google.protobuf.Struct is not well formed");
  }
}

TEST(JSONTextTest, CompactEscapesHTMLAndIndentRelayouts) {
  // Spaces go only outside strings, those inside "<x> & " stay, and the number keeps its spelling
  // 1.50 instead of being parsed and printed anew.
  auto c = Compact(" { \"a\" : \"<x> & \xE2\x80\xA8\" , \"b\" : [ 1.50 , {} , [ ] ] } ", true);
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(*c, R"({"a":"\u003cx\u003e \u0026 \u2028","b":[1.50,{},[]]})");
  // The input already holds its escapes, and laying it out again must neither undo nor double
  // them.
  auto i = Indent(*c, "", "  ");
  ASSERT_TRUE(i.ok());
  EXPECT_EQ(*i, "{\n  \"a\": \"\\u003cx\\u003e \\u0026 \\u2028\",\n  \"b\": [\n    1.50,\n    {},\n    []\n  ]\n}");
  // One input has a wrong character and the other stops too early; the message names what was
  // found in each case.
  EXPECT_EQ(fendral::errors::TextOf(Compact("{\"a\" 1}", false).error()), "invalid JSON: unexpected '1' after an object key, where ':' belongs");
  EXPECT_EQ(fendral::errors::TextOf(Compact("[1,", false).error()), "invalid JSON: unexpected end of input");
}

TEST(JSONTextTest, QuotingAndUnquoting) {
  EXPECT_EQ(QuoteJSON("a<b\n\x01\x7f\xff", true), R"("a\u003cb\n\u0001)" "\x7f" R"(\ufffd")");
  EXPECT_EQ(QuoteJSON("a<b", false), R"("a<b")");
  EXPECT_EQ(UnquoteJsonString(R"("a\u003cb\n\/\ud83d\ude00\u00e9")"), "a<b\n/\xF0\x9F\x98\x80\xC3\xA9");
}

}  // namespace
}  // namespace pkg::protojson
