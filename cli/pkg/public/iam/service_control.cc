// The service-control subgroup: the access of cloud services to the
// profile's cloud. Every request names that cloud as its resource; services
// are named by id only.
#include <fmt/format.h>

#include "cli/pkg/encoder/table.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/listcmd/list_cmd.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/iam/iam.h"
#include "cli/pkg/resourcecmd/described.h"
#include "sdk/gen/iam/iam.h"
#include "sdk/sdk.h"
#include "zarvok/cloud/iam/v1/service_control_service.oru.pb.h"

namespace cli::public_::iam {

namespace {

using fendral::errors::Result;
using framework::Command;
using ::zarvok::cloud::iam::v1::Resource;
using ::zarvok::cloud::iam::v1::Service;
using ::zarvok::cloud::iam::v1::ServiceControlServiceClient;
using ::zarvok::cloud::operation::Operation;

// Ends in a dot, so a method name is simply appended: with "Get" it gives
// "zarvok.cloud.iam.v1.ServiceControlService.Get". The uses wrap it in std::string first, since
// two C strings cannot be added.
constexpr const char* kService = "zarvok.cloud.iam.v1.ServiceControlService.";

// Get, list and a finished change all give Service messages, so this table serves each of them.
void RegisterServiceTable() {
  encoder::MustRegisterTableEncoder<Service>({
      {"SERVICE_ID", [](const Service& s) { return s.service_id(); }},
      {"STATUS", [](const Service& s) { return s.status(); }},
  });
}

// The profile's cloud as the resource of a request; an empty cloud id is
// sent as it is and left to the service to refuse.
Resource CloudResource(const config::Config& config) {
  Resource resource;
  resource.set_id(config.CloudID);
  // Tells the service what kind of resource the id names; it has to stay in step with the id
  // above, which is that of a cloud.
  resource.set_type("resource-manager.cloud");
  return resource;
}

// The services a command names: positional ids or --id, used as typed.
class ServiceControlCmdMultiple {
 public:
  // Must run before Resolve, which makes its resolvers from args_ and so needs the flag bound
  // here.
  void BindFlags(pkg::cmdline::FlagSet& fs) { args_.FlagArg = ServiceControlDescription().BindNamelessArg(fs); }

  // The ids are read only after ResolveAll has succeeded; an error returns before any request is
  // built from them.
  Result<std::vector<std::string>> Resolve(const framework::Context& ctx, sdk::SDK& sdk, const framework::Args& args) {
    std::vector<resolver::ResolverPtr> resolvers = args_.Resolver(args);
    ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, sdk, resolvers));
    return args_.IDs();
  }

 private:
  resolver::MultipleObjectsNamelessArg args_;
};

// One call per service, in the order of the ids. The first failure ends the run, and the states
// fetched before it are not printed.
class ServiceControlGet : public framework::BindRunner, public resourcecmd::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override { services_.BindFlags(fs); }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    // Read once for the whole run, so every request names the same cloud.
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    ORU_ASSIGN_OR_RETURN(std::vector<std::string> ids, services_.Resolve(ctx, *sdk, args));
    std::vector<Service> found;
    for (const std::string& id : ids) {
      ::zarvok::cloud::iam::v1::GetServiceRequest request;
      request.set_service_id(id);
      *request.mutable_resource() = CloudResource(config);
      ORU_ASSIGN_OR_RETURN(Service service, sdk->IAM().ServiceControl().Get(ctx, request));
      found.push_back(std::move(service));
    }
    // One service is printed as an object, any other number as a list.
    if (found.size() == 1) return encoder::Value::Of(found.front());
    return encoder::Value::List(found);
  }

  std::vector<resourcecmd::MethodUse> Uses() const override {
    return {{.method = std::string(kService) + "Get",
             .request_fields = {"service_id", "resource.id", "resource.type"},
             .listed = "."}};
  }

 private:
  ServiceControlCmdMultiple services_;
};

class ServiceControlList : public framework::BindRunner, public resourcecmd::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override { limit_.BindFlags(fs); }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args&) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    ::zarvok::cloud::iam::v1::ListServicesRequest request;
    *request.mutable_resource() = CloudResource(config);
    // The iterator takes the request over; it must not be used after this line.
    auto it = sdk->IAM().ServiceControl().ServiceControlIterator(ctx, std::move(request));
    // Stops at the limit. The services are gathered before printing, so an error gives no partial
    // list.
    ORU_ASSIGN_OR_RETURN(std::vector<Service> services, it.Take(limit_.Limit));
    return encoder::Value::List(services);
  }

  std::vector<resourcecmd::MethodUse> Uses() const override {
    return {{.method = std::string(kService) + "List",
             .request_fields = {"resource.id", "resource.type"},
             .reply_fields = {"services"},
             .listed = "services"}};
  }

 private:
  listcmd::LimitFlag limit_;
};

