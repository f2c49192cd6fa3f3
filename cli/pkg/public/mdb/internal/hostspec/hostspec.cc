/*
 * Turns each `--host` occurrence into one spec message. BindFlags makes an empty message and binds
 * the keys to it, the parser fills it, and FlagsParsed adds the type and moves the message and its
 * subnet pair onto two lists that share an index. Check then goes over the pairs without any
 * lookup, and Resolve writes the subnet ids into the messages, which lack them until then.
 */
#include "cli/pkg/public/mdb/internal/hostspec/hostspec.h"

#include <google/protobuf/descriptor.h>

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/public/vpc/descriptions.h"
#include "pkg/protofield/protofield.h"
#include "pkg/protoregistry/registry.h"
#include "pkg/strutil/case.h"

namespace cli::public_::mdb::hostspec {

namespace gp = google::protobuf;

HostSpecs::HostSpecs(std::string spec_type, const HostRows& rows)
    : type_(std::move(spec_type)),
      rows_(rows),
      subnet_(vpc::SubnetDescription().WithUsages(rows.subnet_id_usage, rows.subnet_name_usage)) {}

void HostSpecs::BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) {
  // The keys bound below write straight into this message, so it has to exist first; FlagsParsed
  // moves it away, so every binding starts with a new one.
  host_.reset(pkg::protoregistry::Prototype(type_)->New());
  // The type is told as the spec is read, a host without one too.
  auto type_key = [&] {
    // Only the refusal is used here; FlagsParsed works out the number again from type_text_.
    fs->RuledStringVar(
        &type_text_, rows_.type->name, rows_.type->def, rows_.type->usage,
        [this](const std::string& text) { return TypeNumber(text).error(); }, /*absent_too=*/true);
  };
  if (!rows_.type || rows_.type->last) {
    specs::Bind(*fs, *host_, rows_.before, rows_.refused);
  } else {
    // With two `before` rows and at = 5 this gives 2, so the type key follows both rows and no
    // iterator runs past the end.
    const size_t at = std::min(rows_.type->at, rows_.before.size());
    specs::Bind(*fs, *host_, {rows_.before.begin(), rows_.before.begin() + at}, rows_.refused);
    type_key();
    specs::Bind(*fs, *host_, {rows_.before.begin() + at, rows_.before.end()}, rows_.refused);
  }
  pair_ = subnet_->BindFlag(*fs);
  specs::Bind(*fs, *host_, rows_.after, rows_.refused);
  if (rows_.type && rows_.type->last) type_key();
}

fendral::errors::Result<int> HostSpecs::TypeNumber(const std::string& text) const {
  std::string name = pkg::strutil::ToUpper(text), lower = pkg::strutil::ToLower(text);
  if (!rows_.type->values.empty()) {
    const auto& values = rows_.type->values;
    auto it = std::find_if(values.begin(), values.end(), [&](const auto& v) { return v.first == lower; });
    // A text outside the table leaves the name empty and is refused even if the enumeration knows
    // it: with only "datanode" = DATA_NODE listed, "DataNode" is taken, while "DATA_NODE" is
    // lowered to "data_node" and is not.
    name = it == values.end() ? "" : it->second;
  }
  const gp::FieldDescriptor* f = host_->GetDescriptor()->FindFieldByName(rows_.type->field);
  const gp::EnumValueDescriptor* v = name.empty() ? nullptr : f->enum_type()->FindValueByName(name);
  if (v == nullptr || (rows_.type->refuse_unspecified && v->number() == 0)) {
    return framework::clierrors::New(fmt::format(fmt::runtime(rows_.type->error), lower));
  }
  return v->number();
}

void HostSpecs::FlagsParsed() {
  const gp::Reflection* r = host_->GetReflection();
  if (rows_.type) {
    // A spec whose type was refused fails the parse: its host is never sent.
    fendral::errors::Result<int> type = TypeNumber(type_text_);
    if (type.ok()) r->SetEnumValue(host_.get(), host_->GetDescriptor()->FindFieldByName(rows_.type->field), *type);
  }
  if (!rows_.fixed_type.empty()) {
    const gp::FieldDescriptor* fixed = host_->GetDescriptor()->FindFieldByName("type");
    // Written after the type key, so it wins where both set `type`; the name has to be one of the
    // enumeration's values.
    r->SetEnumValue(host_.get(), fixed, fixed->enum_type()->FindValueByName(rows_.fixed_type)->number());
  }
  hosts_.push_back(std::move(host_));
  subnets_.push_back(std::move(pair_));
}

fendral::errors::Error HostSpecs::Check() const {
  for (const auto& pair : subnets_) ORU_RETURN_IF_ERROR(pair->PairRefusal());
  return nullptr;
}

fendral::errors::Error HostSpecs::Resolve(const pkg::context::Context& ctx, const cli::config::Config& config,
                                          sdk::SDK& sdk) {
  std::vector<resolver::ResolverPtr> resolvers;
  for (const auto& pair : subnets_) {
    resolvers.push_back(pair->Resolver(config, {resolver::Optional()}));
    // Three hosts make three passes of one resolver each here, otherwise one pass of three after
    // the loop.
    if (rows_.subnets_each_alone) {
      ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, sdk, resolvers));
      resolvers.clear();
    }
  }
  if (!resolvers.empty()) ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, sdk, resolvers));
  // Ids are written only after the last pass, since an earlier pass may succeed before a later one
  // fails.
  for (size_t i = 0; i < hosts_.size(); ++i)
    pkg::protofield::SetString(*hosts_[i], rows_.subnet_field, subnets_[i]->ID());
  return nullptr;
}

std::vector<std::string> Fields(const HostRows& rows) {
  std::vector<std::string> out;
  auto add = [&](const std::vector<resourcecmd::Field>& keys) {
    for (const auto& row : keys) {
      const bool refused =
          std::any_of(rows.refused.begin(), rows.refused.end(), [&](const auto& r) { return r.first == row.flag; });
      if (!refused) out.push_back(specs::FieldOf(row));
    }
  };
  add(rows.before);
  if (rows.type) out.push_back(rows.type->field);
  if (!rows.fixed_type.empty()) out.push_back("type");
  out.push_back(rows.subnet_field);
  add(rows.after);
  return out;
}

void BindHostFlag(pkg::cmdline::FlagSet& fs, std::shared_ptr<HostSpecs> hosts, const std::string& usage) {
  flags::KeyValueFlagSetVar(fs, std::move(hosts), "host", usage);
}

}  // namespace cli::public_::mdb::hostspec
