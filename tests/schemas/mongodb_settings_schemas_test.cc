// The MongoDB server settings schemas where the nine versions differ: the
// field numbers on the wire, the block compressor's ZSTD, what 4.2 and 5.0
// add with their rules, the enterprise groups; and the walk of a settings set.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <memory>
#include <string>
#include <vector>

#include "pkg/protoregistry/registry.h"
#include "tests/support/rule_cases.h"

namespace {

namespace pb = google::protobuf;
namespace reg = pkg::protoregistry;
using oru::testing::Violated;

constexpr char kPackage[] = "zarvok.cloud.mdb.mongodb.v1.config.";

struct Version {
  std::string suffix;    // of the top-level names: "4_4", "4_4_enterprise"
  int commit_interval;   // the journal's number
  int mongos_net;        // the mongos settings' number of `net`
  int set_parameter;     // its number in the mongod settings; 0: none
  bool from_4_2;         // index, sample-rate and network-compression settings, ZSTD
  bool snapshot_window;  // min_snapshot_history_window_in_seconds
  bool enterprise() const { return suffix.ends_with("_enterprise"); }
};

const std::vector<Version>& Versions() {
  static const std::vector<Version> rows = {
      {"3_6", 2, 1, 0, false, false},           {"4_0", 1, 1, 0, false, false},
      {"4_2", 1, 1, 4, true, false},            {"4_4", 1, 1, 4, true, false},
      {"4_4_enterprise", 1, 1, 6, true, false}, {"5_0", 1, 1, 4, true, true},
      {"5_0_enterprise", 1, 1, 6, true, true},  {"6_0", 2, 3, 4, true, true},
      {"6_0_enterprise", 2, 3, 6, true, true},
  };
  return rows;
}

const pb::Descriptor* Type(const std::string& name) {
  const pb::Descriptor* d = reg::FindMessageTypeByName(kPackage + name);
  EXPECT_NE(d, nullptr) << name;
  return d;
}

// A message of the named type read from JSON (field names of either form).
std::unique_ptr<pb::Message> FromJson(const std::string& type, const std::string& json) {
  return oru::testing::FromJson(kPackage + type, json);
}

int Number(const std::string& type, const std::string& field) {
  const pb::Descriptor* d = Type(type);
  const pb::FieldDescriptor* f = d ? d->FindFieldByName(field) : nullptr;
  return f ? f->number() : 0;
}

std::string Bytes(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out.push_back(static_cast<char>(b));
  return out;
}

// Where the versions part: the wire numbers, and what each version has.
TEST(MongodbSettingsSchemas, NumbersAndGroupsByVersion) {
  for (const Version& v : Versions()) {
    SCOPED_TRACE(v.suffix);
    const std::string mongod = "MongodConfig" + v.suffix;
    const std::string mongos = "MongosConfig" + v.suffix;

    // A journal's commit interval of 0 (an empty wrapper) and a mongos
    // connection limit of 5, as they travel.
    auto journal = FromJson(mongod, R"({"storage":{"journal":{"commitInterval":"0"}}})");
    EXPECT_EQ(journal->SerializeAsString(), Bytes({0x0a, 0x04, 0x12, 0x02, v.commit_interval << 3 | 2, 0x00}));
    auto router = FromJson(mongos, R"({"net":{"maxIncomingConnections":"5"}})");
    EXPECT_EQ(router->SerializeAsString(), Bytes({v.mongos_net << 3 | 2, 0x04, 0x0a, 0x02, 0x08, 0x05}));
    EXPECT_EQ(Number(mongod + ".Storage.Journal", "enabled"), v.suffix == "3_6" ? 1 : 0);

    EXPECT_EQ(Number(mongod, "set_parameter"), v.set_parameter);
    EXPECT_EQ(Number(mongod, "security"), v.enterprise() ? 4 : 0);
    EXPECT_EQ(Number(mongod, "audit_log"), v.enterprise() ? 5 : 0);
    if (v.set_parameter != 0) {
      const std::string sp = mongod + ".SetParameter";
      EXPECT_EQ(Number(sp, "audit_authorization_success"), v.enterprise() ? 1 : 0);
      EXPECT_EQ(Number(sp, "enable_flow_control"), v.enterprise() ? 2 : 1);
      EXPECT_EQ(Number(sp, "min_snapshot_history_window_in_seconds"),
                v.snapshot_window ? (v.enterprise() ? 3 : 2) : 0);
    }
    if (v.enterprise()) {
      EXPECT_EQ(Number(mongod + ".AuditLog", "runtime_configuration"), v.snapshot_window ? 2 : 0);
      EXPECT_EQ(Type(mongod + ".Security.KMIP")->field_count(), 5);
    }
    EXPECT_EQ(Number(mongod + ".Storage.WiredTiger", "index_config"), v.from_4_2 ? 3 : 0);
    EXPECT_EQ(Number(mongod + ".OperationProfiling", "slow_op_sample_rate"), v.from_4_2 ? 3 : 0);
    EXPECT_EQ(Number(mongos + ".Network", "compression"), v.from_4_2 ? 2 : 0);

    const pb::EnumDescriptor* block =
        reg::FindEnumTypeByName(kPackage + mongod + ".Storage.WiredTiger.CollectionConfig.Compressor");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->value_count(), v.from_4_2 ? 5 : 4);
    EXPECT_EQ(block->FindValueByName("ZSTD") != nullptr, v.from_4_2);
    for (const std::string& owner : {mongod, mongos}) {
      const pb::EnumDescriptor* network =
          reg::FindEnumTypeByName(kPackage + owner + ".Network.Compression.Compressor");
      EXPECT_EQ(network != nullptr, v.from_4_2) << owner;
      if (network != nullptr) {
        EXPECT_EQ(network->FindValueByName("SNAPPY")->number(), 1);
        EXPECT_EQ(network->FindValueByName("DISABLED")->number(), 4);
        EXPECT_EQ(network->FindValueByName("NONE"), nullptr);
      }
    }
    // The mongocfg settings are alike in every version.
    EXPECT_EQ(Type("MongoCfgConfig" + v.suffix + ".OperationProfiling")->field_count(), 2);
    EXPECT_EQ(Type("MongoCfgConfig" + v.suffix + ".Network")->field_count(), 1);

    // The rules of every version, at their paths.
    EXPECT_EQ(Violated(*journal), std::vector<std::string>{
                                      "storage.journal.commit_interval: Value must be in the range of 1 to 500"});
    EXPECT_EQ(Violated(*router), std::vector<std::string>{
                                     "net.max_incoming_connections: Value must be in the range of 10 to 16384"});
  }
}

