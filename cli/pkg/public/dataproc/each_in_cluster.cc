// The commands that make one call per object of a cluster: job get and
// cancel, subcluster get.
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/public/dataproc/dataproc_cmd.h"
#include "cli/pkg/public/names.h"
#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "cli/pkg/resourcecmd/pieces.h"
#include "sdk/sdk.h"

namespace cli::public_::dataproc {

namespace {

// Ties InClusterArgs, which turns flags and arguments into ids, to a call whose method and field
// names come from the Kind. Nothing in it knows about jobs or subclusters, so another kind needs
// only another Kind value.
class EachInClusterCmd : public framework::BindRunner, public rc::Described {
 public:
  // The method name is worked out from kind_, not from the parameter, which has been moved from by
  // then. This relies on kind_ being declared before method_, since members are initialized in
  // order of declaration.
  EachInClusterCmd(rc::Kind kind, const std::string& method, InClusterArgs objects)
      : kind_(std::move(kind)), method_(rc::pieces::MethodName(kind_, method)), objects_(std::move(objects)) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override { objects_.BindFlags(fs); }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    // ClusterID and IDs are meaningful only after this call.
    ORU_RETURN_IF_ERROR(objects_.Resolve(ctx, *sdk, config, args));
    std::vector<encoder::MessagePtr> found;
    // Calls go out one after another. An error drops the replies gathered so far, but calls
    // already made keep their effect: when the second of two cancels fails, the first job has
    // still been asked to stop.
    for (const std::string& id : objects_.IDs()) {
      rc::pieces::Call call(method_);
      rc::pieces::SetString(call.request(), kind_.parent_field, objects_.ClusterID());
      rc::pieces::SetString(call.request(), kind_.id_field, id);
      ORU_ASSIGN_OR_RETURN(encoder::MessagePtr one, call.Send(ctx, *sdk));
      found.push_back(std::move(one));
    }
    // The list is given its message type explicitly, because an empty vector could not tell it.
    if (found.size() == 1) return encoder::Value::Of(found.front());
    return encoder::Value::List(rc::pieces::MethodOrDie(method_)->output_type(), std::move(found));
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = method_, .request_fields = {kind_.parent_field, kind_.id_field}, .listed = "."}};
  }

 private:
  rc::Kind kind_;
  std::string method_;
  InClusterArgs objects_;
};

}  // namespace

std::shared_ptr<framework::BindRunner> EachInCluster(resourcecmd::Kind kind, const std::string& method,
                                                     InClusterArgs objects) {
  return std::make_shared<EachInClusterCmd>(std::move(kind), method, std::move(objects));
}

}  // namespace cli::public_::dataproc
