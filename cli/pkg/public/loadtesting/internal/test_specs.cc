#include "cli/pkg/public/loadtesting/internal/test_specs.h"

#include <fmt/format.h>

#include "cli/pkg/framework/clierrors/clierrors.h"

namespace cli::public_::loadtesting::internal {

namespace {

using fendral::errors::Plain;
using fendral::errors::Result;

// The keys that name where a test data file comes from.
const std::vector<std::string>& allTestDataKeys() {
  static const auto* const kKeys = new std::vector<std::string>{s3fileArg, s3bucketArg};
  return *kKeys;
}

// The spec gives exactly the source keys of `keys`, and no other source key.
bool match(const keyvalue::FlagSet& fs, const std::vector<std::string>& keys) {
  if (fs.CountFlagsChanged(allTestDataKeys()) != static_cast<int>(keys.size())) return false;
  for (const auto& key : keys) {
    if (!fs.Changed(key)) return false;
  }
  return true;
}

}  // namespace

void TestData::BindFlags(std::shared_ptr<keyvalue::FlagSet> set) {
  fs = std::move(set);
  fs->StringVar(&Name, "name", "", "The name of test data object.");
  fs->StringVar(&S3Bucket, s3bucketArg, "", "Specifies the object storage bucket name where test data is stored.");
  fs->StringVar(&S3FileName, s3fileArg, "", "Specifies the file name in object storage bucket.");
}

Result<FilePointer> TestData::Parse() const {
  if (Name.empty()) return Plain("name is mandatory field");
  if (match(*fs, {s3fileArg, s3bucketArg})) {
    FilePointer pointer;
    pointer.mutable_object_storage()->set_bucket(S3Bucket);
    pointer.mutable_object_storage()->set_name(S3FileName);
    return pointer;
  }
  return Plain(fmt::format("invalid test-data format, expected (name=<name>,{}=<{}>,{}=<{}>)", s3fileArg, s3fileArg,
                           s3bucketArg, s3bucketArg));
}

void TestConfig::BindFlags(std::shared_ptr<keyvalue::FlagSet> set) {
  fs = std::move(set);
  fs->StringVar(&ConfigID, "id", "", "Specifies the id of test config to use in test.");
  fs->StringVar(&AgentID, "agent-id", "", "Specifies the ID of the load testing agent to run configuration.");
  fs->StringVar(&AgentMatchByFilter, "agent-by-filter", "",
                "Execute test on first available agent that matches filter string. As example: \n"
                "--filter='id IN (\"1\", \"2\", \"3\")' \n"
                "--filter='name contains agent AND labels.key=value1 AND labels.another-key=value2'");
  fs->BoolVar(&AgentAnonymous, "anonymous-agent", false, "Specifies that test will run on anonymous agent.");
  fs->StringArrayVar(&TestDataNames, "test-data", {},
                     "Test data to use in configuration in format test-data=name1[,test-data=name2...]");
}

Result<SingleAgentConfiguration> TestConfig::Parse(const std::map<std::string, FilePointer>& data) const {
  if (!fs->Changed("id")) return framework::clierrors::New("configuration field 'id' is mandatory");
  ORU_RETURN_IF_ERROR(fs->ExactlyOneFlagChanged({"agent-id", "agent-by-filter", "anonymous-agent"}));
  SingleAgentConfiguration config;
  auto* selector = config.mutable_agent_selector();
  if (fs->Changed("agent-id")) {
    selector->set_agent_id(AgentID);
  } else if (fs->Changed("anonymous-agent")) {
    // anonymous-agent=false passes the rule alone but asks for no agent: an
    // anonymous one is declined, and an empty filter would take any agent.
    if (!AgentAnonymous) {
      return framework::clierrors::New("configuration field 'anonymous-agent' is false, so no agent is selected");
    }
    selector->set_anonymous_agent(true);
  } else {
    selector->set_match_by_filter(AgentMatchByFilter);
  }
  for (const auto& name : TestDataNames) {
    auto it = data.find(name);
    if (it == data.end()) {
      return Plain(
          fmt::format("configuration {} uses test-data {} which is not specified in --test-data flag", ConfigID, name));
    }
    (*config.mutable_files())[name] = it->second;
  }
  config.set_config_id(ConfigID);
  return config;
}

Result<std::map<std::string, FilePointer>> TestDatas::Parse() const {
  std::map<std::string, FilePointer> out;
  for (const auto& spec : specs()) {
    ORU_ASSIGN_OR_RETURN(FilePointer pointer, spec.value->Parse());
    out[spec.value->Name] = std::move(pointer);
  }
  return out;
}

Result<std::vector<SingleAgentConfiguration>> TestConfigs::Parse(const std::map<std::string, FilePointer>& data) const {
  std::vector<SingleAgentConfiguration> out;
  for (const auto& spec : specs()) {
    ORU_ASSIGN_OR_RETURN(SingleAgentConfiguration config, spec.value->Parse(data));
    out.push_back(std::move(config));
  }
  return out;
}

}  // namespace cli::public_::loadtesting::internal
