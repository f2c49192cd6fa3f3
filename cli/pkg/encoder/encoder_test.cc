/*
 * Runs values through the public Encode in each format and compares whole outputs, so field order,
 * quoting and line ends are all pinned. Messages come from a test schema whose resolver is
 * installed for the length of each fixture test. The broadest test rebuilds the expected text by a
 * second route, from compact JSON, and demands equality. The last tests cover the text encoder
 * registry and the two cases that abort: an unknown format and a duplicate registration.
 */
#include "cli/pkg/encoder/encoder.h"

#include <gtest/gtest.h>

#include "cli/pkg/encoder/registry.h"
#include "pkg/protojson/json_text.h"
#include "pkg/protojson/testing/test_schema.h"
#include "pkg/protoregistry/registry.h"

namespace cli::encoder {
namespace {

// The resolver is process-wide, so it is swapped in before each test and put back after it. The
// destructor body runs before `schema_` is destroyed, so the default is restored while the schema
// still exists.
class EncoderTest : public ::testing::Test {
 protected:
  EncoderTest() { SetTypeResolver(schema_.Resolver()); }
  ~EncoderTest() override { SetTypeResolver(pkg::protoregistry::Prototype); }

  // A failed encoding is recorded as a test failure and yields empty text, so the caller's
  // comparison also fails instead of reading a missing result.
  std::string Out(const Format& format, const Value& value) {
    auto r = Encode(format, value);
    EXPECT_TRUE(r.ok()) << fendral::errors::TextOf(r.error());
    return r.ok() ? *r : "";
  }
  Value Folder(std::string_view text) { return Value::Of(MessagePtr(schema_.Parse(text))); }
  Value Folders(std::vector<std::string_view> texts) {
    std::vector<MessagePtr> items;
    for (auto t : texts) items.push_back(schema_.Parse(t));
    return Value::List(schema_.folder(), std::move(items));
  }

