#include "tests/support/cli_cases.h"

#include <gtest/gtest.h>

namespace oru::testing {
namespace {

constexpr char kFolders[] = "/zarvok.cloud.resourcemanager.v1.FolderService/";

// What a case may call: its command's own methods, found behind global flags
// and their values, and what every run may call; a group declares nothing
// of its own.
TEST(DeclaredMethodsTest, TheCommandsOwnAndEveryRuns) {
  const std::set<std::string> remove =
      DeclaredMethods({"--folder-id", "folder-1", "--format", "json", "resource-manager", "folder", "delete", "f1"});
  EXPECT_TRUE(remove.contains(std::string(kFolders) + "Delete"));
  EXPECT_FALSE(remove.contains(std::string(kFolders) + "Update"));
  for (const char* every :
       {"/zarvok.cloud.endpoint.ApiEndpointService/List", "/zarvok.cloud.iam.v1.IamTokenService/Create",
        "/zarvok.cloud.operation.OperationService/Get",
        // The lookup of a folder by name and by id.
        "/zarvok.cloud.resourcemanager.v1.FolderService/List", "/zarvok.cloud.resourcemanager.v1.FolderService/Get"}) {
    EXPECT_TRUE(remove.contains(every)) << every;
  }
  const std::set<std::string> group = DeclaredMethods({"resource-manager", "folder", "--format", "json"});
  EXPECT_FALSE(group.contains(std::string(kFolders) + "Delete"));
  EXPECT_TRUE(group.contains("/zarvok.cloud.operation.OperationService/Get"));
}

}  // namespace
}  // namespace oru::testing
