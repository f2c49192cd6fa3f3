// The topic and user subgroups: parts of a cluster named by their plain
// names, the cluster by --cluster-id / --cluster-name.
#include <algorithm>
#include <functional>
#include <map>
#include <mutex>

#include <google/protobuf/descriptor.h>

#include "cli/pkg/encoder/table.h"
#include "cli/pkg/flags/key_value_flag.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/public/mdb/internal/engine/parts.h"
#include "cli/pkg/public/mdb/kafka/cluster_cmd.h"
#include "cli/pkg/public/mdb/kafka/settings.h"
#include "cli/pkg/public/mdb/names.h"
#include "cli/pkg/resourcecmd/pieces.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "pkg/protoregistry/registry.h"
#include "pkg/strutil/case.h"
#include "pkg/strutil/quote.h"

namespace cli::public_::mdb::kafka {

namespace {

constexpr char kTopicPrefix[] = "topic_spec.topic_config_3";

const gp::FieldDescriptor* FieldOf(const gp::Message& m, const std::string& name) {
  return m.GetDescriptor()->FindFieldByName(name);
}

// The paths of a request's update mask, read and written by reflection.
std::vector<std::string> MaskPaths(const gp::Message& request) {
  const gp::Message& mask = request.GetReflection()->GetMessage(request, FieldOf(request, "update_mask"));
  const gp::FieldDescriptor* paths = FieldOf(mask, "paths");
  std::vector<std::string> out;
  for (int i = 0; i < mask.GetReflection()->FieldSize(mask, paths); ++i) {
    out.push_back(mask.GetReflection()->GetRepeatedString(mask, paths, i));
  }
  return out;
}

// The topic settings, bound into the version-3 message of the spec, moved
// into the message of the cluster's version once that is read: on create
// when any setting was given, on update when the mask names one.
class TopicVersion : public rc::Extra {
 public:
  explicit TopicVersion(bool update) : update_(update) {}
  void BindFlags(pkg::cmdline::FlagSet&) override {}

  Error Apply(const framework::Context& ctx, framework::Deps&, sdk::SDK& sdk, const config::Config&,
              gp::Message& request) override {
    gp::Message& spec = *request.GetReflection()->MutableMessage(&request, FieldOf(request, "topic_spec"));
    const gp::FieldDescriptor* v3 = FieldOf(spec, "topic_config_3");
    gp::FieldMask mask;
    bool given = false;
    if (update_) {
      for (const auto& p : MaskPaths(request)) {
        mask.add_paths(p);
        if (p.rfind(kTopicPrefix, 0) == 0) given = true;
      }
    } else {
      // A record of zero values only (an unspecified policy) is none.
      given = HoldsSettings(spec, "topic_config_3");
    }
    if (!given) {
      if (!update_) spec.GetReflection()->ClearField(&spec, v3);
      return {};
    }
    const std::string cluster_id = request.GetReflection()->GetString(request, FieldOf(request, "cluster_id"));
    ORU_ASSIGN_OR_RETURN(std::string version, ClusterVersion(ctx, sdk, cluster_id));
    ORU_RETURN_IF_ERROR(CopyToVersion(spec, "topic_config_", version, "cleanup_policy"));
    if (update_) {
      RenameConfigPaths(mask, kTopicPrefix, version);
      rc::pieces::SetUpdateMask(request, mask);
    }
    return {};
  }

  std::vector<std::string> Paths() const override { return {"topic_spec.topic_config_2_8"}; }

 private:
  bool update_;
};

std::vector<Field> TopicRows(bool create) {
  std::vector<Field> rows = {
      {.flag = "partitions",
       .type = ValueType::kInt64Value,
       .usage = "Number of partitions.",
       .path = "topic_spec.partitions",
       .def = create ? "1" : ""},
      {.flag = "replication-factor",
       .type = ValueType::kInt64Value,
       .usage = "Replication factor.",
       .path = "topic_spec.replication_factor",
       .def = create ? "1" : ""},
  };
  for (Field& f : RecordRows(TopicConfigRecord(), kTopicPrefix)) rows.push_back(std::move(f));
  return rows;
}

// A cell of an optional number: its digits, 0 when absent.
std::function<std::string(const gp::Message&)> Int64ValueCell(const std::string& field) {
  return [field](const gp::Message& m) {
    const gp::FieldDescriptor* f = FieldOf(m, field);
    if (!m.GetReflection()->HasField(m, f)) return std::string("0");
    const gp::Message& v = m.GetReflection()->GetMessage(m, f);
    return std::to_string(v.GetReflection()->GetInt64(v, FieldOf(v, "value")));
  };
}

std::function<std::string(const gp::Message&)> TextCell(const std::string& field) {
  return [field](const gp::Message& m) { return m.GetReflection()->GetString(m, FieldOf(m, field)); };
}

// One --permission occurrence: the topic and its roles.
struct PermissionSpec {
  std::string topic;
  std::vector<std::string> roles;
};

// --permission topic=NAME,role=ROLE[,role=ROLE...], repeatable.
class Permissions : public rc::Extra,
                    public flags::KeyValueCallback,
                    public std::enable_shared_from_this<Permissions> {
 public:
  Permissions(std::string path, std::string usage) : path_(std::move(path)), usage_(std::move(usage)) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    specs_.clear();
    flags::KeyValueFlagSetVar(fs, shared_from_this(), "permission", usage_);
  }
  void BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) override {
    current_ = std::make_shared<PermissionSpec>();
    fs->StringVar(&current_->topic, "topic", "", "Name of the topic that the permission grants access to.");
    fs->StringArrayVar(&current_->roles, "role", {},
                       "Role in the topic. Possible values are: producer, consumer, admin. To grant multiple roles "
                       "specify this property multiple times.");
    (void)fs->MarkRequired("topic");
    (void)fs->MarkRequired("role");
  }
  void FlagsParsed() override { specs_.push_back(current_); }

