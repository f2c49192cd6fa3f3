// The test commands beyond the shared rows: create (with --wait), wait and
// the report table.
#include <chrono>
#include <memory>

#include "cli/pkg/argname/arg_name.h"
#include "cli/pkg/flags/key_value_flag.h"
#include "cli/pkg/flags/string_map.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/keyvalue/values.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/loadtesting/commands.h"
#include "cli/pkg/public/loadtesting/internal/test_specs.h"
#include "cli/pkg/public/loadtesting/internal/waiter.h"
#include "cli/pkg/resolver/arg.h"
#include "cli/pkg/resourcecmd/described.h"
#include "sdk/gen/loadtesting/loadtesting.h"
#include "sdk/sdk.h"
#include "zarvok/cloud/loadtesting/api/v1/report_service.oru.pb.h"
#include "zarvok/cloud/loadtesting/api/v1/test_service.oru.pb.h"

namespace cli::public_::loadtesting {

namespace {

namespace lt = ::zarvok::cloud::loadtesting::api::v1;
namespace rc = resourcecmd;
using fendral::errors::Error;
using fendral::errors::Result;

constexpr const char* kTestService = "zarvok.cloud.loadtesting.api.v1.TestService";
constexpr const char* kIdleUsage = "The timeout to interrupt the command if test is stuck.";

// The idle time-out flag of the waits, 300 seconds unless given; an empty
// value is no duration.
class IdleTimeout {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs, std::string_view name, std::string_view usage) {
    fs.Var(std::make_shared<keyvalue::DurationValue>(&value_), name, "", usage);
  }
  std::chrono::nanoseconds Value() const { return value_; }

 private:
  std::chrono::nanoseconds value_ = std::chrono::seconds(300);
};

// Follows the test through the waiter; the result is the test it ends with.
Result<encoder::Value> WaitForTest(const framework::Context& ctx, framework::Deps& deps, const std::string& id,
                                   std::chrono::nanoseconds idle) {
  internal::TestWaiter waiter(ctx, deps, id, {internal::WithMaxIdleTimeout(idle)});
  ORU_ASSIGN_OR_RETURN(internal::Test test, waiter.Wait());
  return encoder::Value::Of(test);
}

class LoadTestCreate : public framework::BindRunner, public rc::Described {
 public:
  LoadTestCreate() : syncer_(opwait::Syncer::Named("zarvok.cloud.loadtesting.api.v1.test.Test")) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    name_.BindFlags(fs, "A name of the load test.");
    fs.String(&description_, "description", "", "", "A descriptions of the test.");
    flags::StringMapsVar(fs, &tags_, "labels", {}, "Labels of the test.");
    flags::KeyValueFlagSetVar(fs, configs_, internal::testConfigsFlag, "Load test configuration.");
    flags::KeyValueFlagSetVar(fs, data_, internal::testDataFlag,
                              "Test data sources in format name=<name>,s3file=<s3file-name>,s3bucket=<s3bucket-name>");
    idle_.BindFlags(fs, "wait-idle-timeout",
                    "The timeout to interrupt the command if test is stuck. Works only if --wait flag is set.");
    fs.Bool(&wait_, "wait", "", false, "Wait until test is finished");
    syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    // The operation's id is no test id: the waiter would poll it as one
    // until the polls failed.
    if (wait_ && syncer_.Async()) return framework::clierrors::New("--wait cannot be used together with --async");
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    ORU_RETURN_IF_ERROR(name_.Parse(args));
    lt::CreateTestRequest request;
    request.set_folder_id(config.FolderID);
    auto* details = request.mutable_test_details();
    details->set_name(name_.Value());
    details->set_description(description_);
    for (const auto& labels : tags_) {
      for (const auto& [key, value] : labels) {
        auto* tag = details->add_tags();
        tag->set_key(key);
        tag->set_value(value);
      }
    }
    if (!fs_->Changed(internal::testConfigsFlag)) {
      return framework::clierrors::New("at least one configuration must be specified.");
    }
    ORU_ASSIGN_OR_RETURN(auto data, data_->Parse());
    ORU_ASSIGN_OR_RETURN(auto configurations, configs_->Parse(data));
    for (auto& c : configurations) *request.add_configurations() = std::move(c);

    ORU_ASSIGN_OR_RETURN(encoder::Value created,
                         syncer_.Sync(ctx, deps).Wait(sdk->Loadtesting().Test().Create(ctx, request)));
    if (!wait_ || !created.message()) return created;
    const auto* message = created.message().get();
    const auto* id_field = message->GetDescriptor()->FindFieldByName("id");
    if (id_field == nullptr || id_field->type() != google::protobuf::FieldDescriptor::TYPE_STRING ||
        message->GetReflection()->GetString(*message, id_field).empty()) {
      return created;
    }
    return WaitForTest(ctx, deps, message->GetReflection()->GetString(*message, id_field), idle_.Value());
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = std::string(kTestService) + ".Create",
             .request_fields = {"folder_id", "configurations", "test_details.name", "test_details.description",
                                "test_details.tags"}},
            {.method = std::string(kTestService) + ".Get", .request_fields = {"test_id"}, .reply_fields = {"summary"}}};
  }

 private:
  pkg::cmdline::FlagSet* fs_ = nullptr;
  argname::ArgName name_;
  std::string description_;
  std::vector<flags::StringMap> tags_;
  std::shared_ptr<internal::TestConfigs> configs_ = std::make_shared<internal::TestConfigs>();
  std::shared_ptr<internal::TestDatas> data_ = std::make_shared<internal::TestDatas>();
  bool wait_ = false;
  IdleTimeout idle_;
  opwait::Syncer syncer_;
};

// One test named by --id or the first positional argument.
class OneTestCmd : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override { test_ = LoadtestingTestDescription().BindNamelessArg(fs); }

 protected:
  Result<std::string> TestID(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    std::vector<resolver::ResolverPtr> one;
    one.push_back(test_->Resolver(args));
    ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, *sdk, one));
    return test_->ID();
  }

 private:
  std::shared_ptr<resolver::NamelessArg> test_;
};

class LoadTestWait : public OneTestCmd {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    OneTestCmd::BindFlags(fs);
    idle_.BindFlags(fs, "idle-timeout", kIdleUsage);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(std::string id, TestID(ctx, deps, args));
    return WaitForTest(ctx, deps, id, idle_.Value());
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = std::string(kTestService) + ".Get", .request_fields = {"test_id"}, .reply_fields = {"summary"}}};
  }

 private:
  IdleTimeout idle_;
};

class LoadTestGetTableReport : public OneTestCmd {
 public:
  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(std::string id, TestID(ctx, deps, args));
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    lt::GetTableReportRequest request;
    request.set_test_id(id);
    ORU_ASSIGN_OR_RETURN(auto report, sdk->Loadtesting().Report().GetTable(ctx, request));
    return encoder::Value::Of(report);
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = "zarvok.cloud.loadtesting.api.v1.ReportService.GetTable", .request_fields = {"test_id"}}};
  }
};

}  // namespace

std::shared_ptr<framework::BindRunner> NewLoadTestCreate() { return std::make_shared<LoadTestCreate>(); }
std::shared_ptr<framework::BindRunner> NewLoadTestWait() { return std::make_shared<LoadTestWait>(); }
std::shared_ptr<framework::BindRunner> NewLoadTestGetTableReport() {
  return std::make_shared<LoadTestGetTableReport>();
}

}  // namespace cli::public_::loadtesting
