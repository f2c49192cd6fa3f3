// The test cloud with "function-1" in "folder-1" for the function version
// benchmarks; prints the settings a client needs, then serves until its
// standard input closes.
#include <csignal>

#include "tests/testcloud/serve.h"
#include "tests/testcloud/serverless_handlers.h"
#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/serverless/functions/v1/function.pb.h"

int main() {
  std::signal(SIGPIPE, SIG_IGN);
  auto cloud = tests::testcloud::TestCloud::Start();
  auto serverless = tests::testcloud::ServerlessHandlers::Install(*cloud);
  auto f = std::make_unique<zarvok::cloud::serverless::functions::v1::Function>();
  f->set_id("function-1");
  f->set_folder_id("folder-1");
  f->set_name("bench");
  cloud->Put("zarvok.cloud.serverless.functions.v1.FunctionService", std::move(f));
  tests::testcloud::ServeUntilInputCloses(*cloud);
  return 0;
}
