// cluster get-credentials: the cluster named on the command line, fetched
// once, written into the kubeconfig by k8scommon.
#include "cli/pkg/public/k8s/k8scommon/get_credentials.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/public/k8s/bases.h"
#include "cli/pkg/public/k8s/commands.h"
#include "cli/pkg/public/k8s/names.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "sdk/gen/kubernetes/kubernetes.h"
#include "sdk/sdk.h"
#include "zarvok/cloud/k8s/v1/cluster_service.oru.pb.h"

namespace cli::public_::k8s {

namespace {

class GetCredentials : public framework::BindRunner,
                       public rc::Described,
                       public clusterArgCMD,
                       public k8scommon::GetCredentialsCommon {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    clusterArgCMD::BindFlags(fs);
    GetCredentialsCommon::BindFlags(fs);
    (void)fs.MarkHidden("external-ipv6");
  }

  fendral::errors::Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                                              const framework::Args& args) override {
    ORU_RETURN_IF_ERROR(Prepare(deps));
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    std::vector<resolver::ResolverPtr> resolvers;
    resolvers.push_back(Resolver(config, args));
    ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, *sdk, resolvers));
    v1::GetClusterRequest request;
    request.set_cluster_id(ID());
    ORU_ASSIGN_OR_RETURN(v1::Cluster cluster, sdk->Kubernetes().Cluster().Get(ctx, request));
    const auto& endpoints = cluster.master().endpoints();
    ORU_RETURN_IF_ERROR(Finish(deps, {
                                         .ID = cluster.id(),
                                         .Name = cluster.name(),
                                         .InternalV4Endpoint = endpoints.internal_v4_endpoint(),
                                         .ExternalV4Endpoint = endpoints.external_v4_endpoint(),
                                         .ExternalV6Endpoint = endpoints.external_v6_endpoint(),
                                         .ClusterCaCertificate = cluster.master().master_auth().cluster_ca_certificate(),
                                     }));
    return encoder::Value();
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = std::string(kClusterService) + ".Get",
             .request_fields = {"cluster_id"},
             .reply_fields = {"id", "name", "master.endpoints.internal_v4_endpoint",
                              "master.endpoints.external_v4_endpoint", "master.endpoints.external_v6_endpoint",
                              "master.master_auth.cluster_ca_certificate"}}};
  }
};

}  // namespace

std::shared_ptr<framework::BindRunner> NewGetCredentials() { return std::make_shared<GetCredentials>(); }

}  // namespace cli::public_::k8s
