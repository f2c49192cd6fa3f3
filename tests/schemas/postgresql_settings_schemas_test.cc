// The PostgreSQL settings schemas: the committed files are what their tables
// give, and every file, message, enumeration, rule and wire form is as the
// cluster and host commands and the managed service expect.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/message.h>
#include <google/protobuf/util/json_util.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

#include "cli/pkg/encoder/encoder.h"
#include "pkg/genutil/validate.h"
#include "pkg/protoregistry/registry.h"
#include "pkg/strutil/case.h"
#include "zarvok/cloud/validation.pb.h"

namespace {

namespace fs = std::filesystem;
namespace pb = google::protobuf;
namespace reg = pkg::protoregistry;

// Both constants end in their separator, so names can be appended directly. kDir serves as the
// prefix of registry file names and as the directory under proto/ on disk.
constexpr char kDir[] = "zarvok/cloud/mdb/postgresql/v1/config/";
// The trailing dot lets New() join a message name straight on; a descriptor's package() has no
// such dot, so TotalsFromThePool adds one before comparing.
constexpr char kPackage[] = "zarvok.cloud.mdb.postgresql.v1.config.";

// Version tags in file order of each family.
const std::vector<std::string>& Tags() {
  // The spelling here is the one message names use, with a capital C. File names are made from the
  // same tags in lower case, so a tag must be added in this form for both to resolve. Fifteen tags
  // in two families give the 30 files that the tests count.
  static const std::vector<std::string> tags = {"9_6", "10", "10_1C", "11", "11_1C", "12", "12_1C", "13",
                                                "13_1C", "14", "14_1C", "15", "15_1C", "16", "16_1C"};
  return tags;
}

using pkg::strutil::ToLower;

// Tag "10_1C" gives "zarvok/cloud/mdb/postgresql/v1/config/host10_1c.proto". The std::string
// around "host" is needed because two character arrays cannot be added.
std::string HostFile(const std::string& tag) { return kDir + std::string("host") + ToLower(tag) + ".proto"; }
std::string ClusterFile(const std::string& tag) { return kDir + std::string("postgresql") + ToLower(tag) + ".proto"; }

// Reads in binary mode so that the comparison is byte for byte, line ends included. A file that
// cannot be opened reads as an empty string, which a comparison with a non-empty file then reports
// as a difference.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Records a failure and still returns null when the registry has no such file, because the ASSERT
// macros cannot be used in a function that returns a value. Callers must test the result before
// using it.
const pb::FileDescriptor* File(const std::string& name) {
  const pb::FileDescriptor* f = reg::FindFileByName(name);
  EXPECT_NE(f, nullptr) << name;
  return f;
}

// Takes the message name without its package and returns a fresh, empty message that the caller
// owns. The type is found at run time, so the tests can walk the versions by name instead of
// including each generated header.
std::unique_ptr<pb::Message> New(const std::string& message) {
  const pb::Message* prototype = reg::Prototype(kPackage + message);
  EXPECT_NE(prototype, nullptr) << message;
  return std::unique_ptr<pb::Message>(prototype->New());
}

// Sets the wrapper field `name` of `m` (present even when `v` is 0).
template <typename T>
void SetWrapper(pb::Message& m, const std::string& name, T v) {
  // A failed ASSERT leaves this helper only; the calling test carries on with the field unset and
  // has the failure recorded.
  const pb::FieldDescriptor* f = m.GetDescriptor()->FindFieldByName(name);
  ASSERT_NE(f, nullptr) << name;
  // Asking for the mutable submessage is what marks the setting as present. The inner value has no
  // presence of its own, so 0 or false is then written as a wrapper with an empty body.
  pb::Message* w = m.GetReflection()->MutableMessage(&m, f);
  const pb::FieldDescriptor* value = w->GetDescriptor()->FindFieldByName("value");
  // The setter is picked from the C++ type of the argument, not from the field. The caller must
  // pass a bool for BoolValue, a floating-point number for DoubleValue and an integer for
  // Int64Value, since protobuf reflection aborts on a setter of the wrong kind.
  if constexpr (std::is_same_v<T, bool>) {
    w->GetReflection()->SetBool(w, value, v);
  } else if constexpr (std::is_floating_point_v<T>) {
    w->GetReflection()->SetDouble(w, value, v);
  } else {
    w->GetReflection()->SetInt64(w, value, v);
  }
}

std::string Hex(const std::string& bytes) {
  std::string out;
  // The unsigned type matters: where char is signed, a byte such as 0x92 would be widened to a
  // negative int and print as FFFFFF92.
  for (unsigned char c : bytes) {
    // Room for a space, two digits and the terminating null.
    char buf[4];
    // The output is empty for the first byte only, so spaces fall between bytes and none leads.
    std::snprintf(buf, sizeof buf, out.empty() ? "%02X" : " %02X", c);
    out += buf;
  }
  return out;
}

// Runs the generator on both tables into a scratch directory and compares the result with the
// committed directory twice: contents file by file, then the two lists of names. The second
// comparison finds a committed file that no table gives, which the first cannot see.
TEST(PostgresqlSettingsSchemas, CommittedFilesAreWhatTheTablesGive) {
  fs::path dir = fs::path(ORU_SOURCE_DIR) / "proto" / kDir;
  // The process id keeps test processes running at the same time out of each other's output.
  fs::path out = fs::temp_directory_path() / ("settingsgen-" + std::to_string(::getpid()));
  fs::create_directories(out);
  for (const char* table : {"host.table", "cluster.table"}) {
    // The generator takes the table first and the output directory second; both tables write into
    // the same directory, so the loop below sees the two families together.
    std::string command = std::string(ORU_SETTINGSGEN) + " " + (dir / table).string() + " " + out.string();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  std::vector<std::string> generated;
  for (const auto& entry : fs::directory_iterator(out)) {
    std::string name = entry.path().filename().string();
    generated.push_back(name);
    // A generated file with no committed counterpart is compared with an empty string here, and
    // shows up again in the list comparison below.
    EXPECT_EQ(ReadFile(entry.path()), ReadFile(dir / name)) << name << " differs from what its table gives";
  }
  std::vector<std::string> committed;
  for (const auto& entry : fs::directory_iterator(dir)) {
    // The tables live in this directory too, so the extension separates the schemas from their
    // sources.
    if (entry.path().extension() == ".proto") committed.push_back(entry.path().filename().string());
  }
  // Directory iteration has no specified order, so both lists are sorted before they are compared.
  std::sort(generated.begin(), generated.end());
  std::sort(committed.begin(), committed.end());
  EXPECT_EQ(generated, committed);
  EXPECT_EQ(generated.size(), 30u);
  fs::remove_all(out);
}

// A table that would write files that do not compile, or that says something
// other than what it seems to, is refused with the line or the message at fault.
TEST(PostgresqlSettingsSchemas, GeneratorRefusesBrokenTables) {
  // Each case pairs table rows with a piece of the expected error text. The test puts two header
  // lines before the rows, which is why the first row is reported as t.table:3. Changing that
  // header shifts the line numbers expected here.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"field x Int64Value - 1\nfield y BoolValue - 1\n", "number 1 twice in a"},
      {"enum K K_UNSPECIFIED=0\nfield x K - 1\n", "a has a field of K but does not declare it"},
      {"field x Int64Value 0-1 1\n", "t.table:3: rule 0-1 is not quoted"},
      {"field x Int64Value - 1 2\n", "t.table:3: cannot read this line"},  // a number too many
      {"field x Kind - 1\n", "t.table:3: unknown kind Kind"},
  };
  fs::path dir = fs::temp_directory_path() / ("settingsgen-bad-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  for (const auto& [rows, message] : cases) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the generator starts. Opening it also truncates the table left by the previous case.
    std::ofstream(dir / "t.table") << "package p\nmessage a A\n" << rows;
    // The table, the output and the captured error text share one directory. The shell truncates
    // err at each run, so a message from an earlier case cannot satisfy a later one.
    std::string command = std::string(ORU_SETTINGSGEN) + " " + (dir / "t.table").string() + " " + dir.string() +
                          " 2>" + (dir / "err").string();
    EXPECT_NE(std::system(command.c_str()), 0) << rows;
    EXPECT_NE(ReadFile(dir / "err").find(message), std::string::npos) << ReadFile(dir / "err");
    // The header declares message a, so a.proto is the file to look for: a refused table must
    // leave no output behind, besides giving a failing exit status.
    EXPECT_FALSE(fs::exists(dir / "a.proto")) << rows;
  }
  fs::remove_all(dir);
}

// The descriptor that a file's serialized form is made of, with the file
// options of the other toolchains in place of this program's own: its length
// pins every name, number, kind, JSON name, option and enumeration.
TEST(PostgresqlSettingsSchemas, DescriptorSizes) {
  // The list holds every host file but not every cluster file; 9_6, 13_1c, 15_1c and 16_1c are
  // absent from the cluster part. A deliberate schema change alters the length, and the number
  // here has to change with it.
  const std::vector<std::pair<std::string, size_t>> sizes = {
      {"host10", 7502},    {"host10_1c", 7547}, {"host11", 7417}, {"host11_1c", 7462}, {"host12", 7417},
      {"host12_1c", 7462}, {"host13", 7417},    {"host13_1c", 7462}, {"host14", 7325},  {"host14_1c", 7370},
      {"host15", 7325},    {"host15_1c", 7370}, {"host16", 7503},    {"host16_1c", 7547}, {"host9_6", 6594},
      {"postgresql10", 14378}, {"postgresql10_1c", 14619}, {"postgresql11", 15458}, {"postgresql11_1c", 15700},
      {"postgresql12", 15834}, {"postgresql12_1c", 16079},
      // Sizes of later versions, for the rules whose texts are given as bounds only.
      {"postgresql13", 17121}, {"postgresql14", 17550}, {"postgresql14_1c", 17704}, {"postgresql15", 17640},
      {"postgresql16", 17668},
  };
  for (const auto& [stem, size] : sizes) {
    const pb::FileDescriptor* f = File(kDir + stem + ".proto");
    if (!f) continue;
    pb::FileDescriptorProto proto;
    // CopyTo leaves JSON names out and CopyJsonNameTo adds them to a proto that already has the
    // same structure, so the order of these two calls is fixed.
    f->CopyTo(&proto);
    f->CopyJsonNameTo(&proto);
    // The file options are replaced as a whole, so the size does not depend on what this program's
    // own build puts there. The two that are set add 57 bytes to each file: 43 for the
    // 41-character Java package, 12 for the Go package, and 2 for the tag and length of the
    // options themselves.
    proto.clear_options();
    proto.mutable_options()->set_java_package("zarvok.cloud.api.mdb.postgresql.v1.config");
    proto.mutable_options()->set_go_package("postgresql");
    EXPECT_EQ(proto.SerializeAsString().size(), size) << stem;
  }
}

// Fields, value rules and enumerations of each settings message.
struct MessageCounts {
  // Registry name of the file, as HostFile or ClusterFile builds it.
  std::string file;
  std::string message;
  int fields;
  // Number of fields that carry the value option, not the number of distinct rule texts.
  int value_rules;
  // Enumerations nested in the settings message itself.
  int enums;
};

// Builds the table once, on first use, host messages first and cluster messages after them. Each
// row below reads tag, fields, value rules, enumerations, and the tag is expanded to a file name
// and a message name here so that the rows stay short.
const std::vector<MessageCounts>& Counts() {
  static const std::vector<MessageCounts> counts = [] {
    const std::vector<std::tuple<std::string, int, int, int>> host = {
        {"9_6", 55, 6, 10}, {"10", 68, 8, 10},    {"10_1C", 68, 8, 10}, {"11", 67, 8, 10}, {"11_1C", 67, 8, 10},
        {"12", 67, 8, 10},  {"12_1C", 67, 8, 10}, {"13", 67, 8, 10},    {"13_1C", 67, 8, 10}, {"14", 66, 8, 10},
        {"14_1C", 66, 8, 10}, {"15", 66, 8, 10},  {"15_1C", 66, 8, 10}, {"16", 66, 8, 11},  {"16_1C", 66, 8, 11},
    };
    const std::vector<std::tuple<std::string, int, int, int>> cluster = {
        {"9_6", 81, 16, 12},    {"10", 129, 30, 15},    {"10_1C", 131, 30, 15}, {"11", 140, 35, 15},
        {"11_1C", 142, 35, 15}, {"12", 142, 36, 16},    {"12_1C", 144, 36, 16}, {"13", 154, 47, 16},
        {"13_1C", 155, 46, 16}, {"14", 159, 49, 16},    {"14_1C", 160, 48, 16}, {"15", 160, 49, 16},
        {"15_1C", 162, 49, 16}, {"16", 160, 49, 16},    {"16_1C", 162, 49, 16},
    };
    std::vector<MessageCounts> c;
    for (const auto& [tag, fields, rules, enums] : host) {
      c.push_back({HostFile(tag), "PostgresqlHostConfig" + tag, fields, rules, enums});
    }
    for (const auto& [tag, fields, rules, enums] : cluster) {
      c.push_back({ClusterFile(tag), "PostgresqlConfig" + tag, fields, rules, enums});
    }
    return c;
  }();
  return counts;
}

// Checks each settings message against its row in Counts() and adds up pool-wide totals along the
// way. The totals tie the rows together: the host rows sum to 989 fields, and the enumeration
// counts are 152 for host and 232 for cluster, 384 in all.
TEST(PostgresqlSettingsSchemas, TotalsFromThePool) {
  int messages = 0, enums = 0, values = 0, host_fields = 0;
  for (const MessageCounts& want : Counts()) {
    const pb::FileDescriptor* f = File(want.file);
    if (!f) continue;
    EXPECT_EQ(f->package() + ".", kPackage) << want.file;
    ASSERT_GE(f->message_type_count(), 1) << want.file;
    // The settings message must be declared first in its file; a cluster file has its config set
    // as the second message. Settings() relies on the same order.
    const pb::Descriptor* d = f->message_type(0);
    EXPECT_EQ(d->name(), want.message);
    EXPECT_EQ(d->field_count(), want.fields) << want.message;
    EXPECT_EQ(d->enum_type_count(), want.enums) << want.message;
    int rules = 0;
    for (int i = 0; i < d->field_count(); ++i) {
      if (d->field(i)->options().HasExtension(zarvok::cloud::value)) ++rules;
      if (i > 0) {
        // Numbers must rise strictly in declaration order, which rules out duplicates as well as
        // fields declared out of place.
        EXPECT_LT(d->field(i - 1)->number(), d->field(i)->number()) << d->field(i)->full_name();
      }
    }
    EXPECT_EQ(rules, want.value_rules) << want.message;
    // A match at position 0 means the name starts with this prefix. Cluster names start with
    // PostgresqlConfig and so are left out of the sum.
    if (d->name().rfind("PostgresqlHostConfig", 0) == 0) host_fields += d->field_count();
    messages += f->message_type_count();
    for (int i = 0; i < d->enum_type_count(); ++i) values += d->enum_type(i)->value_count();
    enums += d->enum_type_count();
  }
  EXPECT_EQ(host_fields, 989);
  // One message in each of the 15 host files and two in each of the 15 cluster files.
  EXPECT_EQ(messages, 45);
  EXPECT_EQ(enums, 384);
  EXPECT_EQ(values, 1865);
  int files = 0;
  // Counts from the registry instead of from Counts(), so a schema registered under this directory
  // without a row in the table breaks the total. Each comparison adds 0 or 1.
  for (std::string_view name : reg::AllNames(reg::Kind::kFile)) files += name.rfind(kDir, 0) == 0;
  EXPECT_EQ(files, 30);
}

// Fills every field of a settings message with a small value of its kind.
void FillEverySetting(pb::Message& m) {
  const pb::Descriptor* d = m.GetDescriptor();
  const pb::Reflection* r = m.GetReflection();
  for (int i = 0; i < d->field_count(); ++i) {
    const pb::FieldDescriptor* f = d->field(i);
    // Repeated fields come first because a repeated enumeration also reports CPPTYPE_ENUM, and the
    // singular setter aborts on it. The branch takes for granted that a repeated setting is a list
    // of enumeration values.
    if (f->is_repeated()) {
      r->AddEnumValue(&m, f, 2);
    } else if (f->cpp_type() == pb::FieldDescriptor::CPPTYPE_ENUM) {
      // The value must not be 0: a plain enumeration field holding 0 is not written, and the
      // setting would drop out of the byte comparisons.
      r->SetEnumValue(&m, f, 1);
    } else if (f->cpp_type() == pb::FieldDescriptor::CPPTYPE_STRING) {
      r->SetString(&m, f, "x");
    } else if (f->message_type()->full_name() == "google.protobuf.BoolValue") {
      SetWrapper(m, f->name(), true);
    } else if (f->message_type()->full_name() == "google.protobuf.DoubleValue") {
      SetWrapper(m, f->name(), 0.5);
    } else {
      // Whatever remains is treated as an Int64Value. A schema that brings in another wrapper kind
      // needs a branch of its own before this one.
      SetWrapper(m, f->name(), int64_t{7});
    }
  }
}

// Pins the exact bytes of single settings and checks that they survive parsing and writing again.
// A wrapper is a length-delimited submessage: in "92 01 02 08 01", the bytes 92 01 are the varint
// 146, which is field 18 with wire type 2; 02 is the length, and 08 01 is the inner field 1
// holding 1. An enumeration is a plain varint, so "68 01" is field 13 holding 1.
TEST(PostgresqlSettingsSchemas, WireForms) {
  struct Case {
    std::string message;
    std::string field;
    int64_t value;  // an enumeration number, or a wrapper's value (bool for switches)
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"PostgresqlHostConfig16", "log_checkpoints", 1, "92 01 02 08 01"},
      {"PostgresqlHostConfig10", "log_checkpoints", 0, "9A 01 00"},  // false is present, with an empty body
      {"PostgresqlHostConfig11", "temp_file_limit", 0, "2A 00"},
      {"PostgresqlHostConfig10", "temp_file_limit", 0, "32 00"},
      {"PostgresqlHostConfig16", "effective_cache_size", 0, "AA 04 00"},
      {"PostgresqlHostConfig9_6", "effective_cache_size", 0, "BA 03 00"},
      // Number 13 carries the same values under both names.
      {"PostgresqlHostConfig16", "debug_parallel_query", 1, "68 01"},
      {"PostgresqlHostConfig15", "force_parallel_mode", 1, "68 01"},
      {"PostgresqlHostConfig10", "client_min_messages", 99, "78 63"},  // an undeclared number stays
  };
  for (const Case& c : cases) {
    auto m = New(c.message);
    const pb::FieldDescriptor* f = m->GetDescriptor()->FindFieldByName(c.field);
    ASSERT_NE(f, nullptr) << c.message << "." << c.field;
    // The one integer in a case is converted to what the field's own type needs, so the table can
    // mix enumerations, switches and numbers.
    if (f->cpp_type() == pb::FieldDescriptor::CPPTYPE_ENUM) {
      m->GetReflection()->SetEnumValue(m.get(), f, static_cast<int>(c.value));
    } else if (f->message_type()->full_name() == "google.protobuf.BoolValue") {
      SetWrapper(*m, c.field, c.value != 0);
    } else {
      SetWrapper(*m, c.field, c.value);
    }
    std::string bytes = m->SerializeAsString();
    EXPECT_EQ(Hex(bytes), c.bytes) << c.message << "." << c.field;
    auto back = New(c.message);
    // Parsing alone could succeed while dropping something, so the parsed message is written again
    // and compared with the first bytes.
    ASSERT_TRUE(back->ParseFromString(bytes));
    EXPECT_EQ(back->SerializeAsString(), bytes) << c.message << "." << c.field;
  }
}

