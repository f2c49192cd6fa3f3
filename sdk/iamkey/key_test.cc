#include "sdk/iamkey/key.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/text_encodings.h"

namespace sdk::iamkey {
namespace {

using oru::testing::Encoded;
using oru::testing::TextEncoding;

class KeyFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/iamkey-test-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  static Key ServiceAccountKey() {
    Key key;
    key.id = "key-1";
    key.subject = SubjectKind::kServiceAccount;
    key.subject_id = "sa-1";
    key.created_at = KeyTime{.seconds = 1700000000, .nanos = 123000000};
    key.key_algorithm = kRsa2048;
    key.public_key = "-----BEGIN PUBLIC KEY-----\nMIIB\n-----END PUBLIC KEY-----\n";
    key.private_key =
        "PLEASE DO NOT REMOVE THIS LINE! <&>\n-----BEGIN PRIVATE KEY-----\nMIIE\n-----END PRIVATE KEY-----\n";
    return key;
  }

  static std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string dir_;
};

TEST_F(KeyFileTest, WritesTheExactKeyFileAndReadsItBack) {
  std::string path = dir_ + "/key.json";
  ASSERT_EQ(WriteToJSONFile(path, ServiceAccountKey()), nullptr);
  EXPECT_EQ(Slurp(path),
            "{\n"
            "   \"id\": \"key-1\",\n"
            "   \"service_account_id\": \"sa-1\",\n"
            "   \"created_at\": \"2023-11-14T22:13:20.123Z\",\n"
            "   \"key_algorithm\": \"RSA_2048\",\n"
            "   \"public_key\": \"-----BEGIN PUBLIC KEY-----\\nMIIB\\n-----END PUBLIC KEY-----\\n\",\n"
            "   \"private_key\": \"PLEASE DO NOT REMOVE THIS LINE! \\u003c\\u0026\\u003e\\n-----BEGIN PRIVATE "
            "KEY-----\\nMIIE\\n-----END PRIVATE KEY-----\\n\"\n"
            "}");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  auto back = ReadFromJSONFile(path);
  ASSERT_TRUE(back.ok()) << back.error()->Text();
  EXPECT_EQ(*back, ServiceAccountKey());
}

TEST_F(KeyFileTest, UserAccountKeyWithDescriptionRoundTrips) {
  Key key = ServiceAccountKey();
  key.subject = SubjectKind::kUserAccount;
  key.subject_id = "user-1";
  key.description = "laptop";
  key.created_at.reset();
  auto json = MarshalJSON(key);
  ASSERT_TRUE(json.ok());
  EXPECT_NE(json->find("\"user_account_id\": \"user-1\",\n   \"description\": \"laptop\""), std::string::npos)
      << *json;
  EXPECT_EQ(json->find("service_account_id"), std::string::npos);
  auto back = ReadFromJSONBytes(*json);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, key);
  EXPECT_EQ(back->GetUserAccountId(), "user-1");
  EXPECT_EQ(back->GetServiceAccountId(), "");
}

// An existing file keeps its mode, and a link at the target is followed:
// the file it names gets the key and the link stays.
TEST_F(KeyFileTest, ReplacesExistingFilesThroughLinks) {
  std::string path = dir_ + "/key.json";
  { std::ofstream(path) << "old"; }
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  ASSERT_EQ(WriteToJSONFile(path, ServiceAccountKey()), nullptr);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);

  std::string victim = dir_ + "/victim";
  { std::ofstream(victim) << "keep"; }
  std::string link = dir_ + "/link.json";
  ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
  ASSERT_EQ(WriteToJSONFile(link, ServiceAccountKey()), nullptr);
  EXPECT_EQ(Slurp(victim), Slurp(path));
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 3);  // no temporary left
}

TEST_F(KeyFileTest, FileErrorsNameThePath) {
  std::string missing = dir_ + "/none/key.json";
  auto read = ReadFromJSONFile(missing);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error()->Text(),
            "key file '" + missing + "' read fail: cannot open " + missing + ": no such file or directory");
  auto err = WriteToJSONFile(missing, ServiceAccountKey());
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->Text().rfind("file '" + missing + "' write fail: ", 0), 0u) << err->Text();

  Key bad = ServiceAccountKey();
  bad.description = "\xff";
  err = WriteToJSONFile(dir_ + "/bad.json", bad);
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->Text().rfind("key marshal fail: ", 0), 0u) << err->Text();
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/bad.json"));
}