// The rules of what 4.2 and 5.0 add, on every version that has them: a
// fractional range that a NaN passes, a list size with a test of each element
// (negative numbers fail), and the snapshot window; undeclared numbers of the
// other enumerations pass.
TEST(MongodbSettingsSchemas, RulesOfTheLaterSettings) {
  for (const Version& v : Versions()) {
    if (!v.from_4_2) continue;
    SCOPED_TRACE(v.suffix);
    const std::string mongod = "MongodConfig" + v.suffix;
    struct Case {
      std::string type, json;
      std::vector<std::string> want;
    };
    std::vector<Case> cases = {
        {mongod,
         R"({"operationProfiling":{"slowOpSampleRate":1.5},
             "net":{"compression":{"compressors":["SNAPPY",7,0,"ZLIB"]}}})",
         {"operation_profiling.slow_op_sample_rate: Value must be in the range of 0 to 1",
          "net.compression.compressors: Number of elements must be in the range of 1 to 3",
          "net.compression.compressors[1]: Invalid enum value"}},
        {mongod, R"({"operationProfiling":{"slowOpSampleRate":"NaN"},"net":{"compression":{"compressors":[]}}})",
         {"net.compression.compressors: Number of elements must be in the range of 1 to 3"}},
        {mongod, R"({"operationProfiling":{"slowOpSampleRate":-0.0,"mode":9},"net":{"compression":{}}})",
         {"net.compression.compressors: Number of elements must be in the range of 1 to 3"}},
        {mongod, R"({"operationProfiling":{"slowOpSampleRate":1},
                     "storage":{"wiredTiger":{"collectionConfig":{"blockCompressor":99}}}})",
         {}},
        {"MongosConfig" + v.suffix, R"({"net":{"compression":{"compressors":["DISABLED",-1,"SNAPPY"]}}})",
         {"net.compression.compressors[1]: Invalid enum value"}},
    };
    if (v.snapshot_window) {
      cases.push_back({mongod, R"({"setParameter":{"minSnapshotHistoryWindowInSeconds":"0","enableFlowControl":true}})",
                       {"set_parameter.min_snapshot_history_window_in_seconds: Value must be greater than 0"}});
    } else {
      cases.push_back({mongod, R"({"setParameter":{"enableFlowControl":false}})", {}});
    }
    if (v.enterprise()) {
      cases.push_back({mongod,
                       R"({"security":{"enableEncryption":true,"kmip":{"port":"70000","clientCertificate":"c"}},
                           "auditLog":{"filter":"{}"},"setParameter":{"auditAuthorizationSuccess":true}})",
                       {}});
    }
    for (const Case& c : cases) {
      auto m = FromJson(c.type, c.json);
      ASSERT_NE(m, nullptr);
      EXPECT_EQ(Violated(*m), c.want) << c.json;
    }
    // The compressors travel packed.
    auto packed = FromJson(mongod + ".Network.Compression", R"({"compressors":["SNAPPY","ZSTD"]})");
    EXPECT_EQ(packed->SerializeAsString(), Bytes({0x0a, 0x02, 0x01, 0x03}));
  }
}

// A set is walked effective, user, then default settings, each under its own
// name; a mask that names one of them with an empty sub-mask keeps that one.
TEST(MongodbSettingsSchemas, SetsWalkTheirThreeSettings) {
  const std::string bad = R"({"net":{"maxIncomingConnections":"5"}})";
  auto set = FromJson("MongosConfigSet4_0",
                      R"({"effectiveConfig":)" + bad + R"(,"userConfig":)" + bad + R"(,"defaultConfig":)" + bad + "}");
  const std::string rule = ".net.max_incoming_connections: Value must be in the range of 10 to 16384";
  EXPECT_EQ(Violated(*set),
            (std::vector<std::string>{"effective_config" + rule, "user_config" + rule, "default_config" + rule}));
  EXPECT_EQ(Violated(*set, {"user_config"}), std::vector<std::string>{"user_config" + rule});
  // The mongocfg storage has no rule: nothing below it is looked at.
  auto cfg = FromJson("MongoCfgConfigSet6_0_enterprise",
                      R"({"userConfig":{"storage":{"wiredTiger":{"engineConfig":{"cacheSizeGb":-1}}},
                          "operationProfiling":{"slowOpThreshold":"0"}}})");
  EXPECT_EQ(Violated(*cfg), std::vector<std::string>{
                                "user_config.operation_profiling.slow_op_threshold: Value must be greater than 0"});
}

}  // namespace