// A 1C message holds its base version's fields under the same numbers, with
// enumerations of its own: the same settings give the same bytes.
TEST(PostgresqlSettingsSchemas, HostTwinsEncodeAlike) {
  for (const std::string& tag : Tags()) {
    if (tag.find("_1C") == std::string::npos) continue;
    // Drops the three characters of "_1C", so "10_1C" is compared with "10".
    std::string base_tag = tag.substr(0, tag.size() - 3);
    auto base = New("PostgresqlHostConfig" + base_tag);
    auto twin = New("PostgresqlHostConfig" + tag);
    FillEverySetting(*base);
    FillEverySetting(*twin);
    // Equal field counts are checked apart from the bytes, so that a mismatch is reported as a
    // missing or extra field too.
    EXPECT_EQ(base->GetDescriptor()->field_count(), twin->GetDescriptor()->field_count()) << tag;
    // Guards the comparison below, which two empty messages would pass.
    EXPECT_FALSE(base->SerializeAsString().empty());
    EXPECT_EQ(Hex(base->SerializeAsString()), Hex(twin->SerializeAsString())) << tag;
  }
}

// Returns the first message of a file, or null when the file is not registered or declares no
// message. File() has already recorded the failure in the first case; callers assert on the
// result.
const pb::Descriptor* Settings(const std::string& file) {
  const pb::FileDescriptor* f = File(file);
  return f && f->message_type_count() > 0 ? f->message_type(0) : nullptr;
}

