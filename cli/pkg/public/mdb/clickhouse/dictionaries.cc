// External dictionaries: list (with their table), add (its flags checked
// before anything is looked up) and remove.
#include <google/protobuf/descriptor.h>

#include <fmt/format.h>
#include <algorithm>
#include <cctype>

#include "cli/pkg/encoder/registry.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/flags/key_value_flag.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/mdb/clickhouse/cluster_cmd.h"
#include "cli/pkg/public/mdb/internal/engine/cluster_cmd.h"
#include "cli/pkg/public/mdb/internal/specs/specs.h"
#include "cli/pkg/public/mdb/names.h"
#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "cli/pkg/resourcecmd/read_cmds.h"
#include "cli/pkg/resourcecmd/request_fields.h"
#include "pkg/protoregistry/registry.h"
#include "pkg/strutil/case.h"
#include "pkg/strutil/quote.h"

namespace cli::public_::mdb::clickhouse {

namespace {

// A literal, so that nested types can be named by joining: DICT ".Range" is one full type name.
#define DICT "zarvok.cloud.mdb.clickhouse.v1.config.ClickhouseConfig.ExternalDictionary"

// ---- The cells of the list's table: JSON with every member on its own line.

struct Json {
  // kObject is the default, which lets Sorted and OfMessage build an object from its members
  // without naming the type. The type decides which of the other fields Write looks at; the rest
  // are ignored.
  enum class Type { kString, kNumber, kBool, kArray, kObject } type = Type::kObject;
  std::string text;  // a string's value, a number's digits
  bool flag = false;
  std::vector<Json> items;
  std::vector<std::pair<std::string, Json>> members;

