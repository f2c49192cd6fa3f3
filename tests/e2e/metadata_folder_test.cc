// A run that names no folder asks the instance metadata service for one. The
// tests run in a private network namespace whose loopback holds the metadata
// address, so a fake service can listen there and nothing leaves the machine.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "tests/support/testing_http_server.h"
#include "tests/support/cli_cases.h"

namespace oru::testing {
namespace {

using tests::testcloud::TestCloud;

constexpr const char* kWarning =
    "WARN: There is no folder-id provided in config or flags, and failed to get it from Instance Metadata Service.\n"
    "    Fail details: Status of response 500 Internal Server Error. ERROR: busy\n"
    "    Command will be executed, like there is no folder-id provided. If it's required, provide it by "
    "'--folder-id' in flag, or in config by 'oru config set folder-id'\n\n";

TEST(MetadataFolderTest, RunWithoutFolderID) {
  struct Case {
    const char* name;
    // The metadata service's answer; none: nothing listens.
    std::optional<TestingHttpServer::Answer> answer;
    std::string request;
    // The whole warning, or none on standard error at all.
    std::string warning;
  };
  const Case cases[] = {
      {"the instance's folder", TestingHttpServer::Answer{200, "OK", "folder-9"},
       R"({"folder_id":"folder-9","name":"sa-9"})", ""},
      {"no service: no folder and no warning", std::nullopt, R"({"name":"sa-9"})", ""},
      {"a failing service: the warning, then the call", TestingHttpServer::Answer{500, "Internal Server Error", "busy"},
       R"({"name":"sa-9"})", kWarning},
  };
  auto cloud = TestCloud::Start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TestingHttpServer> metadata;
    if (c.answer) {
      metadata = std::make_unique<TestingHttpServer>(
          std::map<std::string, TestingHttpServer::Answer>{{"/computeMetadata/v1/instance/vendor/folder-id", *c.answer}},
          "169.254.169.254", 80);
      ASSERT_TRUE(metadata->listening()) << "the metadata address is not on this namespace's loopback";
    }
    cloud->ClearCalls();
    auto r = RunCase(*cloud, {.args = {"iam", "service-account", "create", "sa-9", "--format", "json"}});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, c.warning);
    auto calls = RecordedCalls(*cloud);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].request, c.request);
  }
}

}  // namespace
}  // namespace oru::testing