// Each message declares its own enumerations, in an order of its own in 9.6
// and 10 and alphabetically from 11 on; the index is the enumeration's place.
TEST(PostgresqlSettingsSchemas, EnumerationsAsDeclared) {
  struct Index {
    std::string file;
    std::string kind;
    int index;
  };
  // Positions count from 0 within the settings message. They are spot checks around the places
  // where the order changes, such as BackslashQuote moving from 9 in host 10 to 0 in host 11.
  const std::vector<Index> indexes = {
      {HostFile("10"), "BackslashQuote", 9},     {HostFile("11"), "BackslashQuote", 0},
      {HostFile("10_1C"), "XmlOption", 8},       {HostFile("11"), "XmlOption", 9},
      {HostFile("16"), "XmlOption", 10},         {HostFile("9_6"), "LogLevel", 2},
      {HostFile("12"), "LogLevel", 5},           {HostFile("16_1C"), "LogLevel", 6},
      {HostFile("16"), "DebugParallelQuery", 3}, {HostFile("16"), "ForceParallelMode", 4},
      {ClusterFile("9_6"), "WalLevel", 0},       {ClusterFile("9_6"), "LogLevel", 4},
      {ClusterFile("10"), "WalLevel", 0},        {ClusterFile("10"), "LogLevel", 5},
      {ClusterFile("10"), "BackslashQuote", 12}, {ClusterFile("10"), "SharedPreloadLibraries", 14},
      {ClusterFile("11"), "WalLevel", 12},       {ClusterFile("11_1C"), "SharedPreloadLibraries", 9},
      {ClusterFile("12"), "WalLevel", 13},       {ClusterFile("12"), "PlanCacheMode", 9},
      {ClusterFile("13"), "WalLevel", 13},       {ClusterFile("16_1C"), "DebugParallelQuery", 3},
  };
  for (const Index& want : indexes) {
    const pb::Descriptor* d = Settings(want.file);
    ASSERT_NE(d, nullptr);
    const pb::EnumDescriptor* e = d->FindEnumTypeByName(want.kind);
    ASSERT_NE(e, nullptr) << d->name() << "." << want.kind;
    EXPECT_EQ(e->index(), want.index) << e->full_name();
  }
  for (const std::string& tag : Tags()) {
    // True for both "16" and "16_1C", the tags where the expectations below switch over.
    bool v16 = tag.rfind("16", 0) == 0;
    for (const std::string& file : {HostFile(tag), ClusterFile(tag)}) {
      const pb::Descriptor* d = Settings(file);
      ASSERT_NE(d, nullptr);
      const pb::EnumDescriptor* level = d->FindEnumTypeByName("LogLevel");
      ASSERT_NE(level, nullptr) << d->name();
      // LOG_LEVEL_INFO is 12, declared seventh, and only in version 16.
      EXPECT_EQ(level->FindValueByNumber(12) != nullptr, v16) << d->name();
      // Index 6 is the seventh declared value. In 16 the inserted LOG_LEVEL_INFO takes that place,
      // which was LOG_LEVEL_LOG's in the earlier versions.
      EXPECT_EQ(level->value(6)->name(), v16 ? "LOG_LEVEL_INFO" : "LOG_LEVEL_LOG") << d->name();
      const pb::EnumDescriptor* quote = d->FindEnumTypeByName("BackslashQuote");
      // The enumeration has a value named just like its prefix, so BACKSLASH_QUOTE and
      // BACKSLASH_QUOTE_ON are two separate values and must not be merged.
      EXPECT_EQ(quote->FindValueByName("BACKSLASH_QUOTE")->number(), 1) << d->name();
      EXPECT_EQ(quote->FindValueByName("BACKSLASH_QUOTE_ON")->number(), 2) << d->name();
      bool cluster = file == ClusterFile(tag);
      // The version-16 host messages still declare ForceParallelMode, with no field of it.
      EXPECT_EQ(d->FindEnumTypeByName("ForceParallelMode") != nullptr, !(v16 && cluster)) << d->name();
      EXPECT_EQ(d->FindEnumTypeByName("DebugParallelQuery") != nullptr, v16) << d->name();
      EXPECT_EQ(d->FindFieldByName("force_parallel_mode") != nullptr, !v16) << d->name();
      if (const pb::FieldDescriptor* list = d->FindFieldByName("shared_preload_libraries")) {
        EXPECT_TRUE(list->is_packed()) << d->name();
        // Descriptors are unique within a pool, so comparing pointers shows that the list uses
        // this message's own enumeration and not a same-named one of another version.
        EXPECT_EQ(list->enum_type()->containing_type(), d);
      } else {
        // Reached when the message has no preload list, which is allowed for host messages and for
        // cluster 9_6; a cluster message from 10 on without one fails here.
        EXPECT_TRUE(!cluster || tag == "9_6") << d->name();
      }
      if (cluster) {
        // A cluster file's second message is the config set. Its three fields must all have the
        // settings message of the same file as their type, so a set cannot mix versions.
        const pb::Descriptor* set = d->file()->message_type(1);
        EXPECT_EQ(set->name(), "PostgresqlConfigSet" + tag);
        ASSERT_EQ(set->field_count(), 3);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(set->field(i)->message_type(), d);
        EXPECT_EQ(set->enum_type_count(), 0);
      }
    }
  }
}

