// What the commands of this package share, internal to it: the request
// fields that name one object, and `KindCmd`, the base of every command on a
// kind (--organization-id of a kind scoped by it, the start of the run, the
// object named in the request, --async).
#pragma once

#include <string>
#include <vector>

#include <google/protobuf/message.h>

#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/extra.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "cli/pkg/resourcecmd/pieces.h"

namespace cli::resourcecmd::internal {

namespace gp = google::protobuf;
using fendral::errors::Result;
using pieces::Call;
using pieces::MessagePtr;
using pieces::MethodName;

// The request fields that name one object.
std::vector<std::string> ObjectFields(const Kind& kind);

// The messages a loop over several objects lists: the operations' responses
// of a type other than the empty one.
std::string ListedResponse(const std::string& response);

// The AfterSDK checks of the extras, in order, the first error ending them;
// null when there are no extras.
pieces::AfterSDK ExtrasAfterSDK(const std::vector<std::shared_ptr<Extra>>& extras);
// Appends the extras' lookups to `resolvers`, in order.
void AddExtrasResolvers(const std::vector<std::shared_ptr<Extra>>& extras, const config::Config& config,
                        std::vector<resolver::ResolverPtr>& resolvers);

// The common part of the commands: the kind, --organization-id of a kind
// scoped by it, and the SDK and configuration every run starts with.
class KindCmd : public framework::BindRunner, public Described {
 public:
  // `method`: the method's name in the kind's service ("Get").
  KindCmd(Kind kind, std::string method)
      : kind_(std::move(kind)), method_(std::move(method)), organization_(kind_.in_organization) {}

 protected:
  // `after_sdk` runs once the SDK is taken, before the configuration is.
  fendral::errors::Error Start(const framework::Context& ctx, framework::Deps& deps,
                               const pieces::AfterSDK& after_sdk = nullptr) {
    if (kind_.global) {
      ORU_ASSIGN_OR_RETURN(sdk_, deps.SDK(ctx));
      return after_sdk ? after_sdk() : fendral::errors::Error();
    }
    return pieces::Start(ctx, deps, organization_, sdk_, config_, after_sdk);
  }
  // Start, then the one object `arg` names resolved, the extras' lookups
  // after it in the same Resolve; their AfterSDK checks come once the SDK
  // is taken.
  fendral::errors::Error StartWithObject(const framework::Context& ctx, framework::Deps& deps, pieces::ObjectArg& arg,
                                         const framework::Args& args,
                                         const std::vector<std::shared_ptr<Extra>>& extras = {}) {
    return StartWithObject(ctx, deps, arg, args, ExtrasAfterSDK(extras), extras);
  }
  // The same with checks of the command's own once the SDK is taken.
  fendral::errors::Error StartWithObject(const framework::Context& ctx, framework::Deps& deps, pieces::ObjectArg& arg,
                                         const framework::Args& args, const pieces::AfterSDK& after_sdk,
                                         const std::vector<std::shared_ptr<Extra>>& extras = {}) {
    ORU_RETURN_IF_ERROR(Start(ctx, deps, after_sdk));
    return ResolveObject(ctx, arg, args, extras);
  }
  // Once started: the one object `arg` names resolved, the extras' lookups
  // after it in the same Resolve.
  fendral::errors::Error ResolveObject(const framework::Context& ctx, pieces::ObjectArg& arg,
                                       const framework::Args& args,
                                       const std::vector<std::shared_ptr<Extra>>& extras = {}) {
    std::vector<resolver::ResolverPtr> resolvers;
    resolvers.push_back(arg.Resolver(config_, args));
    AddExtrasResolvers(extras, config_, resolvers);
    return pieces::ResolveAll(ctx, *sdk_, resolvers);
  }
  // The object's flags, then --organization-id of a kind in an organization.
  template <class ObjectFlags>
  void BindObject(pkg::cmdline::FlagSet& fs, ObjectFlags& object) {
    object.BindFlags(fs);
    organization_.BindFlags(fs);
  }
  // The syncer is made here, not with the command: only the run's command
  // binds its flags. `response`: the expected one when not the kind's;
  // `any`: none is expected.
  void BindAsync(pkg::cmdline::FlagSet& fs, const std::string& response = "", bool any = false) {
    syncer_ = opwait::Syncer::Named(any ? "" : response.empty() ? kind_.resource : response);
    syncer_.BindFlags(fs);
  }
  opwait::OperationWaiter Waiter(const framework::Context& ctx, framework::Deps& deps) {
    return syncer_.Sync(ctx, deps);
  }

  // Names the object in a get or delete request: the argument's fields, or
  // the id as a number where the kind's ids are; the profile's folder beside
  // it where the kind asks.
  template <class Object>
  fendral::errors::Error FillObject(const Object& object, gp::Message& request, const std::string& id) const {
    if (!kind_.folder_field.empty()) pieces::SetString(request, kind_.folder_field, config_.FolderID);
    if (kind_.number_id_error.empty()) {
      object.Fill(request, id);
      return {};
    }
    ORU_ASSIGN_OR_RETURN(int64_t number, ParseNumberId(id, kind_.number_id_error));
    pieces::SetInt64(request, kind_.id_field, number);
    return {};
  }

  // The request of --file sent as it is, its operation awaited.
  Result<encoder::Value> SendFile(const framework::Context& ctx, framework::Deps& deps,
                                  const pieces::RequestFile& file) {
    ORU_RETURN_IF_ERROR(Start(ctx, deps));
    Call call(Method());
    ORU_RETURN_IF_ERROR(file.Load(call.request()));
    auto waiter = Waiter(ctx, deps);
    return waiter.Wait(call.SendForOperation(ctx, *sdk_));
  }

  // The method's full name, made when used: building the tree makes none.
  std::string Method() const { return MethodName(kind_, method_); }

  Kind kind_;
  std::string method_;
  pieces::OrganizationFlag organization_;
  sdk::SDK* sdk_ = nullptr;
  config::Config config_;

 private:
  opwait::Syncer syncer_;
};

}  // namespace cli::resourcecmd::internal
