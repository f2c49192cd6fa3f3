#include "cli/pkg/public/components/components.h"

#include <fmt/format.h>

#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/components/install.h"
#include "cli/pkg/components/shell.h"
#include "cli/pkg/components/update_check.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/framework/deps.h"
#include "fendral/errors/wrapper.h"
#include "pkg/exec/capture.h"

namespace cli::public_::components {

namespace {

namespace clierrors = framework::clierrors;
using fendral::errors::Error;
using fendral::errors::Result;

// The post-update step writes a few small files.
constexpr pkg::exec::Limits kPostUpdateLimits{.time = std::chrono::minutes(5), .output = size_t{1} << 20};

Error NoUpdateErr() {
  return clierrors::New(fmt::format(
      "But oru seems to be installed as a standalone binary, thus self-update is not available.\nPlease reinstall oru "
      "following the instructions on the page {}/cli/quickstart#install",
      buildtype::GetParams().DocsBaseURL));
}

}  // namespace

Result<encoder::Value> Update(const framework::Context& ctx, framework::Deps& deps, const framework::Args&) {
  if (!cli::components::Possible()) return NoUpdateErr();
  config::Loader loader = deps.ConfigLoader();
  ORU_ASSIGN_OR_RETURN(cli::components::CheckResult res,
                       cli::components::Check(ctx, *deps.Log(), loader, deps.UpdateSource(), /*force=*/true));
  if (!res.Outdated()) {
    ORU_RETURN_IF_ERROR(deps.Stderr().Write("Current version is the latest, no need to update.\n"));
    return encoder::Value();
  }
  ORU_ASSIGN_OR_RETURN(std::string exec, cli::components::ExecPath());
  ORU_RETURN_IF_ERROR(deps.Stderr().Write(fmt::format("Installing oru {} ...\n", res.NewVersion())));
  ORU_RETURN_IF_ERROR(cli::components::Update(ctx, res.UpdateURL()));
  auto [child_err, err] = pkg::exec::Capture(exec, {"components", "post-update"}, pkg::exec::Stream::kStderr,
                                             kPostUpdateLimits);
  // The new release stays installed either way; a restore brings the old one back.
  if (err) return clierrors::WithMessage(clierrors::New(fendral::errors::TextOf(err)), child_err);
  ORU_RETURN_IF_ERROR(deps.Stderr().Write(fmt::format(
      "Update is complete!\nPlease reload your shell for changes to take place.\n{}\n", child_err)));
  return encoder::Value();
}

Result<encoder::Value> Restore(const framework::Context&, framework::Deps& deps, const framework::Args&) {
  ORU_RETURN_IF_ERROR(deps.Stderr().Write("Restoring backup...\n"));
  ORU_RETURN_IF_ERROR(cli::components::Restore());
  ORU_RETURN_IF_ERROR(deps.Stderr().Write("Restoration done!\n"));
  return encoder::Value();
}

framework::RunFunc PostUpdate(std::shared_ptr<NodeRef> self) {
  return [self](const framework::Context& ctx, framework::Deps& deps, const framework::Args&) -> Result<encoder::Value> {
    if (!self->node) {
      std::fprintf(stderr, "oru: post-update ran outside its command tree\n");
      std::abort();
    }
    ORU_RETURN_IF_ERROR(cli::components::PostUpdate(ctx, deps, *self->node->Root()));
    return encoder::Value();
  };
}

framework::Command CMD() {
  return framework::Command{
      .use = "components",
      .short_help = "Manage installed components",
      .make_sub_commands =
          [] {
            auto post_update = std::make_shared<NodeRef>();
            return std::vector<framework::Command>{
                {
                    .use = "update",
                    .short_help = "Ensure that the latest version of all installed components is installed",
                    .run = Update,
                },
                {
                    .use = "post-update",
                    .short_help = "Make all necessary post-update steps, i.e. update bundled binaries",
                    .run = PostUpdate(post_update),
                    .hidden = true,
                    // Called once with this command's node when the tree is
                    // built; the run needs it to reach the root.
                    .register_flag_completion = [post_update](pkg::cmdline::Command& node,
                                                              framework::Deps&) { post_update->node = &node; },
                },
                {
                    .use = "restore",
                    .short_help = "Restore the installation to its previous state",
                    .run = Restore,
                },
            };
          },
      .skip_update_check = true,
  };
}

}  // namespace cli::public_::components
