/*
 * Runs scripted jobs whose state lives both in the cloud's store and in the maps here, guarded by
 * one mutex. Create takes the next script, stores the job and keeps its operation; ListLog notes
 * when the last piece has been served; the observer of operation polls then decides whether the
 * job ends. Reading the log does not end a job by itself: a client has to poll the operation
 * afterwards. Runs finish through End, so that stored job, log and operation change together.
 */
#include "tests/testcloud/dataproc_jobs.h"

#include <ctime>
#include <utility>

#include "tests/testcloud/fields.h"
#include "tests/testcloud/handler_sets.h"
#include "tests/testcloud/operations.h"
#include "zarvok/cloud/dataproc/v1/job_service.pb.h"

namespace tests::testcloud {

namespace dp = zarvok::cloud::dataproc::v1;
namespace gp = google::protobuf;

namespace {

constexpr char kJobService[] = "zarvok.cloud.dataproc.v1.JobService";
constexpr char kOperationService[] = "zarvok.cloud.operation.OperationService";
constexpr char kCreate[] = "/zarvok.cloud.dataproc.v1.JobService/Create";
constexpr char kCancel[] = "/zarvok.cloud.dataproc.v1.JobService/Cancel";
constexpr char kListLog[] = "/zarvok.cloud.dataproc.v1.JobService/ListLog";
constexpr char kGetOperation[] = "/zarvok.cloud.operation.OperationService/Get";

void Now(gp::Timestamp* at) { at->set_seconds(std::time(nullptr)); }

bool Ended(dp::Job::Status status) {
  return status == dp::Job::DONE || status == dp::Job::ERROR || status == dp::Job::CANCELLED;
}

// The count of pieces a page token stands for; false for a token that is no count.
bool PiecesRead(const std::string& token, size_t* read) {
  *read = 0;
  for (char c : token) {
    // The limit is tested before each digit is added, so the count reaches 10000009 at most and
    // cannot overflow. An empty token gives 0.
    if (c < '0' || c > '9' || *read > 1000000) return false;
    *read = *read * 10 + static_cast<size_t>(c - '0');
  }
  return true;
}

}  // namespace

std::shared_ptr<DataprocJobs> DataprocJobs::Install(TestCloud& cloud) {
  // A cloud carries one of each set from its start.
  if (auto kept = cloud.Handlers().dataproc_jobs) return kept;
  std::shared_ptr<DataprocJobs> self(new DataprocJobs(cloud));
  cloud.SetHandler(kCreate, [self](const RecordedCall& call, Reply& reply) { return self->Create(call, reply); });
  cloud.SetHandler(kCancel, [self](const RecordedCall& call, Reply& reply) { return self->Cancel(call, reply); });
  cloud.SetHandler(kListLog, [self](const RecordedCall& call, Reply& reply) { return self->ListLog(call, reply); });
  cloud.AddObserver(kGetOperation, [self](const RecordedCall& call, Reply& reply, grpc::Status& status) {
    if (status.ok()) self->Polled(call, reply);
  });
  return self;
}

void DataprocJobs::ScriptNextJob(JobScript script) {
  std::lock_guard lock(mu_);
  scripts_.push_back(std::move(script));
}

void DataprocJobs::SetOutput(const std::string& job_id, std::vector<std::string> output, bool complete) {
  std::lock_guard lock(mu_);
  // Replaces the whole entry, so read_to_end starts again as false.
  logs_[job_id] = Log{.pieces = std::move(output), .complete = complete};
}

void DataprocJobs::FailLogReads(int count, grpc::StatusCode code) {
  std::lock_guard lock(mu_);
  failing_reads_ = count;
  failing_code_ = code;
}

bool DataprocJobs::StoredJob(const std::string& job_id, dp::Job* job) const {
  auto stored = cloud_.Find(kJobService, job_id);
  if (stored == nullptr) return false;
  job->CopyFrom(*stored);
  return true;
}

void DataprocJobs::Store(const dp::Job& job) {
  cloud_.Change(kJobService, job.id(), [&](gp::Message* stored) { stored->CopyFrom(job); });
}

// Changes the job and the operation already kept in the cloud, so both must be there before the
// call. It takes no lock itself, since its callers hold mu_, which is not recursive.
void DataprocJobs::End(Run& run, dp::Job::Status status) {
  run.job.set_status(status);
  Now(run.job.mutable_finished_at());
  Store(run.job);
  // With log_never_ends the log stays incomplete, and ListLog goes on handing out a token after
  // the job has ended.
  logs_[run.job.id()].complete = !run.script.log_never_ends;
  run.op.set_done(true);
  run.op.clear_response();
  if (status == dp::Job::ERROR) {
    run.op.mutable_error()->set_code(grpc::StatusCode::FAILED_PRECONDITION);
    run.op.mutable_error()->set_message("job " + run.job.id() + " failed");
  } else {
    run.op.mutable_response()->PackFrom(run.job);
  }
  cloud_.Change(kOperationService, run.op.id(), [&](gp::Message* kept) { kept->CopyFrom(run.op); });
}

grpc::Status DataprocJobs::Create(const RecordedCall& call, Reply& reply) {
  auto request = RequestAs<dp::CreateJobRequest>(call.request());
  std::lock_guard lock(mu_);
  Run run;
  if (!scripts_.empty()) {
    run.script = std::move(scripts_.front());
    scripts_.pop_front();
  }
  dp::Job& job = run.job;
  dp::Job seen;
  std::string id;
  // Skips ids that a test has already put into the store: with "job-1" seeded, the first job
  // created here is "job-2".
  do {
    id = "job-" + std::to_string(next_++);
  } while (runs_.count(id) || StoredJob(id, &seen));
  // Copied before the id, status and times are set, so that the values given here win.
  CopySameNamedFields(request, &job);
  job.set_id(id);
  job.set_status(dp::Job::RUNNING);
  Now(job.mutable_created_at());
  Now(job.mutable_started_at());
  cloud_.Put(kJobService, std::make_unique<dp::Job>(job));
  logs_[id] = Log{.pieces = run.script.output};

  // The operation is filled first and then reopened without a response, because the job still
  // runs.
  FillHandlerOperation(kCreate, request, &job, "", &run.op);
  run.op.set_done(false);
  run.op.clear_response();
  cloud_.KeepOperation(kJobService, id, &run.op);
  // Comes after the job, its log and its operation are kept, as End updates all three. Polls of 0
  // end the job now, and so does -1 without output; -1 with output waits for the reader, and 2
  // waits for the second poll.
  if (run.script.polls == 0 || (run.script.polls < 0 && run.script.output.empty())) End(run, run.script.end);
  reply.Add()->CopyFrom(run.op);
  // Must precede the move of `run` below, which takes the operation id with it.
  run_of_op_[run.op.id()] = id;
  runs_[id] = std::move(run);
  return grpc::Status::OK;
}

grpc::Status DataprocJobs::Cancel(const RecordedCall& call, Reply& reply) {
  auto request = RequestAs<dp::CancelJobRequest>(call.request());
  std::lock_guard lock(mu_);
  dp::Job job;
  if (auto it = runs_.find(request.job_id()); it != runs_.end()) {
    // A run that has already ended keeps its status, so cancelling a DONE job answers with the job
    // still DONE.
    if (!it->second.op.done()) End(it->second, dp::Job::CANCELLED);
    job = it->second.job;
  } else if (StoredJob(request.job_id(), &job)) {
    if (!Ended(job.status())) {
      job.set_status(dp::Job::CANCELLED);
      Store(job);
    }
  } else {
    return {grpc::StatusCode::NOT_FOUND, "Job " + request.job_id() + " not found"};
  }
  gp::Message* op = reply.Add();
  FillHandlerOperation(kCancel, request, &job, "", op);
  cloud_.KeepOperation(kJobService, job.id(), op);
  return grpc::Status::OK;
}

grpc::Status DataprocJobs::ListLog(const RecordedCall& call, Reply& reply) {
  auto request = RequestAs<dp::ListJobLogRequest>(call.request());
  std::lock_guard lock(mu_);
  // Checked before the job is looked up, so a failing read leaves the log's state alone and hits
  // unknown jobs too.
  if (failing_reads_ > 0) {
    --failing_reads_;
    return {failing_code_, "injected failure"};
  }
  auto it = logs_.find(request.job_id());
  if (it == logs_.end()) {
    // A stored job whose output nobody set has printed nothing.
    dp::Job job;
    if (!StoredJob(request.job_id(), &job)) return {grpc::StatusCode::NOT_FOUND, "Job " + request.job_id() + " not found"};
    it = logs_.emplace(request.job_id(), Log{.complete = true}).first;
  }
  Log& log = it->second;
  size_t read = 0;
  // A token equal to the number of pieces is valid: it is how a reader waits at the end for more.
  if (!PiecesRead(request.page_token(), &read) || read > log.pieces.size()) {
    return {grpc::StatusCode::INVALID_ARGUMENT, "invalid page token " + request.page_token()};
  }
  dp::ListJobLogResponse out;
  // With two pieces and a running job, an empty token gets piece 0 and token "1"; "1" gets piece
  // 1, marks the log read and returns "2"; "2" gets no content and "2" again. Once the log is
  // complete, "2" gets an empty token.
  if (read < log.pieces.size()) {
    out.set_content(log.pieces[read]);
    const bool last = read + 1 == log.pieces.size();
    if (last) log.read_to_end = true;
    if (!(last && log.complete)) out.set_next_page_token(std::to_string(read + 1));
  } else {
    log.read_to_end = true;
    if (!log.complete) out.set_next_page_token(std::to_string(read));
  }
  reply.Add()->CopyFrom(out);
  return grpc::Status::OK;
}

void DataprocJobs::Polled(const RecordedCall& call, Reply& reply) {
  std::lock_guard lock(mu_);
  auto op = run_of_op_.find(StringField(call.request(), "operation_id"));
  // Polls of operations that belong to no job run here pass through unchanged.
  if (op == run_of_op_.end() || reply.messages.empty()) return;
  Run& run = runs_.at(op->second);
  if (run.op.done()) return;
  ++run.polls;
  const bool read = logs_[op->second].read_to_end;
  if (run.script.polls >= 0 ? run.polls >= run.script.polls : read) {
    End(run, run.script.end);
    // The reply was filled before the job ended, so it is overwritten to let this same poll see
    // the finished operation.
    reply.messages.front()->CopyFrom(run.op);
  }
}

}  // namespace tests::testcloud
