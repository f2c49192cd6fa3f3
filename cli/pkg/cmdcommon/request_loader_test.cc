#include "cli/pkg/cmdcommon/request_loader.h"

#include <fcntl.h>

#include <chrono>
#include <cmath>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <google/protobuf/field_mask.pb.h>
#include <google/protobuf/struct.pb.h>
#include <google/protobuf/util/json_util.h>
#include <google/protobuf/wrappers.pb.h>

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "oru/testing/field_kinds.pb.h"
#include "oru/testing/rules.pb.h"
#include "pkg/genutil/utf8.h"
#include "pkg/logutil/hider.h"
#include "pkg/protojson/message_reader.h"
#include "pkg/protojson/printer.h"
#include "tests/support/damaged_texts.h"
#include "tests/support/hang_guard.h"
#include "tests/support/text_encodings.h"
#include "zarvok/cloud/sample/v1/inventory.pb.h"
#include "zarvok/cloud/sample/v1/sample.pb.h"
#include "zarvok/cloud/zedoradeduve/v1/endpoint/common.pb.h"

namespace cli::cmdcommon {
namespace {

using fendral::errors::Error;
using zarvok::cloud::sample::v1::Sample;

class RequestLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto dir = pkg::fs::MkdirTemp(fs_, fs_.TempDir(), "request-loader");
    ASSERT_TRUE(dir.ok());
    dir_ = *dir;
  }
  void TearDown() override {
    for (const auto& name : written_) fs_.Remove(name);
    fs_.Remove(dir_);
  }

  std::string Write(const std::string& name, const std::string& text) {
    std::string path = dir_ + "/" + name;
    auto f = fs_.OpenFile(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_TRUE(f.ok());
    EXPECT_EQ((*f)->Write(text), nullptr);
    (*f)->Close();
    written_.push_back(path);
    return path;
  }

  // The loaded message in text form, or the error's text.
  std::string Load(const std::string& path, const google::protobuf::Descriptor* type = Sample::descriptor()) {
    RequestLoader loader{.filepath = path};
    std::unique_ptr<google::protobuf::Message> message(
        google::protobuf::MessageFactory::generated_factory()->GetPrototype(type)->New());
    if (auto err = loader.LoadRequest(message.get())) return "error: " + err->Text();
    return message->ShortDebugString();
  }

  pkg::fs::OsFileSystem& fs_ = pkg::fs::OsFileSystem::Instance();
  std::string dir_;
  std::vector<std::string> written_;
};

// A message of `type` read from a YAML text (`json` false) or a JSON one, in
// text form, or "error: " and the error's text.
std::string ReadText(const std::string& text, const google::protobuf::Descriptor* type, bool json = false) {
  std::unique_ptr<google::protobuf::Message> message(
      google::protobuf::MessageFactory::generated_factory()->GetPrototype(type)->New());
  Error err;
  if (json) {
    err = pkg::protojson::ReadJsonMessage(text, message.get(), "the text");
  } else {
    auto doc = ReadYAMLDocument(text, "the text", type);
    err = doc.ok() ? pkg::protojson::ReadMessage(*doc, doc->root, message.get(), "the text") : doc.error();
  }
  if (err) return "error: " + err->Text();
  return message->ShortDebugString();
}

// A document given up to the reader, which lets each value go once read,
// reads as one its caller keeps: the same message, or the same refusal
// where a later key or value is wrong after earlier values went.
TEST(ReadMessageTest, ADocumentGivenUpReadsAsOneKept) {
  const google::protobuf::Descriptor* item = zarvok::cloud::sample::v1::InventoryItem::descriptor();
  const google::protobuf::Descriptor* payload = google::protobuf::Struct::descriptor();
  struct Row {
    const google::protobuf::Descriptor* type;
    std::string text;
  } rows[] = {
      {item, "item_id: i-1\nsample: {id: s-1, labels: [{key: a, value: b}, {key: c, value: d}]}\n"
             "state: IN_STOCK\ntags: {x: y, z: w}\nlocation: {zone_id: z-1, shelf: 3}\n"},
      {item, "sample: {labels: [{key: a}, {key: b}]}\nitem_id: i-1\nitem_id: i-2\n"},
      {item, "tags: {x: y, z: w, x: v}\n"},
      {item, "location: {zone_id: z-1}\nnote: n\n"},
      {item, "sample: {labels: [{key: a}, {key: b, size: 3}]}\n"},
      {payload, "items: [{a: 1, b: [true, null, text]}, {a: 2.5}, [1, [2]]]\nname: payload-1\n"},
      {payload, "items: [{a: 1}, {a: 1, a: 2}]\n"},
      {payload, "items: [{a: 1}, {b: .inf}, {c: 1e999}]\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    auto read = [&](bool given_up) {
      std::unique_ptr<google::protobuf::Message> message(
          google::protobuf::MessageFactory::generated_factory()->GetPrototype(row.type)->New());
      auto doc = ReadYAMLDocument(row.text, "the text", row.type);
      if (!doc.ok()) return "error: " + doc.error()->Text();
      Error err = given_up ? pkg::protojson::ReadMessage(std::move(*doc), message.get(), "the text")
                           : pkg::protojson::ReadMessage(*doc, doc->root, message.get(), "the text");
      return err ? "error: " + err->Text() : message->ShortDebugString();
    };
    EXPECT_EQ(read(true), read(false));
  }
}

TEST_F(RequestLoaderTest, YAMLAndJSONLoadTheSame) {
  const std::string want =
      "id: \"42\" name: \"on\" created_at { seconds: 1704164645 } labels { key: \"k\" value: \"v\" } colour: GREEN";
  const std::string yaml =
      "id: \"42\"\nname: \"on\"\ncreatedAt: 2024-01-02T03:04:05Z\nlabels:\n  - key: k\n    value: v\ncolour: GREEN\n";
  const std::string json = R"({"id": "42", "name": "on", "created_at": "2024-01-02T03:04:05Z",
                               "labels": [{"key": "k", "value": "v"}], "colour": "GREEN"})";
  EXPECT_EQ(Load(Write("r.yaml", yaml)), want);
  EXPECT_EQ(Load(Write("r.json", json)), want);
  // So does either in another encoding with its byte order mark, as a
  // shell's redirect may write it.
  for (auto encoding : {oru::testing::TextEncoding::kUTF16LE, oru::testing::TextEncoding::kUTF32BE}) {
    EXPECT_EQ(Load(Write("r.yaml", oru::testing::Encoded(yaml, encoding))), want);
    EXPECT_EQ(Load(Write("r.json", oru::testing::Encoded(json, encoding))), want);
  }
}

