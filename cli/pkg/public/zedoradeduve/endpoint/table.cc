/*
 * Turns rows of a flag table into flags that check themselves and write their values into the
 * endpoint settings by protobuf reflection. The Table constructor passes each row to MakeFlag,
 * which picks the flag class by the row's kind and hands it closures or the row itself. Checks
 * look up other flags by name in the FlagSet they are given; fills write at the kind's name plus
 * the row's path and report the path without the kind. User mistakes come back as errors, while a
 * wrong name in a table aborts. Stage and shard flags must be validated before they are filled,
 * because Validate builds what they write.
 */
#include "cli/pkg/public/zedoradeduve/endpoint/table.h"

#include <map>
#include <set>

#include <fmt/format.h>
#include <google/protobuf/message.h>

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "pkg/fatal/fatal.h"
#include "pkg/logutil/hide_message.h"
#include "pkg/protofield/protofield.h"

namespace cli::public_::zedoradeduve::endpoint {

namespace gp = google::protobuf;
namespace clierrors = framework::clierrors;

Omitted Required() { return {.rule = Omitted::kRequired}; }
Omitted RequiredWith(std::vector<std::string> flags) { return {.rule = Omitted::kRequiredWith, .flags = std::move(flags)}; }
Omitted OneOf(std::vector<std::string> flags) { return {.rule = Omitted::kOneOf, .flags = std::move(flags)}; }

namespace {

// The flag of a sibling; a table's checks see only their own table.
Flag& Sibling(const FlagSet& table, const std::string& name) {
  Flag* f = table.Find(name);
  // The lookup happens when a check runs, not when the table is built, so a misspelled name in a
  // rule shows up only once that check reaches it.
  if (f == nullptr) pkg::fatal::Abort("endpoint flag table: no flag " + name + " in the table");
  return *f;
}

// Merges a settings message of the kind holding what `set` puts at the
// field of `path` into `settings`.
Paths Merge(Settings& settings, const std::string& kind, const std::string& path,
            const std::function<void(gp::Message* parent, const gp::FieldDescriptor* field)>& set) {
  // Setting the value in an empty patch and merging it leaves the fields of earlier flags in
  // place: host and port both end up in the same on_premise message. MergeFrom replaces singular
  // values but appends to repeated ones, so filling the same list twice would double it.
  Settings patch;
  const gp::FieldDescriptor* field = nullptr;
  // For postgres_source.connection.on_premise.port, the parent is the on_premise message and field
  // describes port.
  gp::Message* parent = pkg::protofield::ParentOf(patch, kind + "." + path, &field);
  set(parent, field);
  settings.MergeFrom(patch);
  // Reported whatever the value is, so a flag set to false or 0 is still named as touched.
  return {path};
}

TableCheck OmittedCheck(const Row& row) {
  const std::string name = row.name;
  const std::vector<std::string> flags = row.omitted.flags;
  switch (row.omitted.rule) {
    case Omitted::kOptional:
      return nullptr;
    case Omitted::kRequired:
      // Fails without looking at the flag itself, as do the other rules, so these checks are meant
      // to run only when the flag was not given.
      return [name](const FlagSet&) { return clierrors::Newf("required flag --{} is not provided", name); };
    case Omitted::kRequiredWith:
      return [name, flags](const FlagSet& table) -> Error {
        for (const auto& f : flags) {
          if (Sibling(table, f).IsSet()) return clierrors::Newf("required flag --{} is not provided", name);
        }
        return nullptr;
      };
    case Omitted::kOneOf:
      return [flags](const FlagSet& table) -> Error {
        std::string listed;
        for (const auto& f : flags) {
          if (Sibling(table, f).IsSet()) return nullptr;
          listed += (listed.empty() ? "--" : ", --") + f;
        }
        return clierrors::Newf("one of the following flags should be given: {}", listed);
      };
  }
  return nullptr;
}

// Looks only at the other flags, so it has a meaning only when this flag itself is set. The first
// conflict in table order is the one reported.
TableCheck ConflictCheck(const Row& row) {
  if (row.excludes.empty()) return nullptr;
  return [name = row.name, excludes = row.excludes](const FlagSet& table) -> Error {
    for (const auto& other : excludes) {
      if (Sibling(table, other).IsSet()) {
        return clierrors::Newf("flags --{} and --{} are mutually exclusive", name, other);
      }
    }
    return nullptr;
  };
}

// The object types are the fields of the kind's object-transfer settings.
const gp::Descriptor* ObjectSettingsOf(const std::string& kind) {
  const gp::FieldDescriptor* k = Settings::descriptor()->FindFieldByName(kind);
  const gp::FieldDescriptor* f = k ? k->message_type()->FindFieldByName("object_transfer_settings") : nullptr;
  if (f == nullptr) pkg::fatal::Abort("endpoint flag table: kind " + kind + " has no object transfer settings");
  return f->message_type();
}

// The schema objects transferred before or after the data: each value an
// object type in any case with "-" for "_".
class StageFlag : public FlagBase {
 public:
  // The base is built first, so kind is still whole when the usage is formatted and is moved only
  // afterwards. settings_ reads kind_, which works because kind_ is declared before it; keep that
  // order.
  StageFlag(const Row& row, std::string kind)
      : FlagBase(row.name, row.short_name,
                 fmt::format(fmt::runtime(row.usage), fmt::join(ListMessageFields(ObjectSettingsOf(kind)), ", ")),
                 nullptr, nullptr),
        kind_(std::move(kind)),
        stage_(row.stage),
        other_(row.other),
        settings_(gp::MessageFactory::generated_factory()->GetPrototype(ObjectSettingsOf(kind_))->New()) {}

