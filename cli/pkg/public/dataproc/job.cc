// The job subgroup: jobs are submitted and their output is followed on
// standard error while they run; their logs are read page by page.
#include <algorithm>
#include <chrono>
#include <thread>
#include <type_traits>

#include <fmt/format.h>

#include "cli/pkg/encoder/cells.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/encoder/visible_text.h"
#include "cli/pkg/flags/binding.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/dataproc/dataproc_cmd.h"
#include "cli/pkg/public/names.h"
#include "cli/pkg/resolver/arg.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "cli/pkg/resourcecmd/read_cmds.h"
#include "cli/pkg/resourcecmd/wrappers.h"
#include "sdk/gen/dataproc/dataproc.h"
#include "sdk/pkg/grpcclient/page_walk.h"
#include "sdk/sdk.h"
#include "sdk/sdkresolvers/name_kinds.h"
#include "zarvok/cloud/dataproc/v1/job_service.oru.pb.h"

namespace cli::public_::dataproc {

namespace {

namespace gp = google::protobuf;
namespace v1 = ::zarvok::cloud::dataproc::v1;
using Clock = std::chrono::steady_clock;

// Frame the job's output on standard error. TailOutput writes the start before the first content
// and the end only when the log was read to its end.
constexpr char kOutputStart[] = "======== Data Proc job output ========\n";
constexpr char kOutputEnd[] = "======== End of Data Proc job output ========\n\n";

// How often the log is read while the job runs; once the wait has ended,
// how long after an empty or failed read, and how long without new output
// before the reading gives up.
constexpr auto kTick = std::chrono::seconds(2);
constexpr auto kFinalPause = std::chrono::seconds(1);
constexpr auto kFinalLimit = std::chrono::seconds(10);

constexpr char kListLogMethod[] = DP "JobService.ListLog";

// For callers that look at the context themselves right after the pause, so whether the sleep was
// cut short need not be reported.
void SleepWithCtx(const framework::Context& ctx, Clock::duration d) { (void)ctx.Sleep(d); }

// Goes by which member of the oneof is set. A job with none of these four, including one with no
// spec at all, shows the default text, which carries the name of the Job message rather than that
// of a spec.
std::string JobType(const v1::Job& job) {
  switch (job.job_spec_case()) {
    case v1::Job::kPysparkJob:
      return "pyspark";
    case v1::Job::kSparkJob:
      return "spark";
    case v1::Job::kMapreduceJob:
      return "mapreduce";
    case v1::Job::kHiveJob:
      return "hive";
    default:
      return fmt::format("Unexpected job type: {}, ", v1::Job::descriptor()->full_name());
  }
}

// Gives v1::Job its table columns. JobCMD calls it while building the group, before a command of
// the group can have a job to print.
void RegisterTable() {
  encoder::MustRegisterTableEncoder<v1::Job>({
      {"ID", [](const v1::Job& j) { return j.id(); }},
      {"CLUSTER ID", [](const v1::Job& j) { return j.cluster_id(); }},
      {"NAME", [](const v1::Job& j) { return j.name(); }},
      {"STATUS", [](const v1::Job& j) { return j.status(); }},
      {"CREATED BY", [](const v1::Job& j) { return j.created_by(); }},
      {"CREATED AT", [](const v1::Job& j) { return encoder::PrintTimestamp(j.created_at()); }},
      {"TYPE", JobType},
  });
}

// get and cancel: a job of the cluster by its id.
rc::Kind JobKind() {
  // EachInCluster writes the cluster's id into parent_field and the job's into id_field, so both
  // must be names of fields in the Get and Cancel requests.
  return {.service = DP "JobService", .id_field = "job_id", .resource = DP "Job", .parent_field = "cluster_id"};
}

InClusterArgs JobArgs() { return {"job", "Name of the job.", "ID of the job."}; }

// job log: each job's log to standard output, page by page, until it is
// complete.
class JobLogCmd : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override { jobs_.BindFlags(fs); }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    ORU_RETURN_IF_ERROR(jobs_.Resolve(ctx, *sdk, config, args));
    auto client = sdk->Dataproc().Job();
    bool first = true;
    for (const std::string& id : jobs_.IDs()) {
      // The blank line goes before each job but the first, so it separates the logs and leaves
      // none after the last one.
      if (!first) ORU_RETURN_IF_ERROR(deps.Stdout().Write("\n"));
      first = false;
      ORU_RETURN_IF_ERROR(deps.Stdout().Write(fmt::format("# Job {}:\n", id)));
      std::string token;
      // Token and walk are made anew for each job, because a page token belongs to one log. The
      // walk remembers the tokens followed so far and refuses to go back to one of them.
      sdk::grpcclient::PageWalk walk(kListLogMethod);
      // One text, however the pages cut it.
      encoder::ReceivedStream log(deps.Stdout());
      // A cancelled context ends the reading without an error, and what has been received is still
      // flushed below.
      while (!ctx.Done()) {
        v1::ListJobLogRequest req;
        req.set_cluster_id(jobs_.ClusterID());
        req.set_job_id(id);
        req.set_page_token(token);
        ORU_ASSIGN_OR_RETURN(auto page, client.ListLog(ctx, req));
        ORU_RETURN_IF_ERROR(log.Write(page.content()));
        // No next token means the log is complete. Testing this before the comparison matters for
        // the first page, where `token` is empty too and an equal next token would pass for a
        // repeated one.
        if (page.next_page_token().empty()) break;
        // The token asked with again: no new output yet, the same page
        // after a pause. Going back to any earlier token is a loop.
        if (page.next_page_token() == token)
          SleepWithCtx(ctx, std::chrono::seconds(1));
        else
          ORU_RETURN_IF_ERROR(walk.Follow(page.next_page_token()));
        // If the replies carry the tokens "a", "a", "b" and none, the first is followed, the
        // second causes a pause of one second and the same question again, the third is followed,
        // and the fourth ends the loop.
        token = page.next_page_token();
      }
      // Writes out whatever the stream still holds back from the last page, before the next job's
      // heading.
      ORU_RETURN_IF_ERROR(log.Flush());
    }
    // The logs have been written already, so there is no value left to encode.
    return encoder::Value();
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = kListLogMethod,
             .request_fields = {"cluster_id", "job_id", "page_token"},
             .reply_fields = {"content", "next_page_token"}}};
  }

 private:
  InClusterArgs jobs_ = JobArgs();
};