// Tags and merge keys mean what a YAML reader gives: a binary value its
// bytes, a merge key the pairs of the mappings it names.
TEST_F(RequestLoaderTest, TagsAndMergeKeysAsAYAMLReaderReadsThem) {
  struct Row {
    const char* name;
    std::string text;
    std::string want;
  } rows[] = {
      {"a binary value is its bytes", "name: !!binary UzNDUkVU\n", "name: \"S3CRET\""},
      {"in a block, its line breaks left out", "name: !!binary |\n  UzND\n  UkVU\n", "name: \"S3CRET\""},
      {"a binary key and value in a list", "labels: [{!!binary a2V5: !!binary aGVsbG8=, value: v}]\n",
       "labels { key: \"hello\" value: \"v\" }"},
      {"a merged label, its own value over the merged one",
       "labels:\n  - &l {key: k, value: v}\n  - <<: *l\n    value: w\n",
       "labels { key: \"k\" value: \"v\" } labels { key: \"k\" value: \"w\" }"},
      {"the first of a merge list", "labels:\n  - <<: [{key: a}, {key: b, value: v}]\n",
       "labels { key: \"a\" value: \"v\" }"},
      {"a merge key tagged so", "labels:\n  - !!merge <<: {key: k}\n", "labels { key: \"k\" }"},
      // Of two merge keys that lend one key the later wins, and a mapping
      // merged twice lends it once.
      {"the later of two merge keys", "labels:\n  - {<<: {key: k, value: v}, <<: {value: w}}\n",
       "labels { key: \"k\" value: \"w\" }"},
      {"one mapping merged twice", "labels:\n  - {<<: &l {key: k}, value: v, <<: *l}\n",
       "labels { key: \"k\" value: \"v\" }"},
      {"a quoted merge key is a key", "labels:\n  - {'<<': {key: k}}\n", "error: "},
      {"a quoted null is text", "id: '~'\nname: \"null\"\n", "id: \"~\" name: \"null\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string got = Load(Write("tags.yaml", row.text));
    EXPECT_EQ(row.want == "error: " ? got.substr(0, 7) : got, row.want);
  }
}

// A file with no document in it is the empty request; a document whose top
// level is empty of content but there ("~", a lone "---") is not an object.
TEST_F(RequestLoaderTest, AFileWithoutADocumentIsTheEmptyRequest) {
  struct Row {
    const char* name;
    std::string text;
    std::string want;
  } rows[] = {
      {"an empty file", "", ""},
      {"blank lines", "\n  \n\n", ""},
      // A tab that indents nothing is still refused where YAML reads indentation.
      {"a tab alone on a line", "\n  \n\t\n", "error: invalid YAML at line 3, column 1: a tab in the indentation"},
      {"comments only", "# no fields yet\n  # none\n", ""},
      {"a null", "~\n", "error: request file '{}': the top level is null, not an object"},
      {"a document marker alone", "---\n", "error: request file '{}': the top level is null, not an object"},
      {"a scalar", "0\n", "error: request file '{}': the top level is a number, not an object"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = Write("empty.yaml", row.text);
    std::string want = row.want;
    if (size_t at = want.find("{}"); at != std::string::npos) want.replace(at, 2, path);
    EXPECT_EQ(Load(path), want);
  }
}

TEST_F(RequestLoaderTest, Failures) {
  // A field the message lacks fails instead of being ignored.
  std::string unknown = Load(Write("unknown.yaml", "id: x\nsize: 3\n"));
  EXPECT_EQ(unknown.rfind("error: ", 0), 0u) << unknown;
  EXPECT_NE(unknown.find("size"), std::string::npos) << unknown;
  EXPECT_EQ(Load(Write("bad.yaml", "id: [x\n")), "error: invalid YAML at line 2, column 1: a '[' list is not closed");
  // Left open, the quote would take in the next field.
  EXPECT_EQ(Load(Write("open.yaml", "id: \"x\nsize: 3\n")),
            "error: invalid YAML at line 3, column 1: the text ends inside a quoted value");
  EXPECT_NE(Load(Write("number.yaml", "id: 5\n")), "id: \"5\"") << "a number is not a string field's text";
  // The whole text is read, though only its first document is the request;
  // a value that does not fit its tag is refused at its place.
  struct Row {
    const char* name;
    std::string text;
    std::string want;  // "{}" stands for the file's path
  } rows[] = {
      {"a quote left open in a second document", "name: a\n---\nname: \"b\n",
       "error: invalid YAML at line 4, column 1: the text ends inside a quoted value"},
      {"a second document that starts nothing known", "name: a\n---\n: : [\n",
       "error: invalid YAML at line 3, column 1: a ':' with no key before it"},
      {"after a JSON first document", "{\"name\": \"a\"}\n---\n{\"name\": [\n",
       "error: invalid YAML at line 4, column 1: no value where one must stand"},
      {"a binary value that is not Base64", "name: !!binary S3CRETx\n",
       "error: invalid YAML at line 1, column 7: a binary value that is not Base64"},
      {"one in a label", "labels:\n  - {key: a, value: !!binary aGVsbG8}\n",
       "error: invalid YAML at line 2, column 21: a binary value that is not Base64"},
      {"a binary value that is not text in a text field", "id: x\nname: !!binary /w==\n",
       "error: the binary value at line 2, column 7 of request file '{}' is not valid UTF-8, which text must be"},
      {"nor as a key", "labels:\n  - {!!binary /w==: a}\n",
       "error: the binary value at line 2, column 6 of request file '{}' is not valid UTF-8, which text must be"},
      {"a merge key that names no mapping", "labels:\n  - {<<: [k], value: v}\n",
       "error: invalid YAML at line 2, column 11: a merged value that is not a mapping"},
      // A key stands for text: a list, a mapping or a null as a key is
      // refused where it stands, as any two would share one text.
      {"a list as a key", "id: x\n[a]: y\n",
       "error: the key at line 2, column 1 of request file '{}' is a list, where text goes"},
      {"a mapping as a key", "{a: 1}: x\n",
       "error: the key at line 1, column 1 of request file '{}' is an object, where text goes"},
      {"an explicit key that is a list", "? [a, b]\n: x\n",
       "error: the key at line 1, column 3 of request file '{}' is a list, where text goes"},
      {"a null key", "id: y\n~: x\n",
       "error: the key at line 2, column 1 of request file '{}' is null, where text goes"},
      {"a key left empty", "id: x\n? \n: y\n",
       "error: the key at line 2, column 2 of request file '{}' is null, where text goes"},
      {"one merged in", "labels:\n  - <<: {[k]: v}\n",
       "error: the key at line 2, column 10 of request file '{}' is a list, where text goes"},
      // A key the message lacks is quoted as the tool quotes text: its line
      // ends and tabs escaped, as every other control character.
      {"a key of two lines", "? |\n  literal\n  key\n: x\n",
       "error: the key \"literal\\nkey\\n\" at line 1, column 3 of request file '{}' names no field of "
       "zarvok.cloud.sample.v1.Sample"},
      {"a key with a tab", "\"a\\tb\": x\n",
       "error: the key \"a\\tb\" at line 1, column 1 of request file '{}' names no field of "
       "zarvok.cloud.sample.v1.Sample"},
      {"a key with a control character and an override", "\"a\\x01\\u202Eb\": x\n",
       "error: the key \"a\\x01\\u202eb\" at line 1, column 1 of request file '{}' names no field of "
       "zarvok.cloud.sample.v1.Sample"},
      {"a field given twice, as YAML never takes a key", "id: a\nid: b\n",
       "error: the key \"id\" at line 2, column 1 of request file '{}' is given a second time"},
      {"a key given twice in a merged mapping", "labels:\n  - <<: {key: a, key: b}\n",
       "error: the key \"key\" at line 2, column 18 of request file '{}' is given a second time"},
      {"a null item of a list", "labels:\n  - {key: a, value: b}\n  - ~\n",
       "error: the value at line 3, column 5 of request file '{}' is null, which is not allowed to be used as an "
       "element in a repeated field"},
      {"an empty item of a list", "labels:\n  -\n  - {key: a, value: b}\n",
       "error: the value at line 2, column 4 of request file '{}' is null, which is not allowed to be used as an "
       "element in a repeated field"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = Write("refused.yaml", row.text);
    std::string want = row.want;
    if (size_t at = want.find("{}"); at != std::string::npos) want.replace(at, 2, path);
    EXPECT_EQ(Load(path), want);
  }

  RequestLoader loader{.filepath = dir_ + "/missing.yaml"};
  Sample sample;
  auto err = loader.LoadRequest(&sample);
  ASSERT_NE(err, nullptr);
  auto messages = framework::clierrors::ExtractMessages(err);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], "request file '" + dir_ + "/missing.yaml' read failed");
  EXPECT_NE(messages[1].find("no such file or directory"), std::string::npos) << messages[1];
}

// A JSON text that does not fit its message is reported with what was read
// and what is wrong, in the tool's words where the top level is of the
// wrong kind.
TEST_F(RequestLoaderTest, WhatWasReadIsNamed) {
  const std::string list = Write("list.yaml", "[1]\n");
  EXPECT_EQ(Load(list), "error: request file '" + list + "': the top level is a list, not an object");
  const std::string text = Write("text.yaml", "just words\n");
  EXPECT_EQ(Load(text), "error: request file '" + text + "': the top level is a string, not an object");

  google::protobuf::Struct payload;
  auto err = pkg::protojson::ReadJsonMessage("[1,2]", &payload, "the JSON payload");
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->Text(), "the JSON payload: the top level is a list, not an object");
  Sample sample;
  err = pkg::protojson::ReadJsonMessage(R"({"size": 3})", &sample, "the sample");
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->Text(),
            "the key \"size\" at line 1, column 2 of the sample names no field of zarvok.cloud.sample.v1.Sample");
  EXPECT_EQ(pkg::protojson::ReadJsonMessage(R"({"id": "1"})", &sample, "the sample"), nullptr);

  auto not_a_list = LoadMessageList(Write("object.yaml", "a: 1\n"), Sample());
  ASSERT_FALSE(not_a_list.ok());
  EXPECT_EQ(not_a_list.error()->Text(), "cannot read a list: the top level is an object");
  const std::string numbers = Write("numbers.yaml", "- id: x\n- 7\n");
  auto bad_element = LoadMessageList(numbers, Sample());
  ASSERT_FALSE(bad_element.ok());
  EXPECT_EQ(bad_element.error()->Text(),
            "the value 7 at line 2, column 3 of file '" + numbers + "' is a number, where an object goes");
}