  static Json String(std::string s) { return {.type = Type::kString, .text = std::move(s)}; }
  // A number is kept as its digits, so a 64-bit value is written exactly and not by way of a
  // double.
  static Json Number(int64_t n) { return {.type = Type::kNumber, .text = std::to_string(n)}; }
};

std::string Escaped(const std::string& s) {
  std::string out = "\"";
  // unsigned matters: as a signed char, a byte of a multi-byte UTF-8 character would be negative,
  // pass the test for < 0x20 below and be escaped as a control character.
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '<': out += "\\u003c"; break;
      case '>': out += "\\u003e"; break;
      case '&': out += "\\u0026"; break;
      default:
        if (c < 0x20) {
          out += fmt::format("\\u{:04x}", c);
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// Writes a value recursively, with line breaks but no indentation. The numbers 1 and 2 in an array
// give "[", "1,", "2" and "]" on four lines. Members appear in the order they are stored, so
// sorting is up to whoever builds the object.
std::string Write(const Json& j) {
  switch (j.type) {
    case Json::Type::kString: return Escaped(j.text);
    case Json::Type::kNumber: return j.text;
    case Json::Type::kBool: return j.flag ? "true" : "false";
    case Json::Type::kArray: {
      // An empty array or object stays on one line; without this case it would be split over two.
      if (j.items.empty()) return "[]";
      std::string out = "[";
      for (size_t i = 0; i < j.items.size(); ++i) out += (i ? ",\n" : "\n") + Write(j.items[i]);
      return out + "\n]";
    }
    case Json::Type::kObject: {
      if (j.members.empty()) return "{}";
      std::string out = "{";
      for (size_t i = 0; i < j.members.size(); ++i) {
        // Names are escaped like values. The separator goes in front of a member, so nothing has
        // to be trimmed after the last one.
        out += (i ? ",\n" : "\n") + Escaped(j.members[i].first) + ": " + Write(j.members[i].second);
      }
      return out + "\n}";
    }
  }
  // The cases above all return, so this is not reached for a named type; it gives the function a
  // result on every path.
  return "";
}

// A message in declaration order, without its empty members and passwords.
Json OfMessage(const gp::Message& m) {
  Json out;
  const gp::Reflection* r = m.GetReflection();
  const gp::Descriptor* d = m.GetDescriptor();
  // Reads one value of field `f`: the field itself when i is negative, otherwise element i of a
  // repeated field. The two kinds need different reflection calls, and mixing them up is a fatal
  // error in protobuf.
  auto scalar = [&](const gp::FieldDescriptor* f, int i) -> Json {
    switch (f->cpp_type()) {
      case gp::FieldDescriptor::CPPTYPE_STRING:
        return Json::String(i < 0 ? r->GetString(m, f) : r->GetRepeatedString(m, f, i));
      case gp::FieldDescriptor::CPPTYPE_INT64:
        return Json::Number(i < 0 ? r->GetInt64(m, f) : r->GetRepeatedInt64(m, f, i));
      case gp::FieldDescriptor::CPPTYPE_BOOL:
        return {.type = Json::Type::kBool, .flag = i < 0 ? r->GetBool(m, f) : r->GetRepeatedBool(m, f, i)};
      case gp::FieldDescriptor::CPPTYPE_ENUM:
        // Enums are shown by number, not by name, unlike the layout type in LayoutCell.
        return Json::Number(i < 0 ? r->GetEnumValue(m, f) : r->GetRepeatedEnumValue(m, f, i));
      case gp::FieldDescriptor::CPPTYPE_MESSAGE:
        // Recursion applies the rules of this function at every depth, so a password inside a
        // nested message, such as a MySQL replica, is left out too.
        return OfMessage(i < 0 ? r->GetMessage(m, f) : r->GetRepeatedMessage(m, f, i));
      default:
        return Json::String("");
    }
  };
  for (int k = 0; k < d->field_count(); ++k) {
    const gp::FieldDescriptor* f = d->field(k);
    // Matches this exact field name. A secret field with another name would be printed unless it
    // is added here.
    if (f->name() == "password") continue;
    if (f->is_repeated()) {
      // An empty list is dropped together with its name, so "[]" does not come from this function.
      if (r->FieldSize(m, f) == 0) continue;
      Json list{.type = Json::Type::kArray};
      for (int i = 0; i < r->FieldSize(m, f); ++i) list.items.push_back(scalar(f, i));
      out.members.emplace_back(f->name(), std::move(list));
      continue;
    }
    if (f->cpp_type() == gp::FieldDescriptor::CPPTYPE_MESSAGE ? !r->HasField(m, f) : !r->HasField(m, f)) continue;
    // -1 asks `scalar` for the singular getters.
    out.members.emplace_back(f->name(), scalar(f, -1));
  }
  return out;
}

// `field` must name a singular string field, as the lookup result is not checked. The reference
// may point into `m`, so copy the text if it has to outlive the message.
const std::string& Str(const gp::Message& m, const char* field) {
  return m.GetReflection()->GetStringReference(m, m.GetDescriptor()->FindFieldByName(field), nullptr);
}
// For int64 fields only: reflection checks the type and aborts the program on another integer
// type. This goes for the ports and the lifetimes read through it.
int64_t Int(const gp::Message& m, const char* field) {
  return m.GetReflection()->GetInt64(m, m.GetDescriptor()->FindFieldByName(field));
}

// An object of named members, its keys in byte order.
Json Sorted(std::vector<std::pair<std::string, Json>> members) {
  // std::string compares byte by byte, so "max" comes before "min" and an underscore sorts after
  // capital letters. The order of the members at the call sites therefore does not affect the
  // output.
  std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return {.members = std::move(members)};
}

// Shows the member of the `source` oneof that is set, as "KIND: HTTP, " followed by a JSON object.
// Fields are picked by hand for each kind: `db` is shown as "database", passwords are not among
// them, and unset fields still appear, whereas OfMessage would drop them.
std::string SourceCell(const gp::Message& dict) {
  const gp::Reflection* r = dict.GetReflection();
  const gp::OneofDescriptor* source = dict.GetDescriptor()->FindOneofByName("source");
  const gp::FieldDescriptor* set = r->GetOneofFieldDescriptor(dict, source);
  // No source was set, or the server sent one that this schema does not know.
  if (set == nullptr) return "UNKNOWN";
  const gp::Message& s = r->GetMessage(dict, set);
  std::string kind;
  Json json;
  if (set->name() == "http_source") {
    kind = "HTTP";
    json = Sorted({{"format", Json::String(Str(s, "format"))}, {"url", Json::String(Str(s, "url"))}});
  } else if (set->name() == "clickhouse_source") {
    kind = "ClickHouse";
    json = Sorted({{"database", Json::String(Str(s, "db"))}, {"host", Json::String(Str(s, "host"))},
                   {"port", Json::Number(Int(s, "port"))}, {"table", Json::String(Str(s, "table"))},
                   {"user", Json::String(Str(s, "user"))}, {"where", Json::String(Str(s, "where"))}});
  } else if (set->name() == "postgresql_source") {
    kind = "PostgreSQL";
    Json hosts{.type = Json::Type::kArray};
    const gp::FieldDescriptor* h = s.GetDescriptor()->FindFieldByName("hosts");
    for (int i = 0; i < s.GetReflection()->FieldSize(s, h); ++i) {
      // Hosts are plain strings, so they are wrapped here, while the MySQL replicas below are
      // messages and go through OfMessage.
      hosts.items.push_back(Json::String(s.GetReflection()->GetRepeatedString(s, h, i)));
    }
    // ssl_mode is written as its enum number, in line with the enums in OfMessage.
    json = Sorted({{"database", Json::String(Str(s, "db"))}, {"hosts", std::move(hosts)},
                   {"invalidate_query", Json::String(Str(s, "invalidate_query"))},
                   {"port", Json::Number(Int(s, "port"))},
                   {"ssl_mode", Json::Number(s.GetReflection()->GetEnumValue(s, s.GetDescriptor()->FindFieldByName("ssl_mode")))},
                   {"table", Json::String(Str(s, "table"))}, {"user", Json::String(Str(s, "user"))}});
  } else if (set->name() == "mysql_source") {
    kind = "MySQL";
    Json replicas{.type = Json::Type::kArray};
    const gp::FieldDescriptor* rf = s.GetDescriptor()->FindFieldByName("replicas");
    for (int i = 0; i < s.GetReflection()->FieldSize(s, rf); ++i) {
      // OfMessage leaves out the replica's password as well as its unset fields.
      replicas.items.push_back(OfMessage(s.GetReflection()->GetRepeatedMessage(s, rf, i)));
    }
    json = Sorted({{"database", Json::String(Str(s, "db"))},
                   {"invalidate_query", Json::String(Str(s, "invalidate_query"))},
                   {"port", Json::Number(Int(s, "port"))}, {"replicas", std::move(replicas)},
                   {"table", Json::String(Str(s, "table"))}, {"user", Json::String(Str(s, "user"))},
                   {"where", Json::String(Str(s, "where"))}});
  } else if (set->name() == "mongodb_source") {
    kind = "MongoDB";
    json = Sorted({{"collection", Json::String(Str(s, "collection"))}, {"database", Json::String(Str(s, "db"))},
                   {"host", Json::String(Str(s, "host"))}, {"options", Json::String(Str(s, "options"))},
                   {"port", Json::Number(Int(s, "port"))}, {"user", Json::String(Str(s, "user"))}});
  } else {
    // Reached when the oneof has a member without a branch here. A new kind of source shows as
    // UNKNOWN until it gets one.
    return "UNKNOWN";
  }
  return "KIND: " + kind + ", " + Write(json);
}

// Prints the whole structure through OfMessage, so its members follow the order of the schema and
// unset ones are missing, unlike the sorted and complete objects of the source and lifetime cells.
std::string StructureCell(const gp::Message& dict) {
  const gp::FieldDescriptor* f = dict.GetDescriptor()->FindFieldByName("structure");
  if (!dict.GetReflection()->HasField(dict, f)) return "UNKNOWN";
  return Write(OfMessage(dict.GetReflection()->GetMessage(dict, f)));
}

std::string LifetimeCell(const gp::Message& dict) {
  const gp::FieldDescriptor* range = dict.GetDescriptor()->FindFieldByName("lifetime_range");
  // The range is asked for first and the fixed lifetime is the fallback. A range of 300 to 600
  // gives kind "Range", max 600, min 300; a dictionary with neither set is shown as "Fixed" with
  // the field's default value.
  if (dict.GetReflection()->HasField(dict, range)) {
    const gp::Message& r = dict.GetReflection()->GetMessage(dict, range);
    return Write(Sorted(
        {{"kind", Json::String("Range")}, {"max", Json::Number(Int(r, "max"))}, {"min", Json::Number(Int(r, "min"))}}));
  }
  return Write(Sorted({{"kind", Json::String("Fixed")}, {"value", Json::Number(Int(dict, "fixed_lifetime"))}}));
}

std::string LayoutCell(const gp::Message& dict) {
  const gp::FieldDescriptor* f = dict.GetDescriptor()->FindFieldByName("layout");
  if (!dict.GetReflection()->HasField(dict, f)) return "UNKNOWN";
  const gp::Message& layout = dict.GetReflection()->GetMessage(dict, f);
  const gp::FieldDescriptor* type = layout.GetDescriptor()->FindFieldByName("type");
  const int n = layout.GetReflection()->GetEnumValue(layout, type);
  // A number the schema has no name for gives null here, as when a server knows a newer layout.
  // The cell then shows the bare number instead of failing.
  const gp::EnumValueDescriptor* v = type->enum_type()->FindValueByNumber(n);
  return v != nullptr ? v->name() : std::to_string(n);
}

// Ties the cells above to the dictionary's message type for table output. Lookup of the type and
// building of the cells sit in the callback, so they are put off until the encoder is asked for.
void RegisterDictionaryTable() {
  encoder::MustRegisterLazyTableEncoder(DICT, [] {
    std::vector<encoder::CellPrinter> cells = {
        {"NAME", 0, [](const gp::Message& m) { return Str(m, "name"); }},
        {"SOURCE", 0, SourceCell},
        {"STRUCTURE", 0, StructureCell},
        {"LIFETIME", 0, LifetimeCell},
        {"LAYOUT TYPE", 0, LayoutCell},
    };
    // The descriptor and its cells belong together: the cells look fields up by name and do not
    // check the result, so they work for this type alone.
    return std::make_pair(pkg::protoregistry::FindMessageTypeByName(DICT), std::move(cells));
  });
}

// ---- add-external-dictionary

const std::vector<Field>& AttributeKeys() {
  // Built on the first call and deliberately not destroyed, so the returned reference stays valid
  // until the program ends, even during the teardown of other static objects. The other key tables
  // follow the same pattern.
  static const auto* const kRows = new std::vector<Field>{
      {.flag = "name", .usage = "Name of the column."},
      {.flag = "type", .usage = "Type of the data in the column."},
      {.flag = "null-value", .usage = "Default value for an element without data (for example, an empty string)."},
      {.flag = "expression", .usage = "Expression that describes the attribute, if applicable."},
      {.flag = "hierarchical", .type = ValueType::kBool, .usage = "Indication of hierarchy support."},
      {.flag = "injective", .type = ValueType::kBool, .usage = "Indication of injective mapping 'id' -> 'attribute'."},
  };
  return *kRows;
}
// Keys of --lifetime-range. They are parsed into the Range message whose `min` and `max`
// LifetimeCell prints.
const std::vector<Field>& RangeKeys() {
  static const auto* const kRows = new std::vector<Field>{
      {.flag = "min", .type = ValueType::kInteger, .usage = "Minimum time interval between dictionary updates."},
      {.flag = "max", .type = ValueType::kInteger, .usage = "Maximum time interval between dictionary updates."},
  };
  return *kRows;
}
const std::vector<Field>& MongodbKeys() {
  // The key "connection" differs from the field it fills, so its row names the field in `path`.
  // Rows without a path go by their flag name.
  static const auto* const kRows = new std::vector<Field>{
      {.flag = "db", .usage = "Name of the MongoDB database to use for the dictionary."},
      {.flag = "connection",
       .usage = "Name of the collection in the specified database to be used as the dictionary source.",
       .path = "collection"},
      {.flag = "host", .usage = "MongoDB host for the specified database"},
      {.flag = "port", .type = ValueType::kInteger, .usage = "Port to use for connecting to the host."},
      {.flag = "user", .usage = "Name of the MongoDB database user."},
      {.flag = "password", .usage = "Password of the MongoDB database user.", .secret = true},
      {.flag = "options", .usage = "MongoDB dictionary options"},
  };
  return *kRows;
}
// One ClickHouse host per source, so the host is a key here, while MySQL and PostgreSQL take
// theirs through separate flags.
const std::vector<Field>& ClickhouseKeys() {
  static const auto* const kRows = new std::vector<Field>{
      {.flag = "db", .usage = "Name of the ClickHouse database to use for the dictionary."},
      {.flag = "table", .usage = "Name of the table in the specified database."},
      {.flag = "host", .usage = "ClickHouse host for the specified database."},
      {.flag = "port", .type = ValueType::kInteger, .usage = "Port to use for connecting to the host."},
      {.flag = "user", .usage = "Name of the ClickHouse database user."},
      {.flag = "password", .usage = "Password of the ClickHouse database user.", .secret = true},
      {.flag = "where", .usage = "Selection criteria for the data in the specified ClickHouse table."},
  };
  return *kRows;
}
// These four texts are shared by the MySQL and PostgreSQL tables; a change of wording shows up in
// the help of both flags.
constexpr char kSourceTable[] = "Name of the table in the specified database to be used as the dictionary source.";
constexpr char kSourcePort[] = "Default port to use for connecting to a replica of the dictionary source.";
constexpr char kSourceUser[] = "Name of the default user for replicas of the dictionary source.";
constexpr char kSourcePassword[] = "Password for the default user for all replicas of the dictionary source.";
// Settings common to the MySQL source. Its replicas and the invalidate query have flags of their
// own and are added in Dictionary.
const std::vector<Field>& MysqlKeys() {
  static const auto* const kRows = new std::vector<Field>{
      {.flag = "db", .usage = "Name of the MySQL database to use for the dictionary."},
      {.flag = "table", .usage = kSourceTable},
      {.flag = "port", .type = ValueType::kInteger, .usage = kSourcePort},
      {.flag = "user", .usage = kSourceUser},
      {.flag = "password", .usage = kSourcePassword, .secret = true},
      {.flag = "where", .usage = "Selection criteria for the data in the specified MySQL table."},
  };
  return *kRows;
}
// Keys of one --mysql-replica. The port, user and password repeat keys of --mysql-source, which
// gives the defaults for replicas.
const std::vector<Field>& ReplicaKeys() {
  static const auto* const kRows = new std::vector<Field>{
      {.flag = "host", .usage = "MySQL host for the specified replica."},
      {.flag = "priority",
       .type = ValueType::kInteger,
       .usage = "The priority of the replica that ClickHouse should take into account when connecting to the "
                "dictionary source."},
      {.flag = "port", .type = ValueType::kInteger, .usage = "Port to use for connecting to the replica."},
      {.flag = "user", .usage = "Name of the MySQL database user."},
      {.flag = "password", .usage = "Password of the MySQL database user.", .secret = true},
  };
  return *kRows;
}
// The hosts and the invalidate query are not keys here: they come from --postgresql-source-hosts
// and --postgresql-invalidate-query.
const std::vector<Field>& PostgresqlKeys() {
  static const auto* const kRows = new std::vector<Field>{
      {.flag = "db", .usage = "Name of the Postgresql database to use for the dictionary."},
      {.flag = "table", .usage = kSourceTable},
      {.flag = "port", .type = ValueType::kInteger, .usage = kSourcePort},
      {.flag = "user", .usage = kSourceUser},
      {.flag = "password", .usage = kSourcePassword, .secret = true},
      {.flag = "ssl-mode", .type = ValueType::kEnum, .usage = "SSL mode."},
  };
  return *kRows;
}

// --http-source's two keys write the same fields as --http-source-url and
// --http-source-format: the last writer wins.
class HttpSource : public flags::KeyValueCallback {
 public:
  void BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) override {
    // The present values are passed as the defaults, so binding the keys does not wipe what a
    // separate flag has already written. With --http-source-format given first and then
    // --http-source with just a url, the format is kept.
    fs->StringVar(&url, "url", url, "URL of the source for the external HTTP dictionary.");
    fs->StringVar(&format, "format", format, "Data format for the external HTTP dictionary.");
  }
  // Nothing to collect: the keys write straight into `url` and `format`, which Dictionary reads.
  void FlagsParsed() override {}
  std::string url, format;
};

// Validate wants exactly one flag of each of these two lists, and the branches in Dictionary rely
// on that.
const std::vector<std::string> kLifetimeFlags = {"fixed-lifetime", "lifetime-range"};
// --http-source and --http-source-url count as two sources, so giving both is refused.
// --http-source-format is not listed: it does not choose a source and may go with either of them.
const std::vector<std::string> kSourceFlags = {"http-source-url",   "http-source",  "mongodb-source",
                                               "clickhouse-source", "mysql-source", "postgresql-source"};

// Builds an ExternalDictionary from flags and sends it. BindFlags creates holders that parsing
// fills, Validate checks which flags occur together, and Dictionary turns the holders into the
// message, counting on Validate having passed.
class AddDictionaryCmd : public engine::internal::ClusterCmd {
 public:
  AddDictionaryCmd() : ClusterCmd(ClickhouseEngine(), rc::Naming::kIdOrName) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    arg_.BindFlags(fs);
    syncer_ = opwait::Syncer::Named(engine_.cluster.resource);
    syncer_.BindFlags(fs);
    fs.String(&name_, "dict-name", "", "", "Name to set for the external dictionary.");
    fs.String(&structure_id_, "structure-id", "", "", "Numeric key of the column for the dictionary.");
    // --structure-key and --structure-attribute take the same keys and give the same message type,
    // but they end up in different places of the structure, so each has its own holder.
    keys_ = std::make_shared<specs::RowSpecs>(DICT ".Structure.Attribute", AttributeKeys());
    flags::KeyValueFlagSetVar(fs, keys_, "structure-key", "Specifies composite keys for the dictionary.");
    attributes_ = std::make_shared<specs::RowSpecs>(DICT ".Structure.Attribute", AttributeKeys());
    flags::KeyValueFlagSetVar(fs, attributes_, "structure-attribute",
                              "Description of the fields available for database queries.");
    fs.Int64(&fixed_lifetime_, "fixed-lifetime", "", 0, "Fixed time between dictionary updates.");
    range_ = Object(fs, "lifetime-range", DICT ".Range", RangeKeys(),
                    "Range of possible time intervals between dictionary updates.");
    fs.String(&layout_type_, "layout-type", "", "", "Layout type for the external dictionary.");
    fs.Int64(&layout_cells_, "layout-size-in-cells", "", 0, "Number of cells in the cache. Rounded up to a power of two.");
    // Must exist before the next lines, which bind flags to the addresses of its members. The
    // object stays in place for as long as the command holds it, so those addresses remain good.
    http_ = std::make_shared<HttpSource>();
    fs.String(&http_->url, "http-source-url", "", "", "URL of the source for the external HTTP dictionary.");
    fs.String(&http_->format, "http-source-format", "", "", "Data format for the external HTTP dictionary.");
    flags::KeyValueFlagSetVar(fs, http_, "http-source", "Description of the source for the external HTTP dictionary.");
    mongodb_ = Object(fs, "mongodb-source", DICT ".MongodbSource", MongodbKeys(),
                      "Description of the MongoDB source for the external dictionary.");
    clickhouse_ = Object(fs, "clickhouse-source", DICT ".ClickhouseSource", ClickhouseKeys(),
                         "Description of the ClickHouse source for the external dictionary.");
    mysql_ = Object(fs, "mysql-source", DICT ".MysqlSource", MysqlKeys(),
                    "Description of the MySQL source for the external dictionary");
    replicas_ = std::make_shared<specs::RowSpecs>(DICT ".MysqlSource.Replica", ReplicaKeys());
    flags::KeyValueFlagSetVar(fs, replicas_, "mysql-replica",
                              "MySQL replica of the database to be used as the dictionary source.");
    fs.String(&mysql_invalidate_, "mysql-invalidate-query", "", "",
              "Query for checking the dictionary status, to pull only updated data.");
    postgresql_ = Object(fs, "postgresql-source", DICT ".PostgresqlSource", PostgresqlKeys(),
                         "Description of the PostgreSQL source for the external dictionary");
    fs.StringSlice(&postgresql_hosts_, "postgresql-source-hosts", "", {}, "Replica hosts names.");
    fs.String(&postgresql_invalidate_, "postgresql-invalidate-query", "", "",
              "Query for checking the dictionary status, to pull only updated data.");
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    // Dictionary needs this to come first, since its branches assume one lifetime and one source.
    ORU_RETURN_IF_ERROR(Validate());
    // The one error that can come from here is an unsupported layout type. Building the message
    // ahead of Start reports it without a lookup of the cluster.
    ORU_ASSIGN_OR_RETURN(auto dict, Dictionary());
    ORU_RETURN_IF_ERROR(Start(ctx, deps, args));
    engine::internal::Call call = NewCall("CreateExternalDictionary");
    gp::Message& request = call.request();
    // The request gets a copy; `dict` stays owned by this function.
    request.GetReflection()
        ->MutableMessage(&request, request.GetDescriptor()->FindFieldByName("external_dictionary"))
        ->CopyFrom(*dict);
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(call.SendForOperation(ctx, *sdk_));
  }

  std::vector<rc::MethodUse> Uses() const override {
    // Common prefix of the fields named below, so --structure-id is tied to
    // external_dictionary.structure.id.name. The pairs have to agree with where Dictionary puts
    // each value.
    const std::string d = "external_dictionary.";
    return {{.method = Method("CreateExternalDictionary"),
             .request_fields = {kind_.id_field, "external_dictionary"},
             .fills = {{"dict-name", d + "name"},
                       {"structure-id", d + "structure.id.name"},
                       {"http-source-url", d + "http_source.url"},
                       {"http-source-format", d + "http_source.format"},
                       {"mysql-invalidate-query", d + "mysql_source.invalidate_query"},
                       {"postgresql-source-hosts", d + "postgresql_source.hosts"},
                       {"postgresql-invalidate-query", d + "postgresql_source.invalidate_query"}}}};
  }

 private:
  // Makes a holder for a flag that describes one message of type `type` and registers it under
  // `flag`. The flag set and the command share it, so after parsing the command finds the result
  // in its member.
  std::shared_ptr<specs::ObjectSpec> Object(pkg::cmdline::FlagSet& fs, const std::string& flag, const std::string& type,
                                            const std::vector<Field>& rows, const std::string& usage) {
    auto holder = std::make_shared<specs::ObjectSpec>(type, rows, "");
    flags::KeyValueFlagSetVar(fs, holder, flag, usage);
    return holder;
  }

  // The rules in order; the first that fails is the error.
  Error Validate() const {
    ORU_RETURN_IF_ERROR(flags::ExactlyOneFlagChanged(*fs_, kLifetimeFlags));
    ORU_RETURN_IF_ERROR(flags::ExactlyOneFlagChanged(*fs_, kSourceFlags));
    // Neither flag is allowed too: a dictionary may come without a structure. The next two checks
    // tie this pair to --structure-attribute.
    ORU_RETURN_IF_ERROR(flags::MaxOneFlagChanged(*fs_, {"structure-id", "structure-key"}));
    const bool attributes = fs_->Changed("structure-attribute");
    // With the loop below this makes the rule work both ways. What passes is either none of the
    // three flags, or --structure-attribute together with exactly one of --structure-id and
    // --structure-key.
    if (attributes && !fs_->Changed("structure-id") && !fs_->Changed("structure-key")) {
      return framework::clierrors::New(
          "If you specify the structure-attribute key, you must also specify structure-id or structure-key.");
    }
    // The flag's name goes into the message, so the error tells which of the two was given.
    for (const char* flag : {"structure-id", "structure-key"}) {
      if (fs_->Changed(flag) && !attributes) {
        return framework::clierrors::Newf("If you specify the {} key, you must also specify structure-attribute too.",
                                          flag);
      }
    }
    // Unequal means that one was given without the other. Both or neither pass, so the other
    // sources are not affected.
    if (fs_->Changed("mysql-source") != fs_->Changed("mysql-replica")) {
      return framework::clierrors::New("Both mysql-source and mysql-replica keys must be specified.");
    }
    return nullptr;
  }

  // Appends copies to the repeated message field `field` and leaves the holder's items alone,
  // which a const Dictionary requires. No items means no change.
  static void AddAll(gp::Message& m, const char* field, const std::vector<std::unique_ptr<gp::Message>>& items) {
    const gp::FieldDescriptor* f = m.GetDescriptor()->FindFieldByName(field);
    for (const auto& item : items) m.GetReflection()->AddMessage(&m, f)->CopyFrom(*item);
  }
  // Getting a mutable submessage also marks it as present, even if nothing is written to it, and
  // within a oneof it replaces the member set before. So call it only for parts that are to be in
  // the dictionary.
  static gp::Message* Sub(gp::Message& m, const char* field) {
    return m.GetReflection()->MutableMessage(&m, m.GetDescriptor()->FindFieldByName(field));
  }
  static void Copy(gp::Message& m, const char* field, const specs::ObjectSpec& spec) {
    // Done ahead of the null check on purpose: the field becomes present even when the holder has
    // nothing parsed, so the choice of source or lifetime is not lost.
    gp::Message* target = Sub(m, field);
    if (spec.parsed() != nullptr) target->CopyFrom(*spec.parsed());
  }

  // Builds the message from the flags that were given. Parts whose flags are missing are not
  // touched, so they stay absent rather than present and empty.
  Result<std::unique_ptr<gp::Message>> Dictionary() const {
    std::unique_ptr<gp::Message> dict(pkg::protoregistry::Prototype(DICT)->New());
    const gp::Descriptor* d = dict->GetDescriptor();
    const gp::Reflection* r = dict->GetReflection();
    if (fs_->Changed("layout-type")) {
      const std::string upper = pkg::strutil::ToUpper(layout_type_);
      gp::Message* layout = Sub(*dict, "layout");
      const gp::FieldDescriptor* type = layout->GetDescriptor()->FindFieldByName("type");
      const gp::EnumValueDescriptor* v = type->enum_type()->FindValueByName(upper);
      // As with the compression methods, the name is raised to upper case and the enum's zero
      // value is refused along with unknown names. The error quotes the text as typed.
      if (v == nullptr || v->number() == 0) {
        return framework::clierrors::New("not supported value for dictionary layout type: " +
                                         pkg::strutil::Quote(layout_type_));
      }
      layout->GetReflection()->SetEnumValue(layout, type, v->number());
      layout->GetReflection()->SetInt64(layout, layout->GetDescriptor()->FindFieldByName("size_in_cells"),
                                        layout_cells_);
    }
    if (fs_->Changed("structure-id") || fs_->Changed("structure-key")) {
      gp::Message* structure = Sub(*dict, "structure");
      // Validate has made sure that attributes were given whenever one of the two key flags was.
      AddAll(*structure, "attributes", attributes_->specs());
      // The two forms of key are separate submessages. Each is created only under its own flag,
      // since Sub would otherwise leave an empty one next to the real one.
      if (fs_->Changed("structure-id")) rc::pieces::SetString(*Sub(*structure, "id"), "name", structure_id_);
      if (fs_->Changed("structure-key")) AddAll(*Sub(*structure, "key"), "attributes", keys_->specs());
    }
    r->SetString(dict.get(), d->FindFieldByName("name"), name_);
    if (fs_->Changed("fixed-lifetime")) {
      r->SetInt64(dict.get(), d->FindFieldByName("fixed_lifetime"), fixed_lifetime_);
    } else {
      // No test for --lifetime-range is needed: Validate lets exactly one of the two lifetime
      // flags through.
      Copy(*dict, "lifetime_range", *range_);
    }
    // Both ways of giving an HTTP source write into the same http_ object, so one branch serves
    // them. --http-source-format alone does not lead here.
    if (fs_->Changed("http-source") || fs_->Changed("http-source-url")) {
      gp::Message* http = Sub(*dict, "http_source");
      rc::pieces::SetString(*http, "url", http_->url);
      rc::pieces::SetString(*http, "format", http_->format);
    } else if (fs_->Changed("clickhouse-source")) {
      Copy(*dict, "clickhouse_source", *clickhouse_);
    } else if (fs_->Changed("mysql-source")) {
      // Copy has to come first, because CopyFrom replaces the whole message. Run after the lines
      // below, it would wipe out the query and the replicas.
      Copy(*dict, "mysql_source", *mysql_);
      gp::Message* mysql = Sub(*dict, "mysql_source");
      rc::pieces::SetString(*mysql, "invalidate_query", mysql_invalidate_);
      AddAll(*mysql, "replicas", replicas_->specs());
    } else if (fs_->Changed("mongodb-source")) {
      Copy(*dict, "mongodb_source", *mongodb_);
    } else if (fs_->Changed("postgresql-source")) {
      // Copied before the hosts and the query are added, for the same reason as with MySQL.
      Copy(*dict, "postgresql_source", *postgresql_);
      gp::Message* pg = Sub(*dict, "postgresql_source");
      const gp::FieldDescriptor* hosts = pg->GetDescriptor()->FindFieldByName("hosts");
      // The hosts are added one at a time in the order given, after whatever the copied message
      // holds.
      for (const auto& h : postgresql_hosts_) pg->GetReflection()->AddString(pg, hosts, h);
      rc::pieces::SetString(*pg, "invalidate_query", postgresql_invalidate_);
    }
    return dict;
  }

  // Not owned: it points to the flag set given to BindFlags, which has to outlive Run, as Validate
  // and Dictionary ask it which flags were given.
  pkg::cmdline::FlagSet* fs_ = nullptr;
  opwait::Syncer syncer_;
  std::string name_, structure_id_, layout_type_, mysql_invalidate_, postgresql_invalidate_;
  int64_t fixed_lifetime_ = 0, layout_cells_ = 0;
  std::vector<std::string> postgresql_hosts_;
  // Rows of the repeatable flags, as lists of messages. The ObjectSpec members below give a single
  // message each, or none.
  std::shared_ptr<specs::RowSpecs> keys_, attributes_, replicas_;
  std::shared_ptr<specs::ObjectSpec> range_, mongodb_, clickhouse_, mysql_, postgresql_;
  std::shared_ptr<HttpSource> http_;
};

// Removes a dictionary by name. The name goes to the service as typed; whether such a dictionary
// exists is not checked here.
class RemoveDictionaryCmd : public engine::internal::ClusterCmd {
 public:
  RemoveDictionaryCmd() : ClusterCmd(ClickhouseEngine(), rc::Naming::kIdOrName) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    arg_.BindFlags(fs);
    syncer_ = opwait::Syncer::Named(engine_.cluster.resource);
    syncer_.BindFlags(fs);
    fs.String(&name_, "dict-name", "", "", "Name of the external dictionary to remove.");
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    // Checked ahead of Start, so a missing name is reported without looking up the cluster.
    ORU_RETURN_IF_ERROR(flags::FlagMustBeChanged(*fs_, "dict-name"));
    ORU_RETURN_IF_ERROR(Start(ctx, deps, args));
    engine::internal::Call call = NewCall("DeleteExternalDictionary");
    rc::pieces::SetString(call.request(), "external_dictionary_name", name_);
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(call.SendForOperation(ctx, *sdk_));
  }

