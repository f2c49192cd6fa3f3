#include <gtest/gtest.h>

#include "cli/pkg/resourcecmd/self_check.h"
#include "zarvok/cloud/organizationmanager/v1/group_service.pb.h"
#include "zarvok/cloud/resourcemanager/v1/folder_service.pb.h"

namespace cli::resourcecmd {
namespace {

// A row whose kind of value does not fit its field would abort the command
// when it fills the request; the self-check names it instead.
TEST(ResourceCmdSelfCheck, FieldRowsMustFitTheirFields) {
  (void)::zarvok::cloud::resourcemanager::v1::ListFoldersRequest::descriptor();
  const std::string update = "zarvok.cloud.resourcemanager.v1.FolderService.Update";
  const std::string list = "zarvok.cloud.resourcemanager.v1.FolderService.List";
  struct Case {
    std::string method;
    std::string path;
    ValueType type;
    bool fits;
  };
  for (const Case& c : std::vector<Case>{
           {update, "name", ValueType::kString, true},
           {update, "labels", ValueType::kStringMap, true},
           {list, "page_size", ValueType::kInteger, true},
           {list, "page_size", ValueType::kString, false},
           {update, "name", ValueType::kInteger, false},
           {update, "labels", ValueType::kCommaList, false},
           {update, "labels", ValueType::kString, false},
           {update, "name", ValueType::kStringMap, false},
           {update, "update_mask", ValueType::kDuration, false},
       }) {
    SCOPED_TRACE(c.path);
    auto problems = CheckUse({.method = c.method, .request_fields = {c.path}, .typed_fields = {{c.path, c.type}}});
    EXPECT_EQ(problems.empty(), c.fits);
    if (!c.fits && !problems.empty()) EXPECT_NE(problems[0].find("does not fit"), std::string::npos) << problems[0];
  }
}

// A field of the one element sent of a repeated message field is written
// "deltas[].field"; without the marker, or through a field that is not a
// repeated message, the path names nothing the command could fill.
TEST(ResourceCmdSelfCheck, PathsThroughOneElement) {
  (void)::zarvok::cloud::organizationmanager::v1::UpdateGroupMembersRequest::descriptor();
  const std::string method = "zarvok.cloud.organizationmanager.v1.GroupService.UpdateMembers";
  for (const auto& [path, known] : std::vector<std::pair<std::string, bool>>{
           {"member_deltas[].subject_id", true},
           {"member_deltas[].action", true},
           {"member_deltas.subject_id", false},
           {"member_deltas[].nothing", false},
           {"group_id[].subject_id", false},
           {"member_deltas[]", false},
       }) {
    SCOPED_TRACE(path);
    EXPECT_EQ(CheckUse({.method = method, .request_fields = {path}}).empty(), known);
  }
}

// A flag said to fill a field the request lacks, or a flag the command does
// not bind, is named; a pair of a bound flag and a field of the request is
// none.
TEST(ResourceCmdSelfCheck, FlagsFillFieldsOfTheirRequest) {
  (void)::zarvok::cloud::resourcemanager::v1::UpdateFolderRequest::descriptor();
  class Update : public Described {
   public:
    std::vector<MethodUse> Uses() const override {
      return {{.method = "zarvok.cloud.resourcemanager.v1.FolderService.Update",
               .typed_fields = {{"name", ValueType::kString, "new-name"}},
               .fills = {{"description", "description"}, {"labels", "nothing"}}}};
    }
  } update;
  const auto use = update.Uses().front();
  EXPECT_EQ(CheckUse(use), (std::vector<std::string>{"zarvok.cloud.resourcemanager.v1.UpdateFolderRequest has no "
                                                     "field nothing for --labels to fill"}));
  pkg::cmdline::FlagSet bound;
  std::string value;
  bound.String(&value, "description", "", "", "");
  bound.String(&value, "labels", "", "", "");
  EXPECT_EQ(CheckFlagFields(update, bound),
            (std::vector<std::string>{
                "no flag --new-name fills name of zarvok.cloud.resourcemanager.v1.FolderService.Update"}));
}

}  // namespace
}  // namespace cli::resourcecmd
