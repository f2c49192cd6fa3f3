// The endpoint create and update commands of one kind: the kind's flag table
// bound after --file, --name and --description, checked and filled in table
// order; or a whole request read from --file and sent unchanged. Neither waits
// for the operation it starts.
#pragma once

#include <memory>
#include <string>

#include "cli/pkg/argname/arg_name.h"
#include "cli/pkg/cmdcommon/request_loader.h"
#include "cli/pkg/framework/command.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/public/zedoradeduve/endpoint/table.h"
#include "cli/pkg/resourcecmd/described.h"

namespace cli::public_::zedoradeduve::endpoint {

// The usage of --file on every create and update of the group.
std::string FileUsage();

// The part of create shared with nothing else: the name, the description and
// the request file.
struct EndpointCreate {
  argname::ArgName name;
  std::string description;
  pkg::cmdline::FlagSet* fs = nullptr;
  cmdcommon::RequestLoader request_loader;

  void BindFlags(pkg::cmdline::FlagSet& flags);
  // The positional name or --name, not both; an empty one is an error.
  Error Parse(const framework::Args& args);
};

class CreateEndpoint : public framework::BindRunner, public resourcecmd::Described {
 public:
  explicit CreateEndpoint(std::unique_ptr<Table> table) : table_(std::move(table)) {}
  void BindFlags(pkg::cmdline::FlagSet& fs) override;
  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override;
  std::vector<resourcecmd::MethodUse> Uses() const override;

 private:
  EndpointCreate create_;
  std::unique_ptr<Table> table_;
};

class UpdateEndpoint : public framework::BindRunner, public resourcecmd::Described {
 public:
  explicit UpdateEndpoint(std::unique_ptr<Table> table) : table_(std::move(table)) {}
  void BindFlags(pkg::cmdline::FlagSet& fs) override;
  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                             const framework::Args& args) override;
  std::vector<resourcecmd::MethodUse> Uses() const override;

 private:
  std::string name_;
  std::string description_;
  std::unique_ptr<Table> table_;
  pkg::cmdline::FlagSet* full_fs_ = nullptr;
  cmdcommon::RequestLoader request_loader_;
};

// The SDK of the run; its failure behind "Cannot create SDK".
Result<sdk::SDK*> GetSDK(const framework::Context& ctx, framework::Deps& deps);

}  // namespace cli::public_::zedoradeduve::endpoint
