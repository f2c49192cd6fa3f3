#include "cli/pkg/cmdcommon/labels.h"

#include <gtest/gtest.h>

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/resolver/combinators.h"
#include "tests/support/cloud_sdk.h"
#include "tests/support/fake_deps.h"
#include "zarvok/cloud/resourcemanager/v1/folder_service.oru.pb.h"

namespace cli::cmdcommon {
namespace {

namespace rm = ::zarvok::cloud::resourcemanager::v1;

// A folder named by its positional id, with --async.
class FolderCmd : public CmdWithSync {
 public:
  void BindFlags(pkg::cmdline::FlagSet& flags) override { opwait::BindSyncer(flags, &syncer_); }
  std::string ID() const override { return id_; }
  std::unique_ptr<sdk::Resolver> Resolver(const config::Config&, const framework::Args& args) override {
    id_ = args.at(0);
    return resolver::NoResolver(id_);
  }
  opwait::OperationWaiter Sync(const framework::Context& ctx, framework::Deps& deps) override {
    return syncer_.Sync(ctx, deps);
  }

 private:
  opwait::Syncer syncer_{rm::Folder::descriptor()};
  std::string id_;
};

LabelsCmd FolderLabels() {
  return LabelsCmd{
      .Cmd = std::make_shared<FolderCmd>(),
      .Update = [](const framework::Context& ctx, sdk::SDK& s, const std::string& id, const UpdateLabels& edit,
                   const LabelMap& current) {
        rm::UpdateFolderRequest request;
        request.set_folder_id(id);
        *request.mutable_update_mask() = edit.UpdateMask();
        for (const auto& [k, v] : edit.UpdatedLabels(current)) (*request.mutable_labels())[k] = v;
        return s.ServiceClient<rm::FolderServiceClient>().Update(ctx, request);
      },
      .Get = [](const framework::Context& ctx, sdk::SDK& s, const std::string& id) -> fendral::errors::Result<LabelMap> {
        rm::GetFolderRequest request;
        request.set_folder_id(id);
        ORU_ASSIGN_OR_RETURN(rm::Folder folder, s.ServiceClient<rm::FolderServiceClient>().Get(ctx, request));
        return LabelMap(folder.labels().begin(), folder.labels().end());
      },
  };
}

class LabelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = tests::testcloud::TestCloud::Start();
    auto folder = std::make_unique<rm::Folder>();
    folder->set_id("f1");
    (*folder->mutable_labels())["a"] = "1";
    (*folder->mutable_labels())["b"] = "2";
    cloud_->Put("zarvok.cloud.resourcemanager.v1.FolderService", std::move(folder));
    deps_.sdk = ::oru::testing::ConnectSDK(*cloud_);
    deps_.format = "json";
  }

  fendral::errors::Error Run(std::shared_ptr<framework::BindRunner> cmd, std::vector<std::string> args) {
    framework::Command root{.use = "oru", .sub_commands = {framework::Command{.use = "labels", .bind_runner = cmd}}};
    args.insert(args.begin(), "labels");
    return ::oru::testing::Execute(root, deps_, args);
  }

  // The labels of the last update the cloud received.
  LabelMap SentLabels() {
    auto calls = cloud_->Calls("/zarvok.cloud.resourcemanager.v1.FolderService/Update");
    if (calls.empty()) return {{"no", "update"}};
    const auto& request = dynamic_cast<const rm::UpdateFolderRequest&>(calls.back().request());
    EXPECT_EQ(request.update_mask().paths_size(), 1);
    EXPECT_EQ(request.update_mask().paths(0), "labels");
    return LabelMap(request.labels().begin(), request.labels().end());
  }

  std::unique_ptr<tests::testcloud::TestCloud> cloud_;
  ::oru::testing::FakeDeps deps_;
};

TEST_F(LabelsTest, AddWritesOverTheCurrentLabels) {
  ASSERT_EQ(Run(FolderLabels().AddCmd(), {"f1", "--labels", "b=20,c=3"}), nullptr) << deps_.err.str();
  EXPECT_EQ(SentLabels(), (LabelMap{{"a", "1"}, {"b", "20"}, {"c", "3"}}));
}

TEST_F(LabelsTest, RemoveDropsTheKeysAndIgnoresAbsentOnes) {
  ASSERT_EQ(Run(FolderLabels().RemoveCmd(), {"f1", "--labels", "a,zz"}), nullptr) << deps_.err.str();
  EXPECT_EQ(SentLabels(), (LabelMap{{"b", "2"}}));
}

TEST_F(LabelsTest, MissingLabelsFailBeforeAnyCall) {
  for (auto cmd : {FolderLabels().AddCmd(), FolderLabels().RemoveCmd()}) {
    auto err = Run(cmd, {"f1"});
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(framework::clierrors::ExtractMessages(err), std::vector<std::string>{"--labels flag is required"});
  }
  EXPECT_TRUE(cloud_->Calls().empty());
}

}  // namespace
}  // namespace cli::cmdcommon