// Bytes that are not UTF-8 anywhere in a request file are refused before
// anything parses them, naming the file and the first bad byte's place.
TEST_F(RequestLoaderTest, TextThatIsNotUTF8IsRefusedWithItsPlace) {
  struct Row {
    std::string name;
    std::string text;
    std::string place;
  } rows[] = {
      {"a Latin-1 letter in a YAML value", "id: x\nname: caf\xe9\n", "byte 0xE9 at line 2, column 10"},
      {"a Latin-1 letter in a JSON value", "{\"id\": \"x\", \"name\": \"caf\xe9\"}", "byte 0xE9 at line 1, column 25"},
      {"in a key",
       "n\xe4"
       "me: x\n",
       "byte 0xE4 at line 1, column 2"},
      {"in a comment", "id: x # \xff\n", "byte 0xFF at line 1, column 9"},
      {"after letters of two bytes, counted as one column each", "name: \xc3\xa9\xc3\xa9\x80\n",
       "byte 0x80 at line 1, column 9"},
      {"a sequence cut short by the end of the file", "name: x\xe2\x82", "byte 0xE2 at line 1, column 8"},
      {"an overlong encoding of '/'", "name: \xc0\xaf\n", "byte 0xC0 at line 1, column 7"},
      {"an encoded surrogate", "name: \xed\xa0\x80\n", "byte 0xED at line 1, column 7"},
      {"after a byte order mark, which is no character", "\xEF\xBB\xBFname: x\xFF", "byte 0xFF at line 1, column 8"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = Write("latin1.yaml", row.text);
    RequestLoader loader{.filepath = path};
    Sample sample;
    auto err = loader.LoadRequest(&sample);
    ASSERT_NE(err, nullptr);
    EXPECT_TRUE(framework::clierrors::IsClientSideError(err)) << "the file is the user's, not the cloud's";
    EXPECT_EQ(err->Text(), "request file '" + path + "' is not valid UTF-8: " + row.place);
    auto list = LoadMessageList(path, Sample());
    ASSERT_FALSE(list.ok());
    EXPECT_NE(list.error()->Text().find(path), std::string::npos) << list.error()->Text();
    EXPECT_NE(list.error()->Text().find(row.place), std::string::npos) << list.error()->Text();
  }
}

// The first fault of the text is the one named: a YAML fault before a byte
// that is not UTF-8, or that byte before a fault.
TEST_F(RequestLoaderTest, TheFirstFaultIsNamed) {
  const std::string path = Write("r.yaml", "name: [1,,2]\nid: \xFF\n");
  EXPECT_EQ(Load(path), "error: invalid YAML at line 1, column 10: a ',' with no value before it");
  Write("r.yaml", "name: \xFF\nid: [1,,2]\n");
  EXPECT_EQ(Load(path), "error: request file '" + path + "' is not valid UTF-8: byte 0xFF at line 1, column 7");
}

// Scalars whose reading once overflowed the stack or threw: each loads or
// fails with an error, in time. A number is read from its text, exactly: an
// integer field takes an integer however it is written and refuses one
// outside its range or with a fraction, quoting the value as written; a
// float field takes what a double holds.
TEST_F(RequestLoaderTest, HugeAndOutOfRangeScalars) {
  const std::string digits(300000, '7');
  const google::protobuf::Descriptor* kinds = oru::testing::FieldKinds::descriptor();
  const std::string file = " at line 1, column {} of request file '{}' ";
  // The refusal of `value` at `column` of the one-line file.
  auto refused = [&](const std::string& value, int column, const std::string& why) {
    std::string at = file;
    at.replace(at.find("{}"), 2, std::to_string(column));
    return "error: the value " + value + at + why;
  };
  const std::string int64 = "a 64-bit integer, -9223372036854775808 to 9223372036854775807";
  struct Row {
    std::string name;
    std::string text;
    std::string want;  // the message, or the start of the error
    const google::protobuf::Descriptor* type = Sample::descriptor();
  } rows[] = {
      // A number is one by its form whatever its size, and no string
      // field's text; none holds one beyond a double's range.
      {"a float beyond a double's range", "name: 1e999\n", refused("1e999", 7, "is a number, where text goes")},
      {"a number too small for a double, in a text field", "name: 1e-999\n",
       refused("1e-999", 7, "is a number, where text goes")},
      {"300,000 digits", "name: " + digits + "\n", "error: the value " + digits.substr(0, 10)},
      {"beyond 64 bits, within a double's range, quoted as written", "name: 123456789012345678901234567890\n",
       refused("123456789012345678901234567890", 7, "is a number, where text goes")},
      {"minus zero, as written", "name: -0\n", refused("-0", 7, "is a number, where text goes")},
      {"an exponent, as written", "{\"name\": 1e3}", refused("1e3", 10, "is a number, where text goes")},
      {"300,000 digits after a point: a number, not a string field's text", "name: 1." + digits + "\n", "error: "},
      {"300,000 hexadecimal digits", "name: 0x" + std::string(300000, 'f') + "\n", "error: the value 0xffff"},
      {"300,000 octal digits", "name: 0o" + std::string(300000, '7') + "\n", "error: the value 0o7777"},
      {"digits after a leading 0 that are no octal number's are text", "name: 0" + digits + "8\n",
       "name: \"0" + digits + "8\""},
      {"a number where a message belongs", "created_at: 1e999\n", "error: "},
      // Each integer type at the edges of its range, on both sides.
      {"int64's least", "{\"big\": -9223372036854775808}", "big: -9223372036854775808", kinds},
      {"below int64's least", "{\"big\": -9223372036854775809}",
       refused("-9223372036854775809", 9, "is outside the range of " + int64), kinds},
      {"far below it", "{\"big\": -9223372036854776832}",
       refused("-9223372036854776832", 9, "is outside the range of " + int64), kinds},
      {"int64's greatest", "{\"big\": 9223372036854775807}", "big: 9223372036854775807", kinds},
      {"above it", "{\"big\": 9223372036854775808}",
       refused("9223372036854775808", 9, "is outside the range of " + int64), kinds},
      {"below it in quotes", "{\"big\": \"-9223372036854775809\"}",
       refused("\"-9223372036854775809\"", 9, "is outside the range of " + int64), kinds},
      {"below int32's least", "{\"small\": -2147483649}",
       refused("-2147483649", 11, "is outside the range of a 32-bit integer, -2147483648 to 2147483647"), kinds},
      {"above int32's greatest", "{\"small\": 2147483648}",
       refused("2147483648", 11, "is outside the range of a 32-bit integer, -2147483648 to 2147483647"), kinds},
      {"int32's edges", "{\"small\": -2147483648, \"zigzag\": 2147483647}", "small: -2147483648 zigzag: 2147483647",
       kinds},
      {"below uint32's least", "{\"count\": -1}",
       refused("-1", 11, "is outside the range of an unsigned 32-bit integer, 0 to 4294967295"), kinds},
      {"above uint32's greatest", "{\"count\": 4294967296}",
       refused("4294967296", 11, "is outside the range of an unsigned 32-bit integer, 0 to 4294967295"), kinds},
      {"below uint64's least", "{\"huge\": -1}",
       refused("-1", 10, "is outside the range of an unsigned 64-bit integer, 0 to 18446744073709551615"), kinds},
      {"above uint64's greatest", "{\"huge\": 18446744073709551616}",
       refused("18446744073709551616", 10,
               "is outside the range of an unsigned 64-bit integer, 0 to 18446744073709551615"),
       kinds},
      {"the edges of the unsigned", "{\"count\": 4294967295, \"huge\": 18446744073709551615}",
       "count: 4294967295 huge: 18446744073709551615", kinds},
      // Integers a double would round are sent as written.
      {"a point and a zero", "{\"big\": 9007199254740993.0}", "big: 9007199254740993", kinds},
      {"an exponent", "{\"big\": 9.007199254740993e15}", "big: 9007199254740993", kinds},
      {"eighteen digits and a point", "{\"big\": 123456789012345678.0}", "big: 123456789012345678", kinds},
      {"plain, as before", "{\"big\": 9007199254740993}", "big: 9007199254740993", kinds},
      {"an integer by its exponent", "{\"small\": 1e3, \"huge\": 1.5e1}", "small: 1000 huge: 15", kinds},
      // A fraction is refused however small, or wherever a double drops it.
      {"a fraction a double drops", "{\"big\": 4503599627370497.5}",
       refused("4503599627370497.5", 9, "is not a whole number, where a 64-bit integer goes"), kinds},
      {"at int64's least", "{\"big\": -9223372036854775807.5}",
       refused("-9223372036854775807.5", 9, "is not a whole number, where a 64-bit integer goes"), kinds},
      {"one a double keeps", "{\"small\": 1.5}",
       refused("1.5", 11, "is not a whole number, where a 32-bit integer goes"), kinds},
      {"one too small for a double", "{\"big\": 1e-400}",
       refused("1e-400", 9, "is not a whole number, where a 64-bit integer goes"), kinds},
      {"the least a double holds", "{\"big\": 5e-324}",
       refused("5e-324", 9, "is not a whole number, where a 64-bit integer goes"), kinds},
      {"below it", "{\"big\": 2e-324}", refused("2e-324", 9, "is not a whole number, where a 64-bit integer goes"),
       kinds},
      // YAML's integers, tagged or not.
      {"hexadecimal", "big: 0x10\n", "big: 16", kinds},
      {"hexadecimal, tagged", "big: !!int 0x10\n", "big: 16", kinds},
      {"octal both ways", "small: 0o17\ncount: 010\n", "small: 15 count: 8", kinds},
      {"a tagged integer that is none", "big: !!int 1x\n", refused("\"1x\"", 6, "is tagged !!int, but is no integer"),
       kinds},
      {"tagged floats: a leading 0 is no octal's", "share: !!float 010\nratio: !!float .inf\nsmall: !!float 3\n",
       "small: 3 ratio: inf share: 10", kinds},
      {"a tagged float that is none", "share: !!float 0x10\n",
       refused("\"0x10\"", 8, "is tagged !!float, but is no number"), kinds},
      {"a tagged switch that is none", "flag: !!bool yes\n",
       refused("\"yes\"", 7, "is tagged !!bool, but is neither true nor false"), kinds},
      // A key its tag does not fit is no key of that type, nor text.
      {"a key tagged !!int that is no integer", "!!int big: 1\n",
       "error: the key \"big\" at line 1, column 1 of request file '{}' is tagged !!int, but is no integer", kinds},
      {"a key tagged !!float that is no number", "!!float share: 1\n",
       "error: the key \"share\" at line 1, column 1 of request file '{}' is tagged !!float, but is no number",
       kinds},
      {"a key tagged !!bool that is neither", "name: x\n!!bool on: 1\n",
       "error: the key \"on\" at line 2, column 1 of request file '{}' is tagged !!bool, but is neither true nor "
       "false"},
      {"hexadecimal past uint64", "huge: 0x10000000000000000\n",
       refused("0x10000000000000000", 7,
               "is outside the range of an unsigned 64-bit integer, 0 to 18446744073709551615"),
       kinds},
      {"minus zero", "big: -0\nsmall: 7\n", "small: 7", kinds},
      // A float field takes what a double holds.
      {"the double nearest", "{\"share\": 9007199254740993}", "share: 9007199254740992", kinds},
      {"a double past its range", "{\"share\": -1e400}",
       refused("-1e400", 11, "stands for a number past a double's range"), kinds},
      {"one a float rounds to its largest", "{\"ratio\": 3.4028235e38}", "ratio: 3.40282347e+38", kinds},
      {"one it rounds past", "{\"ratio\": -3.4028236e38}",
       refused("-3.4028236e38", 11, "is outside the range of a 32-bit float"), kinds},
      {"a float past its range", "{\"ratio\": 1e39}", refused("1e39", 11, "is outside the range of a 32-bit float"),
       kinds},
      {"too small for a double: the nearest", "{\"share\": 1e-400, \"small\": 1}", "small: 1", kinds},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto start = std::chrono::steady_clock::now();
    const std::string path = Write("big.yaml", row.text);
    std::string got = Load(path, row.type);
    EXPECT_LT(std::chrono::steady_clock::now() - start, oru::testing::kHangGuard);
    std::string want = row.want;
    if (size_t at = want.find("{}"); at != std::string::npos) want.replace(at, 2, path);
    EXPECT_EQ(got.substr(0, want.size()), want);
    // A JSON text is read the same from a flag's text.
    if (!row.text.starts_with('{')) continue;
    std::string json_want = row.want;
    if (size_t at = json_want.find("request file '{}'"); at != std::string::npos) json_want.replace(at, 17, "the text");
    EXPECT_EQ(ReadText(row.text, row.type, /*json=*/true).substr(0, json_want.size()), json_want);
  }
}

// What the JSON reader refuses in a text is refused at its place before
// anything is read into the message: an escape JSON has not, whose
// backslash a lenient reader would drop, nesting past the bound, and what is
// not JSON at all (a trailing comma, a key without quotes).
// A payload read into a Struct is held once, in its map, through what a
// run does with a request: the check of its text, its log line and its
// wire form. Filled through the list view of the map that reflection
// gives, it would hold every member twice once it is sent.
TEST(ReadJSONMessageTest, APayloadIsHeldOnceThroughItsSend) {
  std::string text = "{\"name\": \"payload-1\", \"items\": [";
  google::protobuf::Struct built;
  (*built.mutable_fields())["name"].set_string_value("payload-1");
  auto* items = (*built.mutable_fields())["items"].mutable_list_value();
  for (int i = 0; i < 1000; ++i) {
    text += fmt::format("{}{{\"a\": {}, \"b\": \"text-{}\"}}", i == 0 ? "" : ", ", i, i);
    auto& item = *items->add_values()->mutable_struct_value()->mutable_fields();
    item["a"].set_number_value(i);
    item["b"].set_string_value(fmt::format("text-{}", i));
  }
  text += "]}";
  const std::string wire = built.SerializeAsString();
  const size_t held = built.SpaceUsedLong();

  google::protobuf::Struct payload;
  ASSERT_EQ(ReadJSONMessage(text, &payload, "the payload", 2), nullptr);
  ASSERT_EQ(pkg::genutil::CheckUTF8(payload), nullptr);
  auto line = pkg::protojson::Marshal(payload, {});
  ASSERT_TRUE(line.ok());
  EXPECT_TRUE(line->starts_with(R"({"items":[{"a":0,"b":"text-0"},)")) << line->substr(0, 40);
  EXPECT_EQ(payload.SerializeAsString().size(), wire.size());
  EXPECT_LE(payload.SpaceUsedLong(), held);
}

TEST(ReadJSONMessageTest, TheJSONReaderRefusesBeforeTheMapping) {
  using namespace std::string_literals;
  const std::string deep = "{\"k\": " + std::string(40000, '[') + "1" + std::string(40000, ']') + "}";
  struct Row {
    const char* name;
    std::string text;
    std::string want;  // the payload read, or the problem
  } rows[] = {
      {"a backslash before a letter", R"({"path": "C:\data"})", "not valid JSON at line 1, column 14"},
      {"a hexadecimal escape", R"({"p": "\x41"})", "not valid JSON at line 1, column 9"},
      {"an escaped zero", R"({"p": "\0"})", "not valid JSON at line 1, column 9"},
      {"an escaped single quote", R"({"p": "it\'s"})", "not valid JSON at line 1, column 11"},
      {"four digits short", R"({"p": "\u12"})", "not valid JSON at line 1, column 12"},
      {"in single quotes: the quote, the first fault", R"({'p': 'C:\data'})", "not valid JSON at line 1, column 2"},
      {"a trailing comma before an escape JSON has not: the comma, the first fault", "{\"a\": [1,],\n \"p\": \"\\q\"}",
       "not valid JSON at line 1, column 10"},
      {"a NUL in a string", "{\"p\": \"a\0b\"}"s, "not valid JSON at line 1, column 9"},
      {"a missing value before a NUL", "{\"a\": }\0"s, "not valid JSON at line 1, column 7"},
      {"two commas before a NUL", "[{\"description\": \"d\",, \"x\": 1}]\0"s, "not valid JSON at line 1, column 22"},
      {"a NaN before an escape JSON has not", R"({"a": NaN, "b": "\x"})", "not valid JSON at line 1, column 7"},
      {"40,000 lists deep", deep, "document nested deeper than 256 levels at line 1, column 262"},
      {"every escape JSON has", R"({"p": "\"\\\/\b\f\n\r\t\u00e9"})", "{\"p\":\"\\\"\\\\/\\b\\f\\n\\r\\t\xC3\xA9\"}"},
      {"a key without quotes", R"({a: [1, 2]})", "not valid JSON at line 1, column 2"},
      {"a trailing comma", R"({"a": [1, 2,]})", "not valid JSON at line 1, column 13"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto start = std::chrono::steady_clock::now();
    google::protobuf::Struct payload;
    auto err = pkg::protojson::ReadJsonMessage(row.text, &payload, "the JSON payload");
    EXPECT_LT(std::chrono::steady_clock::now() - start, oru::testing::kHangGuard);
    std::string got = err ? err->Text() : "";
    if (!err) EXPECT_TRUE(google::protobuf::util::MessageToJsonString(payload, &got).ok());
    EXPECT_EQ(got, row.want.starts_with("{") ? row.want : "the JSON payload: " + row.want);
  }
}

// What does not fit the message is told in the tool's words at its place,
// quoting what the text wrote: a key given twice, a list or an object where
// one value goes, a second field of a oneof, a key the message lacks, a
// number a Struct cannot hold, objects nested past the bound, an Any's type.
TEST(ReadJSONMessageTest, TheMappingsRefusalsAreToldByTheirPlace) {
  using namespace std::string_literals;
  const std::string body = "MIIEvQIBADANBgkqhkiG9w0BAQEFAASCBKcwggSjAgEAAoIBAQC7";
  const std::string pem = "-----BEGIN PRIVATE KEY-----\\n" + body.substr(0, 26) + "\\udc00" + body.substr(26) +
                          "\\n-----END PRIVATE KEY-----\\n";
  auto nested = [](int objects, const std::string& inner = "1") {
    std::string text;
    for (int i = 0; i < objects; ++i) text += "{\"a\": ";
    return text + inner + std::string(objects, '}');
  };
  const google::protobuf::Descriptor* any = google::protobuf::Any::descriptor();
  const google::protobuf::Descriptor* kinds = oru::testing::FieldKinds::descriptor();
  struct Row {
    const char* name;
    std::string text;
    std::string want;  // the message read, or the error
    const google::protobuf::Descriptor* type = google::protobuf::Struct::descriptor();
  } rows[] = {
      {"a lone low surrogate inside a private key", "{\"k\": \"" + pem + "\"}",
       "error: the text: not valid JSON at line 1, column 68"},
      {"no value after a key", R"({"a": })", "error: the text: not valid JSON at line 1, column 7"},
      {"a letter before a byte that is not UTF-8", "a\xff", "error: the text: not valid JSON at line 1, column 1"},
      {"a byte that is not UTF-8 first", "{\"k\":\n \"\xff\"}", "error: the text: not valid UTF-8 at line 2, column 3"},
      {"a missing comma on the third line", "{\"k\": [1,\n 2\n 3]}",
       "error: the text: not valid JSON at line 3, column 2"},
      {"a key without quotes before two commas", "{k: 1,, \"b\": 2}",
       "error: the text: not valid JSON at line 1, column 2"},
      {"a number beyond the double range", "{\"k\": [1, -1e400]}",
       "error: the value -1e400 at line 1, column 11 of the text stands for a number past a double's range"},
      // A Struct's member is its entry and the entry's Value: each object
      // inside another stands three levels of messages deeper, each list
      // two, and no message stands deeper than 100.
      {"34 objects deep", nested(34),
       "error: the value 1 at line 1, column 205 of the text is nested deeper than the 100 levels of messages "
       "that a peer reads"},
      {"a list 50 deep", "{\"a\": " + std::string(50, '[') + std::string(50, ']') + "}",
       "error: the value at line 1, column 56 of the text is nested deeper than the 100 levels of messages that a "
       "peer reads"},
      {"a member given twice", R"({"k": 1, "k": 2})",
       "error: the key \"k\" at line 1, column 10 of the text is given a second time"},
      {"a map key given twice", R"({"labels": {"k": "a", "k": "b"}})",
       "error: the key \"k\" at line 1, column 23 of the text is given a second time", kinds},
      {"a field given twice", R"({"name": "a", "name": "b"})",
       "error: the key \"name\" at line 1, column 15 of the text is given a second time", kinds},
      {"by its two names", R"({"unset_inner": {}, "unsetInner": {}})",
       "error: the key \"unsetInner\" at line 1, column 21 of the text names the field unset_inner a second time",
       kinds},
      {"a second field of a oneof", R"({"label": "a", "detail": {}})",
       "error: the key \"detail\" at line 1, column 16 of the text sets a second field of the oneof choice, beside "
       "\"label\"",
       kinds},
      {"a null member of a oneof", R"({"label": null, "detail": {"note": "n"}})", "detail { note: \"n\" }", kinds},
      {"a list where one value goes", R"({"name": ["x"]})",
       "error: the value at line 1, column 10 of the text is a list, where text goes", kinds},
      {"an object where one value goes", R"({"name": {"k": "v"}})",
       "error: the value at line 1, column 10 of the text is an object, where text goes", kinds},
      {"a number where a message goes", R"({"inner": 5})",
       "error: the value 5 at line 1, column 11 of the text is a number, where an object goes", kinds},
      {"an unknown name of an enumeration", R"({"colour": "BLUE"})",
       "error: the value \"BLUE\" at line 1, column 12 of the text names no value of oru.testing.FieldKinds.Colour",
       kinds},
      {"an enumeration by name and number", R"({"colour": "GREEN", "colours": [1, "2", "RED"]})",
       "colour: GREEN colours: RED colours: GREEN colours: RED", kinds},
      {"a null item of a list", R"({"numbers": [1, null, 2], "tags": "one"})",
       "error: the value at line 1, column 17 of the text is null, which is not allowed to be used as an element in "
       "a repeated field",
       kinds},
      {"a null list", R"({"numbers": null, "tags": "one"})", "tags: \"one\"", kinds},
      {"a null value of a map is left out", R"({"labels": {"a": null, "b": "x"}})",
       "labels { key: \"b\" value: \"x\" }", kinds},
      {"a list inside a list", R"({"numbers": [[1]]})",
       "error: the value at line 1, column 14 of the text is a list, where a 32-bit integer goes", kinds},
      {"Base64 in either alphabet", R"({"data": "a-_9", "blobs": ["aGk", "aGk="]})",
       "data: \"k\\357\\375\" blobs: \"hi\" blobs: \"hi\"", kinds},
      {"bytes that are not Base64", R"({"data": "aG k="})",
       "error: the value \"aG k=\" at line 1, column 10 of the text is not Base64", kinds},
      {"an unknown field after a trailing comma", R"({"id": "1", "sizee": 3,})",
       "error: the text: not valid JSON at line 1, column 24", Sample::descriptor()},
      {"a packed message named after any prefix", R"({"@type": "x/y/oru.testing.Plain", "text": "t"})",
       "type_url: \"x/y/oru.testing.Plain\" value: \"\\n\\001t\"", any},
      {"a packed duration", R"({"@type": "t/google.protobuf.Duration", "value": "1.5s"})",
       "type_url: \"t/google.protobuf.Duration\" value: \"\\010\\001\\020\\200\\312\\265\\356\\001\"", any},
      {"a packed duration with a member beside its value",
       R"({"@type": "t/google.protobuf.Duration", "value": "1s", "x": 1})",
       "error: the key \"x\" at line 1, column 56 of the text names no field of a packed google.protobuf.Duration",
       any},
      {"a packed message of no known type", R"({"@type": "t/no.Such"})",
       "error: the value \"t/no.Such\" at line 1, column 11 of the text names no message type", any},
      {"no type", R"({"text": "t"})",
       "error: the value at line 1, column 1 of the text is an object without \"@type\", where a packed message goes",
       any},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ReadText(row.text, row.type, /*json=*/true), row.want);
  }
  EXPECT_FALSE(ReadText(nested(33), google::protobuf::Struct::descriptor(), true).starts_with("error: "));
  EXPECT_FALSE(ReadText(nested(33, "{}"), google::protobuf::Struct::descriptor(), true).starts_with("error: "));
}

// The bound is the wire's: the deepest message the reader fills parses back
// from its bytes, and one more level around it does not; read for a place
// below the top of what is sent, a message has the levels above it counted.
TEST(ReadJSONMessageTest, TheBoundOfNestingIsTheWires) {
  // Each list is two levels: its ListValue and the Value of its item.
  auto lists = [](int n) { return "{\"a\": " + std::string(n, '[') + "1" + std::string(n, ']') + "}"; };
  google::protobuf::Struct deepest;
  ASSERT_FALSE(pkg::protojson::ReadJsonMessage(lists(49), &deepest, "the text"));
  EXPECT_TRUE(google::protobuf::Struct().ParseFromString(deepest.SerializeAsString()));
  google::protobuf::Value around;
  *around.mutable_struct_value() = deepest;
  EXPECT_FALSE(google::protobuf::Value().ParseFromString(around.SerializeAsString()));
  google::protobuf::Struct below;
  EXPECT_TRUE(pkg::protojson::ReadJsonMessage(lists(49), &below, "the text", 1));
}

// A few fixed seeds of damage done to a valid request, in YAML and in JSON:
// bytes flipped, dropped, doubled, and Latin-1 or control bytes put in. Every
// damaged file loads or fails with an error text; none throws or hangs.
TEST_F(RequestLoaderTest, DamagedFilesLoadOrFailButNeverThrow) {
  const std::string sources[] = {
      "id: \"42\"\nname: caf\xc3\xa9\ncreatedAt: 2024-01-02T03:04:05Z\nlabels:\n  - key: k\n    value: \"\\u00e9 &a *a\"\n"
      "  - {key: 'x', value: \"y\"}\ncolour: GREEN\n",
      R"({"id": "42", "name": "on", "created_at": "2024-01-02T03:04:05Z",
          "labels": [{"key": "k", "value": "\u00e9"}, {"key": "x", "value": "y"}], "colour": "GREEN"})",
  };
  const std::string_view inserted("\xe9\xff\xc3\0\"':{[\\&*!\n-#", 16);
  for (const std::string& source : sources) {
    for (uint32_t seed : {1u, 7u, 42u, 1234u, 98765u}) {
      SCOPED_TRACE(seed);
      for (const std::string& text : oru::testing::DamagedTexts(source, seed, {.count = 40, .inserted = inserted})) {
        const std::string path = Write("damaged.yaml", text);
        std::string loaded;
        EXPECT_NO_THROW(loaded = Load(path)) << text;
        EXPECT_FALSE(loaded == "error: ") << text;
        EXPECT_NO_THROW((void)LoadMessageList(path, Sample())) << text;
        EXPECT_NO_THROW((void)ReadYAMLDocument(text)) << text;
      }
    }
  }
}

