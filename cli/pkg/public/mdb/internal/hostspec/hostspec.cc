#include "cli/pkg/public/mdb/internal/hostspec/hostspec.h"

#include <google/protobuf/descriptor.h>

#include <cctype>

#include "cli/pkg/framework/clierrors/clierrors.h"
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
  if (!rows_.type_usage.empty()) {
    type_text_ = std::make_shared<std::string>();
    fs->StringVar(type_text_.get(), "type", "", rows_.type_usage);
  }
}

namespace {

constexpr char kTypeField[] = "type";

// The host's type by the name typed, any case.
fendral::errors::Error SetType(google::protobuf::Message& host, const std::string& text) {
  const google::protobuf::FieldDescriptor* f = host.GetDescriptor()->FindFieldByName(kTypeField);
  std::string name = text, lower = text;
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const google::protobuf::EnumValueDescriptor* v = f->enum_type()->FindValueByName(name);
  if (v == nullptr || v->number() == 0) return framework::clierrors::Newf("unknown host type: '{}'", lower);
  host.GetReflection()->SetEnumValue(&host, f, v->number());
  return nullptr;
}

}  // namespace

void HostSpecs::FlagsParsed() {
  hosts_.push_back(std::move(host_));
  subnets_.push_back(std::move(pair_));
  if (type_text_) type_texts_.push_back(std::move(type_text_));
}

fendral::errors::Error HostSpecs::Resolve(const pkg::context::Context& ctx, const cli::config::Config& config,
                                          sdk::SDK& sdk) {
  std::vector<resolver::ResolverPtr> resolvers;
  for (const auto& pair : subnets_) resolvers.push_back(pair->Resolver(config, {resolver::Optional()}));
  ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, sdk, resolvers));
  for (size_t i = 0; i < hosts_.size(); ++i) {
    sdk::sdkresolvers::SetStringField(*hosts_[i], rows_.subnet_field, subnets_[i]->ID());
  }
  for (size_t i = 0; i < type_texts_.size(); ++i) ORU_RETURN_IF_ERROR(SetType(*hosts_[i], *type_texts_[i]));
  if (!rows_.fixed_type.empty()) {
    for (const auto& host : hosts_) ORU_RETURN_IF_ERROR(SetType(*host, rows_.fixed_type));
  }
  return nullptr;
}

std::vector<std::string> Fields(const HostRows& rows) {
  std::vector<std::string> out;
  for (const auto& row : rows.before) out.push_back(properties::FieldOf(row));
  out.push_back(rows.subnet_field);
  for (const auto& row : rows.after) out.push_back(properties::FieldOf(row));
  if (!rows.type_usage.empty() || !rows.fixed_type.empty()) out.push_back(kTypeField);
  return out;
}

void BindHostFlag(pkg::cmdline::FlagSet& fs, std::shared_ptr<HostSpecs> hosts, const std::string& usage) {
  flags::KeyValueFlagSetVar(fs, std::move(hosts), "host", usage);
}

}  // namespace cli::public_::mdb::hostspec
