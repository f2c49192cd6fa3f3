/*
 * Keeps every part of every owner in one map and serves it through handlers and observers
 * registered on the test cloud. Install turns each row into a shared Kind and registers its
 * callbacks: calls to the kind's own methods go to Serve, while calls to the owner's service make
 * or drop parts after they succeed. Both ways of creating parts meet in MakeParts, which builds a
 * whole batch before storing any of it. Serve looks up the owner in the cloud first, works on the
 * part list under mu_, and fills and keeps the operation once the lock is released, from copies.
 * The public Put, Parts and Change take mu_ themselves, so they must not be called while it is
 * held.
 */
#include "tests/testcloud/cluster_parts.h"

#include <google/protobuf/any.pb.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/reflection.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "pkg/protoregistry/registry.h"
#include "tests/testcloud/fields.h"
#include "tests/testcloud/operations.h"

namespace tests::testcloud {

namespace gp = google::protobuf;

namespace {

using Field = const gp::FieldDescriptor*;

// Gives the gRPC form of a method's name, under which handlers and observers are registered and
// descriptors looked up: "x.v1.ClusterService" and "Get" give "/x.v1.ClusterService/Get".
std::string Path(std::string_view service, std::string_view method) {
  return "/" + std::string(service) + "/" + std::string(method);
}

grpc::Status NotFound(const std::string& type, const std::string& name) {
  return {grpc::StatusCode::NOT_FOUND, type + " " + name + " not found"};
}

// The names that a request (or one change of it) gives in `field`: a string
// or a 64-bit number, or a list of strings.
std::vector<std::string> Names(const gp::Message& m, std::string_view field) {
  Field f = m.GetDescriptor()->FindFieldByName(std::string(field));
  // A singular field gives exactly one element, even where it is unset, so a delete that leaves
  // out its name is still checked against the stored parts instead of passing as an empty list.
  if (f != nullptr && !f->is_repeated()) return {KeyText(m, f->name())};
  if (f == nullptr || f->cpp_type() != gp::FieldDescriptor::CPPTYPE_STRING) return {};
  std::vector<std::string> out;
  for (int i = 0; i < m.GetReflection()->FieldSize(m, f); ++i) out.push_back(m.GetReflection()->GetRepeatedString(m, f, i));
  return out;
}

// Whether the part's `field` holds `value`: an enumeration value's name, or the text.
bool Holds(const gp::Message& part, std::string_view field, std::string_view value) {
  Field f = part.GetDescriptor()->FindFieldByName(std::string(field));
  if (f != nullptr && f->cpp_type() == gp::FieldDescriptor::CPPTYPE_ENUM && !f->is_repeated()) {
    return part.GetReflection()->GetEnum(part, f)->name() == value;
  }
  return KeyText(part, std::string(field)) == value;
}

// Reflection can remove only the last element, so the one at `index` is swapped step by step to
// the end, which keeps the order of the others: removing index 1 of a, b, c, d gives a, c, b, d,
// then a, c, d, b, then a, c, d.
void RemoveElement(gp::Message* m, Field f, int index) {
  const auto* w = m->GetReflection();
  for (int i = index; i + 1 < w->FieldSize(*m, f); ++i) w->SwapElements(m, f, i, i + 1);
  w->RemoveLast(m, f);
}

}  // namespace

// A row with its descriptors resolved once at Install. The callbacks share ownership of it, so it
// lives as long as they do; the row's string views are copied as views, so the texts behind them
// must live that long too.
struct ClusterParts::Kind {
  PartKind row;
  const gp::Descriptor* type = nullptr;
  const gp::Message* prototype = nullptr;
  std::string owner_type;  // the owner's type name, for messages

