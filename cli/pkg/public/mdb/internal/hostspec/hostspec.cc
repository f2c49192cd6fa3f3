#include "cli/pkg/public/mdb/internal/hostspec/hostspec.h"

#include <google/protobuf/descriptor.h>

#include <algorithm>
#include <cctype>

#include "cli/pkg/framework/clierrors/clierrors.h"

#include "cli/pkg/public/vpc/descriptions.h"
#include "pkg/protoregistry/registry.h"
#include "sdk/sdkresolvers/dynamic_call.h"

namespace cli::public_::mdb::hostspec {

namespace gp = google::protobuf;

HostSpecs::HostSpecs(std::string spec_type, const HostRows& rows)
    : type_(std::move(spec_type)),
      rows_(rows),
      subnet_(vpc::SubnetDescription().WithUsages(rows.subnet_id_usage, rows.subnet_name_usage)) {}

void HostSpecs::BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) {
  host_.reset(pkg::protoregistry::Prototype(type_)->New());
  properties::Bind(*fs, *host_, rows_.before);
  pair_ = subnet_->BindFlag(*fs);
  properties::Bind(*fs, *host_, rows_.after);
  if (!rows_.types.empty()) {
    host_type_ = std::make_shared<std::string>();
    fs->StringVar(host_type_.get(), "type", "", rows_.type_usage);
  }
}

void HostSpecs::FlagsParsed() {
  hosts_.push_back(std::move(host_));
  subnets_.push_back(std::move(pair_));
  host_types_.push_back(std::move(host_type_));
}

fendral::errors::Error HostSpecs::Resolve(const pkg::context::Context& ctx, const cli::config::Config& config,
                                          sdk::SDK& sdk) {
  std::vector<resolver::ResolverPtr> resolvers;
  for (const auto& pair : subnets_) resolvers.push_back(pair->Resolver(config, {resolver::Optional()}));
  ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, sdk, resolvers));
  for (size_t i = 0; i < hosts_.size(); ++i) {
    sdk::sdkresolvers::SetStringField(*hosts_[i], rows_.subnet_field, subnets_[i]->ID());
  }
  for (size_t i = 0; i < hosts_.size() && !rows_.types.empty(); ++i) {
    std::string text = *host_types_[i];
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto it = std::find_if(rows_.types.begin(), rows_.types.end(), [&](const auto& t) { return t.first == text; });
    if (it == rows_.types.end()) return framework::clierrors::Newf("unknown host type: '{}'", text);
    gp::Message& host = *hosts_[i];
    const gp::FieldDescriptor* f = host.GetDescriptor()->FindFieldByName("type");
    host.GetReflection()->SetEnum(&host, f, f->enum_type()->FindValueByName(it->second));
  }
  return nullptr;
}

std::vector<std::string> Fields(const HostRows& rows) {
  std::vector<std::string> out;
  for (const auto& row : rows.before) out.push_back(properties::FieldOf(row));
  out.push_back(rows.subnet_field);
  for (const auto& row : rows.after) out.push_back(properties::FieldOf(row));
  if (!rows.types.empty()) out.push_back("type");
  return out;
}

void BindHostFlag(pkg::cmdline::FlagSet& fs, std::shared_ptr<HostSpecs> hosts, const std::string& usage) {
  flags::KeyValueFlagSetVar(fs, std::move(hosts), "host", usage);
}

}  // namespace cli::public_::mdb::hostspec