// The reading of a submitted job's output beside the wait. While the wait
// runs, the log is read every 2 seconds; once it has ended, a task that has
// printed output reads on until the log is complete (at once while pages
// bring content, 1 s after an empty or failed read) but gives up after 10 s
// without new output; one that has printed nothing makes one last read,
// and when the wait ended with the job (`job_ends_with_wait`, not so with
// --async) reads on in the same way once that read brings output.
void TailOutput(const framework::Context& tail_ctx, const framework::Context& cmd_ctx, framework::Deps& deps,
                sdk::SDK& sdk, const std::string& cluster_id, const std::string& job_id, bool job_ends_with_wait,
                const std::function<void()>& stop_progress) {
  // Runs on a thread of its own beside the wait. Failures of reading become warnings and never
  // reach the command's result, which comes from the wait alone.
  auto client = sdk.Dataproc().Job();
  // Tells whether another round follows the present one. It may turn false before the last read is
  // made, since the loop looks at it only at the top.
  bool running = true;
  // Set with the first content and never cleared; it also records that the start line has been
  // written.
  bool seen = false;
  bool waited = false;   // the wait has ended
  bool read_on = false;  // after the wait, until the log is complete
  bool pause = false;    // the last read after the wait brought nothing
  // Gets its first value when the wait ends or when content comes, whichever is earlier, and is
  // read only after the wait has ended.
  Clock::time_point last_output;
  std::string token;
  sdk::grpcclient::PageWalk walk(kListLogMethod);
  // One text, however the pages cut it.
  encoder::ReceivedStream output(deps.Stderr());
  while (running) {
    if (!waited) {
      // The sleep fails when tail_ctx is cancelled, which is how the caller reports that the wait
      // has ended. The round is not cut short: control falls through to a read, so output written
      // during the last tick is still fetched.
      if (!tail_ctx.Sleep(kTick)) {
        waited = true;
        // The final limit counts from the end of the wait, not from output that may have come
        // minutes before.
        last_output = Clock::now();
        // Decides what follows if the coming read fails, because `continue` then goes straight to
        // the loop test. With output seen, the reading is tried again; with none, the loop ends
        // after that one failure.
        running = seen;
        // Kept apart from `running` for the case where the coming read brings the first output:
        // read_on then decides whether the rest of the log is fetched too.
        read_on = seen || job_ends_with_wait;
      }
    } else {
      if (Clock::now() - last_output >= kFinalLimit) {
        (void)output.Flush();
        (void)pkg::ioutil2::Warn(deps.Stderr(), "job output may be incomplete");
        // Leaves without the end line, which would claim that the log was complete; the warning
        // stands in its place.
        return;
      }
      // This pause has to use cmd_ctx. tail_ctx is cancelled by now, so a sleep on it would return
      // at once and the loop would ask without any pause.
      if (pause) SleepWithCtx(cmd_ctx, kFinalPause);
      if (cmd_ctx.Done()) return;
    }
    // The request is built anew each round, with the token as the only part that changes.
    v1::ListJobLogRequest req;
    req.set_cluster_id(cluster_id);
    req.set_job_id(job_id);
    req.set_page_token(token);
    // Also on cmd_ctx, as the reads after the wait would otherwise fail on the cancelled tail_ctx.
    auto page = client.ListLog(cmd_ctx, req);
    if (!page.ok()) {
      (void)pkg::ioutil2::Warn(deps.Stderr(), "Failed to load job output: " + page.error()->Text());
      // The token is left as it was, so the next round asks for the same page and no output is
      // lost. While the wait still runs, `pause` has no effect, because the tick alone spaces the
      // reads.
      pause = true;
      continue;
    }
    // May become empty before any output has been seen, for instance when the log has no content
    // yet. The next round then starts again from the first page.
    token = page->next_page_token();
    // Content that comes with a token already followed is the service
    // sending a page again: it is printed, but is no new output, so the
    // final limit still ends a log that would go round for ever.
    const bool repeated = !token.empty() && walk.Follow(token) != nullptr;
    // An empty page that hands back the token just used counts as repeated as well. That changes
    // nothing, since its missing content already asks for the pause.
    pause = page->content().empty() || repeated;
    if (!page->content().empty()) {
      if (!seen) {
        // Progress and job output share standard error, so progress is told to stop before the
        // start line is written.
        stop_progress();
        // Only a hint to the scheduler that gives the progress side a chance to react; it does not
        // wait for it.
        std::this_thread::yield();
        (void)deps.Stderr().Write(kOutputStart);
      }
      (void)output.Write(page->content());
      // Set even for a repeated page, since its content has been printed. Only last_output is held
      // back for such pages, so that the limit of 10 seconds keeps running.
      seen = true;
      if (!repeated) last_output = Clock::now();
    }
    // A missing token counts as the end only once output has been seen. Before that it may merely
    // mean that the job has not written anything yet.
    if (seen && token.empty()) {
      (void)output.Flush();
      (void)deps.Stderr().Write(kOutputEnd);
      running = false;
    } else if (waited) {
      // Reached after a read that did not complete the log. With nothing printed before the wait
      // ended, a first page of output continues the loop if the job ended with the wait; with
      // --async read_on is false and the loop stops here.
      running = seen && read_on;
    }
  }
}