// A plain scalar is of the type the YAML core schema reads it as; a key is
// the text it is written as, whatever a value of that text reads as.
TEST(ReadYAMLDocumentTest, Scalars) {
  EXPECT_EQ(ReadText("a: 1\nb: '1'\nc: true\nd: ~\ne: 0x10\nf: 1.5\ng: text\nh: [1, x]\ni: ''\nj: \"~\"\n",
                     google::protobuf::Struct::descriptor()),
            "fields { key: \"a\" value { number_value: 1 } } fields { key: \"b\" value { string_value: \"1\" } } "
            "fields { key: \"c\" value { bool_value: true } } fields { key: \"d\" value { null_value: NULL_VALUE } } "
            "fields { key: \"e\" value { number_value: 16 } } fields { key: \"f\" value { number_value: 1.5 } } "
            "fields { key: \"g\" value { string_value: \"text\" } } fields { key: \"h\" value { list_value { values "
            "{ number_value: 1 } values { string_value: \"x\" } } } } fields { key: \"i\" value { string_value: \"\" "
            "} } fields { key: \"j\" value { string_value: \"~\" } }");
  EXPECT_EQ(ReadText("labels: {1: a, 0x10: b, true: c, 1.50: d, '': e, '~': f, !!binary aw==: g, 1e999: h}\n",
                     oru::testing::FieldKinds::descriptor()),
            "labels { key: \"\" value: \"e\" } labels { key: \"0x10\" value: \"b\" } labels { key: \"1\" value: "
            "\"a\" } labels { key: \"1.50\" value: \"d\" } labels { key: \"1e999\" value: \"h\" } labels { key: "
            "\"k\" value: \"g\" } labels { key: \"true\" value: \"c\" } labels { key: \"~\" value: \"f\" }");
}