// Encodes a message as a command would print it. The encoder takes shared ownership, so it is
// handed a copy of the same dynamic type and the caller's message stays untouched. A failed
// encoding returns an empty string, so the test goes on to a readable mismatch.
std::string Print(const cli::encoder::Format& format, const pb::Message& m) {
  std::shared_ptr<pb::Message> copy(m.New());
  copy->CopyFrom(m);
  auto out = cli::encoder::Encode(format, cli::encoder::Value::Of(cli::encoder::MessagePtr(copy)));
  EXPECT_TRUE(out.ok());
  return out.ok() ? *out : "";
}

// The output formats print set settings only, under the schema names (json,
// yaml) or the JSON names (json-rest); a wrapper holding 0 or false is set,
// an undeclared enumeration number prints as the number.
TEST(PostgresqlSettingsSchemas, PrintedByTheOutputFormats) {
  auto host = New("PostgresqlHostConfig15");
  SetWrapper(*host, "shared_buffers", int64_t{0});
  SetWrapper(*host, "idle_in_transaction_session_timeout", int64_t{5});
  SetWrapper(*host, "log_checkpoints", false);
  const pb::Descriptor* d = host->GetDescriptor();
  // The enumerations are open, so reflection accepts 12 although version 15 does not declare it,
  // and the number is what gets printed.
  host->GetReflection()->SetEnumValue(host.get(), d->FindFieldByName("client_min_messages"), 12);
  host->GetReflection()->SetEnumValue(host.get(), d->FindFieldByName("xmlbinary"), 2);
  // 64-bit integers print as quoted strings, which is the protobuf JSON form. The order is that of
  // the schema and not of the calls above: log_checkpoints was set after the idle timeout but
  // prints before it.
  EXPECT_EQ(Print("json", *host), R"({
  "shared_buffers": "0",
  "client_min_messages": 12,
  "log_checkpoints": false,
  "idle_in_transaction_session_timeout": "5",
  "xmlbinary": "XML_BINARY_HEX"
}
)");
  EXPECT_EQ(Print("json-rest", *host), R"({
  "sharedBuffers": "0",
  "clientMinMessages": 12,
  "logCheckpoints": false,
  "idleInTransactionSessionTimeout": "5",
  "xmlbinary": "XML_BINARY_HEX"
}
)");
  EXPECT_EQ(Print("yaml", *host), R"(shared_buffers: "0"
client_min_messages: 12
log_checkpoints: false
idle_in_transaction_session_timeout: "5"
xmlbinary: XML_BINARY_HEX
)");

  // 12 is a value of LogLevel in version 16 only.
  auto host16 = New("PostgresqlHostConfig16");
  host16->GetReflection()->SetEnumValue(host16.get(), host16->GetDescriptor()->FindFieldByName("client_min_messages"),
                                        12);
  EXPECT_EQ(Print("json", *host16), "{\n  \"client_min_messages\": \"LOG_LEVEL_INFO\"\n}\n");

  auto set = New("PostgresqlConfigSet12");
  pb::Message* user =
      set->GetReflection()->MutableMessage(set.get(), set->GetDescriptor()->FindFieldByName("user_config"));
  const pb::FieldDescriptor* list = user->GetDescriptor()->FindFieldByName("shared_preload_libraries");
  // One zero, one declared and one undeclared value. List elements have no notion of being unset,
  // so the 0 is kept and printed by its name, unlike a singular enumeration field holding 0.
  for (int v : {0, 1, 99}) user->GetReflection()->AddEnumValue(user, list, v);
  SetWrapper(*user, "geqo_seed", 0.25);
  SetWrapper(*user, "max_stack_depth", int64_t{65536});
  // The set's two other configurations were never touched, so they do not appear at all, not even
  // as empty objects.
  EXPECT_EQ(Print("json-rest", *set), R"({
  "userConfig": {
    "sharedPreloadLibraries": [
      "SHARED_PRELOAD_LIBRARIES_UNSPECIFIED",
      "SHARED_PRELOAD_LIBRARIES_AUTO_EXPLAIN",
      99
    ],
    "maxStackDepth": "65536",
    "geqoSeed": 0.25
  }
}
)");
  EXPECT_EQ(Print("yaml", *set), R"(user_config:
  shared_preload_libraries:
    - SHARED_PRELOAD_LIBRARIES_UNSPECIFIED
    - SHARED_PRELOAD_LIBRARIES_AUTO_EXPLAIN
    - 99
  max_stack_depth: "65536"
  geqo_seed: 0.25
)");

  // What is printed parses back into the same settings.
  for (const pb::Message* m : std::vector<const pb::Message*>{host.get(), set.get()}) {
    // YAML is left out because JsonStringToMessage reads JSON. That parser accepts both spellings
    // of a field name, quoted 64-bit integers and enumeration numbers, so both JSON formats can be
    // read back.
    for (const char* format : {"json", "json-rest"}) {
      std::unique_ptr<pb::Message> back(m->New());
      ASSERT_TRUE(pb::util::JsonStringToMessage(Print(format, *m), back.get()).ok()) << format;
      EXPECT_EQ(back->SerializeAsString(), m->SerializeAsString()) << m->GetDescriptor()->name() << " " << format;
    }
  }
}