  std::vector<rc::MethodUse> Uses() const override {
    // The flag's value is a field of the request itself and not of a nested message, so the path
    // is a single name, the same one that Run sets.
    return {{.method = Method("DeleteExternalDictionary"),
             .request_fields = {kind_.id_field, "external_dictionary_name"},
             .fills = {{"dict-name", "external_dictionary_name"}}}};
  }

 private:
  pkg::cmdline::FlagSet* fs_ = nullptr;
  opwait::Syncer syncer_;
  std::string name_;
};

#undef DICT

}  // namespace

// Gives the text of one cell outside the table. Despite the name it is not always pure JSON:
// SOURCE starts with "KIND: " and the layout is a bare word or number. A column other than the
// three tested, "LAYOUT TYPE" included, gets the layout.
std::string DictionaryCellJson(const google::protobuf::Message& dict, const std::string& column) {
  if (column == "SOURCE") return SourceCell(dict);
  if (column == "STRUCTURE") return StructureCell(dict);
  if (column == "LIFETIME") return LifetimeCell(dict);
  return LayoutCell(dict);
}

std::shared_ptr<framework::BindRunner> ListExternalDictionaries() {
  // The columns are registered when the command is made, so they are known by the time its result
  // is printed.
  RegisterDictionaryTable();
  return rc::ListItems(ClickhouseEngine().cluster, {.method = "ListExternalDictionaries",
                                                    .items_field = "external_dictionaries",
                                                    .paging = rc::Paging::kOnePage});
}
// A new object per call, so flag values and holders belong to a single command.
std::shared_ptr<framework::BindRunner> AddExternalDictionary() { return std::make_shared<AddDictionaryCmd>(); }
std::shared_ptr<framework::BindRunner> RemoveExternalDictionary() { return std::make_shared<RemoveDictionaryCmd>(); }

}  // namespace cli::public_::mdb::clickhouse