// Submits the job and waits for its operation. When output for a user is wanted, a second thread
// follows the job's log until the wait is over.
Result<encoder::Value> CreateJobAndTailItsOutput(const framework::Context& ctx, framework::Deps& deps, sdk::SDK& sdk,
                                                 const opwait::Syncer& syncer, const v1::CreateJobRequest& request) {
  // A refused submission returns its own error. From here on the job exists, and later failures
  // speak of it by its id.
  ORU_ASSIGN_OR_RETURN(auto op, sdk.Dataproc().Job().Create(ctx, request));
  v1::CreateJobMetadata metadata;
  // The metadata is where the job's id comes from, and both the log reading and the failure
  // message below need it.
  if (!op.metadata().UnpackTo(&metadata)) {
    return framework::clierrors::New("failed to unpack the job's creation metadata");
  }
  Result<encoder::Value> result = encoder::Value();
  // Without user output the job's log is not followed, and no thread is started. Sync is called on
  // a copy because `syncer` is const here.
  if (!deps.Details().UserOutput) {
    result = opwait::Syncer(syncer).Sync(ctx, deps).Wait(op);
  } else {
    // tail_ctx is derived from ctx, so cancelling the command also ends the tail's waiting phase.
    auto [tail_ctx, cancel_tail] = ctx.WithCancel();
    // Starts from Background, so cancelling the command does not stop the progress by itself. It
    // ends through cancel_progress, called by the tail at the first output or below after the
    // join.
    auto [progress_ctx, cancel_progress] = framework::Context::Background().WithCancel();
    // The two contexts' parts are copied into the closure, while everything else is captured by
    // reference. That holds only because the thread is joined before these variables go away, so
    // no return may be added between here and the join: destroying a joinable std::thread
    // terminates the program.
    std::thread tail([&, tail_ctx = tail_ctx, cancel_progress = cancel_progress] {
      TailOutput(tail_ctx, ctx, deps, sdk, request.cluster_id(), metadata.job_id(), !syncer.Async(), cancel_progress);
    });
    opwait::Syncer copy(syncer);
    result = copy.Sync(ctx, deps, {opwait::WithProgressContext(progress_ctx)}).Wait(op);
    // The order matters. Cancelling tells the tail that the wait has ended; the join then lets it
    // read the rest of the log, which can take some seconds more; progress is stopped last, for a
    // job that printed nothing and so never stopped it.
    cancel_tail();
    tail.join();
    cancel_progress();
  }
  // A failed wait is reported by the job's id alone, and its own error text is not passed on. The
  // check comes after the join, so the job's output is already on the screen by then.
  if (!result.ok()) return framework::clierrors::Newf("Job {} failed", metadata.job_id());
  return result;
}