// Decides the method name, the progress word, the request type and whether --force exists. A new
// value needs a case in MethodName, Progressive and Send; in Send a value without a case ends up
// in the pause code after the switch.
enum class Change { kEnable, kPause, kResume, kDisable };

// enable, pause, resume and disable: one call and one wait per service, in
// argument order.
class ServiceControlChange : public framework::BindRunner, public resourcecmd::Described {
 public:
  // The change is fixed for the life of the runner, so each of the four commands has a runner of
  // its own.
  explicit ServiceControlChange(Change change) : change_(change) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    services_.BindFlags(fs);
    // Other commands do not know --force and refuse it as an unknown flag; their force_ stays
    // false and is not read.
    if (change_ == Change::kPause) fs.Bool(&force_, "force", "", false, "Forces service pause");
    syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    ORU_ASSIGN_OR_RETURN(std::vector<std::string> ids, services_.Resolve(ctx, *sdk, args));
    std::vector<encoder::MessagePtr> operations;
    std::vector<encoder::MessagePtr> services;
    // The services are changed strictly one by one: the next call is sent only when the wait for
    // the one before has ended. An error returns at once, so with "enable a b c" and a failure on
    // b, a stays enabled, c is not touched, and only the error is returned.
    for (size_t i = 0; i < ids.size(); ++i) {
      // With two or more words, "enable a b" writes "'a' is enabling" before the call for a, and
      // the like for b. It goes to standard error, so that standard output holds the result alone.
      // Pairing args[i] with ids[i] relies on Resolve giving one id per word in the same order.
      if (args.size() > 1) (void)deps.Stderr().Write(fmt::format("'{}' is {}\n", args[i], Progressive()));
      auto waiter = syncer_.Sync(ctx, deps);
      // Send makes the call and Wait takes its Result, error included, so a refused call and a
      // failed wait both come out through this one check.
      ORU_ASSIGN_OR_RETURN(encoder::Value result, waiter.Wait(Send(ctx, *sdk, ids[i], CloudResource(config))));
      // There is no message to collect here, and result.message() below needs one.
      if (result.empty()) continue;
      // Without waiting, what comes back is the operation, not the service. It is collected apart,
      // because a list has to hold messages of one type.
      if (syncer_.Async()) {
        operations.push_back(result.message());
        continue;
      }
      // An interrupted wait gives the operation as the call returned it.
      if (result.message()->GetDescriptor() == Operation::descriptor()) return result;
      // Reached only when the wait ended with the changed service. An interrupted wait has already
      // returned its operation alone, without the services gathered before it.
      services.push_back(result.message());
    }
    // The descriptor gives the type of the list, so it has to match the vector that was filled.
    if (syncer_.Async()) return OneOrList(Operation::descriptor(), std::move(operations));
    return OneOrList(Service::descriptor(), std::move(services));
  }

  std::vector<resourcecmd::MethodUse> Uses() const override {
    resourcecmd::MethodUse use{.method = std::string(kService) + MethodName(),
                               .request_fields = {"service_id", "resource.id", "resource.type"},
                               .listed_type = "zarvok.cloud.iam.v1.Service"};
    // Only the pause request has this field, so only pause declares it.
    if (change_ == Change::kPause) use.request_fields.push_back("force");
    return {use};
  }

 private:
  // No items give an empty value and not an empty list, one item gives the object itself, and more
  // give a list. The type is needed for the list only, as a single message carries its own.
  static encoder::Value OneOrList(const google::protobuf::Descriptor* type, std::vector<encoder::MessagePtr> items) {
    if (items.empty()) return encoder::Value();
    if (items.size() == 1) return encoder::Value::Of(items.front());
    return encoder::Value::List(type, std::move(items));
  }

  // Used for the description in Uses only. Send picks the client method in a switch of its own, so
  // the two must agree for each change.
  std::string MethodName() const {
    switch (change_) {
      case Change::kEnable: return "Enable";
      case Change::kPause: return "Pause";
      case Change::kResume: return "Resume";
      case Change::kDisable: return "Disable";
    }
    // None of the four values gets here; the return only ends the function for a value outside the
    // enum.
    return "";
  }

  // The word of the per-service line on standard error; pause takes one
  // service and never prints it.
  std::string Progressive() const {
    switch (change_) {
      case Change::kEnable: return "enabling";
      case Change::kPause: return "pausing";
      case Change::kResume: return "resuming";
      case Change::kDisable: return "disabling";
    }
    return "";
  }

  // Returns the operation as soon as the service has accepted the call; waiting for its end is
  // left to the waiter in Run.
  Result<Operation> Send(const framework::Context& ctx, sdk::SDK& sdk, const std::string& id,
                         const Resource& resource) const {
    namespace v1 = ::zarvok::cloud::iam::v1;
    auto client = sdk.IAM().ServiceControl();
    switch (change_) {
      case Change::kEnable:
        return client.Enable(ctx, Request<v1::EnableServiceRequest>(id, resource));
      case Change::kResume:
        return client.Resume(ctx, Request<v1::ResumeServiceRequest>(id, resource));
      case Change::kDisable:
        return client.Disable(ctx, Request<v1::DisableServiceRequest>(id, resource));
      // Pause leaves the switch because its request needs one more field set before it is sent,
      // while the other three are built and sent in one expression.
      case Change::kPause:
        break;
    }
    auto request = Request<v1::PauseServiceRequest>(id, resource);
    request.set_force(force_);
    return client.Pause(ctx, request);
  }

  // A template because the four request messages are separate generated types with no common base
  // that has these setters; they only share the field names service_id and resource.
  template <class R>
  static R Request(const std::string& id, const Resource& resource) {
    R request;
    request.set_service_id(id);
    *request.mutable_resource() = resource;
    return request;
  }

  Change change_;
  ServiceControlCmdMultiple services_;
  opwait::EmptySyncerCmd syncer_;
  // Set by the pause command's flag and read only where Send builds the pause request.
  bool force_ = false;
};

}  // namespace

