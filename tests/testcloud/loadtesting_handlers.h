// The load-testing services beyond plain CRUD, as the test cloud keeps them:
// tests whose status moves on over successive Gets (a script per test, or
// one for every test made after it is set), optionally answering NOT_FOUND
// at first as a test not yet visible does, and the report tables of tests.
// Agents, configurations and tests themselves are the store's.
//
//   auto lt = LoadtestingHandlers::Install(*cloud);
//   lt->ScriptNewTests({.statuses = {CREATED, RUNNING, DONE}});
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/loadtesting/api/v1/report_service.pb.h"
#include "zarvok/cloud/loadtesting/api/v1/test/status.pb.h"

namespace tests::testcloud {

class LoadtestingHandlers : public std::enable_shared_from_this<LoadtestingHandlers> {
 public:
  using Status = ::zarvok::cloud::loadtesting::api::v1::test::Status;

  // What the Gets of one test answer: NOT_FOUND to the first
  // `not_found_first`, then the statuses in turn, the last one from then on.
  // A test in DONE, FAILED, STOPPED or AUTOSTOPPED is finished.
  struct Script {
    int not_found_first = 0;
    std::vector<Status> statuses;
  };

  static std::shared_ptr<LoadtestingHandlers> Install(TestCloud& cloud);

  void ScriptTest(const std::string& test_id, Script script);
  // The script of every test without its own.
  void ScriptNewTests(Script script);
  void SetReport(const std::string& test_id, ::zarvok::cloud::loadtesting::api::v1::GetTableReportResponse report);

 private:
  explicit LoadtestingHandlers(TestCloud& cloud) : cloud_(cloud) {}
  void InstallTests();
  void InstallReports();

  TestCloud& cloud_;
  std::mutex mu_;
  std::map<std::string, Script> scripts_;
  std::map<std::string, int> gets_;  // by test id
  std::unique_ptr<Script> new_tests_;
  std::map<std::string, ::zarvok::cloud::loadtesting::api::v1::GetTableReportResponse> reports_;
};

}  // namespace tests::testcloud
