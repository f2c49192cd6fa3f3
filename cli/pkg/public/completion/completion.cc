#include "cli/pkg/public/completion/completion.h"

#include <fmt/format.h>

#include "cli/pkg/components/install.h"
#include "cli/pkg/components/shell.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/framework/deps.h"
#include "pkg/cmdline/bash_completion_legacy.h"
#include "pkg/cmdline/bash_completion_v2.h"

namespace cli::public_::completion {

namespace {

constexpr const char* kZshPreamble = R"(#compdef {0}

__{0}_bash_source() {{
	alias shopt=':'
	emulate -L sh
	setopt kshglob noshglob braceexpand

	source "$@"
}}

__{0}_type() {{
	# -t is not supported by zsh
	if [ "$1" == "-t" ]; then
		shift
	fi
	type "$@"
}}

__{0}_get_comp_words_by_ref() {{
	cur="${{COMP_WORDS[COMP_CWORD]}}"
	prev="${{COMP_WORDS[${{COMP_CWORD}}-1]}}"
	words=("${{COMP_WORDS[@]}}")
	cword=("${{COMP_CWORD[@]}}")
}}

autoload -U +X bashcompinit && bashcompinit

__{0}_convert_bash_to_zsh() {{
	sed \
	-e 's/declare -F/whence -w/' \
	-e "s/\\\$(type${{RWORD}}/\$(__{0}_type/g" \
	-e "s/${{LWORD}}_get_comp_words_by_ref${{RWORD}}/__{0}_get_comp_words_by_ref/g" \
	-e "s/${{LWORD}} type -t${{RWORD}}/ __{0}_type -t/g" \
	<<'BASH_COMPLETION_EOF'
)";

constexpr const char* kZshClosing = R"(
BASH_COMPLETION_EOF
}}

__{0}_bash_source <(__{0}_convert_bash_to_zsh)
)";

}  // namespace

void Completion::BindFlags(pkg::cmdline::FlagSet& flags) {
  flags.Bool(&disable_description_, "without-desc", "", false,
             "Disable display of description of completion results.");
}

std::string GenZshCompletion(pkg::cmdline::Command& root) {
  std::string name = root.Name();
  return fmt::format(fmt::runtime(kZshPreamble), name) + pkg::cmdline::GenBashCompletionLegacy(root) +
         fmt::format(fmt::runtime(kZshClosing), name);
}

fendral::errors::Result<encoder::Value> Completion::Run(const framework::Context& ctx, framework::Deps& deps,
                                                        const framework::Args& args) {
  pkg::cmdline::Command* root = root_cmd_->Node(ctx);
  // A proper installation gets its search-path file repaired on the way.
  if (cli::components::Possible()) (void)cli::components::FixPathInc();
  const std::string& shell = args[0];
  if (shell == "zsh") {
    (void)deps.Stdout().Write(GenZshCompletion(*root));
    return encoder::Value();
  }
  if (shell == "bash") {
    ORU_RETURN_IF_ERROR(deps.Stdout().Write(pkg::cmdline::GenBashCompletionV2(*root, !disable_description_)));
    return encoder::Value();
  }
  return framework::clierrors::New(fmt::format("unsupported shell type '{}'", shell));
}

}  // namespace cli::public_::completion
