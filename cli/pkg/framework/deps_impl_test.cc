#include "cli/pkg/framework/deps_impl.h"

#include <sys/stat.h>

#include <chrono>

#include <gtest/gtest.h>

#include "api/pkg/log/logger.h"
#include "cli/pkg/framework/global_params.h"
#include "tests/support/late_fifo_writer.h"
#include "tests/support/run_oru.h"

namespace cli::framework {
namespace {

// A run that is repeated (after an expired sign-in) makes its dependencies
// anew from the same global parameters: a profiles file that is a FIFO,
// read by the first execution as its writer came, is not waited for again.
TEST(DepsImplTest, ARepeatedExecutionReadsAStreamedProfilesFileOnce) {
  const std::string fifo = oru::testing::MakeTempDir() + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::vector<std::string> args = {"--config", fifo, "config", "get", "folder-id"};
  auto params = NewGlobalParams(args);
  ASSERT_TRUE(params.ok()) << fendral::errors::TextOf(params.error());
  const RunEnvironment env{.Args = args};
  std::shared_ptr<Deps> first, second;
  {
    oru::testing::LateFifoWriter writer(fifo, "profiles:\n  default:\n    folder-id: f1\n",
                                        std::chrono::milliseconds(200));
    first = NewDeps(*params, env, api::log::NewNop(), nullptr, "trace-1");
    second = NewDeps(*params, env, api::log::NewNop(), nullptr, "trace-1");
  }
  for (const auto& deps : {first, second}) {
    config::LoadResult loaded = deps->ConfigLoader().Load();
    ASSERT_FALSE(loaded.error) << fendral::errors::TextOf(loaded.error);
    EXPECT_EQ(loaded.config.FolderID, "f1");
  }
}

}  // namespace
}  // namespace cli::framework
