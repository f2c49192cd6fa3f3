// The resolver rows of managed Kubernetes, the container registry and
// symmetric keys against the test cloud: by name in a folder (a node group's
// folder being its cluster's), a repository by its name with the service's own
// answer, keys over every page of a folder, and the by-id rows, whose
// permission-denied answer an id-or-name lookup passes over.
#include <gtest/gtest.h>

#include "cli/pkg/resolver/combinators.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "sdk/sdkresolvers/name_kinds.h"
#include "tests/support/cloud_sdk.h"
#include "tests/testcloud/container_registry_handlers.h"
#include "tests/testcloud/kubernetes_handlers.h"
#include "zarvok/cloud/kms/v1/symmetric_key_service.pb.h"

namespace cli::resolver {
namespace {

using fendral::errors::TextOf;
using sdk::sdkresolvers::FolderID;
namespace kms = zarvok::cloud::kms::v1;

constexpr char kKeyList[] = "/zarvok.cloud.kms.v1.SymmetricKeyService/List";

class KindsCloudTest : public oru::testing::CloudClientsTest {
 protected:
  // Runs one resolver; gives its error's text (empty for none) and its id.
  std::string Run(ResolverPtr r, std::string* id = nullptr) {
    fendral::errors::Error err = r->Run(ctx_, *sdk_, {});
    EXPECT_EQ(TextOf(err), TextOf(r->Err()));
    if (id != nullptr) *id = r->ID();
    return err ? TextOf(err) : "";
  }
  void PutKey(const std::string& id, const std::string& name, const std::string& folder) {
    auto key = std::make_unique<kms::SymmetricKey>();
    key->set_id(id);
    key->set_name(name);
    key->set_folder_id(folder);
    cloud_->Put("zarvok.cloud.kms.v1.SymmetricKeyService", std::move(key));
  }
};

TEST_F(KindsCloudTest, ByNameInAFolder) {
  auto k8s = tests::testcloud::KubernetesHandlers::Install(*cloud_);
  k8s->SeedCluster("cluster-1", "prod", "folder-1");
  k8s->SeedCluster("cluster-2", "prod", "folder-2");
  k8s->SeedNodeGroup("group-1", "workers", "cluster-1");
  k8s->SeedNodeGroup("group-2", "workers", "cluster-2");
  auto cr = tests::testcloud::ContainerRegistryHandlers::Install(*cloud_);
  cr->SeedRegistry("registry-1", "main", "folder-1");

  std::string id;
  EXPECT_EQ(Run(sdk::sdkresolvers::KubernetesClusterResolver("prod", {FolderID("folder-2")}), &id), "");
  EXPECT_EQ(id, "cluster-2");
  EXPECT_EQ(Run(sdk::sdkresolvers::KubernetesNodeGroupResolver("workers", {FolderID("folder-2")}), &id), "");
  EXPECT_EQ(id, "group-2");
  EXPECT_EQ(Run(sdk::sdkresolvers::RegistryResolver("main", {FolderID("folder-1")}), &id), "");
  EXPECT_EQ(id, "registry-1");
  EXPECT_EQ(Run(sdk::sdkresolvers::KubernetesClusterResolver("test", {FolderID("folder-1")})),
            "kubernetes_cluster with name \"test\" not found");
  EXPECT_EQ(Run(sdk::sdkresolvers::KubernetesNodeGroupResolver("workers", {})),
            "can't resolve kubernetes_node_group without folder id specified");
  EXPECT_EQ(Run(sdk::sdkresolvers::RegistryResolver("other", {FolderID("folder-1")})),
            "registry with name \"other\" not found");
}

TEST_F(KindsCloudTest, RepositoryByItsName) {
  auto cr = tests::testcloud::ContainerRegistryHandlers::Install(*cloud_);
  cr->SeedRepository("repository-1", "registry-1/app");
  std::string id;
  EXPECT_EQ(Run(sdk::sdkresolvers::RepositoryResolver("registry-1/app"), &id), "");
  EXPECT_EQ(id, "repository-1");
  // The service's NOT_FOUND as it came, with no kind word around it.
  EXPECT_EQ(Run(sdk::sdkresolvers::RepositoryResolver("registry-1/none")),
            "rpc error: code = NotFound desc = Repository registry-1/none not found");
  auto calls = cloud_->Calls("/zarvok.cloud.containerregistry.v1.RepositoryService/GetByName");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].request().ShortDebugString(), "repository_name: \"registry-1/none\"");
}

