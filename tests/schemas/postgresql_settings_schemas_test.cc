// The PostgreSQL settings schemas: the committed files are what their tables
// give, and every file, message, enumeration, rule and wire form is as the
// cluster and host commands and the managed service expect.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/message.h>
#include <google/protobuf/util/json_util.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/pkg/encoder/encoder.h"
#include "pkg/genutil/validate.h"
#include "pkg/protoregistry/registry.h"
#include "zarvok/cloud/validation.pb.h"

namespace {

namespace fs = std::filesystem;
namespace pb = google::protobuf;
namespace reg = pkg::protoregistry;

constexpr char kDir[] = "zarvok/cloud/mdb/postgresql/v1/config/";
constexpr char kPackage[] = "zarvok.cloud.mdb.postgresql.v1.config.";

// Version tags in file order of each family.
const std::vector<std::string>& Tags() {
  static const std::vector<std::string> tags = {"9_6", "10", "10_1C", "11", "11_1C", "12", "12_1C", "13",
                                                "13_1C", "14", "14_1C", "15", "15_1C", "16", "16_1C"};
  return tags;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string HostFile(const std::string& tag) { return kDir + std::string("host") + Lower(tag) + ".proto"; }
std::string ClusterFile(const std::string& tag) { return kDir + std::string("postgresql") + Lower(tag) + ".proto"; }

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

const pb::FileDescriptor* File(const std::string& name) {
  const pb::FileDescriptor* f = reg::FindFileByName(name);
  EXPECT_NE(f, nullptr) << name;
  return f;
}

std::unique_ptr<pb::Message> New(const std::string& message) {
  const pb::Message* prototype = reg::Prototype(kPackage + message);
  EXPECT_NE(prototype, nullptr) << message;
  return std::unique_ptr<pb::Message>(prototype->New());
}

// Sets the wrapper field `name` of `m` (present even when `v` is 0).
template <typename T>
void SetWrapper(pb::Message& m, const std::string& name, T v) {
  const pb::FieldDescriptor* f = m.GetDescriptor()->FindFieldByName(name);
  ASSERT_NE(f, nullptr) << name;
  pb::Message* w = m.GetReflection()->MutableMessage(&m, f);
  const pb::FieldDescriptor* value = w->GetDescriptor()->FindFieldByName("value");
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
  for (unsigned char c : bytes) {
    char buf[4];
    std::snprintf(buf, sizeof buf, out.empty() ? "%02X" : " %02X", c);
    out += buf;
  }
  return out;
}

TEST(PostgresqlSettingsSchemas, CommittedFilesAreWhatTheTablesGive) {
  fs::path dir = fs::path(ORU_SOURCE_DIR) / "proto" / kDir;
  fs::path out = fs::temp_directory_path() / ("settingsgen-" + std::to_string(::getpid()));
  fs::create_directories(out);
  for (const char* table : {"host.table", "cluster.table"}) {
    std::string command = std::string(ORU_SETTINGSGEN) + " " + (dir / table).string() + " " + out.string();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  std::vector<std::string> generated;
  for (const auto& entry : fs::directory_iterator(out)) {
    std::string name = entry.path().filename().string();
    generated.push_back(name);
    EXPECT_EQ(ReadFile(entry.path()), ReadFile(dir / name)) << name << " differs from what its table gives";
  }
  std::vector<std::string> committed;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() == ".proto") committed.push_back(entry.path().filename().string());
  }
  std::sort(generated.begin(), generated.end());
  std::sort(committed.begin(), committed.end());
  EXPECT_EQ(generated, committed);
  EXPECT_EQ(generated.size(), 30u);
  fs::remove_all(out);
}

// The descriptor that a file's serialized form is made of, with the file
// options of the other toolchains in place of this program's own: its length
// pins every name, number, kind, JSON name, option and enumeration.
TEST(PostgresqlSettingsSchemas, DescriptorSizes) {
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
    f->CopyTo(&proto);
    f->CopyJsonNameTo(&proto);
    proto.clear_options();
    proto.mutable_options()->set_java_package("zarvok.cloud.api.mdb.postgresql.v1.config");
    proto.mutable_options()->set_go_package("postgresql");
    EXPECT_EQ(proto.SerializeAsString().size(), size) << stem;
  }
}

struct MessageCounts {
  std::string file;
  std::string message;
  int fields;
  int value_rules;
  int enums;
};

