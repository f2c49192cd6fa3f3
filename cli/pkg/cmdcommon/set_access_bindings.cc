#include "cli/pkg/cmdcommon/set_access_bindings.h"

#include "cli/pkg/cmdcommon/confirm.h"
#include "cli/pkg/flags/key_value_flag.h"
#include "cli/pkg/framework/clierrors/clierrors.h"

namespace cli::cmdcommon {

namespace {

constexpr char kWarning[] = "All current access-bindings will be deleted.";

}  // namespace

void SetAccessBindingsCmd::BindFlags(pkg::cmdline::FlagSet& command_flags) {
  flags::KeyValueFlagSetVar(command_flags, access_bindings_, "access-binding",
                            "Access binding to set. Can be used multiple times.");
  command_flags.Bool(&confirmation_, "yes", "y", false, "Automatic yes to prompts.");
}

fendral::errors::Error SetAccessBindingsCmd::Validate() const {
  for (const auto& binding : access_bindings_->Values()) {
    ORU_RETURN_IF_ERROR(binding->Validate());
    if (auto err = binding->CheckSubject()) return framework::clierrors::AddToMessageText(err, "flag --access-binding");
  }
  return nullptr;
}

fendral::errors::Result<bool> SetAccessBindingsCmd::Confirm(framework::Deps& deps) const {
  return ConfirmReplacing(deps, kWarning, confirmation_);
}

std::vector<resolver::ResolverPtr> SetAccessBindingsCmd::Resolvers(const config::Config& config) {
  std::vector<resolver::ResolverPtr> out;
  for (const auto& binding : access_bindings_->Values()) {
    for (auto& r : binding->Resolvers(config)) out.push_back(std::move(r));
  }
  return out;
}

fendral::errors::Result<std::vector<::zarvok::cloud::access::AccessBinding>> SetAccessBindingsCmd::AccessBindings() {
  std::vector<::zarvok::cloud::access::AccessBinding> out;
  for (const auto& binding : access_bindings_->Values()) {
    binding->ResolveSubject();
    auto parsed = binding->Parse();
    if (!parsed.ok()) return framework::clierrors::AddToMessageText(parsed.error(), "flag --access-binding");
    out.push_back(std::move(parsed).value());
  }
  return out;
}

}  // namespace cli::cmdcommon
