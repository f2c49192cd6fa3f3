/*
 * Checks the order in which commands bind their flags, above all the place of --organization-id. A
 * table pairs runners, built from one small kind, with the flag names each should bind. Each
 * runner binds into a fresh flag set, and the names read back are compared as a whole list, so a
 * missing, extra, repeated or misplaced flag fails its case. Only binding is exercised: no runner
 * is run, so neither an SDK nor a configuration is needed.
 */
#include <gtest/gtest.h>

#include "cli/pkg/resolver/arg.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "pkg/cmdline/flag.h"

namespace cli::resourcecmd {
namespace {

// Created once and never destroyed, since each Kind keeps only a pointer to it.
const resolver::Description& ThingDescription() {
  static const resolver::Description* const kDesc = new resolver::Description{
      .Args = resolver::SimpleArgNames("thing"),
      .NameDescription = "thing name.",
      .IDDescription = "thing id.",
  };
  return *kDesc;
}

// The naming is left at its default, which the cases expect to bind --id and --name. Passing false
// gives the contrast case, the same kind without --organization-id.
Kind ThingKind(bool in_organization = true) {
  return Kind{.description = &ThingDescription(),
              .service = "zarvok.cloud.organizationmanager.v1.GroupService",
              .id_field = "group_id",
              .in_organization = in_organization};
}

// The names are copied out because the flag set ends with this function; the runner must not be
// used for parsing afterwards.
std::vector<std::string> FlagOrder(framework::BindRunner& runner) {
  pkg::cmdline::FlagSet fs;
  runner.BindFlags(fs);
  std::vector<std::string> names;
  for (const auto& flag : fs.Ordered()) names.push_back(flag->name);
  return names;
}

// The help lists flags in binding order: a kind in an organization takes
// --organization-id exactly once, right after the object's flags or at the
// scope of a list or create (also where an organization scope would bind it
// too), and InOrder puts it anywhere else.
TEST(ResourceCmdOrganizationScope, TheFlagFollowsTheObjectUnlessPutElsewhere) {
  // Used where the scope asks for the same flag as the kind does; the wanted lists still hold it
  // once.
  const Scope in_organization{ScopeSource::kOrganization, "organization_id"};
  struct Case {
    const char* name;
    std::shared_ptr<framework::BindRunner> runner;
    std::vector<std::string> want;
  };
  // In the InOrder cases kOtherFlags marks the place of the flags not named. Create binds name,
  // organization-id, description, async; {kOtherFlags, "organization-id", "async"} turns that into
  // name, description, organization-id, async. Without the marker the named flags come first and
  // the rest follow.
  const std::vector<Case> cases = {
      {"get", Get(ThingKind()), {"id", "name", "organization-id"}},
      {"a kind in no organization: no flag", Get(ThingKind(false)), {"id", "name"}},
      {"delete", Delete(ThingKind()), {"id", "name", "organization-id", "async"}},
      {"create, at the scope",
       Create(ThingKind(), {.name_usage = "Name.", .scope = in_organization, .fields = {{.flag = "description"}}}),
       {"name", "organization-id", "description", "async"}},
      {"list with an organization scope", List(ThingKind(), {.items_field = "groups", .scope = in_organization}),
       {"limit", "organization-id"}},
      {"items", ListItems(ThingKind(), {.method = "ListMembers", .items_field = "members"}),
       {"id", "name", "organization-id", "limit"}},
      {"action", Action(ThingKind(), {.method = "UpdateMembers", .fields = {{.flag = "subject-id"}}}),
       {"id", "name", "organization-id", "subject-id", "async"}},
      {"list-access-bindings", ListAccessBindings(ThingKind()), {"id", "name", "organization-id", "limit"}},
      {"first", InOrder(Update(ThingKind(), {.fields = {{.flag = "new-name", .path = "name"}}}), {"organization-id"}),
       {"organization-id", "id", "name", "new-name", "async"}},
      {"before --async",
       InOrder(Create(ThingKind(),
                      {.name_usage = "Name.", .scope = in_organization, .fields = {{.flag = "description"}}}),
               {kOtherFlags, "organization-id", "async"}),
       {"name", "description", "organization-id", "async"}},
      {"last", InOrder(Delete(ThingKind()), {kOtherFlags, "organization-id"}),
       {"id", "name", "async", "organization-id"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A mismatch does not stop the loop, so one run reports every failing case.
    EXPECT_EQ(FlagOrder(*c.runner), c.want);
  }
}

}  // namespace
}  // namespace cli::resourcecmd