TEST(KeyJSONTest, ReadsTheProtobufJSONMapping) {
  struct Case {
    const char* name;
    std::string json;
    const char* error;  // null: reads
  };
  const Case cases[] = {
      {"camel-case names",
       R"({"id":"k","serviceAccountId":"s","keyAlgorithm":"RSA_4096","createdAt":"2020-01-01T00:00:00Z"})", nullptr},
      {"algorithm by number", R"({"id":"k","service_account_id":"s","key_algorithm":2})", nullptr},
      {"null is unset", R"({"id":"k","service_account_id":"s","description":null,"key_algorithm":"RSA_4096"})",
       nullptr},
      {"unknown member", R"({"id":"k","last_used_at":"2020-01-01T00:00:00Z"})",
       "key unmarshal fail: unknown field \"last_used_at\""},
      {"a member given twice", R"({"id":"a","id":"b","service_account_id":"s","private_key":"x"})",
       "key unmarshal fail: duplicate field \"id\""},
      {"a member under its two names", R"({"id":"k","service_account_id":"s","serviceAccountId":"s"})",
       "key unmarshal fail: duplicate field \"serviceAccountId\""},
      {"a name given twice inside a value is the value's fault", R"({"id":{"a":1,"a":2}})",
       "key unmarshal fail: id holds {\"a\":1,\"a\":2}, not a string"},
      {"two subjects", R"({"user_account_id":"u","service_account_id":"s"})",
       "key unmarshal fail: service_account_id: the key's subject is already set"},
      {"unknown algorithm", R"({"key_algorithm":"RSA_1024"})",
       "key unmarshal fail: key_algorithm: unknown algorithm \"RSA_1024\""},
      {"bad timestamp", R"({"created_at":"yesterday"})", "key unmarshal fail: created_at: invalid time \"yesterday\""},
      {"a time before the first year once its offset is taken off", R"({"created_at":"0001-01-01T00:00:00+01:00"})",
       "key unmarshal fail: created_at: invalid time \"0001-01-01T00:00:00+01:00\""},
      {"a time after the last year", R"({"created_at":"9999-12-31T23:59:59-01:00"})",
       "key unmarshal fail: created_at: invalid time \"9999-12-31T23:59:59-01:00\""},
      {"single quotes are no JSON", R"({'id':'k'})", "key unmarshal fail: not valid JSON at byte 2"},
      {"a NUL after the key", std::string(R"({"id":"k","service_account_id":"s"})") + '\0' + "{",
       "key unmarshal fail: not valid JSON at byte 36"},
      {"number for a string", R"({"id":1})", "key unmarshal fail: id holds 1, not a string"},
      {"a number is quoted as written", R"({"id":1E3})", "key unmarshal fail: id holds 1E3, not a string"},
      // A number past a double's range is a number like another.
      {"an extra member past a double's range", R"({"id":"k","zz":1e400})", "key unmarshal fail: unknown field \"zz\""},
      {"a number past a double's range for a string", R"({"id":-1e400})",
       "key unmarshal fail: id holds -1e400, not a string"},
      // As an editor may save it: refused, by what the invisible mark is
      // and the encoding it names.
      {"a byte order mark before the object", "\xEF\xBB\xBF{\"id\":\"k\",\"service_account_id\":\"s\"}",
       "key unmarshal fail: the text starts with a UTF-8 byte order mark"},
      {"a key in UTF-16", Encoded(R"({"id":"k","service_account_id":"s"})", TextEncoding::kUTF16LE),
       "key unmarshal fail: the text starts with a UTF-16 little-endian byte order mark"},
      {"a key in UTF-32", Encoded(R"({"id":"k","service_account_id":"s"})", TextEncoding::kUTF32BE),
       "key unmarshal fail: the text starts with a UTF-32 big-endian byte order mark"},
      // A private key's byte is told by its place alone.
      {"a byte that is not UTF-8", "{\"id\":\"k\",\"private_key\":\"a\xFF\"}",
       "key unmarshal fail: not valid UTF-8 at byte 27"},
      // The private key is a secret in whatever form it was given: a list, a
      // mapping, a number, or the whole key given as one string.
      {"not an object", R"([])", "key unmarshal fail: the key is *** hidden ***, not a JSON object"},
      {"the whole key as a string", R"("{\"id\":\"k1\",\"private_key\":\"SEKRIT\"}")",
       "key unmarshal fail: the key is *** hidden ***, not a JSON object"},
      {"a private key in a list", R"({"id":"k","private_key":["SEKRIT"]})",
       "key unmarshal fail: private_key holds *** hidden ***, not a string"},
      {"a private key in a mapping", R"({"id":"k","privateKey":{"SEKRIT":1}})",
       "key unmarshal fail: private_key holds *** hidden ***, not a string"},
      {"a private key as a number", R"({"id":"k","private_key":12345678})",
       "key unmarshal fail: private_key holds *** hidden ***, not a string"},
  };
  for (const auto& c : cases) {
    auto key = ReadFromJSONBytes(c.json);
    if (!c.error) {
      ASSERT_TRUE(key.ok()) << c.name << ": " << key.error()->Text();
      EXPECT_EQ(key->GetServiceAccountId(), "s") << c.name;
      EXPECT_EQ(key->key_algorithm, kRsa4096) << c.name;
    } else {
      ASSERT_FALSE(key.ok()) << c.name;
      EXPECT_EQ(key.error()->Text(), c.error) << c.name;
    }
  }
  auto syntax = ReadFromJSONBytes("{\"id\": ");
  ASSERT_FALSE(syntax.ok());
  EXPECT_EQ(syntax.error()->Text(), "key unmarshal fail: not valid JSON at byte 8");

  // A time with an offset is the instant it names, written in UTC with its
  // fractional digits in threes.
  auto offset = ReadFromJSONBytes(R"({"service_account_id":"s","created_at":"2026-01-02T03:04:05.1+03:00"})");
  ASSERT_TRUE(offset.ok()) << offset.error()->Text();
  auto written = MarshalJSON(*offset);
  ASSERT_TRUE(written.ok());
  EXPECT_NE(written->find("\"created_at\": \"2026-01-02T00:04:05.100Z\""), std::string::npos) << *written;
}

TEST(KeyJSONTest, DescribesTheSubjectOption) {
  Key key;
  EXPECT_EQ(DescribeSubject(key), "<nil>");
  key.subject = SubjectKind::kUserAccount;
  key.subject_id = "u\"1";
  EXPECT_EQ(DescribeSubject(key), "user account \"u\\\"1\"");
  key.subject = SubjectKind::kServiceAccount;
  key.subject_id = "";
  EXPECT_EQ(DescribeSubject(key), "service account \"\"");
}

}  // namespace
}  // namespace sdk::iamkey
