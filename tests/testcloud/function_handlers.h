// The serverless function service beyond plain CRUD, as the test cloud keeps
// it: versions per function (made from any package source, "$latest" moving
// to the newest, tags set and removed, each tag's history recorded), the
// runtimes, and the scaling policies of a function's tags. Functions
// themselves and their operations are the store's (these methods' operations
// are kept there too, under the function), their access bindings the
// access-binding table's.
//
//   auto functions = tests::testcloud::FunctionHandlers::Install(*cloud);
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/serverless/functions/v1/function_service.pb.h"

namespace tests::testcloud {

class FunctionHandlers : public std::enable_shared_from_this<FunctionHandlers> {
 public:
  using Version = ::zarvok::cloud::serverless::functions::v1::Version;
  using TagRecord =
      ::zarvok::cloud::serverless::functions::v1::ListFunctionTagHistoryResponse::FunctionTagHistoryRecord;

  static std::shared_ptr<FunctionHandlers> Install(TestCloud& cloud);

  // The runtimes ListRuntimes names.
  static const std::vector<std::string>& Runtimes();
  // A version as if created: "$latest" and the version's own tags move to it.
  void PutVersion(const Version& version);
  // The versions kept, in the order they were made.
  std::vector<Version> Versions() const;
  std::vector<TagRecord> TagHistory() const;

 private:
  explicit FunctionHandlers(TestCloud& cloud) : cloud_(cloud) {}
  void InstallVersions();
  void InstallTags();
  void InstallScalingPolicies();
  // Whether the store holds the function; mu_ need not be held.
  bool FunctionExists(const std::string& id) const;
  std::string FolderOf(const std::string& function_id) const;
  // Points `tag` of the function at the version, closing its record at the
  // version it left; mu_ is held.
  void MoveTag(const std::string& function_id, const std::string& tag, Version* to);
  void CloseRecord(const std::string& function_id, const std::string& tag);
  Version* FindVersion(const std::string& id);

  TestCloud& cloud_;
  mutable std::mutex mu_;
  std::vector<Version> versions_;
  std::vector<TagRecord> history_;
  std::vector<::zarvok::cloud::serverless::functions::v1::ScalingPolicy> policies_;
  int next_ = 1;
};

}  // namespace tests::testcloud
