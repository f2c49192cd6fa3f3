/*
 * Builds and changes a cluster's config through protobuf reflection, so one set of functions
 * serves engines whose messages differ. ConfigFromSpec copies the request's config_spec and fixes
 * the version by setting one oneof member; UpdateConfigFromSpec later reads that member to decide
 * which settings a mask may touch. InstallBackups hooks the cluster service: its Backup observer
 * stores a backup in the cloud, and its Restore observer looks the backup up and undoes the new
 * cluster when it is absent. Both observers edit the operation already in the reply, so the client
 * sees the same ids and folder as the store.
 */
#include "tests/testcloud/managed_cluster.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/reflection.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "pkg/protoregistry/registry.h"
#include "tests/testcloud/fields.h"
#include "tests/testcloud/operations.h"
#include "tests/testcloud/test_cloud.h"

namespace tests::testcloud {

namespace gp = google::protobuf;

namespace {

using Field = const gp::FieldDescriptor*;

grpc::Status Invalid(const std::string& why) { return {grpc::StatusCode::INVALID_ARGUMENT, why}; }

// A field the message lacks is passed over without an error, which lets callers set "health" or
// "folder_id" on messages of differing shape.
void Set(gp::Message* m, std::string_view field, std::string_view value) {
  if (m->GetDescriptor()->FindFieldByName(std::string(field)) == nullptr) return;
  (void)Apply(Effect{"", Change::kSet, field, value}, *m, m);
}

// Writes whole seconds only and leaves the rest of the timestamp as it was; a field that is absent
// or not a message is passed over.
void SetNow(gp::Message* m, const char* field) {
  Field f = m->GetDescriptor()->FindFieldByName(field);
  if (f == nullptr || f->message_type() == nullptr) return;
  gp::Message* ts = m->GetReflection()->MutableMessage(m, f);
  ts->GetReflection()->SetInt64(ts, ts->GetDescriptor()->FindFieldByName("seconds"), std::time(nullptr));
}

// "5.7" and "14-1c" as version keys: "5_7", "14_1c".
std::string KeyOf(const std::string& version) {
  std::string key;
  for (char c : version) key += c == '-' || c == '.' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

// A version key as its text: a part of plain digits joins the number before
// it with a dot, any other with a dash ("9_6" 9.6, "14_1c" 14-1c, "4_4_enterprise" 4.4-enterprise).
std::string TextOf(const std::string& key) {
  std::string text;
  size_t start = 0;
  while (true) {
    const size_t end = key.find('_', start);
    // For the last part `end` is npos, and the count `end - start` is then still at least what
    // remains, so substr takes the rest of the key.
    const std::string part = key.substr(start, end - start);
    if (!text.empty()) {
      const bool digits = !part.empty() && part.find_first_not_of("0123456789") == std::string::npos;
      // The dot needs a digit on both sides: "4_4" becomes "4.4", while digits that follow a word
      // get a dash, as "a_1" becomes "a-1".
      text += digits && std::isdigit(static_cast<unsigned char>(text.back())) ? '.' : '-';
    }
    text += part;
    if (end == std::string::npos) return text;
    start = end + 1;
  }
}

// The version member set in `m`, or null.
Field SetMember(const gp::Message& m) {
  // Goes through all the oneofs, since a set member that has no version key must not hide a
  // version set in a later one.
  for (int i = 0; i < m.GetDescriptor()->oneof_decl_count(); ++i) {
    Field f = m.GetReflection()->GetOneofFieldDescriptor(m, m.GetDescriptor()->oneof_decl(i));
    if (f != nullptr && !VersionKey(*f).empty()) return f;
  }
  return nullptr;
}

// Looks at the type, not at a value, and judges a oneof by its first field, which exists because a
// oneof cannot be empty.
bool HasVersionMembers(const gp::Descriptor& d) {
  for (int i = 0; i < d.oneof_decl_count(); ++i) {
    if (!VersionKey(*d.oneof_decl(i)->field(0)).empty()) return true;
  }
  return false;
}

}  // namespace

grpc::Status ConfigFromSpec(const gp::Message& request, gp::Message* cluster) {
  Field spec_field = request.GetDescriptor()->FindFieldByName("config_spec");
  Field config_field = cluster->GetDescriptor()->FindFieldByName("config");
  if (spec_field == nullptr || config_field == nullptr || spec_field->message_type() == nullptr) {
    return {grpc::StatusCode::INTERNAL, "no config_spec in " + request.GetDescriptor()->name()};
  }
  const gp::Message& spec = request.GetReflection()->GetMessage(request, spec_field);
  CopyShaped(request, "config_spec", cluster, "config");
  gp::Message* config = cluster->GetReflection()->MutableMessage(cluster, config_field);
  if (HasVersionMembers(*spec.GetDescriptor())) {
    std::string version = StringField(spec, "version");
    Field given = SetMember(spec);
    if (version.empty() && given == nullptr) return Invalid("config_spec.version is required");
    // The version text wins when given; otherwise the settings member that is set names the
    // version. Text "5.7" gives the key "5_7", the form that VersionKey is compared in.
    const std::string key = version.empty() ? VersionKey(*given) : KeyOf(version);
    // Can fail only when the text was given, because without it the key came from this very
    // member. Version "5.7" with settings for 8_0 is turned down here.
    if (given != nullptr && VersionKey(*given) != key) {
      return Invalid("config_spec." + given->name() + " does not belong to version " + version);
    }
    Field member = VersionMember(*config->GetDescriptor(), key);
    if (member == nullptr || VersionMember(*spec.GetDescriptor(), key) == nullptr) {
      return Invalid("unknown version " + version);
    }
    // The call is made for its side effect: it selects the version's oneof member even when the
    // request carried no settings for it. UpdateConfigFromSpec finds the running version by that
    // member.
    config->GetReflection()->MutableMessage(config, member);
    // The request named its version only through a settings member, so the text is made from the
    // key: "5_7" is shown as "5.7".
    if (version.empty()) version = TextOf(key);
    if (Field v = config->GetDescriptor()->FindFieldByName("version")) config->GetReflection()->SetString(config, v, version);
  }
  SettleSettings(config);
  Set(cluster, "status", "RUNNING");
  Set(cluster, "health", "ALIVE");
  SetNow(cluster, "created_at");
  return grpc::Status::OK;
}

grpc::Status UpdateConfigFromSpec(const gp::Message& request, gp::Message* cluster) {
  const std::vector<std::string> paths = MaskPaths(request);
  if (paths.empty()) return Invalid("update mask is empty");
  Field spec_field = request.GetDescriptor()->FindFieldByName("config_spec");
  gp::Message* config = MutableMessageAt(cluster, "config");
  if (spec_field == nullptr || spec_field->message_type() == nullptr || config == nullptr) {
    return {grpc::StatusCode::INTERNAL, "no config_spec in " + request.GetDescriptor()->name()};
  }
  // The running version is the oneof member set in the config, not the version text, and it is
  // read before any path is applied.
  const Field current = SetMember(*config);
  for (const std::string& path : paths) {
    // For "config_spec.mysql_config_8_0.max_connections" the head is "config_spec", `sub` is
    // "mysql_config_8_0.max_connections" and `first` is the field mysql_config_8_0. A path without
    // a dot is its own head.
    const std::string head = path.substr(0, path.find('.'));
    if (request.GetDescriptor()->FindFieldByName(head) == nullptr) return Invalid("unknown field path " + path);
    // Paths outside config_spec are only checked to exist in the request; this function does not
    // apply them.
    if (head != "config_spec") continue;
    if (path == head) return Invalid("name the settings to change below config_spec");
    const std::string sub = path.substr(head.size() + 1);
    Field first = spec_field->message_type()->FindFieldByName(sub.substr(0, sub.find('.')));
    // A field with no version key belongs to no version and passes; one with a key must match the
    // member that is set, and none matches when no member is.
    if (first != nullptr && !VersionKey(*first).empty() &&
        (current == nullptr || VersionKey(*current) != VersionKey(*first))) {
      return Invalid(path + ": the cluster runs version " + StringField(*config, "version"));
    }
    // The spec and the config nest settings differently, so the path is translated:
    // "mysql_config_8_0.max_connections" becomes "mysql_config_8_0.user_config.max_connections".
    const std::string to = ShapedPath(*spec_field->message_type(), sub, *config->GetDescriptor());
    // A setting of the spec the cluster does not show (an admin password) is
    // taken and not kept.
    if (to.empty() && first != nullptr && sub.find('.') == std::string::npos &&
        config->GetDescriptor()->FindFieldByName(first->name()) == nullptr) {
      continue;
    }
    if (to.empty() || !CopyPath(request, path, cluster, "config." + to)) return Invalid("unknown field path " + path);
  }
  // Settled once, after the last path, so that the result reflects the whole mask.
  SettleSettings(config);
  return grpc::Status::OK;
}

// The hooks hold `cloud` by reference and a copy of the row, whose string_views still point at the
// caller's text, so that text must outlive the hooks; the engine rows use string literals.
void InstallBackups(TestCloud& cloud, const BackupRow& row) {
  const std::string clusters(row.cluster_service);
  const std::string backups(row.backup_service);
  // The backup's message type is taken from what the backup service's Get returns, so the row need
  // not name it.
  const auto* get = pkg::protoregistry::FindMethodByName("/" + backups + "/Get");
  const gp::Message* prototype = get ? pkg::protoregistry::Prototype(get->output_type()->full_name()) : nullptr;
  if (prototype == nullptr) std::abort();  // a row naming a service the program lacks
  // Shared by the copies of the observer and atomic, so calls running at once get different
  // numbers. Each InstallBackups call starts its own count, and the first id is "backup-1".
  auto count = std::make_shared<std::atomic<int>>(0);
  const std::string owner_field(row.owner_field);
  cloud.AddObserver("/" + clusters + "/Backup", [&cloud, row, clusters, backups, prototype, count, owner_field](
                                                    const RecordedCall& call, Reply& reply, grpc::Status& status) {
    // A failed call, or one with no operation to carry the id, leaves no backup behind.
    if (!status.ok() || reply.messages.empty()) return;
    const std::string cluster_id = StringField(call.request(), owner_field);
    auto cluster = cloud.Find(clusters, cluster_id);
    if (cluster == nullptr) return;
    std::unique_ptr<gp::Message> backup(prototype->New());
    const std::string id = "backup-" + std::to_string(++*count);
    Set(backup.get(), "id", id);
    Set(backup.get(), "folder_id", StringField(*cluster, "folder_id"));
    Set(backup.get(), row.source_field, cluster_id);
    SetNow(backup.get(), "created_at");
    SetNow(backup.get(), "started_at");
    Set(backup.get(), "size", "1073741824");
    for (const PartValue& v : row.values) {
      if (!v.field.empty()) Set(backup.get(), v.field, v.value);
    }
    if (!row.copy.from.empty()) CopyShaped(call.request(), std::string(row.copy.from), backup.get(), std::string(row.copy.to));
    // The backup is moved away here, so its fields must be set before this; the metadata below
    // uses the separate `id` string.
    cloud.Put(backups, std::move(backup));
    ChangeMetadata(reply.messages.front().get(), [&](gp::Message* m) { Set(m, "backup_id", id); });
  });
  cloud.AddObserver("/" + clusters + "/Restore", [&cloud, clusters, backups, owner_field](
                                                     const RecordedCall& call, Reply& reply, grpc::Status& status) {
    if (!status.ok()) return;
    auto cluster = reply.messages.empty() ? nullptr : PackedResponse(*reply.messages.front());
    if (cluster == nullptr) return;
    // Restored into the resource the request names, or into one it made.
    const bool into = !StringField(call.request(), owner_field).empty();
    const std::string backup_id = StringField(call.request(), "backup_id");
    auto backup = cloud.Find(backups, backup_id);
    if (backup == nullptr) {
      // The new cluster is already stored when this observer runs, so it is taken out again. A
      // resource restored into was there before the call and stays.
      if (!into) cloud.Remove(clusters, StringField(*cluster, "id"));
      reply.messages.clear();
      status = grpc::Status(grpc::StatusCode::NOT_FOUND, "Backup " + backup_id + " not found");
      return;
    }
    if (!into && StringField(call.request(), "folder_id").empty()) {
      const std::string folder = StringField(*backup, "folder_id");
      auto in_folder = [&](gp::Message* c) { Set(c, "folder_id", folder); };
      // The folder goes into two copies, the stored cluster and the one packed in the operation;
      // changing just one would make the reply disagree with a later Get.
      cloud.Change(clusters, StringField(*cluster, "id"), in_folder);
      ChangeResponse(reply.messages.front().get(), in_folder);
    }
  });
  // The remaining handler is only for rows that name a method listing texts held inside a backup.
  if (row.paths.field.empty()) return;
  const std::string paths(row.paths.value);
  cloud.SetHandler("/" + backups + "/" + std::string(row.paths.field), [&cloud, backups, paths](
                                                                           const RecordedCall& call, Reply& reply) {
    const std::string backup_id = StringField(call.request(), "backup_id");
    auto backup = cloud.Find(backups, backup_id);
    if (backup == nullptr) return grpc::Status(grpc::StatusCode::NOT_FOUND, "Backup " + backup_id + " not found");
    const size_t dot = paths.rfind('.');
    const gp::Message* holder = dot == std::string::npos ? backup.get() : MessageAt(*backup, paths.substr(0, dot));
    // With "a.b.c" the holder is the message at "a.b" and the list is "c". Without a dot, rfind
    // gives npos and npos + 1 wraps to 0, so the whole text names a field of the backup itself.
    Field values = holder ? holder->GetDescriptor()->FindFieldByName(paths.substr(dot + 1)) : nullptr;
    gp::Message* out = reply.Add();
    Field items = nullptr;
    // The first repeated string field of the reply type takes the texts, whatever its name.
    for (int i = 0; i < out->GetDescriptor()->field_count() && items == nullptr; ++i) {
      Field f = out->GetDescriptor()->field(i);
      if (f->is_repeated() && f->cpp_type() == gp::FieldDescriptor::CPPTYPE_STRING) items = f;
    }
    if (items == nullptr) return grpc::Status(grpc::StatusCode::INTERNAL, "no list of texts in " + out->GetDescriptor()->name());
    // A backup without the holder or the list counts as empty, which keeps the loop below from
    // touching a null `values`.
    const int count = values && values->is_repeated() ? holder->GetReflection()->FieldSize(*holder, values) : 0;
    const auto [first, last] = PageOf(call.request(), count, out);
    for (size_t i = first; i < last; ++i) {
      out->GetReflection()->AddString(out, items, holder->GetReflection()->GetRepeatedString(*holder, values, i));
    }
    return grpc::Status::OK;
  });
}

}  // namespace tests::testcloud
