// What the container registry needs of the test cloud beyond its plain
// resource store: IP permissions per registry, repositories by name and
// lists of repositories and images by registry, repository or folder,
// vulnerability scans with their findings, lifecycle-policy lists by registry
// and dry runs with the images they pick. Registries, repositories, images,
// policies and scan policies themselves stay in the store.
//
// Repositories and images carry no registry of their own: one whose name is
// "<registry id>/<path>" belongs to that registry (and to its folder), and an
// image belongs to the repository whose name is the image's name.
//
//   auto cr = tests::testcloud::ContainerRegistryHandlers::Install(*cloud);
//   cr->SeedRegistry("registry-1", "main", "folder-1");
//   cr->SeedRepository("repository-1", "registry-1/app");
//   cr->SeedImage("image-1", "registry-1/app", {"v1"});
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/containerregistry/v1/image.pb.h"
#include "zarvok/cloud/containerregistry/v1/ip_permission.pb.h"
#include "zarvok/cloud/containerregistry/v1/lifecycle_policy_service.pb.h"
#include "zarvok/cloud/containerregistry/v1/registry.pb.h"
#include "zarvok/cloud/containerregistry/v1/repository.pb.h"
#include "zarvok/cloud/containerregistry/v1/scanner.pb.h"

namespace tests::testcloud {

class ContainerRegistryHandlers {
 public:
  // Installs the handlers on `cloud`, which must outlive them; the handlers
  // hold the returned state.
  static std::shared_ptr<ContainerRegistryHandlers> Install(TestCloud& cloud);

  // Store an active registry, a repository and an image (made a little while
  // after the ones before it) in the cloud's store.
  zarvok::cloud::containerregistry::v1::Registry SeedRegistry(const std::string& id, const std::string& name,
                                                              const std::string& folder_id);
  zarvok::cloud::containerregistry::v1::Repository SeedRepository(const std::string& id, const std::string& name);
  zarvok::cloud::containerregistry::v1::Image SeedImage(const std::string& id, const std::string& repository_name,
                                                        std::vector<std::string> tags);
  // What a scan of the image finds, from the next scan on.
  void SeedVulnerabilities(const std::string& image_id,
                           std::vector<zarvok::cloud::containerregistry::v1::Vulnerability> found);
  std::vector<zarvok::cloud::containerregistry::v1::IpPermission> IpPermissions(const std::string& registry_id) const;

 private:
  struct Scan {
    zarvok::cloud::containerregistry::v1::ScanResult result;
    std::vector<zarvok::cloud::containerregistry::v1::Vulnerability> found;
  };
  struct DryRun {
    zarvok::cloud::containerregistry::v1::DryRunLifecyclePolicyResult result;
    std::vector<zarvok::cloud::containerregistry::v1::Image> affected;
  };

  explicit ContainerRegistryHandlers(TestCloud& cloud) : cloud_(cloud) {}
  static void InstallRegistries(const std::shared_ptr<ContainerRegistryHandlers>& self);
  static void InstallRepositoriesAndImages(const std::shared_ptr<ContainerRegistryHandlers>& self);
  static void InstallScanner(const std::shared_ptr<ContainerRegistryHandlers>& self);
  static void InstallLifecyclePolicies(const std::shared_ptr<ContainerRegistryHandlers>& self);
  // "<prefix>N", with one counter for operations and repositories.
  std::string NextId(const std::string& prefix);

  TestCloud& cloud_;
  mutable std::mutex mu_;
  std::map<std::string, std::vector<zarvok::cloud::containerregistry::v1::IpPermission>> permissions_;
  std::map<std::string, std::vector<zarvok::cloud::containerregistry::v1::Vulnerability>> vulnerabilities_;
  std::vector<Scan> scans_;
  std::vector<DryRun> dry_runs_;
  int64_t clock_ = 0;
  int next_ = 1;
};

}  // namespace tests::testcloud