// What the four create commands share: the cluster, the name and the wait.
class JobCreateCmd : public framework::BindRunner, public rc::Described {
 public:
  // Fixed frame around the flags of the job type: cluster and name first, then BindJobFlags, then
  // the flags of the wait. A derived class must not reuse a name bound here.
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    flags::CommandLineFlags flags(fs);
    cluster_ = ClusterDescription().BindFlag(flags);
    fs.String(&name_, "name", "", "", "Optional job name");
    BindJobFlags(fs);
    syncer_ = opwait::Syncer::Named(DP "Job");
    syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args&) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    // The job is made from the flags before the cluster is looked up.
    v1::CreateJobRequest request;
    request.set_name(name_);
    ORU_RETURN_IF_ERROR(FillJob(request));
    std::vector<resolver::ResolverPtr> resolvers;
    // The cluster is required here: unlike in InClusterArgs, no Optional is passed.
    resolvers.push_back(cluster_->Resolver(config));
    ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, *sdk, resolvers));
    // The cluster's id can be read only once ResolveAll has run, so it is the last field to be
    // set.
    request.set_cluster_id(cluster_->ID());
    return CreateJobAndTailItsOutput(ctx, deps, *sdk, syncer_, request);
  }

  // The fills are derived from JobFields instead of being written out, so a derived class lists
  // its request paths once.
  std::vector<rc::MethodUse> Uses() const override {
    std::vector<std::string> fields = {"cluster_id", "name"};
    std::vector<std::pair<std::string, std::string>> fills = {{"name", "name"}};
    for (const std::string& f : JobFields()) {
      fields.push_back(f);
      // Each field of the job is filled by the flag of its name
      // ("spark_job.main_class" by --main-class, "hive_job.query_list.queries"
      // by --query-list).
      std::string flag = f.substr(f.find('.') + 1);
      // Cuts at the second dot: "hive_job.query_list.queries" has become "query_list.queries" and
      // now becomes "query_list", then "query-list". For "spark_job.main_class" there is no second
      // dot, so find gives npos and the whole rest stays.
      flag = flag.substr(0, flag.find('.'));
      std::replace(flag.begin(), flag.end(), '_', '-');
      fills.emplace_back(flag, f);
    }
    // Two methods are declared because Run may also read the log of the job it has created.
    return {{.method = DP "JobService.Create", .request_fields = fields, .fills = fills},
            {.method = DP "JobService.ListLog",
             .request_fields = {"cluster_id", "job_id", "page_token"},
             .reply_fields = {"content", "next_page_token"}}};
  }

 protected:
  // Called once from BindFlags, after --name is bound and before the flags of the wait.
  virtual void BindJobFlags(pkg::cmdline::FlagSet& fs) = 0;
  // Fills the submessage of one job type from the parsed flags. An error returned here ends the
  // command before the cluster is looked up, so checks on combinations of flags belong here.
  virtual Error FillJob(v1::CreateJobRequest& request) const = 0;
  // Paths in the create request, each starting with the job's submessage. The part after the first
  // dot must match a flag name with "-" written as "_", or Uses would name a flag that does not
  // exist.
  virtual std::vector<std::string> JobFields() const = 0;

  using List = std::vector<std::string>;
  using Map = std::map<std::string, std::string>;
  // Assign replaces the list's content, while insert in the overload below keeps keys already
  // present. On the newly made request both come to a plain copy.
  static void Set(gp::RepeatedPtrField<std::string>* to, const List& from) { to->Assign(from.begin(), from.end()); }
  static void Set(gp::Map<std::string, std::string>* to, const Map& from) { to->insert(from.begin(), from.end()); }
  static void ListFlag(pkg::cmdline::FlagSet& fs, List* to, const char* name, const char* usage) {
    fs.StringArray(to, name, "", {}, usage);
  }
  static void MapFlag(pkg::cmdline::FlagSet& fs, Map* to, const char* name, const char* usage) {
    fs.StringToString(to, name, "", {}, usage);
  }

 private:
  std::shared_ptr<resolver::Flag> cluster_;
  std::string name_;
  opwait::Syncer syncer_;
};

