// The log streams of the test cloud: a `StreamLogs` method of any service
// answered from records a test seeds per resource (a cluster), one row per
// method. The request and record types come from the method by reflection:
// the request's first "..._id" string names the resource, and its
// `record_token`, `from_time` (inclusive), `to_time` (exclusive),
// `service_type` (unspecified: every record) and `column_filter` are honoured
// where it has them; each reply carries one record (its first message field,
// with the time in the record's first Timestamp and the columns in its first
// string map) and, in its first string field, the token that resumes after
// it: the count of the resource's records up to and including that one.
//
//   cloud->Logs().Seed(kStreamLogs, "cluster-1", {{.seconds = 100, .columns = {{"message", "ready"}}}});
//   cloud->Logs().BreakAfter(kStreamLogs, "cluster-1", 2, grpc::Status(grpc::StatusCode::UNAVAILABLE, "gone"));
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <grpcpp/support/status.h>

#include "tests/testcloud/test_cloud.h"

namespace tests::testcloud {

// A method whose log stream the cloud serves: "package.Service.StreamLogs",
// and the unary list of the same records ("package.Service.ListLogs"): the
// request's filters as the stream's, a page of records by page_size and
// page_token (an offset among the records that pass), next_page_token when
// more follow. A service with a list alone names only `list`, and its
// records are seeded under that name.
struct LogStreamRow {
  std::string_view method;
  std::string_view list = {};
};

// One seeded record.
struct LogEntry {
  int64_t seconds = 0;
  int32_t nanos = 0;
  // The name of the request's service-type value the record belongs to
  // ("POSTGRESQL"); empty: any.
  std::string service_type;
  std::map<std::string, std::string> columns;
};

class LogStreams {
 public:
  // Serves the method of each row on `cloud`, which must outlive the handlers.
  void Install(TestCloud& cloud, std::span<const LogStreamRow> rows);

  // `method` is a row's "package.Service.StreamLogs" (its list where it has no stream).
  void Seed(std::string_view method, const std::string& resource_id, std::vector<LogEntry> entries);
  void Append(std::string_view method, const std::string& resource_id, LogEntry entry);
  // The next stream of the resource ends with `status` once it has sent `n`
  // records (the one after it runs normally).
  void BreakAfter(std::string_view method, const std::string& resource_id, int n, grpc::Status status);
  // A stream of the resource without `to_time` stays open after the last
  // record, sending the records appended, until the client cancels.
  void Follow(std::string_view method, const std::string& resource_id, bool on = true);

 private:
  struct Records {
    std::vector<LogEntry> entries;
    bool follow = false;
    std::optional<std::pair<int, grpc::Status>> break_after;
  };
  grpc::Status Stream(const std::string& method, const RecordedCall& call, StreamWriter& out);
  grpc::Status List(const std::string& method, const RecordedCall& call, Reply& reply);

  std::mutex mu_;
  std::map<std::pair<std::string, std::string>, Records> records_;  // by method and resource id
};

}  // namespace tests::testcloud
