#include "cli/pkg/public/mdb/internal/hostspec/hostspec.h"

#include "cli/pkg/public/vpc/descriptions.h"
#include "pkg/protoregistry/registry.h"
#include "sdk/sdkresolvers/dynamic_call.h"

namespace cli::public_::mdb::hostspec {

HostSpecs::HostSpecs(std::string spec_type, const HostRows& rows)
    : type_(std::move(spec_type)),
      rows_(rows),
      subnet_(vpc::SubnetDescription().WithUsages(rows.subnet_id_usage, rows.subnet_name_usage)) {}

void HostSpecs::BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) {
  host_.reset(pkg::protoregistry::Prototype(type_)->New());
  properties::Bind(*fs, *host_, rows_.before);
  pair_ = subnet_->BindFlag(*fs);
  properties::Bind(*fs, *host_, rows_.after);
}

void HostSpecs::FlagsParsed() {
  hosts_.push_back(std::move(host_));
  subnets_.push_back(std::move(pair_));
}

fendral::errors::Error HostSpecs::Resolve(const pkg::context::Context& ctx, const cli::config::Config& config,
                                          sdk::SDK& sdk) {
  std::vector<resolver::ResolverPtr> resolvers;
  for (const auto& pair : subnets_) resolvers.push_back(pair->Resolver(config, {resolver::Optional()}));
  ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, sdk, resolvers));
  for (size_t i = 0; i < hosts_.size(); ++i) {
    sdk::sdkresolvers::SetStringField(*hosts_[i], rows_.subnet_field, subnets_[i]->ID());
  }
  return nullptr;
}

std::vector<std::string> Fields(const HostRows& rows) {
  std::vector<std::string> out;
  for (const auto& row : rows.before) out.push_back(properties::FieldOf(row));
  out.push_back(rows.subnet_field);
  for (const auto& row : rows.after) out.push_back(properties::FieldOf(row));
  return out;
}

void BindHostFlag(pkg::cmdline::FlagSet& fs, std::shared_ptr<HostSpecs> hosts, const std::string& usage) {
  flags::KeyValueFlagSetVar(fs, std::move(hosts), "host", usage);
}

}  // namespace cli::public_::mdb::hostspec
