// The whole command tree against the schemas: every method a table-driven
// command calls exists, with every request field it fills, every reply field
// it reads and every update-mask path it may send.
#include <gtest/gtest.h>

#include <functional>

#include "cli/pkg/encoder/registry.h"
#include "cli/pkg/framework/global_params.h"
#include "cli/pkg/framework/masked_args.h"
#include "cli/pkg/public/cmd.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"

namespace cli::public_ {
namespace {

// Makes the commands of every group, as help and command-tree do; returns
// the paths of groups made on demand that made no released command (help
// would list such a group as a group while it has nothing to offer).
std::vector<std::string> MakeAll(framework::Command& cmd, const std::string& path) {
  std::vector<std::string> empty;
  const bool on_demand = static_cast<bool>(cmd.make_sub_commands);
  bool released = false;
  for (auto& child : cmd.SubCommands()) {
    released = released || !child.unreleased;
    for (auto& e : MakeAll(child, path + " " + child.Name())) empty.push_back(e);
  }
  if (on_demand && !released) empty.push_back(path);
  return empty;
}

TEST(CommandTreeSelfCheck, EveryGroupMadeOnDemandHasCommands) {
  auto root = CMD();
  EXPECT_EQ(MakeAll(*root, root->Name()), std::vector<std::string>{});
}

TEST(CommandTreeSelfCheck, EveryTableMatchesTheSchemas) {
  auto root = CMD();
  auto uses = resourcecmd::CollectUses(*root);
  ASSERT_FALSE(uses.empty());
  std::vector<std::string> problems;
  size_t updates = 0;
  for (const auto& u : uses) {
    for (const auto& p : resourcecmd::CheckUse(u.use)) problems.push_back(u.command + ": " + p);
    if (!u.use.mask.empty()) ++updates;
  }
  EXPECT_TRUE(problems.empty()) << [&] {
    std::string all;
    for (const auto& p : problems) all += p + "\n";
    return all;
  }();
  EXPECT_GT(updates, 0u) << "the update commands declare their masks";
}

// The logged command line of every command binds that command's flags on
// their own and still hides the global secret.
TEST(CommandTreeSelfCheck, EveryCommandLineIsMasked) {
  auto root = CMD();
  root->flag_binder = framework::BindGlobalFlags;
  std::vector<framework::Args> paths;
  std::function<void(framework::Command&, framework::Args)> walk = [&](framework::Command& cmd, framework::Args path) {
    for (auto& child : cmd.SubCommands()) {
      if (child.unreleased) continue;
      framework::Args p = path;
      p.push_back(child.Name());
      paths.push_back(p);
      walk(child, p);
    }
  };
  walk(*root, {});
  ASSERT_FALSE(paths.empty());
  for (framework::Args args : paths) {
    args.insert(args.end(), {"--token", "tok-1"});
    framework::Args want = args;
    want.back() = "*** hidden ***";
    EXPECT_EQ(framework::MaskedCommandLine(*root, args), want);
  }
}

// Tables are made when first printed; making them all proves each was
// registered under its row type's name (a mismatch aborts).
TEST(CommandTreeSelfCheck, EveryTextTableIsMade) {
  auto root = CMD();
  MakeAll(*root, root->Name());
  encoder::GlobalTextEncoderRegistry().MakeAllLazyTables();
  EXPECT_NE(encoder::GlobalTextEncoderRegistry().Get("[]*zarvok.cloud.resourcemanager.v1.Folder"), nullptr);
}

TEST(CommandTreeSelfCheck, ABrokenTableIsReported) {
  resourcecmd::MethodUse bad{.method = "zarvok.cloud.resourcemanager.v1.FolderService.Update",
                             .request_fields = {"folder_id", "no_such_field"},
                             .mask = {{"new-name", "nam"}}};
  auto problems = resourcecmd::CheckUse(bad);
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_NE(problems[0].find("no_such_field"), std::string::npos);
  EXPECT_FALSE(resourcecmd::CheckUse({.method = "zarvok.cloud.resourcemanager.v1.FolderService.Nope"}).empty());
  // A mask that every element of a list carries is read against the element.
  resourcecmd::MethodUse each{.method = "zarvok.cloud.mdb.postgresql.v1.ClusterService.UpdateHosts",
                              .mask = {{"priority", "priority"}, {"nope", "no_such_field"}},
                              .mask_of = "update_host_specs[]"};
  problems = resourcecmd::CheckUse(each);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("no_such_field"), std::string::npos) << problems[0];
}

}  // namespace
}  // namespace cli::public_
