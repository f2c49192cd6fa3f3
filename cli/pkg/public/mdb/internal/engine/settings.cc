// Where a cluster keeps its settings, found by reflection from the row.
#include <google/protobuf/descriptor.h>

#include <algorithm>
#include <functional>

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/public/mdb/internal/engine/engine.h"
#include "cli/pkg/public/mdb/internal/engine/settings.h"
#include "cli/pkg/public/mdb/names.h"
#include "pkg/protofield/protofield.h"
#include "pkg/protoregistry/registry.h"

namespace cli::public_::mdb::engine {

using FD = gp::FieldDescriptor;

namespace {

// The member set in the cluster config's settings oneof, whatever the spec has.
const FD* SetMember(const Engine& engine, const gp::Message& cluster) {
  const FD* config = cluster.GetDescriptor()->FindFieldByName(engine.settings.config);
  if (config == nullptr || !cluster.GetReflection()->HasField(cluster, config)) return nullptr;
  const gp::Message& c = cluster.GetReflection()->GetMessage(cluster, config);
  const gp::OneofDescriptor* oneof = c.GetDescriptor()->FindOneofByName(engine.settings.oneof);
  return oneof == nullptr ? nullptr : c.GetReflection()->GetOneofFieldDescriptor(c, oneof);
}

// The member of that name (or the name the engine's table gives) in a
// container of settings, if it is one of a oneof's.
const FD* SameMember(const Engine& engine, const gp::Descriptor* container, const FD* member) {
  std::string name = member->name();
  if (!engine.settings.members.empty()) {
    name.clear();
    for (const auto& [in_cluster, in_spec] : engine.settings.members) {
      if (in_cluster == member->name()) name = in_spec;
    }
    if (name.empty()) return nullptr;
  }
  const FD* f = container->FindFieldByName(name);
  return f != nullptr && f->containing_oneof() != nullptr && f->message_type() != nullptr ? f : nullptr;
}

gp::Message* MutableField(gp::Message& m, const std::string& field) {
  return m.GetReflection()->MutableMessage(&m, m.GetDescriptor()->FindFieldByName(field));
}

// The message at a dotted path below `m`, made on the way; null when a
// segment names no message field.
gp::Message* MutablePath(gp::Message& m, const std::string& path) {
  gp::Message* at = &m;
  size_t start = 0;
  while (at != nullptr && start <= path.size()) {
    const size_t dot = std::min(path.find('.', start), path.size());
    const FD* f = at->GetDescriptor()->FindFieldByName(path.substr(start, dot - start));
    if (f == nullptr || f->message_type() == nullptr || f->is_repeated()) return nullptr;
    at = at->GetReflection()->MutableMessage(at, f);
    start = dot + 1;
  }
  return at;
}

// Whether the dotted path of message fields below `m` is all set.
bool HasPath(const gp::Message& m, const std::string& path) {
  const gp::Message* at = &m;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t dot = std::min(path.find('.', start), path.size());
    const FD* f = at->GetDescriptor()->FindFieldByName(path.substr(start, dot - start));
    if (f == nullptr || f->message_type() == nullptr || !at->GetReflection()->HasField(*at, f)) return false;
    at = &at->GetReflection()->GetMessage(*at, f);
    start = dot + 1;
  }
  return true;
}

}  // namespace

