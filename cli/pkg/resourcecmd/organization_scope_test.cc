#include <gtest/gtest.h>

#include "cli/pkg/resolver/arg.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "pkg/cmdline/flag.h"

namespace cli::resourcecmd {
namespace {

const resolver::Description& ThingDescription() {
  static const resolver::Description* const kDesc = new resolver::Description{
      .Args = resolver::SimpleArgNames("thing"),
      .NameDescription = "thing name.",
      .IDDescription = "thing id.",
  };
  return *kDesc;
}

Kind ThingKind(OrganizationAt place) {
  return Kind{.description = &ThingDescription(),
              .service = "zarvok.cloud.organizationmanager.v1.GroupService",
              .id_field = "group_id",
              .organization = place};
}

std::vector<std::string> FlagOrder(framework::BindRunner& runner) {
  pkg::cmdline::FlagSet fs;
  runner.BindFlags(fs);
  std::vector<std::string> names;
  for (const auto& flag : fs.Ordered()) names.push_back(flag->name);
  return names;
}

// The help lists flags in binding order, so the place a kind gives
// --organization-id is what users see; the flag is bound exactly once, also
// where an organization scope would bind it too.
TEST(ResourceCmdOrganizationScope, TheFlagGoesWhereTheKindSays) {
  using O = OrganizationAt;
  const Scope in_organization{ScopeSource::kOrganization, "organization_id"};
  struct Case {
    const char* name;
    std::shared_ptr<framework::BindRunner> runner;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases = {
      {"get, after the object", Get(ThingKind(O::kAfterObject)), {"id", "name", "organization-id"}},
      {"get, before the object", Get(ThingKind(O::kBeforeObject)), {"organization-id", "id", "name"}},
      {"unscoped kind: no flag", Get(ThingKind(O::kNone)), {"id", "name"}},
      {"before --async in a command without it: last", Get(ThingKind(O::kBeforeAsync)),
       {"id", "name", "organization-id"}},
      {"delete, after the object", Delete(ThingKind(O::kAfterObject)), {"id", "name", "organization-id", "async"}},
      {"delete, last", Delete(ThingKind(O::kEnd)), {"id", "name", "async", "organization-id"}},
      {"create, before --async",
       Create(ThingKind(O::kBeforeAsync),
              {.name_usage = "Name.", .scope = in_organization, .fields = {{.flag = "description"}}}),
       {"name", "description", "organization-id", "async"}},
      {"create, at the scope",
       Create(ThingKind(O::kAfterObject),
              {.name_usage = "Name.", .scope = in_organization, .fields = {{.flag = "description"}}}),
       {"name", "organization-id", "description", "async"}},
      {"list with an organization scope", List(ThingKind(O::kAfterObject), {.items_field = "groups", .scope = in_organization}),
       {"limit", "organization-id"}},
      {"items, last", ListItems(ThingKind(O::kEnd), {.method = "ListMembers", .items_field = "members"}),
       {"id", "name", "limit", "organization-id"}},
      {"items, --limit first",
       ListItems(ThingKind(O::kAfterObject), {.method = "ListMembers", .items_field = "members", .limit_first = true}),
       {"limit", "id", "name", "organization-id"}},
      {"action, after the object",
       Action(ThingKind(O::kAfterObject), {.method = "UpdateMembers", .fields = {{.flag = "subject-id"}}}),
       {"id", "name", "organization-id", "subject-id", "async"}},
      {"update, before the object",
       Update(ThingKind(O::kBeforeObject), {.fields = {{.flag = "new-name", .path = "name"}}}),
       {"organization-id", "id", "name", "new-name", "async"}},
      {"list-access-bindings, last", ListAccessBindings(ThingKind(O::kEnd)), {"id", "name", "limit", "organization-id"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FlagOrder(*c.runner), c.want);
  }
}

// A list's references go before --limit when its ListSpec asks for it.
TEST(ResourceCmdOrganizationScope, ReferencesBeforeLimit) {
  for (bool first : {false, true}) {
    auto runner = List(Kind{.service = "zarvok.cloud.organizationmanager.v1.GroupService"},
                       {.items_field = "groups",
                        .references = {{.description = &ThingDescription(), .path = "organization_id"}},
                        .references_before_limit = first});
    const std::vector<std::string> after = {"limit", "thing-id", "thing-name"};
    const std::vector<std::string> before = {"thing-id", "thing-name", "limit"};
    EXPECT_EQ(FlagOrder(*runner), first ? before : after);
  }
}

}  // namespace
}  // namespace cli::resourcecmd