  void Bind(pkg::cmdline::FlagSet& fs, const std::string& name, const std::string& short_name,
            const std::string& usage) override {
    fs.StringArray(&values_, name, short_name, {}, usage);
    Remember(fs, name);
  }

  Error Validate() override {
    // Values are rewritten in place because CheckConflicts compares them as strings and the fill
    // uses them as field names in its paths.
    for (std::string& v : values_) {
      v = CanonizeSchemaObjectType(v);
      if (!SetEnumFieldByName(*settings_, v, stage_)) {
        return clierrors::WithMessage(clierrors::New("unknown object type"), v);
      }
    }
    return nullptr;
  }

  Error CheckConflicts(const FlagSet& table) override {
    // Compares canonized values, so both stage flags must have passed Validate before this runs;
    // otherwise two spellings of one type would not be seen as the same.
    auto* other = dynamic_cast<StageFlag*>(&Sibling(table, other_));
    if (other == nullptr) pkg::fatal::Abort("endpoint flag table: " + other_ + " is no stage flag");
    const std::set<std::string> theirs(other->values_.begin(), other->values_.end());
    for (const auto& v : values_) {
      if (theirs.count(v) != 0) return clierrors::Newf("cannot transfer {} both before and after data", v);
    }
    return nullptr;
  }

  Paths FillEndpointSettings(Settings& settings) override {
    // The path Merge returns is dropped on purpose: it would name the whole
    // object_transfer_settings, while only the types given on the command line are to be reported,
    // one path each.
    Merge(settings, kind_, "object_transfer_settings", [&](gp::Message* parent, const gp::FieldDescriptor* f) {
      parent->GetReflection()->MutableMessage(parent, f)->CopyFrom(*settings_);
    });
    Paths out;
    for (const auto& v : values_) out.push_back("object_transfer_settings." + v);
    return out;
  }

 private:
  std::string kind_;
  int stage_;
  std::string other_;
  std::unique_ptr<gp::Message> settings_;
  std::vector<std::string> values_;
};

// A sharded on-premise ClickHouse: each value "{shard}:{host}", the colon
// and backslash inside a part escaped with a backslash.
class ShardsFlag : public FlagBase {
 public:
  ShardsFlag(const Row& row, std::string kind)
      : FlagBase(row.name, row.short_name, row.usage, OmittedCheck(row), ConflictCheck(row)),
        kind_(std::move(kind)),
        path_(row.path) {}

