// The test cloud as a program, for trying the tool by hand and for the demo:
// prints the settings a client needs, then serves until its standard input
// closes or it is told to stop.
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include <google/protobuf/empty.pb.h>

#include "tests/testcloud/iam_tokens.h"
#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/operation/operation.pb.h"

int main() {
  std::signal(SIGPIPE, SIG_IGN);
  auto cloud = tests::testcloud::TestCloud::Start();
  cloud->Tokens().AddOAuthToken("demo-oauth-token", "demo-user");

  auto op = std::make_unique<zarvok::cloud::operation::Operation>();
  op->set_id("demo-operation");
  op->set_description("Create demo folder");
  op->set_created_by("demo-user");
  op->mutable_created_at()->set_seconds(1700000000);
  op->set_done(true);
  op->mutable_response()->PackFrom(google::protobuf::Empty());
  cloud->Put("zarvok.cloud.operation.OperationService", std::move(op));

  std::printf("endpoint=%s\n", cloud->address().c_str());
  std::printf("ca-file=%s\n", cloud->ca_file().c_str());
  std::fflush(stdout);

  char c;
  while (read(STDIN_FILENO, &c, 1) > 0) {
  }
  return 0;
}
