#include "cli/pkg/cmdcommon/request_loader.h"

#include <fcntl.h>

#include <chrono>
#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include <google/protobuf/field_mask.pb.h>
#include <google/protobuf/struct.pb.h>
#include <google/protobuf/util/json_util.h>
#include <google/protobuf/wrappers.pb.h>

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "oru/testing/field_kinds.pb.h"
#include "oru/testing/rules.pb.h"
#include "tests/support/text_encodings.h"
#include "zarvok/cloud/sample/v1/sample.pb.h"
#include "zarvok/cloud/zedoradeduve/v1/endpoint/common.pb.h"

namespace cli::cmdcommon {
namespace {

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
  std::string Load(const std::string& path) {
    RequestLoader loader{.filepath = path};
    Sample sample;
    if (auto err = loader.LoadRequest(&sample)) return "error: " + err->Text();
    return sample.ShortDebugString();
  }

  pkg::fs::OsFileSystem& fs_ = pkg::fs::OsFileSystem::Instance();
  std::string dir_;
  std::vector<std::string> written_;
};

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
      {"a list as a key", "id: x\n[a]: y\n", "error: invalid YAML at line 2, column 1: a value of the wrong kind"},
      {"a mapping as a key", "{a: 1}: x\n", "error: invalid YAML at line 1, column 1: a value of the wrong kind"},
      {"an explicit key that is a list", "? [a, b]\n: x\n",
       "error: invalid YAML at line 1, column 3: a value of the wrong kind"},
      {"a null key after the empty text", "'': y\n~: x\n",
       "error: invalid YAML at line 2, column 1: a value of the wrong kind"},
      {"a key left empty", "id: x\n? \n: y\n", "error: invalid YAML at line 2, column 2: a value of the wrong kind"},
      {"one merged in", "labels:\n  - <<: {[k]: v}\n",
       "error: invalid YAML at line 2, column 10: a value of the wrong kind"},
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
  auto err = ReadJSONMessage("[1,2]", &payload, "the JSON payload");
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->Text(), "the JSON payload: the top level is a list, not an object");
  Sample sample;
  err = ReadJSONMessage(R"({"size": 3})", &sample, "the sample");
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->Text().rfind("the sample: ", 0), 0u) << err->Text();
  EXPECT_EQ(err->Text().find(": :"), std::string::npos) << err->Text();
  EXPECT_NE(err->Text().find("size"), std::string::npos) << err->Text();
  EXPECT_EQ(ReadJSONMessage(R"({"id": "1"})", &sample, "the sample"), nullptr);

  auto not_a_list = LoadMessageList(Write("object.yaml", "a: 1\n"), Sample());
  ASSERT_FALSE(not_a_list.ok());
  EXPECT_EQ(not_a_list.error()->Text(), "cannot read a list: the top level is an object");
  const std::string numbers = Write("numbers.yaml", "- id: x\n- 7\n");
  auto bad_element = LoadMessageList(numbers, Sample());
  ASSERT_FALSE(bad_element.ok());
  EXPECT_EQ(bad_element.error()->Text(),
            "element 2 of file '" + numbers + "': the top level is a number, not an object");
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
// fails with an error, in time.
TEST_F(RequestLoaderTest, HugeAndOutOfRangeScalars) {
  const std::string digits(300000, '7');
  struct Row {
    std::string name;
    std::string text;
    std::string want;  // the message, or the start of the error
  } rows[] = {
      // A number is one by its form whatever its size, and no string
      // field's text; none holds one beyond a double's range.
      {"a float beyond a double's range", "name: 1e999\n",
       "error: the value 1e999 at line 1, column 7 of request file '{}' stands for a number past a "
       "double's range"},
      {"one too small for a double is the nearest it holds", "name: 1e-999\n",
       "error: request file '{}': (name): invalid value 0 for type TYPE_STRING"},
      {"300,000 digits", "name: " + digits + "\n", "error: the value " + digits.substr(0, 10)},
      {"beyond 64 bits, within a double's range", "name: 123456789012345678901234567890\n",
       "error: request file '{}': (name): invalid value 1.2345678901234568e+29 for type TYPE_STRING"},
      {"300,000 digits after a point: a number, not a string field's text", "name: 1." + digits + "\n", "error: "},
      {"300,000 hexadecimal digits", "name: 0x" + std::string(300000, 'f') + "\n", "error: the value 0xffff"},
      {"300,000 octal digits", "name: 0o" + std::string(300000, '7') + "\n", "error: the value 0o7777"},
      {"digits after a leading 0 that are no octal number's are text", "name: 0" + digits + "8\n",
       "name: \"0" + digits + "8\""},
      {"a number where a message belongs", "created_at: 1e999\n", "error: "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto start = std::chrono::steady_clock::now();
    const std::string path = Write("big.yaml", row.text);
    std::string got = Load(path);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    std::string want = row.want;
    if (size_t at = want.find("{}"); at != std::string::npos) want.replace(at, 2, path);
    EXPECT_EQ(got.substr(0, want.size()), want);
  }
}

// What the JSON reader refuses in a text is refused at its place before the
// mapping reads it, which would drop the backslash of an escape JSON has
// not, or take time growing with the square of the nesting; what the
// mapping takes beside JSON, with the value meant, it still takes.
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
      {"a trailing comma and a key without quotes", R"({a: [1, 2,],})", R"({"a":[1,2]})"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto start = std::chrono::steady_clock::now();
    google::protobuf::Struct payload;
    auto err = ReadJSONMessage(row.text, &payload, "the JSON payload");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    std::string got = err ? err->Text() : "";
    if (!err) EXPECT_TRUE(google::protobuf::util::MessageToJsonString(payload, &got).ok());
    EXPECT_EQ(got, row.want.starts_with("{") ? row.want : "the JSON payload: " + row.want);
  }
}

