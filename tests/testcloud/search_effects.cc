/*
 * Applies search cluster requests to the test cloud's cluster message, through protobuf reflection
 * so that the same helpers serve different request and cluster types. Two functions turn a config
 * spec into the cluster's config; the others edit the node group lists under config.opensearch or
 * config.dashboards by passing the part's name to AddGroup, UpdateGroup or DeleteGroup. Nothing is
 * kept between calls: the cluster passed in is the only state and is changed in place. A request
 * that fails leaves the node groups as they were.
 */
#include "tests/testcloud/search_effects.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/reflection.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/testcloud/fields.h"

namespace tests::testcloud::search_effects {

namespace gp = google::protobuf;

namespace {

// Replaces the repeated message field `to_field` of `to` by copies of the
// elements of `from_field`, each filled from the fields of the same names
// (a create spec's node groups and the cluster's are distinct types).
void CopyElements(const Message& from, const std::string& from_field, Message* to, const std::string& to_field) {
  const auto* src = from.GetDescriptor()->FindFieldByName(from_field);
  const auto* dst = to->GetDescriptor()->FindFieldByName(to_field);
  // Checked before anything is cleared, so types that don't match leave the target untouched.
  if (src == nullptr || dst == nullptr || !src->is_repeated() || !dst->is_repeated() ||
      src->cpp_type() != gp::FieldDescriptor::CPPTYPE_MESSAGE ||
      dst->cpp_type() != gp::FieldDescriptor::CPPTYPE_MESSAGE) {
    return;
  }
  // Makes this a replacement, not an append; an empty source list therefore empties the target.
  to->GetReflection()->ClearField(to, dst);
  for (int i = 0; i < from.GetReflection()->FieldSize(from, src); ++i) {
    CopySameNamedFields(from.GetReflection()->GetRepeatedMessage(from, src, i),
                        to->GetReflection()->AddMessage(to, dst));
  }
}

// Settings given by the user become the set's user and effective views.
void SettingsInto(const Message& settings, Message* set) {
  // No defaults are merged in, so both views end up equal. A view that the set's type lacks is
  // skipped.
  for (const char* view : {"user_config", "effective_config"}) {
    if (Message* m = MutableMessageAt(set, view)) m->CopyFrom(settings);
  }
}

// Gives the list's descriptor and, through `holder`, the message that owns it, since reflection
// needs both. Null when the part or its list cannot be found.
const gp::FieldDescriptor* NodeGroups(Message* cluster, const std::string& part, Message** holder) {
  *holder = MutableMessageAt(cluster, "config." + part);
  return *holder == nullptr ? nullptr : (*holder)->GetDescriptor()->FindFieldByName("node_groups");
}

// The index of the group called `name` in the part, or -1.
int FindGroup(Message* cluster, const std::string& part, const std::string& name) {
  const Message* groups = MessageAt(*cluster, "config." + part);
  // A part the cluster doesn't have holds no groups, which is not an error here.
  if (groups == nullptr) return -1;
  const auto* f = groups->GetDescriptor()->FindFieldByName("node_groups");
  for (int i = 0; i < groups->GetReflection()->FieldSize(*groups, f); ++i) {
    if (StringField(groups->GetReflection()->GetRepeatedMessage(*groups, f, i), "name") == name) return i;
  }
  return -1;
}

grpc::Status NotFound(const std::string& name) {
  return {grpc::StatusCode::NOT_FOUND, "node group " + name + " not found"};
}

grpc::Status AddGroup(const Message& request, Message* cluster, const std::string& part) {
  const Message* spec = MessageAt(request, "node_group_spec");
  if (spec == nullptr) return {grpc::StatusCode::INVALID_ARGUMENT, "node_group_spec is required"};
  const std::string name = StringField(*spec, "name");
  if (name.empty()) return {grpc::StatusCode::INVALID_ARGUMENT, "node group name is required"};
  // A name must be free in both parts: "data" among the opensearch groups also bars a dashboards
  // group called "data". Update and delete look only in their own part.
  if (FindGroup(cluster, "opensearch", name) >= 0 || FindGroup(cluster, "dashboards", name) >= 0) {
    return {grpc::StatusCode::ALREADY_EXISTS, "node group " + name + " already exists"};
  }
  Message* holder = nullptr;
  const auto* groups = NodeGroups(cluster, part, &holder);
  if (groups == nullptr) return {grpc::StatusCode::INTERNAL, "no node groups in config." + part};
  // The new group goes last, and only after every check, so a refused request adds nothing.
  CopySameNamedFields(*spec, holder->GetReflection()->AddMessage(holder, groups));
  return grpc::Status::OK;
}

grpc::Status DeleteGroup(const Message& request, Message* cluster, const std::string& part) {
  const std::string name = StringField(request, "name");
  const int at = FindGroup(cluster, part, name);
  if (at < 0) return NotFound(name);
  Message* holder = nullptr;
  // Needs no null check: FindGroup has just found a group in this list.
  const auto* groups = NodeGroups(cluster, part, &holder);
  const auto* r = holder->GetReflection();
  // Reflection can remove only the last element, so the group is moved there by swaps that keep
  // the order of the rest. Deleting b from a, b, c, d gives a, c, b, d, then a, c, d, b, and b is
  // dropped.
  for (int i = at; i + 1 < r->FieldSize(*holder, groups); ++i) r->SwapElements(holder, groups, i, i + 1);
  r->RemoveLast(holder, groups);
  return grpc::Status::OK;
}

// Copies the value at one mask path of the spec into the group; the path must
// name a field both have, through singular messages.
grpc::Status CopyPath(const Message& spec, Message* group, const std::string& path) {
  // The two pointers go down the spec and the group in step. For a path like "resources.disk_size"
  // the first round finds the dot at 9, enters "resources" in both and starts again at 10; the
  // second finds no dot and copies "disk_size".
  const Message* from = &spec;
  Message* to = group;
  size_t start = 0;
  while (true) {
    size_t dot = path.find('.', start);
    const std::string step = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    const auto* src = from->GetDescriptor()->FindFieldByName(step);
    const auto* dst = to->GetDescriptor()->FindFieldByName(step);
    // Also catches an empty step, as in "a..b" or a trailing dot, since no field has an empty
    // name.
    if (src == nullptr || dst == nullptr) {
      return {grpc::StatusCode::INVALID_ARGUMENT, "unknown field path " + path};
    }
    if (dot == std::string::npos) {
      // The last step may be of any kind; a message or a list is copied as a whole.
      CopyField(*from, to, step);
      return grpc::Status::OK;
    }
    // Only a singular message can be entered; the reflection calls below abort the process on any
    // other kind of field.
    if (src->cpp_type() != gp::FieldDescriptor::CPPTYPE_MESSAGE || src->is_repeated() ||
        dst->cpp_type() != gp::FieldDescriptor::CPPTYPE_MESSAGE || dst->is_repeated()) {
      return {grpc::StatusCode::INVALID_ARGUMENT, "unknown field path " + path};
    }
    // For a message the spec leaves out this is the empty default, never null, so the walk can go
    // on. On the group's side the message is created if need be.
    from = &from->GetReflection()->GetMessage(*from, src);
    to = to->GetReflection()->MutableMessage(to, dst);
    start = dot + 1;
  }
}

grpc::Status UpdateGroup(const Message& request, Message* cluster, const std::string& part) {
  const std::string name = StringField(request, "name");
  const int at = FindGroup(cluster, part, name);
  if (at < 0) return NotFound(name);
  std::vector<std::string> paths;
  if (const Message* mask = MessageAt(request, "update_mask")) {
    const auto* f = mask->GetDescriptor()->FindFieldByName("paths");
    for (int i = 0; i < mask->GetReflection()->FieldSize(*mask, f); ++i) {
      paths.push_back(mask->GetReflection()->GetRepeatedString(*mask, f, i));
    }
  }
  // A missing mask and an empty one are refused alike; neither is taken to mean every field.
  if (paths.empty()) return {grpc::StatusCode::INVALID_ARGUMENT, "update_mask names no field"};
  // The empty spec of an absent one: every masked field is cleared.
  const auto* spec_field = request.GetDescriptor()->FindFieldByName("node_group_spec");
  const Message& spec = request.GetReflection()->GetMessage(request, spec_field);
  Message* holder = nullptr;
  const auto* groups = NodeGroups(cluster, part, &holder);
  // Changes go to a copy first, so that a bad path leaves the group as it was.
  Message* group = holder->GetReflection()->MutableRepeatedMessage(holder, groups, at);
  // New() makes an empty message of the group's own type, known only at run time, which the caller
  // must free.
  std::unique_ptr<Message> changed(group->New());
  changed->CopyFrom(*group);
  for (const auto& path : paths) {
    // Paths are applied in order. If the second of two is bad, the first one's change is lost with
    // the copy.
    if (grpc::Status st = CopyPath(spec, changed.get(), path); !st.ok()) return st;
  }
  group->CopyFrom(*changed);
  return grpc::Status::OK;
}

}  // namespace

// Copies only what the spec's type and the cluster's have in common, level by level. A request
// without config_spec, or a spec without elasticsearch_spec, is no error: the function stops
// there, and what was copied so far stays.
grpc::Status ElasticsearchConfigFromSpec(const Message& request, Message* cluster) {
  const Message* spec = MessageAt(request, "config_spec");
  if (spec == nullptr) return grpc::Status::OK;
  Message* config = MutableMessageAt(cluster, "config");
  CopyField(*spec, config, "version");
  CopyField(*spec, config, "edition");
  const Message* es = MessageAt(*spec, "elasticsearch_spec");
  if (es == nullptr) return grpc::Status::OK;
  Message* target = MutableMessageAt(config, "elasticsearch");
  CopyField(*es, target, "plugins");
  for (const char* node : {"data_node", "master_node"}) {
    // A node kind that the request leaves out is not touched in the cluster.
    if (const Message* given = MessageAt(*es, node)) CopyField(*given, MutableMessageAt(target, node), "resources");
  }
  if (const Message* data = MessageAt(*es, "data_node")) {
    if (const Message* settings = MessageAt(*data, "elasticsearch_config_7")) {
      // The spec has the plain settings where the cluster has a set with several views, so they
      // cannot be copied by field name.
      SettingsInto(*settings, MutableMessageAt(target, "data_node.elasticsearch_config_set_7"));
    }
  }
  return grpc::Status::OK;
}

// Each part is handled only when its spec is given, so a request with dashboards_spec alone leaves
// the opensearch part as it was.
grpc::Status OpenSearchConfigFromSpec(const Message& request, Message* cluster) {
  const Message* spec = MessageAt(request, "config_spec");
  if (spec == nullptr) return grpc::Status::OK;
  Message* config = MutableMessageAt(cluster, "config");
  CopyField(*spec, config, "version");
  CopyField(*spec, config, "access");
  if (const Message* os = MessageAt(*spec, "opensearch_spec")) {
    Message* target = MutableMessageAt(config, "opensearch");
    CopyField(*os, target, "plugins");
    // The whole list is replaced: an opensearch_spec without node groups leaves the cluster with
    // none.
    CopyElements(*os, "node_groups", target, "node_groups");
    if (const Message* settings = MessageAt(*os, "opensearch_config_2")) {
      SettingsInto(*settings, MutableMessageAt(target, "opensearch_config_set_2"));
    }
  }
  if (const Message* dashboards = MessageAt(*spec, "dashboards_spec")) {
    // Copied element by element, as the two group types differ; the dashboards part has no plugins
    // or settings to carry over here.
    CopyElements(*dashboards, "node_groups", MutableMessageAt(config, "dashboards"), "node_groups");
  }
  return grpc::Status::OK;
}

grpc::Status AddOpenSearchNodeGroup(const Message& request, Message* cluster) {
  return AddGroup(request, cluster, "opensearch");
}
grpc::Status AddDashboardsNodeGroup(const Message& request, Message* cluster) {
  return AddGroup(request, cluster, "dashboards");
}
grpc::Status UpdateOpenSearchNodeGroup(const Message& request, Message* cluster) {
  return UpdateGroup(request, cluster, "opensearch");
}
// A group of that name in the opensearch part does not count: the answer is then NOT_FOUND.
grpc::Status UpdateDashboardsNodeGroup(const Message& request, Message* cluster) {
  return UpdateGroup(request, cluster, "dashboards");
}
grpc::Status DeleteOpenSearchNodeGroup(const Message& request, Message* cluster) {
  return DeleteGroup(request, cluster, "opensearch");
}
grpc::Status DeleteDashboardsNodeGroup(const Message& request, Message* cluster) {
  return DeleteGroup(request, cluster, "dashboards");
}

}  // namespace tests::testcloud::search_effects