// The cluster 1C messages add two switches at numbers their base leaves free
// from 11 on, and lack max_stack_depth in 13 and 14; in 10 they renumber the
// pg_qualstats settings. Base bytes read as the twin give the base bytes back
// exactly where every base field keeps its number and kind in the twin.
TEST(PostgresqlSettingsSchemas, ClusterTwinsReadTheirBaseVersion) {
  // The flag says whether the twin gives the base bytes back unchanged with nothing left unknown.
  const std::vector<std::pair<std::string, bool>> twins = {
      {"10", false}, {"11", true}, {"12", true}, {"13", false}, {"14", false}, {"15", true}, {"16", true},
  };
  for (const auto& [tag, same] : twins) {
    auto base = New("PostgresqlConfig" + tag);
    FillEverySetting(*base);
    auto twin = New("PostgresqlConfig" + tag + "_1C");
    ASSERT_TRUE(twin->ParseFromString(base->SerializeAsString())) << tag;
    // Unknown fields are kept and written back, so equal bytes alone would not prove that the twin
    // declares every base field. Both conditions are therefore needed for a match.
    bool unknown = !twin->GetReflection()->GetUnknownFields(*twin).empty();
    EXPECT_EQ(twin->SerializeAsString() == base->SerializeAsString() && !unknown, same) << tag;
  }
  // A number the message does not declare is kept and written back.
  auto host = New("PostgresqlHostConfig10");
  // A8 03 is the varint 424, which is field 53 with wire type 0, and 01 is its value. The length
  // is passed explicitly so that the string holds exactly these three bytes.
  ASSERT_TRUE(host->ParseFromString(std::string("\xA8\x03\x01", 3)));
  EXPECT_EQ(host->GetReflection()->GetUnknownFields(*host).field_count(), 1);
  EXPECT_EQ(Hex(host->SerializeAsString()), "A8 03 01");
}