// What the mapping's own reader refuses is told at the first fault the
// tool's reading finds, by its line and column, and quotes nothing of the
// text; a field the text names that the message lacks is still the
// mapping's complaint, on a text the mapping takes beside JSON too.
TEST(ReadJSONMessageTest, TheMappingsRefusalsAreToldByTheirPlace) {
  using namespace std::string_literals;
  const std::string body = "MIIEvQIBADANBgkqhkiG9w0BAQEFAASCBKcwggSjAgEAAoIBAQC7";
  const std::string pem = "-----BEGIN PRIVATE KEY-----\\n" + body.substr(0, 26) + "\\udc00" + body.substr(26) +
                          "\\n-----END PRIVATE KEY-----\\n";
  auto nested = [](int objects) {
    std::string text;
    for (int i = 0; i < objects; ++i) text += "{\"a\": ";
    return text + "1" + std::string(objects, '}');
  };
  struct Row {
    const char* name;
    std::string text;
    std::string want;  // the problem, or a word it holds where the message does not fit
    const google::protobuf::Descriptor* type = google::protobuf::Struct::descriptor();
  } rows[] = {
      {"a lone low surrogate inside a private key", "{\"k\": \"" + pem + "\"}", "not valid JSON at line 1, column 68"},
      {"no value after a key", R"({"a": })", "not valid JSON at line 1, column 7"},
      {"a letter before a byte that is not UTF-8", "a\xff", "not valid JSON at line 1, column 1"},
      {"a byte that is not UTF-8 first", "{\"k\":\n \"\xff\"}", "not valid UTF-8 at line 2, column 3"},
      {"a missing comma on the third line", "{\"k\": [1,\n 2\n 3]}", "not valid JSON at line 3, column 2"},
      {"a key without quotes before two commas", "{k: 1,, \"b\": 2}", "not valid JSON at line 1, column 2"},
      {"a number beyond the double range", "{\"k\": [1, -1e400]}",
       "a number past a double's range at line 1, column 11"},
      {"101 objects deep", nested(101), "objects nested deeper than 100 levels at line 1, column 601"},
      {"an unknown field after a trailing comma", R"({"id": "1", "sizee": 3,})", "sizee", Sample::descriptor()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::unique_ptr<google::protobuf::Message> out(
        google::protobuf::MessageFactory::generated_factory()->GetPrototype(row.type)->New());
    auto err = ReadJSONMessage(row.text, out.get(), "the text");
    ASSERT_NE(err, nullptr);
    if (row.type == Sample::descriptor()) {
      EXPECT_NE(err->Text().find(row.want), std::string::npos) << err->Text();
    } else {
      EXPECT_EQ(err->Text(), "the text: " + row.want);
    }
  }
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
  const char kInserted[] = {'\xe9', '\xff', '\xc3', '\0', '"', '\'', ':', '{', '[', '\\', '&', '*', '!', '\n', '-', '#'};
  for (const std::string& source : sources) {
    for (uint32_t seed : {1u, 7u, 42u, 1234u, 98765u}) {
      SCOPED_TRACE(seed);
      std::mt19937 random(seed);
      for (int round = 0; round < 40; ++round) {
        std::string text = source;
        const int damages = 1 + static_cast<int>(random() % 4);
        for (int d = 0; d < damages && !text.empty(); ++d) {
          const size_t at = random() % text.size();
          switch (random() % 4) {
            case 0: text[at] = static_cast<char>(text[at] ^ (1 << (random() % 8))); break;
            case 1: text.erase(at, 1 + random() % 3); break;
            case 2: text.insert(at, text.substr(at, 1 + random() % 8)); break;
            default: text.insert(at, 1, kInserted[random() % sizeof kInserted]); break;
          }
        }
        const std::string path = Write("damaged.yaml", text);
        std::string loaded;
        EXPECT_NO_THROW(loaded = Load(path)) << text;
        EXPECT_FALSE(loaded == "error: ") << text;
        EXPECT_NO_THROW((void)LoadMessageList(path, Sample())) << text;
        EXPECT_NO_THROW((void)YAMLToJSON(text)) << text;
      }
    }
  }
}

TEST(YAMLToJSONTest, Scalars) {
  auto got = YAMLToJSON("a: 1\nb: '1'\nc: true\nd: ~\ne: 0x10\nf: 1.5\ng: text\nh: [1, x]\ni: ''\nj: \"~\"\n");
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(*got, R"({"a":1,"b":"1","c":true,"d":null,"e":16,"f":1.5,"g":"text","h":[1,"x"],"i":"","j":"~"})");
  // A key is the text it is written as, whatever a value of that text reads as.
  got = YAMLToJSON("{1: a, 0x10: b, true: c, 1.50: d, '': e, '~': f, !!binary aw==: g, 1e999: h}\n");
  ASSERT_TRUE(got.ok()) << got.error()->Text();
  EXPECT_EQ(*got, R"({"":"e","0x10":"b","1":"a","1.50":"d","1e999":"h","k":"g","true":"c","~":"f"})");
}

// A binary value is Base64 where the field it fills is bytes, in the JSON
// form the message is read from, and its bytes as text elsewhere.
TEST(YAMLToJSONTest, BinaryValuesByTheFieldTheyFill) {
  auto got = YAMLToJSON(
      "data: !!binary aGk=\nblobs: [!!binary aGk=, aGk=]\nname: !!binary aGk=\n"
      "tags: [!!binary aGk=]\nlabels: {!!binary aw==: !!binary aGk=}\n"
      "inner: {note: !!binary aGk=, more: [{note: !!binary aGk=}]}\n",
      "the document", "null", oru::testing::FieldKinds::descriptor());
  ASSERT_TRUE(got.ok()) << got.error()->Text();
  EXPECT_EQ(*got, R"({"blobs":["aGk=","aGk="],"data":"aGk=","inner":{"more":[{"note":"hi"}],"note":"hi"},)"
                  R"("labels":{"k":"hi"},"name":"hi","tags":["hi"]})");
  // A list of messages: each item is one.
  got = YAMLToJSON("- data: !!binary aGk=\n- {name: !!binary aGk=}\n", "the document", "null",
                   oru::testing::FieldKinds::descriptor());
  ASSERT_TRUE(got.ok()) << got.error()->Text();
  EXPECT_EQ(*got, R"([{"data":"aGk="},{"name":"hi"}])");
  // A BytesValue is bytes; nothing is below a Struct.
  got = YAMLToJSON("!!binary aGk=\n", "the document", "null", google::protobuf::BytesValue::descriptor());
  ASSERT_TRUE(got.ok()) << got.error()->Text();
  EXPECT_EQ(*got, R"("aGk=")");
  got = YAMLToJSON("data: !!binary aGk=\n", "the document", "null", google::protobuf::Struct::descriptor());
  ASSERT_TRUE(got.ok()) << got.error()->Text();
  EXPECT_EQ(*got, R"({"data":"hi"})");
}

// YAML's infinities and NaN, in each of their spellings, go only where a
// float goes, as the mapping's words for them; where nothing is known of the
// place (a Struct's value) too. Anywhere else, a text field among them, they
// are refused at their place as every other number is there, hidden where
// the field is a secret.
TEST(YAMLToJSONTest, InfinitiesAndNaNOnlyWhereAFloatGoes) {
  const google::protobuf::Descriptor* kinds = oru::testing::FieldKinds::descriptor();
  const std::string refused =
      "the value {} at line 1, column {} of the document stands for a number that only a float "
      "field can hold";
  auto refusal = [&](const std::string& value, int column) {
    std::string want = refused;
    want.replace(want.find("{}"), 2, value);
    want.replace(want.find("{}"), 2, std::to_string(column));
    return "error: " + want;
  };
  struct Row {
    const char* name;
    std::string yaml;
    const google::protobuf::Descriptor* fills;
    std::string want;  // the JSON text, or "error: " and the refusal
  } rows[] = {
      {"a float and a double", "{ratio: .inf, share: -.inf}", kinds, R"({"ratio":"Infinity","share":"-Infinity"})"},
      {"every case", "[{ratio: .Inf}, {ratio: +.INF}, {share: -.Inf}, {share: -.INF}, {ratio: .NaN}, {share: .NAN}]",
       kinds,
       R"([{"ratio":"Infinity"},{"ratio":"Infinity"},{"share":"-Infinity"},{"share":"-Infinity"},{"ratio":"NaN"},)"
       R"({"share":"NaN"}])"},
      {"a wrapped double", ".nan", google::protobuf::DoubleValue::descriptor(), R"("NaN")"},
      {"a Struct's value, of no known kind", "{k: .inf}", google::protobuf::Struct::descriptor(),
       R"({"k":"Infinity"})"},
      {"a text field", "{name: .inf}", kinds, refusal(".inf", 8)},
      {"a map of texts", "{labels: {k: .nan}}", kinds, refusal(".nan", 14)},
      {"a list of texts", "{tags: [a, -.INF]}", kinds, refusal("-.INF", 12)},
      {"a list of texts given one value", "{tags: .inf}", kinds, refusal(".inf", 8)},
      {"a wrapped text", ".inf", google::protobuf::StringValue::descriptor(), refusal(".inf", 1)},
      {"bytes, which took the word's Base64", "{data: .inf}", kinds, refusal(".inf", 8)},
      {"an integer", "{small: .NaN}", kinds, refusal(".NaN", 9)},
      {"a switch", "{flag: .inf}", kinds, refusal(".inf", 8)},
      {"a message", "{inner: .inf}", kinds, refusal(".inf", 9)},
      {"a field mask, which took the word for a path", ".inf", google::protobuf::FieldMask::descriptor(),
       refusal(".inf", 1)},
      {"a masked text", "{serial: .inf}", oru::testing::Machine::descriptor(), refusal("*** hidden ***", 10)},
      {"a masked map's value", "{metadata: {k: .nan}}", oru::testing::Machine::descriptor(),
       refusal("*** hidden ***", 16)},
      {"quoted, it is text", "{name: '.inf'}", kinds, R"({"name":".inf"})"},
      // A number beyond a double's range is no infinity: refused where a
      // float goes too, as the JSON mapping refuses it.
      {"a number beyond a double's range", "{ratio: -1e400}", kinds,
       "error: the value -1e400 at line 1, column 9 of the document stands for a number past a double's range"},
      {"one in a masked text", "{serial: 1e400}", oru::testing::Machine::descriptor(),
       "error: the value *** hidden *** at line 1, column 10 of the document stands for a number past "
       "a double's range"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto got = YAMLToJSON(row.yaml, "the document", "null", row.fills);
    EXPECT_EQ(got.ok() ? *got : "error: " + got.error()->Text(), row.want);
  }
  // The mapping takes the words as the float's values.
  oru::testing::FieldKinds message;
  ASSERT_EQ(ReadJSONMessage(*YAMLToJSON("{ratio: -.inf, share: .nan}", "the document", "null", kinds), &message,
                            "the document"),
            nullptr);
  EXPECT_TRUE(std::isinf(message.ratio()) && message.ratio() < 0);
  EXPECT_TRUE(std::isnan(message.share()));
}

TEST(RequestLoaderFlagsTest, BindsFileWithItsDefault) {
  pkg::cmdline::FlagSet fs("test");
  RequestLoader loader{.filepath = "default.yaml"};
  loader.BindFlags(fs, "Request file.");
  EXPECT_EQ(fs.Lookup("file")->def_value, "default.yaml");
  ASSERT_EQ(fs.Parse({"--file=x.yaml"}), nullptr);
  EXPECT_EQ(loader.filepath, "x.yaml");
}

// What a complaint quotes of the text is hidden where it was bound for a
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
       "(serial): invalid value *** hidden *** for type TYPE_STRING"},
      {"a switch for a masked text", R"({"serial": true})",
       "(serial): invalid value *** hidden *** for type TYPE_STRING"},
      {"a masked map's value", R"({"metadata": {"user-data": 5}})",
       "(metadata[0].value): invalid value *** hidden *** for type TYPE_STRING"},
      {"a masked text of a list's element", R"({"parts": [{"id": "p1"}, {"serial": 1.5e10}]})",
       "(parts[1].serial): invalid value *** hidden *** for type TYPE_STRING"},
      {"a text for a list of messages holding secrets", R"({"parts": ["SEKRIT"]})",
       "(parts[0]): invalid value \"*** hidden ***\" for type type.googleapis.com/oru.testing.Machine"},
      {"a text for a message the logs remove", R"({"last_reading": "SEKRIT"})",
       "(last_reading): invalid value \"*** hidden ***\" for type type.googleapis.com/oru.testing.Plain"},
      {"a plain field's value", R"({"parts": [{"id": 5}]})", "(parts[0].id): invalid value 5 for type TYPE_STRING"},
      {"a name that may be meant for a plain field", R"({"parts": [{"sreial": "x"}]})",
       "(parts[0]) sreial: Cannot find field."},
      // An object where a text belongs is told at the message that holds
      // the field, by the field's name: the field's own mask decides.
      {"an object for a plain text beside a masked one", R"({"parts": [{"id": {"k": "PLAIN"}}]})",
       "(parts[0]): invalid value Starting an object on a scalar field for type id"},
      {"at the top level", R"({"id": {"k": "PLAIN"}})",
       "invalid value Starting an object on a scalar field for type id"},
      {"an object for a masked text", R"({"parts": [{"serial": {"k": "SEKRIT"}}]})",
       "(parts[0]): invalid value *** hidden *** for type serial"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    oru::testing::Machine machine;
    auto err = ReadJSONMessage(row.json, &machine, "the machine");
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(err->Text(), std::string("the machine: ") + row.want);
  }
  // The password's message holds nothing but the secret: a name typed in it
  // is the secret misplaced, or a misspelt name of the secret's field.
  zarvok::cloud::zedoradeduve::v1::endpoint::Secret secret;
  auto err = ReadJSONMessage(R"({"SEKRIT": 1})", &secret, "the password");
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->Text(), "the password: *** hidden ***: Cannot find field.");
}

}  // namespace
}  // namespace cli::cmdcommon