  void Bind(pkg::cmdline::FlagSet& fs, const std::string& name, const std::string& short_name,
            const std::string& usage) override {
    fs.StringArray(&hosts_, name, short_name, {}, usage);
    Remember(fs, name);
  }

  Error Validate() override {
    const DelimiterSplitter split(':', 2);
    // Starting afresh keeps a second validation from adding the same hosts again.
    shards_.clear();
    for (const auto& value : hosts_) {
      auto parts = split.Parse(value);
      if (!parts.ok()) return clierrors::Newf("host {} is invalid: {}", value, parts.error()->Text());
      const std::string& shard = (*parts)[0];
      const std::string& host = (*parts)[1];
      if (shard.empty() || shard.size() > 100) {
        return clierrors::Newf("shard {} is invalid: name length is outside allowed interval [1, 100]", shard);
      }
      if (host.empty() || host.size() > 500) {
        return clierrors::Newf("host {} is invalid: name length is outside allowed interval [1, 500]", host);
      }
      // Hosts with the same shard name are collected in the order given: s1:a, s1:b and s2:c make
      // two shards, s1 with a and b, and s2 with c. The limit below counts shards, not hosts.
      shards_[shard].push_back(host);
    }
    if (shards_.empty() || shards_.size() > 20) {
      return clierrors::Newf("number of shards ({}) is outside allowed interval [1, 20]", shards_.size());
    }
    return nullptr;
  }

  Paths FillEndpointSettings(Settings& settings) override {
    return Merge(settings, kind_, path_, [&](gp::Message* parent, const gp::FieldDescriptor* f) {
      for (const auto& [name, hosts] : shards_) {  // by name, in byte order
        gp::Message* shard = parent->GetReflection()->AddMessage(parent, f);
        pkg::protofield::SetString(*shard, "name", name);
        const gp::FieldDescriptor* hosts_field = nullptr;
        gp::Message* h = pkg::protofield::ParentOf(*shard, "hosts", &hosts_field);
        for (const auto& host : hosts) h->GetReflection()->AddString(h, hosts_field, host);
      }
    });
  }