  // Every permission is told before the user's cluster is looked up.
  Error Before() override {
    return Each([](const std::string&, int) {});
  }

  Error Apply(const framework::Context&, framework::Deps&, sdk::SDK&, const config::Config&,
              gp::Message& request) override {
    const gp::FieldDescriptor* f = nullptr;
    gp::Message* parent = rc::pieces::ParentOf(request, path_, &f);
    return Each([parent, f](const std::string& topic, int role) {
      gp::Message* p = parent->GetReflection()->AddMessage(parent, f);
      p->GetReflection()->SetString(p, FieldOf(*p, "topic_name"), topic);
      p->GetReflection()->SetEnumValue(p, FieldOf(*p, "role"), role);
    });
  }

  std::vector<std::string> Paths() const override { return {path_, path_ + "[].topic_name", path_ + "[].role"}; }
  std::vector<std::pair<std::string, std::string>> Masks() const override { return {{"permission", "permissions"}}; }

 private:
  static Error Invalid(const Error& err) { return framework::clierrors::AddToMessage(err, "flag --permission:"); }
  // `add` with each topic and role of every use, in order; the first use
  // refused ends it.
  Error Each(const std::function<void(const std::string& topic, int role)>& add) const {
    for (const auto& spec : specs_) {
      if (spec->topic.empty()) return Invalid(framework::clierrors::New("'topic' property is empty"));
      for (const std::string& name : spec->roles) {
        const int role = Role(name);
        if (role == 0) {
          return Invalid(framework::clierrors::Newf(
              "invalid value for topic access role: {}. Valid values are: producer, consumer, admin.",
              pkg::strutil::Quote(name)));
        }
        add(spec->topic, role);
      }
    }
    return {};
  }
  static int Role(std::string name) {
    name = pkg::strutil::ToLower(name);
    if (name.rfind("access_role_", 0) == 0) name.erase(0, 12);
    static const std::map<std::string, int> kRoles = {{"producer", 1}, {"consumer", 2}, {"admin", 3}};
    auto it = kRoles.find(name);
    return it == kRoles.end() ? 0 : it->second;
  }

  std::string path_;
  std::string usage_;
  std::shared_ptr<PermissionSpec> current_;
  std::vector<std::shared_ptr<PermissionSpec>> specs_;
};

std::shared_ptr<Permissions> NewPermissions(std::string path, std::string usage) {
  return std::make_shared<Permissions>(std::move(path), std::move(usage));
}

}  // namespace

// The PERMISSIONS cell: "topic: role, role" lines by topic, padded to the
// longest.
std::string RenderPermissions(const gp::Message& user) {
  const gp::FieldDescriptor* f = FieldOf(user, "permissions");
  std::map<std::string, std::vector<std::string>> by_topic;
  for (int i = 0; i < user.GetReflection()->FieldSize(user, f); ++i) {
    const gp::Message& p = user.GetReflection()->GetRepeatedMessage(user, f, i);
    const gp::FieldDescriptor* role = FieldOf(p, "role");
    const int n = p.GetReflection()->GetEnumValue(p, role);
    const gp::EnumValueDescriptor* v = role->enum_type()->FindValueByNumber(n);
    std::string word = std::to_string(n);
    if (v != nullptr) {
      word = v->name();
      const size_t at = word.find("ACCESS_ROLE_");
      if (at != std::string::npos) word.erase(at, 12);
      word = pkg::strutil::ToLower(word);
    }
    by_topic[p.GetReflection()->GetString(p, FieldOf(p, "topic_name"))].push_back(word);
  }
  std::vector<std::string> lines;
  size_t longest = 0;
  for (auto& [topic, roles] : by_topic) {
    std::sort(roles.begin(), roles.end());
    std::string line = topic + ": ";
    for (size_t i = 0; i < roles.size(); ++i) line += (i ? ", " : "") + roles[i];
    longest = std::max(longest, line.size());
    lines.push_back(std::move(line));
  }
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    lines[i].resize(longest, ' ');
    out += (i ? "\n" : "") + lines[i];
  }
  return out;
}