// The lists and properties of the Spark, PySpark and MapReduce jobs; the
// packages only of the first two.
struct SparkLists {
  std::vector<std::string> jar_file_uris, file_uris, archive_uris, packages, repositories, exclude_packages, args;
  std::map<std::string, std::string> properties;

  // with_packages has to agree with the value given to Paths and with the job type given to Fill.
  // Otherwise flags would be offered whose values are never sent, or fields declared that have no
  // flag.
  void BindFlags(pkg::cmdline::FlagSet& fs, bool with_packages) {
    fs.StringArray(&jar_file_uris, "jar-file-uris", "", {}, "JAR file URIs");
    fs.StringArray(&file_uris, "file-uris", "", {}, "File URIs");
    fs.StringArray(&archive_uris, "archive-uris", "", {}, "Archive URIs");
    if (with_packages) {
      fs.StringArray(&packages, "packages", "", {}, "Packages");
      fs.StringArray(&repositories, "repositories", "", {}, "Repositories");
      fs.StringArray(&exclude_packages, "exclude-packages", "", {}, "Packages to exclude");
    }
    fs.StringToString(&properties, "properties", "", {}, "Properties");
    fs.StringArray(&args, "args", "", {}, "Arguments");
  }

  template <class J>
  void Fill(J* job) const {
    job->mutable_jar_file_uris()->Assign(jar_file_uris.begin(), jar_file_uris.end());
    job->mutable_file_uris()->Assign(file_uris.begin(), file_uris.end());
    job->mutable_archive_uris()->Assign(archive_uris.begin(), archive_uris.end());
    // Decided at compile time because the MapReduce message is not expected to have the package
    // fields. With an ordinary `if` the calls below would have to compile for it too.
    if constexpr (!std::is_same_v<J, v1::MapreduceJob>) {
      job->mutable_packages()->Assign(packages.begin(), packages.end());
      job->mutable_repositories()->Assign(repositories.begin(), repositories.end());
      job->mutable_exclude_packages()->Assign(exclude_packages.begin(), exclude_packages.end());
    }
    job->mutable_properties()->insert(properties.begin(), properties.end());
    job->mutable_args()->Assign(args.begin(), args.end());
  }

  // The request paths below `job` ("spark_job").
  static std::vector<std::string> Paths(const std::string& job, bool with_packages) {
    std::vector<std::string> out;
    // Paths("mapreduce_job", false) starts with "mapreduce_job.jar_file_uris" and has five
    // entries; with packages there are eight.
    for (const char* f : {"jar_file_uris", "file_uris", "archive_uris", "properties", "args"})
      out.push_back(job + "." + f);
    if (with_packages) {
      for (const char* f : {"packages", "repositories", "exclude_packages"}) out.push_back(job + "." + f);
    }
    return out;
  }
};

