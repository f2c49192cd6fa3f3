// Jobs of data processing clusters that run for a while in the test cloud,
// and their output, which plain resource methods cannot answer. Create keeps
// the new job in the resource store as RUNNING and answers an operation that
// is not done; the job ends, and its operation is done, once its output has
// been read to the end (or after as many polls of the operation as its script
// gives). ListLog pages a job's output one piece per reply: a page token is
// the count of pieces read, an empty one the start; a reply past the last
// piece carries the token sent while the job runs and an empty one once it
// has ended. Cancel ends a job as CANCELLED. Get and List read the store.
//
//   auto jobs = tests::testcloud::DataprocJobs::Install(*cloud);
//   jobs->ScriptNextJob({.output = {"line 1\n", "line 2\n"}});
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <grpcpp/support/status.h>

#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/dataproc/v1/job.pb.h"
#include "zarvok/cloud/operation/operation.pb.h"

namespace tests::testcloud {

struct JobScript {
  // The job's output, one ListLog page per piece.
  std::vector<std::string> output;
  // How the job ends: DONE, ERROR (its operation fails) or CANCELLED.
  zarvok::cloud::dataproc::v1::Job::Status end = zarvok::cloud::dataproc::v1::Job::DONE;
  // Polls of its operation that the job runs for; -1: until its output has
  // been read to the end (a job without output then ends at once).
  int polls = -1;
  // The log stays open after the job has ended: reads past its last piece
  // keep getting the same token.
  bool log_never_ends = false;
};

class DataprocJobs {
 public:
  // Installs the Create, Cancel and ListLog handlers of the job service and
  // an observer of the operation service's Get, which ends a job when its
  // time has come; the handlers hold the returned state.
  static std::shared_ptr<DataprocJobs> Install(TestCloud& cloud);

  // The script of the next job submitted; a job without one prints nothing
  // and ends at once.
  void ScriptNextJob(JobScript script);
  // The output of a job that the test put into the store; `complete`: the job
  // has ended, so nothing more comes.
  void SetOutput(const std::string& job_id, std::vector<std::string> output, bool complete = true);
  // The next `count` ListLog calls fail with `code` (by default one that calls
  // are not retried for).
  void FailLogReads(int count, grpc::StatusCode code = grpc::StatusCode::INTERNAL);

 private:
  struct Log {
    std::vector<std::string> pieces;
    bool complete = false;
    bool read_to_end = false;
  };
  struct Run {
    zarvok::cloud::dataproc::v1::Job job;
    JobScript script;
    int polls = 0;
    zarvok::cloud::operation::Operation op;
  };

  explicit DataprocJobs(TestCloud& cloud) : cloud_(cloud) {}
  grpc::Status Create(const RecordedCall& call, Reply& reply);
  grpc::Status Cancel(const RecordedCall& call, Reply& reply);
  grpc::Status ListLog(const RecordedCall& call, Reply& reply);
  // A poll of a job's operation: the job ends when its script says so.
  void Polled(const RecordedCall& call, Reply& reply);
  // Ends the run with `status`: the stored job takes it and the operation,
  // kept and answered, is done with the job, or failed for ERROR. mu_ is held.
  void End(Run& run, zarvok::cloud::dataproc::v1::Job::Status status);
  // The stored job of that id, if any.
  bool StoredJob(const std::string& job_id, zarvok::cloud::dataproc::v1::Job* job) const;
  void Store(const zarvok::cloud::dataproc::v1::Job& job);

  TestCloud& cloud_;
  mutable std::mutex mu_;
  std::deque<JobScript> scripts_;
  std::map<std::string, Run> runs_;                 // by job id
  std::map<std::string, std::string> run_of_op_;    // operation id -> job id
  std::map<std::string, Log> logs_;                 // by job id
  int failing_reads_ = 0;
  grpc::StatusCode failing_code_ = grpc::StatusCode::INTERNAL;
  int next_ = 1;
};

}  // namespace tests::testcloud
