// The key=value specifications of `test create`: --configuration (a stored
// configuration and the agent that runs it) and --test-data (a file in
// object storage, named for the configurations that use it).
//
//   --test-data name=ammo,s3bucket=bucket-1,s3file=ammo.txt
//   --configuration id=config-1,agent-id=agent-1,test-data=ammo
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/pkg/flags/key_value_flag.h"
#include "fendral/errors/error.h"
#include "zarvok/cloud/loadtesting/api/v1/test/file_pointer.pb.h"
#include "zarvok/cloud/loadtesting/api/v1/test/single_agent_configuration.pb.h"

namespace cli::public_::loadtesting::internal {

using FilePointer = ::zarvok::cloud::loadtesting::api::v1::test::FilePointer;
using SingleAgentConfiguration = ::zarvok::cloud::loadtesting::api::v1::test::SingleAgentConfiguration;

inline constexpr const char* testConfigsFlag = "configuration";
inline constexpr const char* testDataFlag = "test-data";
inline constexpr const char* s3fileArg = "s3file";
inline constexpr const char* s3bucketArg = "s3bucket";

struct TestData {
  std::shared_ptr<keyvalue::FlagSet> fs;
  std::string Name;
  std::string S3Bucket;
  std::string S3FileName;

  void BindFlags(std::shared_ptr<keyvalue::FlagSet> set);
  // The object-storage file; plain errors for a missing name or another
  // set of source keys.
  fendral::errors::Result<FilePointer> Parse() const;
};

struct TestConfig {
  std::shared_ptr<keyvalue::FlagSet> fs;
  std::string ConfigID;
  std::string AgentID;
  std::string AgentMatchByFilter;
  bool AgentAnonymous = false;
  std::vector<std::string> TestDataNames;

  void BindFlags(std::shared_ptr<keyvalue::FlagSet> set);
  fendral::errors::Result<SingleAgentConfiguration> Parse(const std::map<std::string, FilePointer>& data) const;
};

// Every use of the flag adds one record, in command-line order.
class TestDatas : public flags::KeyValueSpecs<TestData> {
 public:
  // Name to file; a later spec of a name replaces an earlier one.
  fendral::errors::Result<std::map<std::string, FilePointer>> Parse() const;
};

class TestConfigs : public flags::KeyValueSpecs<TestConfig> {
 public:
  fendral::errors::Result<std::vector<SingleAgentConfiguration>> Parse(
      const std::map<std::string, FilePointer>& data) const;
};

}  // namespace cli::public_::loadtesting::internal