// Checks nothing by itself: main class and main JAR are both sent as given, even when empty, and
// judging them is left to the service.
class SparkCreate : public JobCreateCmd {
 protected:
  void BindJobFlags(pkg::cmdline::FlagSet& fs) override {
    fs.String(&main_class_, "main-class", "", "", "Main class name");
    fs.String(&main_jar_, "main-jar-file-uri", "", "", "Mai JAR file URI");
    l_.BindFlags(fs, true);
  }
  Error FillJob(v1::CreateJobRequest& request) const override {
    // Calling the mutable accessor makes the submessage present even if no flag was given, and so
    // marks the request as a Spark job.
    auto* job = request.mutable_spark_job();
    job->set_main_jar_file_uri(main_jar_);
    job->set_main_class(main_class_);
    l_.Fill(job);
    return nullptr;
  }
  std::vector<std::string> JobFields() const override {
    auto out = SparkLists::Paths("spark_job", true);
    out.insert(out.end(), {"spark_job.main_jar_file_uri", "spark_job.main_class"});
    return out;
  }

 private:
  std::string main_class_, main_jar_;
  SparkLists l_;
};

// Like the Spark command, but with a main Python file and further Python files in place of class
// and main JAR. It does not check either of them.
class PysparkCreate : public JobCreateCmd {
 protected:
  void BindJobFlags(pkg::cmdline::FlagSet& fs) override {
    fs.String(&main_python_, "main-python-file-uri", "", "", "Main Python file URI");
    ListFlag(fs, &python_file_uris_, "python-file-uris", "Python file URIs");
    l_.BindFlags(fs, true);
  }
  Error FillJob(v1::CreateJobRequest& request) const override {
    auto* job = request.mutable_pyspark_job();
    job->set_main_python_file_uri(main_python_);
    Set(job->mutable_python_file_uris(), python_file_uris_);
    l_.Fill(job);
    return nullptr;
  }
  std::vector<std::string> JobFields() const override {
    auto out = SparkLists::Paths("pyspark_job", true);
    out.insert(out.end(), {"pyspark_job.main_python_file_uri", "pyspark_job.python_file_uris"});
    return out;
  }

 private:
  std::string main_python_;
  std::vector<std::string> python_file_uris_;
  SparkLists l_;
};

class MapreduceCreate : public JobCreateCmd {
 protected:
  void BindJobFlags(pkg::cmdline::FlagSet& fs) override {
    fs.String(&main_class_, "main-class", "", "", "Main class name");
    fs.String(&main_jar_, "main-jar-file-uri", "", "", "Mai JAR file URI");
    l_.BindFlags(fs, false);
  }
  Error FillJob(v1::CreateJobRequest& request) const override {
    auto* job = request.mutable_mapreduce_job();
    // The JAR wins when both are given, and the class is then not sent: "--main-jar-file-uri a.jar
    // --main-class B" submits only a.jar. With neither, the command fails before any lookup.
    if (!main_jar_.empty()) {
      job->set_main_jar_file_uri(main_jar_);
    } else if (!main_class_.empty()) {
      job->set_main_class(main_class_);
    } else {
      return framework::clierrors::New("Main class name or main JAR file URI must be provided");
    }
    l_.Fill(job);
    return nullptr;
  }
  std::vector<std::string> JobFields() const override {
    auto out = SparkLists::Paths("mapreduce_job", false);
    out.insert(out.end(), {"mapreduce_job.main_jar_file_uri", "mapreduce_job.main_class"});
    return out;
  }

 private:
  std::string main_class_, main_jar_;
  SparkLists l_;
};