framework::Command TopicCMD() {
  const rc::Kind topic = engine::PartKind(KafkaEngine(), "TopicService", "topic_name", "Topic");
  encoder::MustRegisterLazyTableEncoder(topic.resource, [name = topic.resource] {
    return std::make_pair(pkg::protoregistry::FindMessageTypeByName(name),
                          std::vector<encoder::CellPrinter>{{"NAME", 0, TextCell("name")},
                                                            {"PARTITIONS COUNT", 0, Int64ValueCell("partitions")},
                                                            {"REPLICATION FACTOR", 0,
                                                             Int64ValueCell("replication_factor")}});
  });
  const std::string name = "<TOPIC-NAME>";
  return Command{
      .use = "topic",
      .aliases = {"topics"},
      .short_help = "Manage Kafka topics.",
      .sub_commands = {
          rc::Leaf("get " + name + " [" + name + "...]" + kAllFlags, "Get information about a Kafka topic.",
                   pkg::cmdline::MinimumNArgs(1), rc::Get(topic)),
          rc::ListLeaf("List topics of a Kafka cluster.",
                       rc::List(topic, {.items_field = "topics", .paging = rc::Paging::kOnePage})),
          rc::Leaf("create " + name + kAllFlags, "Create a Kafka topic.", pkg::cmdline::ExactArgs(1),
                   rc::Create(topic, {.fields = TopicRows(true),
                                      .extras = {std::make_shared<TopicVersion>(false)},
                                      .arg_path = "topic_spec.name"})),
          rc::Leaf("update " + name + kAllFlags, "Modify attributes of a Kafka topic.", pkg::cmdline::ExactArgs(1),
                   rc::Update(topic, {.fields = TopicRows(false),
                                      .extras = {std::make_shared<TopicVersion>(true)},
                                      .any_response = true,
                                      .object_first = true})),
          rc::Leaf("delete " + name + " [" + name + "...]" + kAllFlags, "Delete a Kafka topic.",
                   pkg::cmdline::MinimumNArgs(1), rc::Delete(topic)),
      }};
}

framework::Command UserCMD() {
  const rc::Kind user = engine::PartKind(KafkaEngine(), "UserService", "user_name", "User");
  encoder::MustRegisterLazyTableEncoder(user.resource, [name = user.resource] {
    return std::make_pair(pkg::protoregistry::FindMessageTypeByName(name),
                          std::vector<encoder::CellPrinter>{{"NAME", 0, TextCell("name")},
                                                            {"PERMISSIONS", 0, RenderPermissions}});
  });
  const std::string name = "<USER-NAME>";
  return Command{
      .use = "user",
      .aliases = {"users"},
      .short_help = "Manage Kafka users.",
      .sub_commands = {
          rc::Leaf("get " + name + " [" + name + "...]" + kAllFlags, "Get information about a Kafka user.",
                   pkg::cmdline::MinimumNArgs(1), rc::Get(user)),
          rc::ListLeaf("List users of a Kafka cluster.",
                       rc::List(user, {.items_field = "users", .paging = rc::Paging::kOnePage})),
          rc::Leaf("create " + name + kAllFlags, "Create a Kafka user.", pkg::cmdline::ExactArgs(1),
                   rc::Create(user, {.fields = {{.flag = "password",
                                                 .usage = "Password of the Kafka user.",
                                                 .path = "user_spec.password",
                                                 .secret = true}},
                                     .extras = {NewPermissions("user_spec.permissions",
                                                               "Topic and access role to grant to the user. Can be "
                                                               "specified multiple times.")},
                                     .arg_path = "user_spec.name"})),
          rc::Leaf(
              "update " + name + kAllFlags, "Modify attributes of a Kafka user.", pkg::cmdline::ExactArgs(1),
              rc::Update(user,
                         {.fields = {{.flag = "password", .usage = "New password of the Kafka user.", .secret = true}},
                          .extras = {NewPermissions("permissions",
                                                    "New set of permissions for the user. Can be specified "
                                                    "multiple times.")},
                          .any_response = true,
                          .object_first = true})),
          rc::Leaf("delete " + name + " [" + name + "...]" + kAllFlags, "Delete a Kafka user.",
                   pkg::cmdline::MinimumNArgs(1), rc::Delete(user)),
      }};
}

}  // namespace cli::public_::mdb::kafka
