/*
 * Drives the status of load tests over successive Gets and serves the report tables set for them.
 * A script is tied to a test id either directly or by the Create observer, which copies the script
 * for new tests. A scripted Get then advances a counter, writes the chosen status into the cloud's
 * store and answers from there. The handlers hold only weak pointers to the shared state, so
 * scripts and reports take effect only while something else keeps that state alive.
 */
#include "tests/testcloud/loadtesting_handlers.h"

#include <algorithm>
#include <optional>

#include "tests/testcloud/fields.h"
#include "tests/testcloud/handler_sets.h"
#include "zarvok/cloud/loadtesting/api/v1/test/test.pb.h"
#include "zarvok/cloud/loadtesting/api/v1/test_service.pb.h"

namespace tests::testcloud {

namespace lt = ::zarvok::cloud::loadtesting::api::v1;

namespace {

constexpr char kTests[] = "zarvok.cloud.loadtesting.api.v1.TestService";

bool Finished(lt::test::Status s) {
  return s == lt::test::DONE || s == lt::test::FAILED || s == lt::test::STOPPED || s == lt::test::AUTOSTOPPED;
}

}  // namespace

std::shared_ptr<LoadtestingHandlers> LoadtestingHandlers::Install(TestCloud& cloud) {
  // A cloud carries one of each set from its start.
  if (auto kept = cloud.Handlers().loadtesting) return kept;
  // The constructor is private, so make_shared cannot reach it. The shared_ptr has to exist before
  // the two calls below, because they use weak_from_this().
  std::shared_ptr<LoadtestingHandlers> state(new LoadtestingHandlers(cloud));
  state->InstallTests();
  state->InstallReports();
  return state;
}

void LoadtestingHandlers::ScriptTest(const std::string& test_id, Script script) {
  std::lock_guard lock(mu_);
  // Replaces an earlier script but leaves the Get count alone: a test already read twice under a
  // script goes on at position 2 of the new one.
  scripts_[test_id] = std::move(script);
}

void LoadtestingHandlers::ScriptNewTests(Script script) {
  std::lock_guard lock(mu_);
  new_tests_ = std::make_unique<Script>(std::move(script));
}

void LoadtestingHandlers::SetReport(const std::string& test_id, lt::GetTableReportResponse report) {
  std::lock_guard lock(mu_);
  reports_[test_id] = std::move(report);
}

void LoadtestingHandlers::InstallTests() {
  std::weak_ptr<LoadtestingHandlers> weak = weak_from_this();
  // A test made while a script for new tests is set follows that script.
  cloud_.AddObserver(std::string("/") + kTests + "/Create", [weak](const RecordedCall&, Reply& reply,
                                                                   grpc::Status& status) {
    auto self = weak.lock();
    if (!self || !status.ok() || reply.messages.empty()) return;
    zarvok::cloud::operation::Operation op;
    op.CopyFrom(*reply.messages.front());
    lt::test::Test test;
    if (!op.response().UnpackTo(&test)) return;
    std::lock_guard lock(self->mu_);
    // Each test gets its own copy, so a later ScriptNewTests changes only tests made after it. A
    // script already set for this id stays.
    if (self->new_tests_ && !self->scripts_.count(test.id())) self->scripts_[test.id()] = *self->new_tests_;
  });
  cloud_.SetHandler(std::string("/") + kTests + "/Get", [weak](const RecordedCall& call, Reply& reply) {
    auto self = weak.lock();
    const auto req = RequestAs<lt::GetTestRequest>(call.request());
    std::optional<lt::test::Status> status;
    if (self) {
      std::lock_guard lock(self->mu_);
      auto it = self->scripts_.find(req.test_id());
      if (it != self->scripts_.end()) {
        const int n = self->gets_[req.test_id()]++;
        const Script& script = it->second;
        if (n < script.not_found_first) return grpc::Status(grpc::StatusCode::NOT_FOUND, "test not found");
        if (!script.statuses.empty()) {
          // With not_found_first 2 and three statuses, Gets 0 and 1 answer NOT_FOUND, Gets 2, 3
          // and 4 take steps 0, 1 and 2, and Get 5 stays at step 2.
          const size_t step = std::min<size_t>(n - script.not_found_first, script.statuses.size() - 1);
          status = script.statuses[step];
        }
      }
    }
    if (status && self) {
      // mu_ is already released here and the status is a copy, so a script replaced meanwhile does
      // no harm.
      self->cloud_.Change(kTests, req.test_id(), [&](google::protobuf::Message* m) {
        auto* summary = static_cast<lt::test::Test*>(m)->mutable_summary();
        summary->set_status(*status);
        summary->set_is_finished(Finished(*status));
      });
    }
    return self ? self->cloud_.AnswerFromStore(call.method, call, reply) : grpc::Status::OK;
  });
}

void LoadtestingHandlers::InstallReports() {
  std::weak_ptr<LoadtestingHandlers> weak = weak_from_this();
  cloud_.SetHandler("/zarvok.cloud.loadtesting.api.v1.ReportService/GetTable",
                    [weak](const RecordedCall& call, Reply& reply) {
                      auto self = weak.lock();
                      const auto req = RequestAs<lt::GetTableReportRequest>(call.request());
                      if (!self) return grpc::Status(grpc::StatusCode::UNAVAILABLE, "gone");
                      std::lock_guard lock(self->mu_);
                      auto it = self->reports_.find(req.test_id());
                      if (it == self->reports_.end()) {
                        return grpc::Status(grpc::StatusCode::NOT_FOUND, "report of test " + req.test_id());
                      }
                      reply.Add()->CopyFrom(it->second);
                      return grpc::Status::OK;
                    });
}

}  // namespace tests::testcloud