 private:
  std::string kind_;
  std::string path_;
  std::vector<std::string> hosts_;
  std::map<std::string, std::vector<std::string>> shards_;
};

std::unique_ptr<Flag> MakeFlag(const Row& row, const std::string& kind) {
  std::shared_ptr<Parser> parser;
  if (!row.pattern.empty()) parser = std::make_shared<RegexParser>(row.pattern);
  // Replaces a regex parser, so a row with both a pattern and components is only split at the
  // colon and its pattern goes unused.
  if (row.components != 0) parser = std::make_shared<DelimiterSplitter>(':', row.components);
  const std::string path = row.path;
  std::unique_ptr<FlagBase> flag;
  switch (row.kind) {
    case FlagKind::kString:
    case FlagKind::kFile: {
      // The closures hold copies of kind and path, so they don't depend on the row staying where
      // it is. The inner lambda may capture by reference because Merge calls it before returning.
      StringFill fill = [kind, path](const std::string& value, const std::vector<std::string>&, Settings& s) {
        return Merge(s, kind, path, [&](gp::Message* parent, const gp::FieldDescriptor* f) {
          parent->GetReflection()->SetString(parent, f, value);
        });
      };
      if (row.kind == FlagKind::kFile) {
        flag = std::make_unique<IndirectStringFlag>(
            row.name, row.short_name, row.usage, OmittedCheck(row), ConflictCheck(row), std::move(fill),
            [field = kind + "." + path] { return pkg::protofield::FieldAt(Settings::descriptor(), field); },
            row.bounds);
      } else {
        flag = std::make_unique<StringFlag>(row.name, row.short_name, row.usage, OmittedCheck(row),
                                            ConflictCheck(row), std::move(fill), row.bounds, parser);
      }
      break;
    }
    case FlagKind::kRepeated: {
      RepeatedFill fill = [kind, path, parts = row.parts](const std::vector<std::string>& values,
                                                          const std::vector<std::vector<std::string>>& parsed,
                                                          Settings& s) {
        return Merge(s, kind, path, [&](gp::Message* parent, const gp::FieldDescriptor* f) {
          // Without parts the field is a repeated string and takes the values as given. With parts
          // it is a repeated message, and each value becomes one element whose fields are set from
          // its parsed pieces by position.
          if (parts.empty()) {
            for (const auto& v : values) parent->GetReflection()->AddString(parent, f, v);
            return;
          }
          for (const auto& item : parsed) {
            gp::Message* element = parent->GetReflection()->AddMessage(parent, f);
            for (size_t i = 0; i < parts.size() && i < item.size(); ++i) {
              pkg::protofield::SetString(*element, parts[i], item[i]);
            }
          }
        });
      };
      flag = std::make_unique<RepeatedStringFlag>(row.name, row.short_name, row.usage, OmittedCheck(row),
                                                  ConflictCheck(row), std::move(fill), row.bounds, parser);
      break;
    }
    case FlagKind::kInt64:
      flag = std::make_unique<Int64Flag>(
          row.name, row.short_name, row.usage, OmittedCheck(row), ConflictCheck(row),
          [kind, path](int64_t value, Settings& s) {
            return Merge(s, kind, path, [&](gp::Message* parent, const gp::FieldDescriptor* f) {
              parent->GetReflection()->SetInt64(parent, f, value);
            });
          },
          row.bounds);
      break;
    case FlagKind::kBool:
      flag = std::make_unique<BoolFlag>(
          row.name, row.short_name, row.usage, OmittedCheck(row), ConflictCheck(row),
          [kind, path, presence = row.presence](bool value, Settings& s) -> Paths {
            // A presence field can't store false, so a false value writes nothing and reports no
            // path. A true value creates the empty message, and its being there is the whole
            // setting.
            if (presence && !value) return {};
            return Merge(s, kind, path, [&](gp::Message* parent, const gp::FieldDescriptor* f) {
              if (presence) {
                parent->GetReflection()->MutableMessage(parent, f);
              } else {
                parent->GetReflection()->SetBool(parent, f, value);
              }
            });
          });
      break;
    case FlagKind::kStage:
      flag = std::make_unique<StageFlag>(row, kind);
      break;
    case FlagKind::kShards:
      flag = std::make_unique<ShardsFlag>(row, kind);
      break;
  }
  // A value that fills a field the logs mask is a secret; a file's name is
  // not its content.
  if (row.kind != FlagKind::kFile) {
    flag->MarkSecretWhen([field = kind + "." + path] {
      return pkg::logutil::BindsSecret(pkg::protofield::FieldAt(Settings::descriptor(), field));
    });
  }
  return flag;
}

}  // namespace

// flags_ holds plain pointers to the objects in owned_, in row order. They stay valid while owned_
// grows, because the unique_ptrs move but the flags don't.
Table::Table(std::string kind, const std::vector<Row>& rows) : kind_(std::move(kind)), rows_(rows) {
  for (const Row& row : rows_) {
    owned_.push_back(MakeFlag(row, kind_));
    flags_.push_back(owned_.back().get());
  }
}

// Lists flag and field pairs from the rows alone, whether or not a flag was given, with paths
// relative to the kind. A stage row yields a pair for each object type, and a row with parts one
// for each part: include-collection gives collections[].database_name and
// collections[].collection_name.
std::vector<std::pair<std::string, std::string>> Table::FieldPaths() const {
  std::vector<std::pair<std::string, std::string>> out;
  for (const Row& row : rows_) {
    if (row.kind == FlagKind::kStage) {
      for (const auto& type : ListMessageFields(ObjectSettingsOf(kind_))) {
        out.emplace_back(row.name, "object_transfer_settings." + type);
      }
    } else if (!row.parts.empty()) {
      for (const auto& part : row.parts) out.emplace_back(row.name, row.path + "[]." + part);
    } else {
      out.emplace_back(row.name, row.path);
    }
  }
  return out;
}

}  // namespace cli::public_::zedoradeduve::endpoint
