// oru with ORU_BENCH_GROUPS synthetic command groups after its own, for
// measuring what the number of groups costs a run:
//   ORU_BENCH_GROUPS=40 startup_groups_probe version
// With ORU_BENCH_MAKE_ALL=1 every group makes its commands before the run,
// which shows what a run would cost if each group's constructor built its
// whole tree.
#include <cstdlib>
#include <string_view>

#include "bench/synthetic_groups.h"
#include "cli/cmd/oru/run.h"
#include "cli/pkg/public/cmd.h"

namespace {

void MakeAll(cli::framework::Command& cmd) {
  for (auto& child : cmd.SubCommands()) MakeAll(child);
}

}  // namespace

int main(int argc, char** argv) {
  const char* groups = std::getenv("ORU_BENCH_GROUPS");
  const char* make_all = std::getenv("ORU_BENCH_MAKE_ALL");
  const int count = groups ? std::atoi(groups) : bench::SyntheticGroupCount();
  const bool eager = make_all && std::string_view(make_all) == "1";
  auto env = cli::cmd::oru::RealParams(argc, argv);
  return cli::cmd::oru::MainRetCode(env, [count, eager] {
    auto root = cli::public_::CMD();
    for (auto& g : bench::SyntheticGroups(count)) root->sub_commands.push_back(std::move(g));
    if (eager) MakeAll(*root);
    return root;
  });
}