// A binary value is the bytes where the field it fills is bytes, and its
// bytes as text elsewhere.
TEST(ReadYAMLDocumentTest, BinaryValuesByTheFieldTheyFill) {
  const google::protobuf::Descriptor* kinds = oru::testing::FieldKinds::descriptor();
  EXPECT_EQ(ReadText("data: !!binary aGk=\nblobs: [!!binary aGk=, aGk=]\nname: !!binary aGk=\n"
                     "tags: [!!binary aGk=]\nlabels: {!!binary aw==: !!binary aGk=}\n"
                     "inner: {note: !!binary aGk=, more: [{note: !!binary aGk=}]}\n",
                     kinds),
            "name: \"hi\" data: \"hi\" inner { note: \"hi\" more { note: \"hi\" } } tags: \"hi\" labels { key: \"k\" "
            "value: \"hi\" } blobs: \"hi\" blobs: \"hi\"");
  EXPECT_EQ(ReadText("!!binary aGk=\n", google::protobuf::BytesValue::descriptor()), "value: \"hi\"");
  EXPECT_EQ(ReadText("data: !!binary aGk=\n", google::protobuf::Struct::descriptor()),
            "fields { key: \"data\" value { string_value: \"hi\" } }");
}

// YAML's infinities and NaN, in each of their spellings, go only where a
// float goes; where nothing is known of the place (a Struct's value) they
// are the JSON form's words for them. Anywhere else, a text field among
// them, they are refused at their place as every other number is there,
// hidden where the field is a secret.
TEST(ReadYAMLDocumentTest, InfinitiesAndNaNOnlyWhereAFloatGoes) {
  const google::protobuf::Descriptor* kinds = oru::testing::FieldKinds::descriptor();
  auto refusal = [&](const std::string& value, int column, const std::string& why = "is a number, where text goes") {
    return "error: the value " + value + " at line 1, column " + std::to_string(column) + " of the text " + why;
  };
  const std::string float_only = "stands for a number that only a float field can hold";
  struct Row {
    const char* name;
    std::string yaml;
    const google::protobuf::Descriptor* type;
    std::string want;  // the message read, or "error: " and the refusal
  } rows[] = {
      {"a float and a double", "{ratio: .inf, share: -.inf}", kinds, "ratio: inf share: -inf"},
      {"every case", "{ratio: .Inf, share: -.INF, numbers: [], tags: []}", kinds, "ratio: inf share: -inf"},
      {"a NaN", "{ratio: .NaN, share: .NAN}", kinds, "ratio: nan share: nan"},
      {"a wrapped double", ".nan", google::protobuf::DoubleValue::descriptor(), "value: nan"},
      {"a Struct's value, of no known kind", "{k: .inf}", google::protobuf::Struct::descriptor(),
       "fields { key: \"k\" value { string_value: \"Infinity\" } }"},
      {"a text field", "{name: .inf}", kinds, refusal(".inf", 8)},
      {"a map of texts", "{labels: {k: .nan}}", kinds, refusal(".nan", 14)},
      {"a list of texts", "{tags: [a, -.INF]}", kinds, refusal("-.INF", 12)},
      {"a list of texts given one value", "{tags: .inf}", kinds, refusal(".inf", 8)},
      {"a wrapped text", ".inf", google::protobuf::StringValue::descriptor(), refusal(".inf", 1)},
      {"bytes", "{data: .inf}", kinds, refusal(".inf", 8, "is a number, where Base64 text goes")},
      {"an integer", "{small: .NaN}", kinds, refusal(".NaN", 9, float_only)},
      {"a switch", "{flag: .inf}", kinds, refusal(".inf", 8, "is a number, where true or false goes")},
      {"a message", "{inner: .inf}", kinds, refusal(".inf", 9, "is a number, where an object goes")},
      {"a field mask", ".inf", google::protobuf::FieldMask::descriptor(),
       refusal(".inf", 1, "is a number, where text of comma-separated field paths goes")},
      {"a masked text", "{serial: .inf}", oru::testing::Machine::descriptor(), refusal("*** hidden ***", 10)},
      {"a masked map's value", "{metadata: {k: .nan}}", oru::testing::Machine::descriptor(),
       refusal("*** hidden ***", 16)},
      {"quoted, it is text", "{name: '.inf'}", kinds, "name: \".inf\""},
      // A number beyond a double's range is no infinity: refused where a
      // float goes too.
      {"a number beyond a double's range", "{ratio: -1e400}", kinds,
       refusal("-1e400", 9, "stands for a number past a double's range")},
      {"one in a masked text", "{serial: 1e400}", oru::testing::Machine::descriptor(), refusal("*** hidden ***", 10)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ReadText(row.yaml, row.type), row.want);
  }
}