  // The part's name for a field of a spec or request. The first matching rename wins, a field
  // without one keeps its name, and an empty result means that the field is dropped. Unused slots
  // of the array have an empty `from` and are passed over. With {"format_schema_name", "name"},
  // "format_schema_name" gives "name" and "type" stays "type".
  std::string To(const std::string& from) const {
    for (const PartRename& r : row.renames) {
      if (!r.from.empty() && r.from == from) return std::string(r.to);
    }
    return from;
  }
  std::string Name(const gp::Message& part) const { return KeyText(part, std::string(row.part_name)); }
  std::string TypeName() const { return type->name(); }

  // Changes `part` by `from`: the mask's paths, each with its first segment
  // renamed, or without a mask every field `from` sets beside the keys.
  // A part of the kind's own type without a mask is the part's new form
  // (keeping its name and owner where it gives none).
  grpc::Status Change(const gp::Message& from, const std::vector<std::string>& paths, gp::Message* part) const {
    if (paths.empty() && from.GetDescriptor() == type) {
      // CopyFrom clears the part before it copies, so the old form is saved first; the name and
      // the owner can then be taken back from it.
      std::unique_ptr<gp::Message> old(part->New());
      old->CopyFrom(*part);
      part->CopyFrom(from);
      for (std::string_view key : {row.part_name, row.owner_field}) {
        if (KeyText(*part, std::string(key)).empty()) CopyField(*old, part, std::string(key));
      }
      SettleSettings(part);
      return grpc::Status::OK;
    }
    if (paths.empty()) {
      // ListFields reports only fields that are present, so a plain proto3 scalar at its default
      // (false, 0, "") is not seen here and the part keeps its old value. Setting such a value
      // needs a path, from the mask or from the row's `list`.
      std::vector<Field> set;
      from.GetReflection()->ListFields(from, &set);
      for (Field f : set) {
        // The name and owner fields say which part is meant and the mask how to change it; none of
        // them is new content for the part.
        if (f->name() == row.name_field || f->name() == row.owner_field || f->name() == "update_mask") continue;
        CopyShaped(from, f->name(), part, To(f->name()));
      }
      return grpc::Status::OK;
    }
    for (const std::string& p : paths) {
      const size_t dot = p.find('.');
      // Without a dot, `dot` is npos and substr takes the whole path as the head.
      const std::string head = To(p.substr(0, dot));
      // What the request may change but the part does not show (a password) is taken and not kept.
      if (from.GetDescriptor()->FindFieldByName(p.substr(0, dot)) && !type->FindFieldByName(head)) continue;
      // Below the head, settings go into their settings sets.
      std::string to = head;
      if (dot != std::string::npos) {
        Field f = from.GetDescriptor()->FindFieldByName(p.substr(0, dot));
        Field t = type->FindFieldByName(head);
        // A path can go below its head only where both sides hold a message there. Otherwise
        // `rest` is empty, which empties `to` and refuses the path.
        const std::string rest =
            f && t && f->message_type() && t->message_type() ? ShapedPath(*f->message_type(), p.substr(dot + 1), *t->message_type()) : "";
        to = rest.empty() ? "" : head + "." + rest;
      }
      // The paths before this one are already applied when a path is refused, so the caller must
      // pass a copy of the stored part, as Serve does.
      if (to.empty() || !CopyPath(from, p, part, to)) {
        return {grpc::StatusCode::INVALID_ARGUMENT, "unknown field path " + p + " of " + TypeName()};
      }
    }
    SettleSettings(part);
    return grpc::Status::OK;
  }
};

// The callbacks capture `this`, so this object has to stay in place for as long as the cloud may
// call them. mu_ is taken only to add to kinds_ and is free again while callbacks are registered.
void ClusterParts::Install(TestCloud& cloud, std::span<const PartKind> kinds) {
  for (const PartKind& row : kinds) {
    auto kind = std::make_shared<Kind>();
    kind->row = row;
    kind->prototype = pkg::protoregistry::Prototype(std::string(row.type));
    if (kind->prototype == nullptr) std::abort();  // a row naming a type the program lacks
    kind->type = kind->prototype->GetDescriptor();
    const auto* get = pkg::protoregistry::FindMethodByName(Path(row.owner_service, "Get"));
    // The name that NOT_FOUND messages give the owner: the type its service's Get returns, or the
    // service's name where no such method is registered.
    kind->owner_type = get ? get->output_type()->name() : std::string(row.owner_service);
    {
      std::lock_guard lock(mu_);
      kinds_.push_back(kind);
    }
    for (const PartMethod& pm : row.methods) {
      // The arrays of a row have a fixed size; an empty method marks an unused slot, and slots
      // after it are still read.
      if (pm.method.empty()) continue;
      cloud.SetHandler(Path(row.service, pm.method), [this, &cloud, kind, pm](const RecordedCall& call, Reply& reply) {
        return Serve(cloud, *kind, pm, call, reply);
      });
    }
    for (const OwnerSpecs& with : row.with_owner) {
      if (with.method.empty()) continue;
      cloud.AddObserver(Path(row.owner_service, with.method),
                        [this, kind, with](const RecordedCall& call, Reply& reply, grpc::Status& status) {
                          if (!status.ok() || reply.messages.empty()) return;
                          // The cluster made, or the one the request names.
                          auto owner = PackedResponse(*reply.messages.front());
                          // The id in the response comes first because a request that makes a
                          // cluster cannot name it yet. A request that works on an existing
                          // cluster names it in its owner field, which is read when the response
                          // gives no id.
                          std::string owner_id = owner ? StringField(*owner, "id") : "";
                          if (owner_id.empty()) owner_id = StringField(call.request(), std::string(kind->row.owner_field));
                          if (owner_id.empty()) return;
                          std::lock_guard lock(mu_);
                          std::vector<const gp::Message*> made;
                          // The result goes into the call's own status, so specs that repeat a
                          // name, for example, set it to ALREADY_EXISTS.
                          status =
                              MakeParts(*kind, owner_id, call.request(), std::string(with.field), &made, with.distinct);
                          if (!status.ok() || with.inherit.empty()) return;
                          const std::string name(with.inherit);
                          // The pointers lead to the parts just stored, which this object owns as
                          // mutable messages, so the const_cast is allowed; mu_ is still held, so
                          // none of them can go meanwhile. With {"Create", "host_specs",
                          // "shard_name"}, a host whose spec names no shard takes the request's
                          // shard_name, and one that names its own keeps it.
                          for (const gp::Message* p : made) {
                            if (StringField(*p, name).empty()) {
                              CopyField(call.request(), const_cast<gp::Message*>(p), name);
                            }
                          }
                        });
    }
    if (!row.dropped_with.method.empty()) {
      const std::string field(row.dropped_with.field);
      cloud.AddObserver(Path(row.owner_service, row.dropped_with.method),
                        [this, kind, field](const RecordedCall& call, Reply&, grpc::Status& status) {
                          if (!status.ok()) return;
                          const std::string value = StringField(call.request(), field);
                          std::lock_guard lock(mu_);
                          auto& list = parts_[{std::string(kind->row.type),
                                               StringField(call.request(), std::string(kind->row.owner_field))}];
                          std::erase_if(list, [&](const auto& p) { return StringField(*p, field) == value; });
                        });
    }
    // Only the parts go with their owner; the count in made_ stays as it is.
    cloud.AddObserver(Path(row.owner_service, "Delete"),
                      [this, kind](const RecordedCall& call, Reply&, grpc::Status& status) {
                        if (!status.ok()) return;
                        std::lock_guard lock(mu_);
                        parts_.erase({std::string(kind->row.type),
                                      StringField(call.request(), std::string(kind->row.owner_field))});
                      });
  }
}

// The caller holds mu_. The pointer stays valid after that, since kinds are added but never
// removed.
const ClusterParts::Kind* ClusterParts::KindOf(const std::string& type) const {
  for (const auto& k : kinds_) {
    if (k->row.type == type) return k.get();
  }
  return nullptr;
}

// The part is stored exactly as given: no defaults, no generated name and no check for a name
// already there. It does count as made, so after one seeded host the next generated number is 2.
bool ClusterParts::Put(const std::string& owner_id, const gp::Message& part) {
  std::lock_guard lock(mu_);
  const Kind* kind = KindOf(part.GetDescriptor()->full_name());
  if (kind == nullptr) return false;
  auto& list = parts_[{std::string(kind->row.type), owner_id}];
  list.emplace_back(part.New())->CopyFrom(part);
  ++made_[{std::string(kind->row.type), owner_id}];
  return true;
}

std::vector<std::unique_ptr<gp::Message>> ClusterParts::Parts(const std::string& owner_id,
                                                              const std::string& type) const {
  std::lock_guard lock(mu_);
  std::vector<std::unique_ptr<gp::Message>> out;
  auto it = parts_.find({type, owner_id});
  if (it == parts_.end()) return out;
  // The copies are deep, so the caller can read them without the lock while other calls change or
  // delete the stored parts.
  for (const auto& p : it->second) out.emplace_back(p->New())->CopyFrom(*p);
  return out;
}

// The callback gets the stored parts themselves and runs with mu_ held, so it must not call back
// into this object: the mutex is not recursive. Names it changes are not checked for duplicates.
bool ClusterParts::Change(const std::string& owner_id, const std::string& type,
                          const std::function<void(gp::Message* part)>& change) {
  std::lock_guard lock(mu_);
  auto it = parts_.find({type, owner_id});
  if (it == parts_.end()) return false;
  for (auto& p : it->second) change(p.get());
  return true;
}

// Works in two phases: every part is built in `fresh`, and only when all are good do the list and
// the count change, so any error leaves the store as it was. The pointers added to `made` lead to
// the stored parts and hold until those are removed; growth of the list does not move them,
// because it holds unique_ptrs.
grpc::Status ClusterParts::MakeParts(const Kind& kind, const std::string& owner_id, const gp::Message& request,
                                     const std::string& field, std::vector<const gp::Message*>* made,
                                     bool distinct) {
  Field f = field.empty() ? nullptr : request.GetDescriptor()->FindFieldByName(field);
  if (!field.empty() && (f == nullptr || f->message_type() == nullptr)) {
    return {grpc::StatusCode::INTERNAL, "part row of " + kind.TypeName() + ": no spec field " + field};
  }
  std::vector<const gp::Message*> specs;
  const auto* r = request.GetReflection();
  if (f == nullptr) {
    specs.push_back(&request);
  } else if (f->is_repeated()) {
    for (int i = 0; i < r->FieldSize(request, f); ++i) specs.push_back(&r->GetRepeatedMessage(request, f, i));
  } else {
    // An unset message field reads as its default instance, so one part is still made, from an
    // empty spec.
    specs.push_back(&r->GetMessage(request, f));
  }
  const std::pair<std::string, std::string> key{std::string(kind.row.type), owner_id};
  auto& list = parts_[key];
  int& count = made_[key];
  std::vector<std::unique_ptr<gp::Message>> fresh;
  std::vector<std::string> names;
  for (const auto& p : list) names.push_back(kind.Name(*p));
  for (const gp::Message* spec : specs) {
    std::unique_ptr<gp::Message> part(kind.prototype->New());
    std::vector<Field> set;
    spec->GetReflection()->ListFields(*spec, &set);
    for (Field sf : set) CopyShaped(*spec, sf->name(), part.get(), kind.To(sf->name()));
    CopyField(request, std::string(kind.row.owner_field), part.get(), std::string(kind.row.owner_field));
    // The id passed in has the last word over what was copied from the request, which may have
    // none when it makes the cluster. A type without an owner field is left alone.
    if (Field of = kind.type->FindFieldByName(std::string(kind.row.owner_field))) {
      part->GetReflection()->SetString(part.get(), of, owner_id);
    }
    // Counts parts ever made, not those present, so the number of a deleted part is not given
    // again. With 2 made before and 1 already in this batch, n is 2 + 1 + 1 = 4. The pattern
    // "host-{n}.{owner}" then gives "host-4.c1" for the owner c1.
    const int n = count + static_cast<int>(fresh.size()) + 1;
    if (kind.Name(*part).empty() && !kind.row.generated_name.empty()) {
      std::string name(kind.row.generated_name);
      if (auto at = name.find("{n}"); at != std::string::npos) name.replace(at, 3, std::to_string(n));
      if (auto at = name.find("{owner}"); at != std::string::npos) name.replace(at, 7, owner_id);
      part->GetReflection()->SetString(part.get(), kind.type->FindFieldByName(std::string(kind.row.part_name)), name);
    }
    const std::string name = kind.Name(*part);
    const bool known = std::find(names.begin(), names.end(), name) != names.end();
    // This test has to come before the error below: specs named a, a, b make two parts where
    // `distinct` is set, and refuse the whole batch where it is not.
    if (distinct && (name.empty() || known)) continue;
    if (known) {
      return {grpc::StatusCode::ALREADY_EXISTS, kind.TypeName() + " " + name + " already exists"};
    }
    // Names of this batch join those stored, so two specs of one request cannot share a name
    // either.
    names.push_back(name);
    for (const PartValue& v : kind.row.defaults) {
      if (v.field.empty()) continue;
      PartValue value = v;
      // `first` takes the place of a default and is not applied alone, so the row needs a default
      // for the same field. With the default {"role", "REPLICA"} and the first {"role", "MASTER"},
      // three specs for an empty list get MASTER, REPLICA, REPLICA.
      if (v.field == kind.row.first.field && list.empty() && fresh.empty()) value = kind.row.first;
      grpc::Status st = Apply(Effect{"", Change::kSet, value.field, value.value}, *spec, part.get());
      if (!st.ok()) return st;
    }
    SettleSettings(part.get());
    fresh.push_back(std::move(part));
  }
  count += static_cast<int>(fresh.size());
  for (auto& p : fresh) {
    // The pointer is taken before the move empties `p`; the message itself keeps its address.
    made->push_back(p.get());
    list.push_back(std::move(p));
  }
  return grpc::Status::OK;
}

// Reads answer directly from the switch; the other verbs leave their results in `answer` and
// `names` and go on to build an operation. Calls to the cloud come before mu_ is taken or after it
// is released, so the two are not nested here.
grpc::Status ClusterParts::Serve(TestCloud& cloud, const Kind& kind, const PartMethod& pm, const RecordedCall& call,
                                 Reply& reply) {
  const gp::Message& request = call.request();
  const std::string owner_id = StringField(request, std::string(kind.row.owner_field));
  if (cloud.Find(std::string(kind.row.owner_service), owner_id) == nullptr) return NotFound(kind.owner_type, owner_id);
  if (pm.verb == PartVerb::kCreate && !pm.list.empty()) {
    const std::string needed = StringField(request, std::string(pm.key));
    auto kept = cloud.Find(std::string(pm.list), needed);
    if (kept == nullptr) {
      const auto* get = pkg::protoregistry::FindMethodByName(Path(pm.list, "Get"));
      return NotFound(get ? get->output_type()->name() : std::string(pm.list), needed);
    }
  }

  std::unique_ptr<gp::Message> answer;  // the part an operation answers with
  std::vector<std::string> names;       // of the parts the operation touched
  {
    std::lock_guard lock(mu_);
    // The map keeps its elements in place, so this is the very list that MakeParts finds again
    // under the same key.
    auto& list = parts_[{std::string(kind.row.type), owner_id}];
    auto find = [&](const std::string& name) -> gp::Message* {
      for (auto& p : list) {
        if (kind.Name(*p) == name) return p.get();
      }
      return nullptr;
    };
    const std::string name_field(kind.row.name_field);
    switch (pm.verb) {
      case PartVerb::kGet: {
        const std::string name = KeyText(request, name_field);
        gp::Message* part = find(name);
        if (part == nullptr) return NotFound(kind.TypeName(), name);
        reply.Add()->CopyFrom(*part);
        return grpc::Status::OK;
      }
      case PartVerb::kAnswer: {
        const std::string name = KeyText(request, name_field);
        gp::Message* part = find(name);
        if (part == nullptr) return NotFound(kind.TypeName(), name);
        names.push_back(name);
        // A copy, since the operation is filled after the lock is released, when the stored part
        // may already be changed or gone.
        answer.reset(part->New());
        answer->CopyFrom(*part);
        break;
      }
      case PartVerb::kList: {
        gp::Message* out = reply.Add();
        Field items = nullptr;
        for (int i = 0; i < out->GetDescriptor()->field_count() && items == nullptr; ++i) {
          Field f = out->GetDescriptor()->field(i);
          // The list is found by its element type, so rows need not name it, whatever the response
          // calls it.
          if (f->is_repeated() && f->message_type() == kind.type) items = f;
        }
        if (items == nullptr) return {grpc::StatusCode::INTERNAL, "no list of " + kind.TypeName()};
        std::vector<const gp::Message*> all;
        for (const auto& p : list) {
          // Filtering comes before paging, so a page counts only the parts that match.
          if (pm.field.empty() || Holds(*p, pm.field, pm.key)) all.push_back(p.get());
        }
        FillPage(request, all, items, out);
        return grpc::Status::OK;
      }
      case PartVerb::kReplace:
      case PartVerb::kCreate: {
        // A replacement is made on its own, so a refused one changes nothing.
        std::vector<std::unique_ptr<gp::Message>> kept;
        // With the list emptied, new parts may reuse the old names and the row's `first` value
        // applies again. MakeParts adds nothing when it fails, so moving the old parts back
        // restores the list.
        if (pm.verb == PartVerb::kReplace) kept = std::exchange(list, {});
        std::vector<const gp::Message*> made;
        if (grpc::Status st = MakeParts(kind, owner_id, request, std::string(pm.field), &made); !st.ok()) {
          if (pm.verb == PartVerb::kReplace) list = std::move(kept);
          return st;
        }
        for (const gp::Message* p : made) names.push_back(kind.Name(*p));
        // Only a single part can be the operation's response; for several, `answer` stays null and
        // the names go into the metadata.
        if (made.size() == 1) {
          answer.reset(made.front()->New());
          answer->CopyFrom(*made.front());
        }
        break;
      }
      case PartVerb::kUpdate: {
        // Every change is made on a copy first, so a refused one changes nothing.
        std::vector<std::pair<gp::Message*, std::unique_ptr<gp::Message>>> changed;
        auto change = [&](const gp::Message& from, const std::string& name,
                          const std::vector<std::string>& paths) -> grpc::Status {
          gp::Message* part = find(name);
          if (part == nullptr) return NotFound(kind.TypeName(), name);
          std::unique_ptr<gp::Message> copy(part->New());
          copy->CopyFrom(*part);
          if (grpc::Status st = kind.Change(from, paths, copy.get()); !st.ok()) return st;
          changed.emplace_back(part, std::move(copy));
          names.push_back(name);
          return grpc::Status::OK;
        };
        Field f = pm.field.empty() ? nullptr : request.GetDescriptor()->FindFieldByName(std::string(pm.field));
        if (f == nullptr) {
          std::vector<std::string> paths = MaskPaths(request);
          // Naming the field as a path makes it count even at its default: {"Update", kUpdate, "",
          // "active"} without a mask gives the path "active", so active = false is copied, where a
          // change by set fields would miss it.
          if (paths.empty() && !pm.list.empty()) paths.emplace_back(pm.list);
          if (grpc::Status st = change(request, KeyText(request, name_field), paths); !st.ok()) return st;
        } else if (!f->is_repeated() && f->message_type() != nullptr) {
          const gp::Message& one = request.GetReflection()->GetMessage(request, f);
          std::vector<std::string> paths;
          for (const std::string& p : MaskPaths(request)) {
            // The field's own name in the mask means the whole message, so the paths are cleared
            // and Change runs as if there were no mask, whatever else the mask lists. For the
            // field "datasource", both "datasource.url" and "url" become "url", while "datasource"
            // alone replaces the part's form.
            if (p == f->name()) {
              paths.clear();
              break;
            }
            paths.push_back(p.starts_with(f->name() + ".") ? p.substr(f->name().size() + 1) : p);
          }
          // The part the request names, else the one its change names.
          const std::string name = KeyText(request, name_field);
          if (grpc::Status st = change(one, name.empty() ? kind.Name(one) : name, paths); !st.ok()) return st;
        } else {
          for (int i = 0; i < request.GetReflection()->FieldSize(request, f); ++i) {
            const gp::Message& one = request.GetReflection()->GetRepeatedMessage(request, f, i);
            if (grpc::Status st = change(one, KeyText(one, name_field), MaskPaths(one)); !st.ok()) return st;
          }
        }
        // Reached only when every change has succeeded. The stored messages are overwritten in
        // place, so pointers to them stay good and the order of the list is kept.
        for (auto& [part, copy] : changed) part->CopyFrom(*copy);
        if (changed.size() == 1) {
          answer.reset(changed.front().first->New());
          answer->CopyFrom(*changed.front().first);
        }
        // A renamed part answers under its new name.
        names.clear();
        for (auto& [part, copy] : changed) names.push_back(kind.Name(*part));
        break;
      }
      case PartVerb::kDelete: {
        names = Names(request, pm.field.empty() ? kind.row.name_field : pm.field);
        // All names are checked before any part is erased, so one unknown name leaves the others
        // in place.
        for (const std::string& name : names) {
          if (find(name) == nullptr) return NotFound(kind.TypeName(), name);
        }
        std::erase_if(list, [&](const auto& p) {
          return std::find(names.begin(), names.end(), kind.Name(*p)) != names.end();
        });
        break;
      }
      case PartVerb::kGrant:
      case PartVerb::kRevoke: {
        const std::string name = KeyText(request, name_field);
        gp::Message* part = find(name);
        if (part == nullptr) return NotFound(kind.TypeName(), name);
        if (grpc::Status st = Grant(pm, request, part); !st.ok()) return st;
        names.push_back(name);
        answer.reset(part->New());
        answer->CopyFrom(*part);
        break;
      }
    }
  }
  // The lock is released here, so only `answer` and `names` may be used from now on, not pointers
  // into the list.
  gp::Message* op = reply.Add();
  FillHandlerOperation(call.method, request, answer.get(), "", op);
  // The names of the parts touched, which a create request holds only in its specs.
  ChangeMetadata(op, [&](gp::Message* metadata) {
    const auto* d = metadata->GetDescriptor();
    const auto* w = metadata->GetReflection();
    if (Field one = d->FindFieldByName(std::string(kind.row.name_field));
        one && !one->is_repeated() && one->cpp_type() == gp::FieldDescriptor::CPPTYPE_STRING && names.size() == 1) {
      w->SetString(metadata, one, names.front());
    }
    // The plural is the name field with an "s": "host_name" looks for "host_names". The field is
    // cleared first so that names already filled in do not appear twice.
    if (Field many = d->FindFieldByName(std::string(kind.row.name_field) + "s");
        many && many->is_repeated() && many->cpp_type() == gp::FieldDescriptor::CPPTYPE_STRING) {
      w->ClearField(metadata, many);
      for (const auto& n : names) w->AddString(metadata, many, n);
    }
  });
  // Comes after the metadata is complete, so the operation is handed over with its names.
  cloud.KeepOperation(std::string(kind.row.owner_service), owner_id, op);
  return grpc::Status::OK;
}

// Changes the stored part directly, so the caller must hold mu_. A row whose fields do not fit the
// part or the request is answered with INTERNAL before anything is touched.
grpc::Status ClusterParts::Grant(const PartMethod& pm, const gp::Message& request, gp::Message* part) {
  Field list = part->GetDescriptor()->FindFieldByName(std::string(pm.list));
  Field given = request.GetDescriptor()->FindFieldByName(std::string(pm.field));
  if (list == nullptr || !list->is_repeated() || list->message_type() == nullptr || given == nullptr) {
    return {grpc::StatusCode::INTERNAL, "grant row of " + part->GetDescriptor()->name() + ": no field " +
                                            std::string(pm.list) + " or " + std::string(pm.field)};
  }
  const std::string key_field(pm.key);
  // The grant as a message (with its lists of values), or only its key.
  const gp::Message* grant = given->message_type() ? &request.GetReflection()->GetMessage(request, given) : nullptr;
  const std::string key = grant ? StringField(*grant, key_field) : request.GetReflection()->GetString(request, given);
  const auto* w = part->GetReflection();
  // Stays -1 when the part has no grant with this key; the loop stops at the first match.
  int index = -1;
  for (int i = 0; i < w->FieldSize(*part, list) && index < 0; ++i) {
    if (StringField(w->GetRepeatedMessage(*part, list, i), key_field) == key) index = i;
  }
  // The grant's lists of values (roles), field by field.
  std::vector<Field> values;
  if (grant != nullptr) {
    for (int i = 0; i < grant->GetDescriptor()->field_count(); ++i) {
      Field f = grant->GetDescriptor()->field(i);
      if (f->is_repeated() && grant->GetReflection()->FieldSize(*grant, f) > 0) values.push_back(f);
    }
  }
  if (pm.verb == PartVerb::kGrant) {
    // A new key takes the whole grant. For a key already there only the lists of values are
    // joined, so one key keeps one entry and its other fields stay as they were.
    if (index < 0) {
      gp::Message* entry = w->AddMessage(part, list);
      if (grant != nullptr) {
        entry->CopyFrom(*grant);
      } else if (Field kf = entry->GetDescriptor()->FindFieldByName(key_field)) {
        entry->GetReflection()->SetString(entry, kf, key);
      }
      return grpc::Status::OK;
    }
    gp::Message* entry = w->MutableRepeatedMessage(part, list, index);
    for (Field f : values) {
      if (grpc::Status st = Apply(Effect{"", Change::kAppend, f->name(), f->name()}, *grant, entry); !st.ok()) return st;
    }
    return grpc::Status::OK;
  }
  // Revoking a grant that is not there succeeds and leaves the part unchanged.
  if (index < 0) return grpc::Status::OK;
  gp::Message* entry = w->MutableRepeatedMessage(part, list, index);
  for (Field f : values) {
    if (grpc::Status st = Apply(Effect{"", Change::kRemove, f->name(), f->name()}, *grant, entry); !st.ok()) return st;
  }
  // The entry goes when the revoke names no values, or leaves it none.
  bool left = false;
  // Counts what remains in the lists the revoke named. If an entry has the roles read and write,
  // revoking write leaves read and the entry stays; a revoke without roles has no lists to count,
  // so `left` stays false and the entry goes.
  for (Field f : values) left = left || entry->GetReflection()->FieldSize(*entry, f) > 0;
  if (!left) RemoveElement(part, list, index);
  return grpc::Status::OK;
}

}  // namespace tests::testcloud
