// serverless container revision: the tree, list and get.
#include "cli/pkg/public/serverless/containers/revision/revision.h"

#include "cli/pkg/encoder/cells.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/flags/binding.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/listcmd/list_cmd.h"
#include "cli/pkg/public/serverless/containers/containerdesc/container_description.h"
#include "cli/pkg/public/serverless/containers/revision/revision_internal.h"
#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "cli/pkg/resourcecmd/read_cmds.h"
#include "sdk/nested_groups.h"
#include "sdk/sdk.h"
#include "zarvok/cloud/serverless/containers/v1/container_service.oru.pb.h"

namespace cli::public_::serverless::containers::revision {

namespace {

namespace ct = ::zarvok::cloud::serverless::containers::v1;
namespace rc = resourcecmd;
using fendral::errors::Result;

// Sets the columns in which revisions are shown as a table. Registration is by message type, so it
// applies to ct::Revision values rather than to one command.
void RegisterTables() {
  encoder::MustRegisterTableEncoder<ct::Revision>({
      {"ID", [](const ct::Revision& r) { return r.id(); }},
      {"CONTAINER ID", [](const ct::Revision& r) { return r.container_id(); }},
      {"IMAGE", [](const ct::Revision& r) { return r.image().image_url(); }},
      {"CREATED AT", [](const ct::Revision& r) { return encoder::PrintTimestamp(r.created_at()); }},
  });
}

// A revision is described by its id only: unlike a container, it gets no name texts or name
// resolver here.
const resolver::Description& RevisionDescription() {
  static const resolver::Description* const kDesc = new resolver::Description{
      .Args = resolver::SimpleArgNames("revision"),
      .IDDescription = "Container revision id.",
  };
  return *kDesc;
}

// One page of the revisions of a container, or of the profile's folder when
// no container is named.
class RevisionList : public framework::BindRunner, public rc::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    // Run uses it to tell whether a container was named at all.
    fs_ = &fs;
    flags::CommandLineFlags flags(fs);
    container_ = containerdesc::ContainerDescription().BindFlag(flags);
    limit_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args&) override {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    // Optional() is passed because the container may be left out here; the listing then covers the
    // folder.
    ORU_RETURN_IF_ERROR(resolver::ResolveOne(ctx, *sdk, container_->Resolver(config, {resolver::Optional()})));
    ct::ListContainersRevisionsRequest request;
    // The scope follows the flags given, not whether an id came out. `--container-name web` sends
    // only container_id, and without either flag only folder_id is sent, taken from the profile.
    // The two are never set together.
    if (fs_->Changed("container-id") || fs_->Changed("container-name")) {
      request.set_container_id(container_->ID());
    } else {
      request.set_folder_id(config.FolderID);
    }
    // One request is made, and the reply is not followed to a further page, so the limit bounds
    // the page and with it the whole output.
    request.set_page_size(limit_.Limit);
    ORU_ASSIGN_OR_RETURN(auto reply, sdk->Serverless().Containers().ContainerService().ListRevisions(ctx, request));
    // Copies the repeated field into a vector of typed messages, the type the table above is
    // registered for.
    return encoder::Value::List(std::vector<ct::Revision>(reply.revisions().begin(), reply.revisions().end()));
  }

  // Names both container_id and folder_id, though a single run fills just one of them. The listed
  // entry points to the reply field that holds the rows.
  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = "zarvok.cloud.serverless.containers.v1.ContainerService.ListRevisions",
             .request_fields = {"container_id", "folder_id", "page_size"},
             .reply_fields = {"revisions"},
             .listed = "revisions"}};
  }

 private:
  pkg::cmdline::FlagSet* fs_ = nullptr;
  std::shared_ptr<resolver::Flag> container_;
  listcmd::LimitFlag limit_;
};

// Registers the table before returning the commands, so it is in place by the time list or get has
// a revision to print.
std::vector<framework::Command> Commands() {
  RegisterTables();
  // What the generic Get needs to know about revisions: the service to call, the request field
  // that takes the id and the type that comes back. It is kept for the life of the program, so the
  // runner built from it cannot outlast it.
  static const rc::Kind* const kRevision = new rc::Kind{
      .description = &RevisionDescription(),
      .service = "zarvok.cloud.serverless.containers.v1.ContainerService",
      .id_field = "container_revision_id",
      .resource = "zarvok.cloud.serverless.containers.v1.Revision",
      .naming = rc::Naming::kIdOnly,
      .global = true,
  };
  return {
      framework::Command{.use = "list [Flags...] [Global Flags...]",
                         .short_help = "List container revisions",
                         .args = pkg::cmdline::NoArgs(),
                         .bind_runner = std::make_shared<RevisionList>()},
      framework::Command{.use = "get [--id] <REVISION-ID> [Global Flags...]",
                         .aliases = {"describe", "show"},
                         .short_help = "Show information about the specified container revision",
                         .args = pkg::cmdline::MaximumNArgs(1),
                         .bind_runner = rc::Get(*kRevision, "GetRevision")},
      framework::Command{.use = "deploy (--container-id <CONTAINER_ID>|--container-name <CONTAINER_NAME>) [Flags...] "
                                "[Global Flags...]",
                         .short_help = "Deploy new container revision",
                         .args = pkg::cmdline::NoArgs(),
                         .bind_runner = NewRevisionDeploy()},
  };
}

}  // namespace

// Commands is handed over as a function and not called here, so the subcommands, their runners and
// the table registration wait until the framework asks for them.
framework::Command Command() {
  return framework::Command{.use = "revision",
                            .aliases = {"revisions"},
                            .short_help = "Manage container revisions",
                            .make_sub_commands = Commands};
}

}  // namespace cli::public_::serverless::containers::revision