// "path: message" for every violation, in order.
std::vector<std::string> Violations(const pb::Message& m, const std::vector<std::string>& mask = {}) {
  pkg::genutil::Violations v;
  // An empty mask is passed on as null, which leaves the whole message under validation. With
  // paths given, fields outside them are not checked.
  auto root = pkg::genutil::MaskedField::Root(mask.empty() ? nullptr : pkg::genutil::Mask::FromPaths(mask));
  pkg::genutil::Validate(m, root, v);
  std::vector<std::string> out;
  // Path and text are joined into one string so that tests can compare whole vectors, which pins
  // the order and shows any extra violation.
  for (const auto& d : v.Details()) out.push_back(d.field + ": " + d.description);
  return out;
}

// What these schemas bring to the validator for the first time: negative
// lower bounds, fractional ranges, ">=0", the whole signed 64-bit range.
TEST(PostgresqlSettingsSchemas, ValueRules) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  // Every case fills in both numbers, but the field's wrapper type decides which one is used; the
  // other is ignored.
  struct Case {
    std::string message;
    std::string field;
    double fractional;  // for a DoubleValue setting
    int64_t integer;    // for an Int64Value setting
    std::string violation;  // empty: the value passes
  };
  const std::string unit = "Value must be in the range of 0 to 1";
  // The cases sit on and just past the bounds, which are inclusive: 1.0 passes a range of 0 to 1,
  // and -1 passes a range of -1 to 86400 where -2 does not. Negative zero equals 0 and passes as
  // well.
  const std::vector<Case> cases = {
      {"PostgresqlHostConfig10", "old_snapshot_threshold", 0, -1, ""},
      {"PostgresqlHostConfig10", "old_snapshot_threshold", 0, -2, "Value must be in the range of -1 to 86400"},
      {"PostgresqlConfig12", "autovacuum_vacuum_scale_factor", 1.0, 0, ""},
      {"PostgresqlConfig12", "autovacuum_vacuum_scale_factor", 1.5, 0, unit},
      {"PostgresqlConfig12", "autovacuum_vacuum_scale_factor", kNaN, 0, ""},  // compares neither below nor above
      {"PostgresqlConfig12", "autovacuum_vacuum_scale_factor", kInf, 0, unit},
      {"PostgresqlConfig12", "autovacuum_vacuum_scale_factor", -kInf, 0, unit},
      {"PostgresqlConfig12", "autovacuum_vacuum_scale_factor", -0.0, 0, ""},
      {"PostgresqlConfig12", "geqo_selection_bias", 2.0, 0, ""},
      {"PostgresqlConfig12", "geqo_selection_bias", 1.4999, 0, "Value must be in the range of 1.5 to 2"},
      {"PostgresqlConfig11", "vacuum_cleanup_index_scale_factor", 1e10, 0, ""},
      {"PostgresqlConfig11", "vacuum_cleanup_index_scale_factor", 1.0000001e10, 0,
       "Value must be in the range of 0 to 10000000000"},
      {"PostgresqlConfig13", "max_parallel_maintenance_workers", 0, kMax, ""},
      {"PostgresqlConfig13", "max_parallel_maintenance_workers", 0, -1, "Value must be greater than or equal to 0"},
      {"PostgresqlConfig13", "max_slot_wal_keep_size", 0, 2251799812636672, ""},
      {"PostgresqlConfig13", "max_slot_wal_keep_size", 0, kMin, "Value must be in the range of -1 to 2251799812636672"},
      {"PostgresqlHostConfig16", "effective_cache_size", 0, 549755813888, ""},
      {"PostgresqlHostConfig16", "effective_cache_size", 0, kMax, "Value must be in the range of 0 to 549755813888"},
      {"PostgresqlHostConfig16", "effective_cache_size", 0, kMin, "Value must be in the range of 0 to 549755813888"},
      // Its low 32 bits would be 1.
      {"PostgresqlHostConfig16", "from_collapse_limit", 0, 4294967297, "Value must be in the range of 1 to 2147483647"},
      {"PostgresqlConfig14_1C", "vacuum_failsafe_age", 0, 2147483648, "Value must be in the range of -1 to 2147483647"},
  };
  for (const Case& c : cases) {
    auto m = New(c.message);
    const pb::FieldDescriptor* f = m->GetDescriptor()->FindFieldByName(c.field);
    ASSERT_NE(f, nullptr) << c.message << "." << c.field;
    if (f->message_type()->full_name() == "google.protobuf.DoubleValue") {
      SetWrapper(*m, c.field, c.fractional);
    } else {
      SetWrapper(*m, c.field, c.integer);
    }
    std::vector<std::string> want;
    // The message holds just this one setting, so the expected list has one entry or none, and a
    // complaint about any other field fails the case.
    if (!c.violation.empty()) want.push_back(c.field + ": " + c.violation);
    EXPECT_EQ(Violations(*m), want) << c.message << "." << c.field << " " << c.fractional << " " << c.integer;
  }
}

