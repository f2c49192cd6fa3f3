// container repository: the docker image repositories of registries and
// their access bindings.

#include "cli/pkg/encoder/table.h"
#include "cli/pkg/public/container/container.h"
#include "cli/pkg/public/container/names.h"
#include "cli/pkg/resourcecmd/access_bindings.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "zarvok/cloud/containerregistry/v1/repository.pb.h"

namespace cli::public_::container {

namespace {

const rc::Kind& RepositoryKind() {
  static const rc::Kind* const kKind = new rc::Kind{
      .description = &RepositoryDescription(),
      .service = "zarvok.cloud.containerregistry.v1.RepositoryService",
      .id_field = "repository_id",
      .resource = "zarvok.cloud.containerregistry.v1.Repository",
  };
  return *kKind;
}

void RegisterRepositoryTable() {
  encoder::MustRegisterTableEncoder<cr::Repository>({
      {"ID", [](const cr::Repository& r) { return r.id(); }},
      {"NAME", [](const cr::Repository& r) { return r.name(); }},
  });
}

}  // namespace

Command RepositoryCommand() {
  RegisterRepositoryTable();
  const rc::Kind& kind = RepositoryKind();
  const rc::UseWords words = rc::NameOrID("REPOSITORY");
  const auto at_most_one = [] { return pkg::cmdline::MaximumNArgs(1); };
  return Command{
      .use = "repository",
      .aliases = {"repositories", "repo"},
      .short_help = "Manage Docker image repositories.",
      .sub_commands = rc::Joined<Command>({
          {
              Command{
                  .use = "get " + words.many + " [Flags...] [Global Flags...]",
                  .short_help = "Get information about a Docker image repository.",
                  .bind_runner = rc::Get(kind),
              },
              Command{
                  .use = "list --registry-name <REGISTRY-NAME>|--registry-id <REGISTRY-ID> [Flags...] [Global "
                         "Flags...]",
                  .short_help = "List Docker image repositories.",
                  .args = at_most_one(),
                  .bind_runner = rc::InOrder(rc::List(kind, {.items_field = "repositories",
                                                             .scope = {rc::ScopeSource::kFolder, "folder_id"},
                                                             .references = {{.description = &RegistryDescription(),
                                                                             .path = "registry_id",
                                                                             .optional = true}},
                                                             .paging = rc::Paging::kOnePage}),
                                             {"registry-id", "registry-name"}),
              },
          },
          rc::AccessBindingCommands(
              kind, {.object = words.one, .texts = rc::UsualAccessTexts("repository"), .paging = rc::Paging::kOnePage}),
          {
              LifecyclePolicyCommand(),
          },
      }),
  };
}

}  // namespace cli::public_::container