class HiveCreate : public JobCreateCmd {
 protected:
  void BindJobFlags(pkg::cmdline::FlagSet& fs) override {
    fs.String(&query_file_, "query-file-uri", "", "", "Query file URI");
    // The flag itself is kept beside its values, so that FillJob can ask whether --query-list was
    // given at all.
    query_list_flag_ = fs.StringArray(&query_list_, "query-list", "", {}, "Query List");
    fs.Bool(&continue_on_failure_, "continue-on-failure", "", false, "Continue on query failure");
    MapFlag(fs, &script_variables_, "script-variables", "Script variables");
    MapFlag(fs, &properties_, "properties", "Properties");
    ListFlag(fs, &jar_file_uris_, "jar-file-uris", "JAR file URIs");
  }
  Error FillJob(v1::CreateJobRequest& request) const override {
    auto* job = request.mutable_hive_job();
    job->set_continue_on_failure(continue_on_failure_);
    Set(job->mutable_script_variables(), script_variables_);
    Set(job->mutable_properties(), properties_);
    Set(job->mutable_jar_file_uris(), jar_file_uris_);
    // The file wins over the list: when both are given, the queries of --query-list are not sent.
    if (!query_file_.empty()) {
      job->set_query_file_uri(query_file_);
    } else if (query_list_flag_ != nullptr && query_list_flag_->changed) {
      // Reached whenever the flag was written, whatever it holds, because the test is on `changed`
      // and not on the number of queries.
      Set(job->mutable_query_list()->mutable_queries(), query_list_);
    } else {
      // The request is partly filled by now, but JobCreateCmd::Run returns on this error and does
      // not send it.
      return framework::clierrors::New("Query file URI or query list must be provided");
    }
    return nullptr;
  }
  std::vector<std::string> JobFields() const override {
    return {"hive_job.continue_on_failure", "hive_job.script_variables", "hive_job.properties",
            "hive_job.jar_file_uris",       "hive_job.query_file_uri",   "hive_job.query_list.queries"};
  }

 private:
  std::string query_file_;
  std::vector<std::string> query_list_;
  // Null until BindJobFlags has run, hence the check before it is used. The flag set made the
  // object, and this class does not free it.
  pkg::cmdline::Flag* query_list_flag_ = nullptr;
  bool continue_on_failure_ = false;
  std::map<std::string, std::string> script_variables_, properties_;
  std::vector<std::string> jar_file_uris_;
};

}  // namespace

// Has to run before Resolve, which uses cluster_ and objects_ without checking that they were
// bound.
void InClusterArgs::BindFlags(pkg::cmdline::FlagSet& fs) {
  flags::CommandLineFlags flags(fs);
  cluster_ = ClusterDescription().BindFlag(flags);
  // Made here rather than in the constructor because the description keeps the address of
  // cluster_id_. InClusterArgs is passed by value and moved into its command after construction,
  // which would leave an earlier pointer aimed at the old object. Once this has run, the object
  // must stay where it is.
  if (!in_cluster_) in_cluster_ = InClusterDescription(kind_, name_usage_, id_usage_, &cluster_id_);
  objects_.FlagArg = in_cluster_->BindArg(flags);
}

// Runs in two stages because an object's lookup takes the cluster's id at the moment its resolver
// is made. First everything that can be refused without a lookup is refused, then the cluster is
// resolved, then the objects.
Error InClusterArgs::Resolve(const framework::Context& ctx, sdk::SDK& sdk, const config::Config& config,
                             const std::vector<std::string>& args) {
  std::vector<resolver::ResolverPtr> first;
  first.push_back(cluster_->Resolver(config, {resolver::Optional()}));
  // The objects' lookups need the cluster's id; what they refuse of their
  // names and flags is told before the cluster is looked up, by lookups of
  // a copy that are made and never run.
  resolver::MultipleObjectsArg probe{.FlagArg = objects_.FlagArg};
  ORU_RETURN_IF_ERROR(resolver::Refusals(first));
  // These resolvers are made while cluster_id_ does not yet hold the cluster's id, so they serve
  // for their refusals only and are dropped. Running them would search in the wrong place.
  ORU_RETURN_IF_ERROR(resolver::Refusals(probe.Resolver(config, args)));
  ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, sdk, first));
  // Must stand between the two ResolveAll calls, since objects_.Resolver below reads this string
  // through the pointer given to the description.
  cluster_id_ = cluster_->ID();
  return resolver::ResolveAll(ctx, sdk, objects_.Resolver(config, args));
}

