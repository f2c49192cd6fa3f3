// How each compute kind is named: its flags and usages, a name looked up in
// the profile's folder, an id fetched to confirm it exists.
#include <gtest/gtest.h>

#include "cli/pkg/public/compute/compute.h"
#include "cli/pkg/public/compute/diskplacementgroup/diskplacementgroup.h"
#include "cli/pkg/public/compute/gpucluster/gpucluster.h"
#include "cli/pkg/public/compute/hostgroup/hostgroup.h"
#include "cli/pkg/public/compute/placementgroup/placementgroup.h"
#include "tests/support/cloud_sdk.h"
#include "tests/support/resolve_arg.h"
#include "zarvok/cloud/compute/v1/disk.pb.h"
#include "zarvok/cloud/compute/v1/disk_placement_group.pb.h"
#include "zarvok/cloud/compute/v1/gpu_cluster.pb.h"
#include "zarvok/cloud/compute/v1/host_group.pb.h"
#include "zarvok/cloud/compute/v1/image.pb.h"
#include "zarvok/cloud/compute/v1/placement_group.pb.h"
#include "zarvok/cloud/compute/v1/snapshot.pb.h"

namespace cli::public_::compute {
namespace {

namespace v1 = ::zarvok::cloud::compute::v1;
namespace gp = google::protobuf;

struct KindCase {
  const resolver::Description& (*description)();
  std::string word;
  std::string name_usage;
  std::string id_usage;
  std::string service;  // "DiskService"
  std::function<std::unique_ptr<gp::Message>()> make;
};

// An object of the kind with id "<word>-1" and name "one" in `folder`.
template <class M>
std::function<std::unique_ptr<gp::Message>()> Object(const std::string& word, const std::string& folder) {
  return [word, folder] {
    auto m = std::make_unique<M>();
    m->set_id(word + "-1");
    m->set_name("one");
    m->set_folder_id(folder);
    return m;
  };
}

std::vector<KindCase> Cases(const std::string& folder) {
  return {
      {DiskDescription, "disk", "Disk name.", "Disk id.", "DiskService", Object<v1::Disk>("disk", folder)},
      {ImageDescription, "image", "Image name.", "Image id.", "ImageService", Object<v1::Image>("image", folder)},
      {SnapshotDescription, "snapshot", "Snapshot name.", "Snapshot id.", "SnapshotService",
       Object<v1::Snapshot>("snapshot", folder)},
      {placementgroup::PlacementGroupDescription, "placement-group", "Placement group name.", "Placement group id.",
       "PlacementGroupService", Object<v1::PlacementGroup>("placement-group", folder)},
      {hostgroup::Description, "host-group", "Host group name.", "Host group id.", "HostGroupService",
       Object<v1::HostGroup>("host-group", folder)},
      {gpucluster::Description, "gpu-cluster", "GPU cluster name.", "GPU cluster id.", "GpuClusterService",
       Object<v1::GpuCluster>("gpu-cluster", folder)},
      {diskplacementgroup::Description, "disk-placement-group", "Disk placement group name.",
       "Disk placement group id.", "DiskPlacementGroupService",
       Object<v1::DiskPlacementGroup>("disk-placement-group", folder)},
  };
}

class ComputeDescriptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = tests::testcloud::TestCloud::Start();
    sdk_ = oru::testing::ConnectSDK(*cloud_);
    ASSERT_NE(sdk_, nullptr);
  }

  std::string Resolve(const resolver::Description& desc, const std::string& text, const config::Config& config,
                      std::string* id) {
    return oru::testing::ResolvePositional(*sdk_, desc, text, config, id);
  }

  std::unique_ptr<tests::testcloud::TestCloud> cloud_;
  std::shared_ptr<sdk::SDK> sdk_;
};

TEST_F(ComputeDescriptionsTest, NamesAndUsages) {
  for (const auto& c : Cases("folder-1")) {
    SCOPED_TRACE(c.word);
    const resolver::Description& d = c.description();
    EXPECT_EQ(d.Args.ArgName, c.word);
    EXPECT_EQ(d.Args.Short.ID, "id");
    EXPECT_EQ(d.Args.Short.Name, "name");
    EXPECT_EQ(d.Args.Full.ID, c.word + "-id");
    EXPECT_EQ(d.Args.Full.Name, c.word + "-name");
    EXPECT_EQ(d.NameDescription, c.name_usage);
    EXPECT_EQ(d.IDDescription, c.id_usage);
  }
}

TEST_F(ComputeDescriptionsTest, NameInTheProfilesFolderOrIdFetched) {
  for (const auto& c : Cases("folder-1")) cloud_->Put("zarvok.cloud.compute.v1." + c.service, c.make());
  auto config = config::NewConfig();
  config.FolderID = "folder-1";
  for (const auto& c : Cases("folder-1")) {
    SCOPED_TRACE(c.word);
    for (const std::string& text : {std::string("one"), c.word + "-1"}) {
      std::string id;
      EXPECT_EQ(Resolve(c.description(), text, config, &id), "") << text;
      EXPECT_EQ(id, c.word + "-1") << text;
    }
    const auto lists = cloud_->Calls("/zarvok.cloud.compute.v1." + c.service + "/List");
    ASSERT_FALSE(lists.empty());
    for (const auto& call : lists) {
      const gp::Message& request = call.request();
      EXPECT_EQ(request.GetReflection()->GetString(request, request.GetDescriptor()->FindFieldByName("folder_id")),
                "folder-1");
    }
    EXPECT_FALSE(cloud_->Calls("/zarvok.cloud.compute.v1." + c.service + "/Get").empty());
    std::string id;
    EXPECT_NE(Resolve(c.description(), "none", config, &id), "");
  }
}

}  // namespace
}  // namespace cli::public_::compute