  pkg::protojson::testing::TestSchema schema_;
};

TEST_F(EncoderTest, EmptyMessage) {
  // A message with no fields set is an empty mapping, not null or empty text, and still ends with
  // a line end.
  EXPECT_EQ(Out("json", Folder("")), "{}\n");
  EXPECT_EQ(Out("json-rest", Folder("")), "{}\n");
  EXPECT_EQ(Out("yaml", Folder("")), "{}\n");
}

TEST_F(EncoderTest, MessageInEveryFormat) {
  Value v = Folder(R"pb(folder_id: "b1" name: "a<b&c" size: 10 tags: "123" tags: "x: y"
                        description: "two\nlines" flag: true)pb");
  // The 64-bit size is a string in protobuf's JSON form, and YAML keeps it quoted so that it stays
  // one. "<" and "&" are escaped in JSON only. The description comes after the flag although the
  // input names it first: output order does not follow the input text.
  EXPECT_EQ(Out("json", v),
            "{\n  \"folder_id\": \"b1\",\n  \"name\": \"a\\u003cb\\u0026c\",\n  \"size\": \"10\",\n"
            "  \"tags\": [\n    \"123\",\n    \"x: y\"\n  ],\n  \"flag\": true,\n"
            "  \"description\": \"two\\nlines\"\n}\n");
  EXPECT_EQ(Out("json-rest", Folder("folder_id: 'b1'")), "{\n  \"folderId\": \"b1\"\n}\n");
  EXPECT_EQ(Out("yaml", v),
            "folder_id: b1\nname: a<b&c\nsize: \"10\"\ntags:\n  - \"123\"\n  - 'x: y'\nflag: true\n"
            "description: |-\n  two\n  lines\n");
  EXPECT_EQ(Out("yaml", Folder("description: 'true'")), "description: \"true\"\n");
  // What a reader of the older schema misreads, as field values, list items
  // and map keys.
  EXPECT_EQ(Out("yaml", Folder("folder_id: 'no' name: '12:30:00' tags: 'On' tags: '=' tags: '<<' tags: 'onion' "
                               "labels { key: 'y' value: 'off' }")),
            "folder_id: \"no\"\nname: \"12:30:00\"\nlabels:\n  \"y\": \"off\"\ntags:\n  - \"On\"\n  - \"=\"\n"
            "  - \"<<\"\n  - onion\n");
}

TEST_F(EncoderTest, Lists) {
  EXPECT_EQ(Out("json", Folders({})), "[]\n");
  EXPECT_EQ(Out("yaml", Folders({})), "[]\n");
  // The second message is empty and must still take its place in the list, as {}.
  Value two = Folders({"folder_id: 'a' created_at { seconds: 1 }", ""});
  EXPECT_EQ(Out("json", two), "[\n  {\n    \"folder_id\": \"a\",\n    \"created_at\": \"1970-01-01T00:00:01Z\"\n"
                              "  },\n  {}\n]\n");
  EXPECT_EQ(Out("json-rest", two), "[\n  {\n    \"folderId\": \"a\",\n    \"createdAt\": \"1970-01-01T00:00:01Z\"\n"
                                   "  },\n  {}\n]\n");
  EXPECT_EQ(Out("yaml", two), "- folder_id: a\n  created_at: \"1970-01-01T00:00:01Z\"\n- {}\n");
}

TEST_F(EncoderTest, PlainValuesHaveNoLineEnd) {
  // The keys come out in the order given here, not sorted. In YAML the key n is quoted because
  // older readers take it for a boolean, and the escapes of the JSON step are decoded back to <&>.
  // Only the YAML form ends with a line end.
  Value v = Value::Plain("config.Thing", Json{{"b", "<&>"}, {"a", 1.5}, {"n", nullptr}, {"l", Json::array()}});
  EXPECT_EQ(Out("json", v), "{\n  \"b\": \"\\u003c\\u0026\\u003e\",\n  \"a\": 1.5,\n  \"n\": null,\n  \"l\": []\n}");
  EXPECT_EQ(Out("yaml", v), "b: <&>\na: 1.5\n\"n\": null\nl: []\n");
  EXPECT_EQ(Out("json", Value::Plain("string", "x")), "\"x\"");
}

TEST_F(EncoderTest, TextFormat) {
  // The bytes include a control character and 0xff, which is never valid UTF-8; text output must
  // hand them over untouched, where JSON would use base64.
  std::string raw = "\x01raw\n bytes\xff";
  EXPECT_EQ(Out("text", Value::RawBytes(raw)), raw);

  auto r = Encode("text", Folders({""}));
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(IsNotFound(r.error()));
  // The message shows the type in readable form, "list of ...", although the registry's key for a
  // list is written "[]*...".
  EXPECT_EQ(fendral::errors::TextOf(r.error()), "there is no text encoder for type list of test.v1.Folder");
  EXPECT_FALSE(IsNotFound(fendral::errors::Plain("x")));
}

TEST_F(EncoderTest, ErrorsPassUnchanged) {
  Value bad = Folder("detail { type_url: 'types.test/x.Y' value: 'v' }");
  const std::string want = R"(cannot write JSON: an Any message holds the unknown type "types.test/x.Y")";
  // Both formats give the same text: messages go to YAML without the JSON conversion, so no "json
  // to yaml" prefix appears.
  for (const char* format : {"json", "yaml"}) {
    auto r = Encode(format, bad);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(fendral::errors::TextOf(r.error()), want) << format;
  }
  // The first message is fine and the second is not; the list fails as a whole and no partial
  // array is returned.
  auto list = Encode("json", Folders({"", "detail { value: 'v' }"}));
  EXPECT_EQ(fendral::errors::TextOf(list.error()), "cannot write JSON: an Any message holds a value but no type URL");
}

// JSON and YAML are written in one pass from the messages; they must read
// exactly as the message's compact JSON re-laid out (HTML characters
// escaped) and, for YAML, that JSON converted.
TEST_F(EncoderTest, OnePassOutputMatchesTheJSONTextRoundTrip) {
  auto any = schema_.Parse("");
  // The field is reached by name through reflection. The cast holds only because the schema's
  // `detail` field yields the generated Any class.
  google::protobuf::Any* detail = static_cast<google::protobuf::Any*>(
      any->GetReflection()->MutableMessage(any.get(), schema_.folder()->FindFieldByName("detail")));
  detail->PackFrom(*schema_.Parse("name: 'in' tags: 'x: y' children {}"));
  // Each text aims at something a direct writer could treat differently: control characters,
  // U+2028, map keys out of order or empty, 2^64 - 1, a negative duration of 5 microseconds,
  // nested empty lists and structs, NaN, and the last second of the year 9999. The closing empty
  // text covers a message with no fields.
  const std::vector<std::string_view> texts = {
      R"pb(folder_id: "folder-1" name: "a<b&c \"q\"\n\t\x01\x7f" size: 10 status: ACTIVE
           created_at { seconds: 1680674828 nanos: 120000000 } labels { key: "z" value: "1" }
           labels { key: "two\nlines" value: "" } labels { key: "" value: "- x" } tags: "true" tags: "123"
           tags: " lead" tags: "\xE2\x80\xA8" tags: "#c" tags: "2023-04-05" data: "hi" ratio: 1e21 share: 0.1
           num: 7 ttl { nanos: -5000 } limit {} flag: true big: 18446744073709551615
           sizes { key: -2 value: 2 } description: "line 1\nline 2\n")pb",
      R"pb(meta { fields { key: "b" value { list_value { values { number_value: 1.5 } values { null_value: NULL_VALUE }
                                                    values { list_value {} } values { struct_value {} } } } }
                  fields { key: "k: v" value { string_value: "multi\nline" } } }
           mask { paths: "folder_id" paths: "created_at.seconds" } count: 0)pb",
      R"pb(children { name: "c1" children { tags: "deep" } } children {} text: "~" ratio: nan)pb",
      // Times of other lengths and an enum name again, in the same document.
      R"pb(created_at { seconds: 1 } status: ACTIVE)pb",
      R"pb(created_at { seconds: 253402300799 nanos: 999999999 } status: ACTIVE)pb",
      "",
  };
  std::vector<MessagePtr> items;
  for (auto text : texts) items.push_back(schema_.Parse(text));
  items.push_back(any);
  std::string key(200, 'k');  // longer than a simple key may be
  items.push_back(schema_.Parse("labels { key: '" + key + "' value: 'v' }"));

  // Marshals without indentation or HTML escaping, so layout and escapes in the expected text come
  // from the separate steps below and not from the options under test.
  const auto round_trip = [&](const google::protobuf::Message& m) {
    auto compact = pkg::protojson::Marshal(m, {.use_proto_names = true, .resolver = schema_.Resolver()});
    EXPECT_TRUE(compact.ok()) << fendral::errors::TextOf(compact.error());
    return compact.ok() ? *compact : "";
  };
  // Escapes first, then indents, and adds the line end that JSONEncoder gives to messages.
  const auto relaid = [](const std::string& compact) {
    auto escaped = pkg::protojson::Compact(compact, true);
    auto indented = pkg::protojson::Indent(*escaped, "", "  ");
    return *indented + "\n";
  };
  // Uses the same indentation of 2 as GetEncoder; another value would make every nested case
  // differ.
  const auto converted = [](const std::string& json) {
    return *api::yamlutil::NewMarshaler({api::yamlutil::Indent(2)}).JSONToYAML(json);
  };
  std::string list = "[";
  for (const auto& m : items) {
    const std::string compact = round_trip(*m);
    // A length above 1 means that something follows the opening bracket, so the first item gets no
    // comma.
    list += (list.size() > 1 ? "," : "") + compact;
    const std::string json = relaid(compact);
    EXPECT_EQ(Out("json", Value::Of(m)), json);
    EXPECT_EQ(Out("yaml", Value::Of(m)), converted(json));
  }
  list += "]";
  // The same messages again as one list, which shows whether anything carried from one message to
  // the next changes the output.
  const Value all = Value::List(schema_.folder(), items);
  EXPECT_EQ(Out("json", all), relaid(list));
  EXPECT_EQ(Out("yaml", all), converted(relaid(list)));
}