fendral::errors::Error ShortenConfig(const Engine& engine, gp::Message& cluster) {
  auto clear = [](gp::Message* m) {
    for (const char* field : {"effective_config", "default_config"}) {
      if (const FD* f = m->GetDescriptor()->FindFieldByName(field)) m->GetReflection()->ClearField(m, f);
    }
  };
  if (!engine.settings.fixed.empty()) {
    const std::string path = engine.settings.config + "." + engine.settings.fixed;
    if (HasPath(cluster, path)) clear(MutablePath(cluster, path));
    return nullptr;
  }
  const FD* member = SetMember(engine, cluster);
  if (member == nullptr) return framework::clierrors::New(engine.unsupported_version);
  gp::Message* set = MutableField(*MutableField(cluster, engine.settings.config), member->name());
  if (engine.settings.roles.empty()) {
    clear(set);
    return nullptr;
  }
  for (const std::string& role : engine.settings.roles) {
    const FD* r = set->GetDescriptor()->FindFieldByName(role);
    if (r == nullptr || !set->GetReflection()->HasField(*set, r)) continue;
    gp::Message* sub = set->GetReflection()->MutableMessage(set, r);
    const FD* c = sub->GetDescriptor()->FindFieldByName("config");
    if (c != nullptr && sub->GetReflection()->HasField(*sub, c)) clear(sub->GetReflection()->MutableMessage(sub, c));
  }
  return nullptr;
}

namespace internal {

fendral::errors::Result<NewSettings> SettingsIn(const Engine& engine, const gp::Message* cluster,
                                                gp::Message& container) {
  if (!engine.settings.fixed.empty()) {
    return NewSettings{.member = engine.settings.fixed, .message = MutablePath(container, engine.settings.fixed)};
  }
  const FD* member = cluster == nullptr ? nullptr : SetMember(engine, *cluster);
  const FD* target = member == nullptr ? nullptr : SameMember(engine, container.GetDescriptor(), member);
  if (target == nullptr) return framework::clierrors::New(engine.unsupported_version);
  return NewSettings{.member = target->name(), .message = container.GetReflection()->MutableMessage(&container, target)};
}

namespace {

// Calls `each` with every member of the cluster config's settings oneof and
// the member of `container` it stands for, where `container` has one.
void EachVersion(const Engine& engine, const gp::Descriptor* cluster, const gp::Descriptor* container,
                 const std::function<void(const FD* in_cluster, const FD* in_container)>& each) {
  const FD* config = cluster == nullptr ? nullptr : cluster->FindFieldByName(engine.settings.config);
  const gp::OneofDescriptor* oneof =
      config == nullptr || config->message_type() == nullptr ? nullptr
                                                               : config->message_type()->FindOneofByName(engine.settings.oneof);
  for (int i = 0; oneof != nullptr && i < oneof->field_count(); ++i) {
    if (const FD* member = SameMember(engine, container, oneof->field(i))) each(oneof->field(i), member);
  }
}

}  // namespace

std::vector<std::string> Versions(const Engine& engine, const gp::Descriptor* cluster,
                                  const gp::Descriptor* container) {
  std::vector<std::string> out;
  EachVersion(engine, cluster, container,
              [&out](const FD* in_cluster, const FD*) { out.push_back(in_cluster->name()); });
  return out;
}

std::vector<const gp::Descriptor*> SettingsTypes(const Engine& engine, const gp::Descriptor* container) {
  if (container == nullptr) return {};
  if (!engine.settings.fixed.empty()) {
    const FD* f = pkg::protofield::FieldAt(container, engine.settings.fixed);
    if (f == nullptr || f->message_type() == nullptr) return {};
    return {f->message_type()};
  }
  std::vector<const gp::Descriptor*> out;
  if (!engine.settings.spec_oneof.empty()) {
    // The members whole, the last declared first: the settings types inside
    // them are built only where a reader walks them, and a check that stops
    // at its first answer then walks the fewest.
    const gp::OneofDescriptor* oneof = container->FindOneofByName(engine.settings.spec_oneof);
    for (int i = oneof == nullptr ? 0 : oneof->field_count(); i-- > 0;) {
      if (oneof->field(i)->message_type() != nullptr) out.push_back(oneof->field(i)->message_type());
    }
    return out;
  }
  EachVersion(engine, pkg::protoregistry::FindMessageTypeByName(engine.cluster.resource), container,
              [&out](const FD*, const FD* in_container) { out.push_back(in_container->message_type()); });
  return out;
}

}  // namespace internal

}  // namespace cli::public_::mdb::engine