TEST(RequestLoaderFlagsTest, BindsFileWithItsDefault) {
  pkg::cmdline::FlagSet fs("test");
  RequestLoader loader{.filepath = "default.yaml"};
  loader.BindFlags(fs, "Request file.");
  EXPECT_EQ(fs.Lookup("file")->def_value, "default.yaml");
  ASSERT_EQ(fs.Parse({"--file=x.yaml"}), nullptr);
  EXPECT_EQ(loader.filepath, "x.yaml");
}

// What an error quotes of the text is hidden where it was bound for a
// secret: a value for a field the logs mask (in any form, at any depth, in
// a map's values), a value in the wrong form for a message holding one, a
// name inside a message of nothing but secrets. A plain field's value, and a
// name that may be meant for a plain field, stay whole.
TEST_F(RequestLoaderTest, WhatWasBoundForASecretIsHidden) {
  struct Row {
    const char* name;
    const char* json;
    const char* want;
  } rows[] = {
      {"a number for a masked text", R"({"serial": 12345678})",
       "the value *** hidden *** at line 1, column 12 of the machine is a number, where text goes"},
      {"a switch for a masked text", R"({"serial": true})",
       "the value *** hidden *** at line 1, column 12 of the machine is a boolean, where text goes"},
      {"a masked map's value", R"({"metadata": {"user-data": 5}})",
       "the value *** hidden *** at line 1, column 28 of the machine is a number, where text goes"},
      {"a masked text of a list's element", R"({"parts": [{"id": "p1"}, {"serial": 1.5e10}]})",
       "the value *** hidden *** at line 1, column 37 of the machine is a number, where text goes"},
      {"a text for a list of messages holding secrets", R"({"parts": ["SEKRIT"]})",
       "the value \"*** hidden ***\" at line 1, column 12 of the machine is text, where an object goes"},
      {"a text for a message the logs remove", R"({"last_reading": "SEKRIT"})",
       "the value \"*** hidden ***\" at line 1, column 18 of the machine is text, where an object goes"},
      {"a plain field's value", R"({"parts": [{"id": 5}]})",
       "the value 5 at line 1, column 19 of the machine is a number, where text goes"},
      {"a name that may be meant for a plain field", R"({"parts": [{"sreial": "x"}]})",
       "the key \"sreial\" at line 1, column 13 of the machine names no field of oru.testing.Machine"},
      // An object where a text belongs quotes nothing of it.
      {"an object for a plain text beside a masked one", R"({"parts": [{"id": {"k": "PLAIN"}}]})",
       "the value at line 1, column 19 of the machine is an object, where text goes"},
      {"an object for a masked text", R"({"parts": [{"serial": {"k": "SEKRIT"}}]})",
       "the value at line 1, column 23 of the machine is an object, where text goes"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    oru::testing::Machine machine;
    auto err = pkg::protojson::ReadJsonMessage(row.json, &machine, "the machine");
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(err->Text(), row.want);
  }
  // The password's message holds nothing but the secret: a name typed in it
  // is the secret misplaced, or a misspelt name of the secret's field.
  zarvok::cloud::zedoradeduve::v1::endpoint::Secret secret;
  auto err = pkg::protojson::ReadJsonMessage(R"({"SEKRIT": 1})", &secret, "the password");
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->Text(),
            "the key \"*** hidden ***\" at line 1, column 2 of the password names no field of "
            "zarvok.cloud.zedoradeduve.v1.endpoint.Secret");
}

// The text of a file that fills a field the logs mask is a secret of the run
// from its check on, before anything sends it; one that fills a plain field
// is not.
TEST(CheckFileTextTest, TheTextOfAFileFillingASecretIsASecretOfTheRun) {
  pkg::logutil::ForgetSecrets();
  const google::protobuf::Descriptor* machine = oru::testing::Machine::descriptor();
  EXPECT_EQ(CheckFileText("file 's'", "serial-secret-1", machine->FindFieldByName("serial")), nullptr);
  EXPECT_EQ(CheckFileText("file 'i'", "plain-id-1", machine->FindFieldByName("id")), nullptr);
  EXPECT_EQ(pkg::logutil::HideSecrets("bad serial-secret-1, plain-id-1").value_or(""),
            "bad *** hidden ***, plain-id-1");
  pkg::logutil::ForgetSecrets();
}

}  // namespace
}  // namespace cli::cmdcommon