TEST(PostgresqlSettingsSchemas, SetsAndMasks) {
  // effective_config is required in the sets of 9.6, 10 and 10 1C only.
  for (const std::string& tag : Tags()) {
    auto set = New("PostgresqlConfigSet" + tag);
    // In these versions an empty set already breaks a rule; in the later ones it passes with no
    // violations.
    bool required = tag == "9_6" || tag == "10" || tag == "10_1C";
    EXPECT_EQ(Violations(*set), required ? std::vector<std::string>{"effective_config: Field is required"}
                                         : std::vector<std::string>{})
        << tag;
  }

  auto set = New("PostgresqlConfigSet10");
  const pb::Descriptor* d = set->GetDescriptor();
  // Fetching the submessage creates it, so the set now has user_config and default_config, each
  // with one value out of range: 0 is below 1, and 11 is above 10.
  SetWrapper(*set->GetReflection()->MutableMessage(set.get(), d->FindFieldByName("user_config")),
             "autovacuum_max_workers", int64_t{0});
  SetWrapper(*set->GetReflection()->MutableMessage(set.get(), d->FindFieldByName("default_config")), "geqo_effort",
             int64_t{11});
  // Violations inside a submessage carry its field name as a path prefix. A missing required field
  // does not stop validation, so all three problems are reported in one pass.
  EXPECT_EQ(Violations(*set), (std::vector<std::string>{
                                  "effective_config: Field is required",
                                  "user_config.autovacuum_max_workers: Value must be in the range of 1 to 32",
                                  "default_config.geqo_effort: Value must be in the range of 1 to 10",
                              }));
  // A mask that leaves out effective_config leaves out its required rule too.
  EXPECT_EQ(Violations(*set, {"user_config"}),
            (std::vector<std::string>{"user_config.autovacuum_max_workers: Value must be in the range of 1 to 32"}));

  // Two bad values are set, 5000 above a limit of 2048 and -1 below 0, so that the masks below can
  // show which of them is picked out.
  auto host = New("PostgresqlHostConfig13");
  SetWrapper(*host, "backend_flush_after", int64_t{5000});
  SetWrapper(*host, "effective_cache_size", int64_t{-1});
  EXPECT_EQ(Violations(*host), (std::vector<std::string>{
                                   "backend_flush_after: Value must be in the range of 0 to 2048",
                                   "effective_cache_size: Value must be in the range of 0 to 549755813888",
                               }));
  // The mask names a setting that was never set, so neither bad value is looked at and the list is
  // empty.
  EXPECT_EQ(Violations(*host, {"shared_buffers"}), std::vector<std::string>{});
  EXPECT_EQ(Violations(*host, {"effective_cache_size"}),
            (std::vector<std::string>{"effective_cache_size: Value must be in the range of 0 to 549755813888"}));
}

}  // namespace