// Fields, value rules and enumerations of each settings message.
const std::vector<MessageCounts>& Counts() {
  static const std::vector<MessageCounts> counts = [] {
    std::vector<MessageCounts> c;
    for (const std::string& tag : Tags()) {
      std::string version = tag == "9_6" ? tag : tag.substr(0, 2);
      int fields = version == "9_6" ? 55 : version == "10" ? 68 : version <= "13" ? 67 : 66;
      c.push_back({HostFile(tag), "PostgresqlHostConfig" + tag, fields, version == "9_6" ? 6 : 8,
                   version == "16" ? 11 : 10});
    }
    const std::vector<MessageCounts> cluster = {
        {"9_6", "", 81, 16, 12},   {"10", "", 129, 30, 15},   {"10_1C", "", 131, 30, 15},
        {"11", "", 140, 35, 15},   {"11_1C", "", 142, 35, 15}, {"12", "", 142, 36, 16},
        {"12_1C", "", 144, 36, 16}, {"13", "", 154, 47, 16},   {"13_1C", "", 155, 46, 16},
        {"14", "", 159, 49, 16},   {"14_1C", "", 160, 48, 16}, {"15", "", 160, 49, 16},
        {"15_1C", "", 162, 49, 16}, {"16", "", 160, 49, 16},   {"16_1C", "", 162, 49, 16},
    };
    for (MessageCounts m : cluster) {  // file holds the tag here
      c.push_back({ClusterFile(m.file), "PostgresqlConfig" + m.file, m.fields, m.value_rules, m.enums});
    }
    return c;
  }();
  return counts;
}

TEST(PostgresqlSettingsSchemas, TotalsFromThePool) {
  int messages = 0, enums = 0, values = 0, host_fields = 0;
  for (const MessageCounts& want : Counts()) {
    const pb::FileDescriptor* f = File(want.file);
    if (!f) continue;
    EXPECT_EQ(f->package() + ".", kPackage) << want.file;
    ASSERT_GE(f->message_type_count(), 1) << want.file;
    const pb::Descriptor* d = f->message_type(0);
    EXPECT_EQ(d->name(), want.message);
    EXPECT_EQ(d->field_count(), want.fields) << want.message;
    EXPECT_EQ(d->enum_type_count(), want.enums) << want.message;
    int rules = 0;
    for (int i = 0; i < d->field_count(); ++i) {
      if (d->field(i)->options().HasExtension(zarvok::cloud::value)) ++rules;
      if (i > 0) EXPECT_LT(d->field(i - 1)->number(), d->field(i)->number()) << d->field(i)->full_name();
    }
    EXPECT_EQ(rules, want.value_rules) << want.message;
    if (d->name().rfind("PostgresqlHostConfig", 0) == 0) host_fields += d->field_count();
    messages += f->message_type_count();
    for (int i = 0; i < d->enum_type_count(); ++i) values += d->enum_type(i)->value_count();
    enums += d->enum_type_count();
  }
  EXPECT_EQ(host_fields, 989);
  EXPECT_EQ(messages, 45);
  EXPECT_EQ(enums, 384);
  EXPECT_EQ(values, 1865);
  int files = 0;
  for (std::string_view name : reg::AllNames(reg::Kind::kFile)) files += name.rfind(kDir, 0) == 0;
  EXPECT_EQ(files, 30);
}

// Fills every field of a settings message with a small value of its kind.
void FillEverySetting(pb::Message& m) {
  const pb::Descriptor* d = m.GetDescriptor();
  const pb::Reflection* r = m.GetReflection();
  for (int i = 0; i < d->field_count(); ++i) {
    const pb::FieldDescriptor* f = d->field(i);
    if (f->is_repeated()) {
      r->AddEnumValue(&m, f, 2);
    } else if (f->cpp_type() == pb::FieldDescriptor::CPPTYPE_ENUM) {
      r->SetEnumValue(&m, f, 1);
    } else if (f->cpp_type() == pb::FieldDescriptor::CPPTYPE_STRING) {
      r->SetString(&m, f, "x");
    } else if (f->message_type()->full_name() == "google.protobuf.BoolValue") {
      SetWrapper(m, f->name(), true);
    } else if (f->message_type()->full_name() == "google.protobuf.DoubleValue") {
      SetWrapper(m, f->name(), 0.5);
    } else {
      SetWrapper(m, f->name(), int64_t{7});
    }
  }
}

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
    ASSERT_TRUE(back->ParseFromString(bytes));
    EXPECT_EQ(back->SerializeAsString(), bytes) << c.message << "." << c.field;
  }
}

// A 1C message holds its base version's fields under the same numbers, with
// enumerations of its own: the same settings give the same bytes.
TEST(PostgresqlSettingsSchemas, HostTwinsEncodeAlike) {
  for (const std::string& tag : Tags()) {
    if (tag.find("_1C") == std::string::npos) continue;
    std::string base_tag = tag.substr(0, tag.size() - 3);
    auto base = New("PostgresqlHostConfig" + base_tag);
    auto twin = New("PostgresqlHostConfig" + tag);
    FillEverySetting(*base);
    FillEverySetting(*twin);
    EXPECT_EQ(base->GetDescriptor()->field_count(), twin->GetDescriptor()->field_count()) << tag;
    EXPECT_FALSE(base->SerializeAsString().empty());
    EXPECT_EQ(Hex(base->SerializeAsString()), Hex(twin->SerializeAsString())) << tag;
  }
}

}  // namespace