// Made on first use and not destroyed, so the reference stays good for every runner that binds
// --id through it.
const resolver::Description& ServiceControlDescription() {
  static const resolver::Description* const kDesc = new resolver::Description{
      .Args = resolver::SimpleArgNames("service"),
      .IDDescription = "Service id.",
  };
  return *kDesc;
}

// The table is registered before the commands are built. The four changing commands share one
// runner class but not one object, so the flags of one do not reach another. Pause is held to one
// positional word, while enable, resume and disable set no such bound here and work through their
// ids in turn.
Command ServiceControlCMD() {
  RegisterServiceTable();
  return Command{
      .use = "service-control",
      .short_help = "Manage service access to cloud",
      .sub_commands =
          {
              Command{
                  .use = "get <SERVICE-ID> [<SERVICE-ID>...] [Global Flags...]",
                  .short_help = "Show information about state of specified service",
                  .bind_runner = std::make_shared<ServiceControlGet>(),
              },
              Command{
                  .use = "list [Flags...] [Global Flags...]",
                  .short_help = "List service states",
                  .args = pkg::cmdline::NoArgs(),
                  .bind_runner = std::make_shared<ServiceControlList>(),
              },
              Command{
                  .use = "enable <SERVICE-ID> [<SERVICE-ID>...] [Global Flags...]",
                  .short_help = "Enable service access to cloud",
                  .bind_runner = std::make_shared<ServiceControlChange>(Change::kEnable),
              },
              Command{
                  .use = "pause <SERVICE-ID> [<SERVICE-ID>...] [Flags...] [Global Flags...]",
                  .short_help = "Pause service access to cloud",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = std::make_shared<ServiceControlChange>(Change::kPause),
              },
              Command{
                  .use = "resume <SERVICE-ID> [<SERVICE-ID>...] [Global Flags...]",
                  .short_help = "Resume service access to cloud",
                  .bind_runner = std::make_shared<ServiceControlChange>(Change::kResume),
              },
              Command{
                  .use = "disable <SERVICE-ID> [<SERVICE-ID>...] [Global Flags...]",
                  .short_help = "Disable service access to cloud",
                  .bind_runner = std::make_shared<ServiceControlChange>(Change::kDisable),
              },
          },
  };
}

}  // namespace cli::public_::iam
