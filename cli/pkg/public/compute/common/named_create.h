// What the hand-written create commands of the grouping kinds share: the
// name (--name or the one positional argument), --description and --labels,
// and the run's opening.
//
//   common::NamedCreate base_;
//   base_.BindFlags(fs, "A name of the placement group.", "A textual description of the placement group.");
//   ORU_ASSIGN_OR_RETURN(auto opened, base_.Open(ctx, deps, args));
//   base_.Fill(request, opened.second);
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "cli/pkg/argname/arg_name.h"
#include "cli/pkg/config/config.h"
#include "cli/pkg/flags/string_map.h"
#include "cli/pkg/framework/deps.h"
#include "sdk/sdk.h"

namespace cli::public_::compute::common {

struct NamedCreate {
  argname::ArgName name;
  std::string description;
  flags::StringMap labels;

  void BindFlags(pkg::cmdline::FlagSet& fs, std::string_view name_usage, std::string_view description_usage);
  // The SDK and the configuration, then the positional name parsed.
  fendral::errors::Result<std::pair<sdk::SDK*, config::Config>> Open(const pkg::context::Context& ctx,
                                                                     framework::Deps& deps,
                                                                     const std::vector<std::string>& args);
  // folder_id from the profile, name, description and labels.
  template <class Request>
  void Fill(Request& request, const config::Config& config) const {
    request.set_folder_id(config.FolderID);
    request.set_name(name.Value());
    request.set_description(description);
    request.mutable_labels()->insert(labels.begin(), labels.end());
  }
  // The request paths Fill sets, for the self-check.
  static std::vector<std::string> Paths() { return {"folder_id", "name", "description", "labels"}; }
};

}  // namespace cli::public_::compute::common
