/*
 * Builds the license manager's command tree for two kinds of resource, instances and locks. Each
 * kind ties a resolver description to a service, a resource message and an id field, and the
 * shared resource commands turn that into get, list, create and delete. CMD defers its subtree to
 * a callback, which registers the table layouts and then builds both subgroups. The descriptions
 * are public, while the kinds and the leaf builders stay private here.
 */
#include <fmt/format.h>

#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/encoder/cells.h"
#include "cli/pkg/encoder/one_line_text.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/public/marketplace/licensemanager/licensemanager.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "sdk/sdkresolvers/base_resolver.h"
#include "zarvok/cloud/marketplace/licensemanager/v1/instance.pb.h"
#include "zarvok/cloud/marketplace/licensemanager/v1/lock.pb.h"

namespace cli::public_::marketplace::licensemanager {

namespace {

namespace lm = ::zarvok::cloud::marketplace::licensemanager::v1;
namespace rc = resourcecmd;
using framework::Command;

// Ends in a dot, so a bare message or service name can be appended directly.
constexpr char kPackage[] = "zarvok.cloud.marketplace.licensemanager.v1.";

// The kinds are named by id alone: nameless arguments, taken as typed.
rc::Kind IdOnly(const resolver::Description& description, const std::string& name, std::string id_field) {
  return rc::Kind{
      .description = &description,
      .service = std::string(kPackage) + name + "Service",
      .id_field = std::move(id_field),
      .resource = std::string(kPackage) + name,
      .naming = rc::Naming::kIdOnly,
  };
}

// Built once on the first call and never freed, so the leaves may refer to it for as long as the
// process runs.
const rc::Kind& InstanceKind() {
  static const rc::Kind* const kKind = new rc::Kind(IdOnly(InstanceDescription(), "Instance", "instance_id"));
  return *kKind;
}

const rc::Kind& LockKind() {
  static const rc::Kind* const kKind = new rc::Kind(IdOnly(LockDescription(), "Lock", "lock_id"));
  return *kKind;
}

void RegisterTables() {
  encoder::MustRegisterTableEncoder<lm::Instance>({
      {"ID", &lm::Instance::id},
      {"DESCRIPTION", &lm::Instance::description},
      {"START TIME", encoder::AsTimestamp(&lm::Instance::start_time)},
      {"END TIME", encoder::AsTimestamp(&lm::Instance::end_time)},
      {"STATE", &lm::Instance::state},
  });
  // Unlike the instance table, the time columns are given the has_ accessor as well, so an unset
  // time can be told from a zero one. An unset end time prints as <nil>.
  encoder::MustRegisterTableEncoder<lm::Lock>({
      {"ID", &lm::Lock::id},
      {"INSTANCE ID", &lm::Lock::instance_id},
      {"RESOURCE", &lm::Lock::resource_id},
      {"STATE", &lm::Lock::state},
      // The time messages as they stand, not formatted as dates.
      {"START TIME", encoder::AsMessage(&lm::Lock::has_start_time, &lm::Lock::start_time)},
      {"END TIME", encoder::AsMessage(&lm::Lock::has_end_time, &lm::Lock::end_time)},
  });
}

using rc::Leaf;

// Instances can be read but not changed from here: get and list are the only leaves. List sends a
// single request for the profile's folder, with --limit as its page_size, so a longer folder is
// not walked page by page.
Command InstanceCommand() {
  const rc::UseWords words = rc::OneWord("<LICENSE-INSTANCE-ID>");
  return Command{
      .use = "instance",
      .aliases = {"instances"},
      .short_help = "Manage license instances",
      .sub_commands =
          {
              rc::GetLeaf(words, "Show information about the specified license instance", rc::Get(InstanceKind())),
              rc::ListLeaf("List license instances", rc::List(InstanceKind(), {.items_field = "instances",
                                                                               .scope = {rc::ScopeSource::kFolder,
                                                                                         "folder_id"},
                                                                               .paging = rc::Paging::kOnePage})),
          },
  };
}

// Create and ensure take the instance and the resource as given, empty
// when left out: the service refuses what is missing.
std::shared_ptr<framework::BindRunner> LockCreate(std::string method) {
  // Only the method name varies between the two callers, "Create" and "Ensure". Both send the same
  // two fields, with --instance-id filling instance_id and --resource-id filling resource_id.
  return rc::Create(LockKind(), {.method = std::move(method),
                                 .fields = {{.flag = "instance-id", .usage = "License Instance id."},
                                            {.flag = "resource-id", .usage = "Resource id."}}});
}

Command LockCommand() {
  // The words are lock ids, whatever the use lines say.
  const rc::UseWords words = rc::OneWord("<LICENSE-INSTANCE-ID>");
  // Create and ensure take everything from flags, so they refuse any positional word. Delete takes
  // lock ids as words and is given no count rule here.
  const auto none = pkg::cmdline::MaximumNArgs(0);
  return Command{
      .use = "lock",
      .aliases = {"locks"},
      .short_help = "Manage license locks",
      .sub_commands =
          {
              rc::GetLeaf(words, "Show information about the specified license instance", rc::Get(LockKind())),
              Leaf("create [Flags...] [Global Flags...]", {"acquire"}, "Create license lock", none,
                   LockCreate("Create")),
              Leaf("ensure [Flags...] [Global Flags...]", {}, "Ensue license lock", none, LockCreate("Ensure")),
              Leaf("delete " + words.many + rc::kGlobalFlags, {"release"}, "Delete the specified license lock", nullptr,
                   rc::Delete(LockKind())),
          },
  };
}

}  // namespace

// Sets an id text and an id resolver but no lookup by name, in keeping with the id-only naming of
// the kind.
const resolver::Description& InstanceDescription() {
  static const resolver::Description* const kDesc = new resolver::Description{
      .Args = resolver::SimpleArgNames("instance"),
      .IDDescription = "License instance id.",
      .GetByIDResolver =
          [](std::string* out, const std::string& id) {
            // Out wraps the caller's string so that the resolver writes its result there; an error
            // is handed straight back.
            return resolver::LicenseManagerInstanceArgResolver(id, {sdk::sdkresolvers::Out(out)});
          },
  };
  return *kDesc;
}

// The counterpart for locks, with the same id-only shape. LockKind keeps its address, so it too is
// built once and never freed.
const resolver::Description& LockDescription() {
  static const resolver::Description* const kDesc = new resolver::Description{
      .Args = resolver::SimpleArgNames("lock"),
      .IDDescription = "License lock id.",
      .GetByIDResolver =
          [](std::string* out, const std::string& id) {
            return resolver::LicenseManagerLockArgResolver(id, {sdk::sdkresolvers::Out(out)});
          },
  };
  return *kDesc;
}

Command CMD() {
  return Command{
      .use = "license-manager",
      .aliases = {"license"},
      .short_help = fmt::format("Manage {} Marketplace License Manager resources",
                                buildtype::Get(buildtype::kPublic).Organization),
      .make_sub_commands =
          [] {
            // Registered inside the callback, so calling CMD alone registers nothing, and the
            // tables are in place before any leaf that prints them exists.
            RegisterTables();
            return std::vector<Command>{InstanceCommand(), LockCommand()};
          },
  };
}

}  // namespace cli::public_::marketplace::licensemanager