TEST(UnknownFormatDeathTest, Aborts) {
  // The death test runs the call in a child process and matches its standard error, so the abort
  // does not end the test run.
  EXPECT_DEATH((void)GetEncoder("xml", Value()), "unexpected format: xml");
}

TEST(TextEncoderRegistryTest, SecondRegistrationFails) {
  // A local registry keeps these entries out of the global one that Encode consults. A null error
  // means success, and the refused second call must leave the first encoder in place.
  TextEncoderRegistry registry;
  auto first = std::make_shared<EncoderFunc>([](const Value&) -> fendral::errors::Result<std::string> { return "1"; });
  auto second = std::make_shared<EncoderFunc>([](const Value&) -> fendral::errors::Result<std::string> { return "2"; });
  EXPECT_EQ(registry.RegisterEncoder("[]*a.B", first), nullptr);
  fendral::errors::Error err = registry.RegisterEncoder("[]*a.B", second);
  EXPECT_EQ(fendral::errors::TextOf(err), "text encoder is already registered for type list of a.B");
  EXPECT_EQ(registry.Get("[]*a.B"), first);
  EXPECT_EQ(registry.Get("*a.B"), nullptr);  // no fallback to related types
}

TEST(TextEncoderRegistryDeathTest, MustRegisterAbortsOnDuplicate) {
  // Raw bytes already have a text encoder, which the TextFormat test relies on, so this
  // registration from a new place is a duplicate.
  EXPECT_DEATH(MustRegisterTextEncoderFunc(Value::RawBytes(""), [](const Value& v) -> fendral::errors::Result<std::string> {
                 return v.bytes();
               }),
               "text encoder is already registered for type raw bytes");
}

// A group built twice in one process registers from the same places again;
// only another place registering the same type is a duplicate.
TEST(TextEncoderRegistryDeathTest, MustRegisterOncePerPlace) {
  auto fn = [](const Value&) -> fendral::errors::Result<std::string> { return "1"; };
  // The lambda holds a single registration call, so running it twice registers from one place. The
  // later call sits elsewhere and aborts even though it passes the same function: the place
  // decides, not the function.
  auto build_group = [&] { MustRegisterTextEncoderFunc("[]*a.Once", fn); };
  build_group();
  build_group();
  EXPECT_DEATH(MustRegisterTextEncoderFunc("[]*a.Once", fn),
               "text encoder is already registered for type list of a.Once");
}

}  // namespace
}  // namespace cli::encoder