std::unique_ptr<resolver::Description> InClusterDescription(const std::string& kind, std::string name_usage,
                                                            std::string id_usage, const std::string* cluster_id) {
  // Only "job" is tested for; any other kind gets the subcluster resolvers, here and for the ids
  // below. A third kind would need a branch of its own in both places.
  resolver::NameResolverConstructor by_name =
      kind == "job" ? resolver::NameResolverConstructor(sdk::sdkresolvers::DataprocJobResolver)
                    : resolver::NameResolverConstructor(sdk::sdkresolvers::DataprocSubclusterResolver);
  resolver::IDResolverConstructor by_id =
      kind == "job" ? resolver::DataprocJobArgResolver : resolver::DataprocSubclusterArgResolver;
  return std::make_unique<resolver::Description>(resolver::Description{
      .Args = resolver::SimpleArgNames(kind),
      .NameDescription = std::move(name_usage),
      .IDDescription = std::move(id_usage),
      .GetByNameResolver =
          [by_name, cluster_id](const config::Config&, std::string* out, const std::string& name) {
            // The pointer is followed on each call, not when the description is made. That is how
            // a description built while the flags are bound can still use a cluster id found much
            // later.
            return by_name(name, {sdk::sdkresolvers::ClusterID(*cluster_id), sdk::sdkresolvers::Out(out)});
          },
      .GetByIDResolver =
          [by_id, cluster_id](std::string* out, const std::string& id) {
            // An id given directly is also handed the cluster, just as a name is.
            return by_id(id, {sdk::sdkresolvers::ClusterID(*cluster_id), sdk::sdkresolvers::Out(out)});
          },
  });
}

framework::Command JobCMD() {
  // Comes first so that the columns are known before a command of this group can run.
  RegisterTable();
  const std::string flags = " [Flags...] [Global Flags...]";
  // Builds one create command. `flags` is captured by reference but read during the call itself,
  // so nothing of the closure outlives this function.
  auto create = [&](std::string verb, std::string alias, std::string help, std::shared_ptr<framework::BindRunner> r,
                    bool one_arg) {
    return Command{.use = verb + flags,
                   .aliases = {std::move(alias)},
                   .short_help = std::move(help),
                   .args = one_arg ? pkg::cmdline::MaximumNArgs(1) : pkg::cmdline::NoArgs(),
                   .bind_runner = std::move(r)};
  };
  // get and cancel go through EachInCluster with the same Kind and arguments and differ in the
  // method name and in how many arguments they take. The create commands share their running code
  // through JobCreateCmd, so what varies here is only names, help and the runner.
  return Command{
      .use = "job",
      .aliases = {"jobs", "tasks", "task"},
      .short_help = "Manage DataProc jobs.",
      .sub_commands =
          {
              Command{.use = "get <JOB-ID> [<JOB-ID>...] [Global Flags...]",
                      .short_help = "Get information about a Dataproc job.",
                      .bind_runner = EachInCluster(JobKind(), "Get", JobArgs())},
              Command{.use = "list" + flags,
                      .short_help = "List Dataproc jobs for a cluster.",
                      .args = pkg::cmdline::NoArgs(),
                      .bind_runner = rc::InOrder(rc::List(rc::Kind{.service = DP "JobService", .resource = DP "Job"},
                                                          {.items_field = "jobs",
                                                           .references = {{.description = &ClusterDescription(),
                                                                           .path = "cluster_id"}},
                                                           .paging = rc::Paging::kOnePage}),
                                                 {"cluster-id", "cluster-name"})},
              Command{.use = "log <JOB-ID> [<JOB-ID>...] [Global Flags...]",
                      .short_help = "List logs for Dataproc job.",
                      .bind_runner = std::make_shared<JobLogCmd>()},
              // The one positional argument of create-spark is accepted and not
              // read.
              create("create-spark", "submit-spark", "Create a Dataproc Spark job.", std::make_shared<SparkCreate>(),
                     true),
              create("create-pyspark", "submit-pyspark", "Create a Dataproc PySpark job.",
                     std::make_shared<PysparkCreate>(), false),
              create("create-mapreduce", "submit-mapreduce", "Create a Dataproc MapReduce job.",
                     std::make_shared<MapreduceCreate>(), false),
              create("create-hive", "submit-hive", "Create a Dataproc Hive job.", std::make_shared<HiveCreate>(),
                     false),
              Command{.use = "cancel <JOB-ID>|<JOB-NAME> [Global Flags...]",
                      .short_help = "Cancel Dataproc job.",
                      .args = pkg::cmdline::MaximumNArgs(1),
                      .bind_runner = EachInCluster(JobKind(), "Cancel", JobArgs())},
          },
  };
}

}  // namespace cli::public_::dataproc
