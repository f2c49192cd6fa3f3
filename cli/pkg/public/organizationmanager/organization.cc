// The organization subgroup: get, list, update, access bindings, operations,
// and leave, by which the calling account ends its own membership.

#include "cli/pkg/encoder/table.h"
#include "cli/pkg/flags/binding.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/interactive/interactive.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/organizationmanager/organizationmanager.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "cli/pkg/resourcecmd/access_bindings.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "sdk/gen/organizationmanager/organizationmanager.h"
#include "sdk/sdk.h"
#include "sdk/sdkresolvers/name_kinds.h"
#include "zarvok/cloud/organizationmanager/v1/organization.pb.h"
#include "zarvok/cloud/organizationmanager/v1/user_service.oru.pb.h"

namespace cli::public_::organizationmanager {

namespace {

using fendral::errors::Result;
using framework::Command;
using ::zarvok::cloud::organizationmanager::v1::Organization;
namespace om = ::zarvok::cloud::organizationmanager::v1;
namespace rc = resourcecmd;

const rc::Kind& OrganizationKind() {
  static const rc::Kind* const kKind = new rc::Kind{
      .description = &OrganizationDescription(),
      .service = "zarvok.cloud.organizationmanager.v1.OrganizationService",
      .id_field = "organization_id",
      .resource = "zarvok.cloud.organizationmanager.v1.Organization",
  };
  return *kKind;
}

void RegisterOrganizationTable() {
  encoder::MustRegisterTableEncoder<Organization>({
      {"ID", [](const Organization& o) { return o.id(); }},
      {"NAME", [](const Organization& o) { return o.name(); }},
      {"TITLE", [](const Organization& o) { return o.title(); }},
  });
}

// The calling account leaves the organization: the membership is deleted
// with no subject, after a confirmation. Only one organization is named: a
// second positional argument is refused by the argument rule rather than
// silently dropped, since the action cannot be undone.
class OrganizationLeave : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    flags::CommandLineFlags flags(fs);
    organization_ = OrganizationDescription().BindArg(flags);
    syncer_.BindFlags(fs);
    fs.Bool(&confirmation_, "yes", "y", false, "Automatic yes to prompts.");
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    std::vector<resolver::ResolverPtr> resolvers;
    resolvers.push_back(organization_->Resolver(config, args));
    ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, *sdk, resolvers));

    ORU_ASSIGN_OR_RETURN(bool proceed, Confirm(deps));
    if (!proceed) return encoder::Value();

    om::DeleteMembershipRequest request;
    request.set_organization_id(organization_->ID());
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(sdk->OrganizationManager().User().DeleteMembership(ctx, request));
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = "zarvok.cloud.organizationmanager.v1.UserService.DeleteMembership",
             .request_fields = {"organization_id"}}};
  }

 private:
  Result<bool> Confirm(framework::Deps& deps) const {
    if (!deps.Interactive() || confirmation_) {
      ORU_RETURN_IF_ERROR(
          pkg::ioutil2::Warn(deps.Stderr(), "User account will be removed from the specified organization."));
      return true;
    }
    auto in = interactive::New(deps.Stdin(), deps.Stderr());
    ORU_ASSIGN_OR_RETURN(bool yes, in.InputYesOrNo("Do you want to leave the organization?", interactive::Default::kNo));
    if (!yes) {
      ORU_RETURN_IF_ERROR(deps.Stderr().Write("The operation was canceled.\n"));
      return false;
    }
    return true;
  }

  std::shared_ptr<resolver::Arg> organization_;
  opwait::EmptySyncerCmd syncer_;
  bool confirmation_ = false;
};

}  // namespace

const resolver::Description& OrganizationDescription() {
  static const resolver::Description* const kDesc = new resolver::Description{
      .Args = resolver::SimpleArgNames("organization"),
      .NameDescription = "organization name.",
      .IDDescription = "organization id.",
      .GetByNameResolver =
          [](const config::Config&, std::string* out, const std::string& name) {
            return sdk::sdkresolvers::OrganizationResolver(name, {sdk::sdkresolvers::Out(out)});
          },
      .GetByIDResolver =
          [](std::string* out, const std::string& id) {
            return resolver::OrganizationArgResolver(id, {sdk::sdkresolvers::Out(out)});
          },
  };
  return *kDesc;
}

Command organizationCommand() {
  RegisterOrganizationTable();
  const rc::Kind& kind = OrganizationKind();
  const rc::UseWords words = rc::NameOrID("ORGANIZATION");
  return Command{
      .use = "organization",
      .aliases = {"organizations"},
      .short_help = "Manage organizations",
      .sub_commands = rc::Joined<Command>({
          {
              rc::GetLeaf(words, "Show information about the specified organization", rc::Get(kind)),
              rc::ListLeaf("List organizations", rc::List(kind, {.items_field = "organizations"})),
              rc::UpdateLeaf(
                  words, "Update the specified organization",
                  rc::InOrder(
                      rc::Update(
                          kind,
                          {.fields = {{.flag = "new-name", .usage = "A new name for the organization.", .path = "name"},
                                      {.flag = "description",
                                       .usage = "Specifies a textual description of the organization."},
                                      {.flag = "title", .usage = "Specifies a display name of the organization."}}}),
                      {"id", "name", "async"})),
          },
          rc::AccessBindingCommands(kind, {.object = words.one, .texts = rc::UsualAccessTexts("organization"),
                                           .confirm_before_start = true}),
          {
              Command{
                  .use = "list-operations " + words.one + " [Flags...] [Global Flags...]",
                  .short_help = "List operations for the specified organization",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = rc::ListOperations(kind),
              },
              Command{
                  .use = "leave " + words.one + " [Flags...] [Global Flags...]",
                  .short_help = "Remove user accounts from the specified organization. Operation is performed by "
                                "the account that wants to leave.",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = std::make_shared<OrganizationLeave>(),
              },
          },
      }),
  };
}

}  // namespace cli::public_::organizationmanager
