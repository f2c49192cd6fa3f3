/*
 * Checks how a move command's destination flags turn into a folder id, against a test cloud that
 * records the calls it gets. The fixture stores one folder and binds the flags; each test parses
 * words, runs the resolver, then looks at the error text, the id or the List request sent.
 */
#include "cli/pkg/cmdcommon/move_cmd.h"

#include <gtest/gtest.h>

#include "tests/support/cloud_sdk.h"
#include "zarvok/cloud/resourcemanager/v1/folder.pb.h"
#include "zarvok/cloud/resourcemanager/v1/folder_service.pb.h"

namespace cli::cmdcommon {
namespace {

// The error's text, empty for no error.
std::string ErrText(const fendral::errors::Error& err) { return err ? fendral::errors::TextOf(err) : ""; }

// Holds one folder, "folder-2" named "target", so a lookup by name has something to find while any
// other id is unknown to the cloud.
class MoveCmdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = tests::testcloud::TestCloud::Start();
    sdk_ = oru::testing::ConnectSDK(*cloud_);
    ASSERT_NE(sdk_, nullptr);
    auto folder = std::make_unique<::zarvok::cloud::resourcemanager::v1::Folder>();
    folder->set_id("folder-2");
    folder->set_name("target");
    cloud_->Put("zarvok.cloud.resourcemanager.v1.FolderService", std::move(folder));
    move_.BindFlags(flags_);
  }

  // Parses the words and resolves the destination; the error text.
  std::string Resolve(const std::vector<std::string>& argv, const config::Config& config) {
    // A parse failure is reported here on its own, so the returned text comes from resolving
    // alone.
    EXPECT_EQ(ErrText(flags_.Parse(argv)), "");
    // Keeps the resolver alive across the Resolve call, which works on pointers made from this
    // vector.
    std::vector<resolver::ResolverPtr> resolvers;
    resolvers.push_back(move_.DestinationFolder->Resolver(config));
    auto pointers = resolver::Pointers(resolvers);
    return ErrText(resolver::Resolve(pkg::context::Context::Background(), *sdk_, pointers));
  }

  // Declared before `sdk_`: members are destroyed in reverse order, so the fixture's SDK reference
  // goes before the cloud it is connected to.
  std::unique_ptr<tests::testcloud::TestCloud> cloud_;
  std::shared_ptr<sdk::SDK> sdk_;
  pkg::cmdline::FlagSet flags_{"move"};
  MoveCmd move_;
};

TEST_F(MoveCmdTest, OneDestinationRequired) {
  auto config = config::NewConfig();
  EXPECT_EQ(Resolve({}, config), "either --destination-folder-id or --destination-folder-name are required");
  // A fresh command and flag set, since the fixture's own have already been parsed.
  MoveCmd both;
  pkg::cmdline::FlagSet flags("move");
  both.BindFlags(flags);
  ASSERT_EQ(ErrText(flags.Parse({"--destination-folder-id=f1", "--destination-folder-name=target"})), "");
  // The conflict shows in Err() as soon as the resolver is built, without running it.
  EXPECT_EQ(ErrText(both.DestinationFolder->Resolver(config)->Err()),
            "only one of --destination-folder-id or --destination-folder-name should be passed");
  // Neither refusal may cost a folder lookup.
  EXPECT_TRUE(cloud_->Calls("/zarvok.cloud.resourcemanager.v1.FolderService/List").empty());
}

TEST_F(MoveCmdTest, IdUsedAsTyped) {
  // "folder-3" was not stored in the cloud, so success here shows that an id is not checked for
  // existence.
  EXPECT_EQ(Resolve({"--destination-folder-id=folder-3"}, config::NewConfig()), "");
  EXPECT_EQ(move_.DestinationFolder->ID(), "folder-3");
  EXPECT_TRUE(cloud_->Calls("/zarvok.cloud.resourcemanager.v1.FolderService/List").empty());
}

// The name is looked up among the folders of the profile's cloud, not of its folder.
TEST_F(MoveCmdTest, NameInProfileCloud) {
  auto config = config::NewConfig();
  config.CloudID = "cloud-1";
  config.FolderID = "folder-1";
  ASSERT_EQ(Resolve({"--destination-folder-name=target"}, config), "");
  EXPECT_EQ(move_.DestinationFolder->ID(), "folder-2");
  auto request = oru::testing::SentRequest<::zarvok::cloud::resourcemanager::v1::ListFoldersRequest>(
      *cloud_, "/zarvok.cloud.resourcemanager.v1.FolderService/List");
  // Checked on the request itself: both a cloud and a folder are configured, and the cloud must be
  // the scope.
  EXPECT_EQ(request.cloud_id(), "cloud-1");
  EXPECT_EQ(request.filter(), "name = \"target\"");
}

// A configured folder does not stand in for the missing cloud id.
TEST_F(MoveCmdTest, NameWithoutCloud) {
  auto config = config::NewConfig();
  config.FolderID = "folder-1";
  EXPECT_EQ(Resolve({"--destination-folder-name=target"}, config), "can't resolve object by name without cloud id");
}

}  // namespace
}  // namespace cli::cmdcommon