// Keys take no filter: the resolver reads the whole folder, 100 at a time.
TEST_F(KindsCloudTest, SymmetricKeysOverEveryPage) {
  for (int i = 0; i < 250; ++i) PutKey("key-" + std::to_string(i), "name-" + std::to_string(i), "folder-1");
  PutKey("key-other", "name-240", "folder-2");
  std::string id;
  EXPECT_EQ(Run(sdk::sdkresolvers::SymmetricKeyResolver("name-240", {FolderID("folder-1")}), &id), "");
  EXPECT_EQ(id, "key-240");
  auto calls = cloud_->Calls(kKeyList);
  ASSERT_EQ(calls.size(), 3u);
  std::vector<std::string> tokens;
  for (const auto& c : calls) {
    const auto& req = static_cast<const kms::ListSymmetricKeysRequest&>(c.request());
    EXPECT_EQ(req.page_size(), 100);
    EXPECT_EQ(req.folder_id(), "folder-1");
    tokens.push_back(req.page_token());
  }
  EXPECT_EQ(tokens, (std::vector<std::string>{"", "100", "200"}));

  PutKey("key-again", "name-5", "folder-1");  // on the third page, its twin on the first
  EXPECT_EQ(Run(sdk::sdkresolvers::SymmetricKeyResolver("name-5", {FolderID("folder-1")})),
            "multiple symmetric-key items with name \"name-5\" found in the folder \"folder-1\"");
  EXPECT_EQ(Run(sdk::sdkresolvers::SymmetricKeyResolver("name-999", {FolderID("folder-1")})),
            "symmetric-key with name \"name-999\" not found");
}

TEST_F(KindsCloudTest, ById) {
  auto k8s = tests::testcloud::KubernetesHandlers::Install(*cloud_);
  k8s->SeedCluster("cluster-1", "prod", "folder-1");
  k8s->SeedNodeGroup("group-1", "workers", "cluster-1");
  auto cr = tests::testcloud::ContainerRegistryHandlers::Install(*cloud_);
  cr->SeedRegistry("registry-1", "main", "folder-1");
  cr->SeedRepository("repository-1", "registry-1/app");
  PutKey("key-1", "secrets", "folder-1");
  struct Case {
    ResolverPtr (*make)(std::string, ResolveOptionList);
    std::string id;
  };
  const std::vector<Case> cases = {{KubernetesClusterArgResolver, "cluster-1"},
                                   {KubernetesNodeGroupArgResolver, "group-1"},
                                   {RegistryArgResolver, "registry-1"},
                                   {RepositoryResolver, "repository-1"},
                                   {SymmetricKeyArgResolver, "key-1"}};
  for (const Case& c : cases) {
    std::string id;
    EXPECT_EQ(Run(c.make(c.id, {}), &id), "") << c.id;
    EXPECT_EQ(id, c.id);
    EXPECT_NE(Run(c.make("missing", {})).find("code = NotFound"), std::string::npos) << c.id;
  }

  // A key the caller may not read by id: alone that is the command's error;
  // beside the name lookup it counts as not there, and the name decides.
  cloud_->SetHandler("/zarvok.cloud.kms.v1.SymmetricKeyService/Get",
                     tests::testcloud::FailWith(grpc::StatusCode::PERMISSION_DENIED, "denied"));
  EXPECT_EQ(Run(SymmetricKeyArgResolver("secrets", {})), "rpc error: code = PermissionDenied desc = denied");
  std::vector<ResolverPtr> alternatives;
  alternatives.push_back(SymmetricKeyArgResolver("secrets", {}));
  alternatives.push_back(
      NameInFolderResolver("secrets", "folder-1", sdk::sdkresolvers::ConstructorOf(
                                                      sdk::sdkresolvers::NameKindOf("SymmetricKeyResolver"))));
  std::string id;
  EXPECT_EQ(Run(OneOfResolvers(std::move(alternatives)), &id), "");
  EXPECT_EQ(id, "key-1");
}

}  // namespace
}  // namespace cli::resolver
