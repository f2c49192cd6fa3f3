// References: flag pairs naming objects of other kinds, their ids into the
// request.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <google/protobuf/message.h>

#include "cli/pkg/config/config.h"
#include "cli/pkg/resolver/arg.h"
#include "cli/pkg/resourcecmd/field.h"

namespace cli::resourcecmd::pieces {

// References: flag pairs whose ids go into the request.
class ReferenceValues {
 public:
  explicit ReferenceValues(std::vector<Reference> refs) : refs_(std::move(refs)) {}
  void BindFlags(pkg::cmdline::FlagSet& fs);
  std::vector<resolver::ResolverPtr> Resolvers(const config::Config& config);
  // The pairs' own rule, which needs no lookup: the first pair given both
  // flags is refused as its resolver would refuse it.
  fendral::errors::Error PairRefusals() const;
  void Apply(google::protobuf::Message& request) const;
  std::vector<std::string> Paths() const;

 private:
  std::vector<Reference> refs_;
  std::vector<std::shared_ptr<resolver::Flag>> flags_;
  const pkg::cmdline::FlagSet* fs_ = nullptr;
};

}  // namespace cli::resourcecmd::pieces
