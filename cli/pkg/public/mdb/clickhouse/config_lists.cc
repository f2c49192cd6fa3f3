// The commands that change one list of a cluster's ClickHouse settings and
// send it whole under its one mask path: the compression rules (set, clear)
// and the graphite rollups (add from a YAML file, remove by name).
#include <google/protobuf/descriptor.h>

#include <cctype>
#include <cstring>

#include <fmt/format.h>

#include "cli/pkg/cmdcommon/request_loader.h"
#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/flags/key_value_flag.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/mdb/clickhouse/cluster_cmd.h"
#include "cli/pkg/public/mdb/internal/engine/cluster_cmd.h"
#include "cli/pkg/public/mdb/names.h"
#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "cli/pkg/resourcecmd/request_fields.h"
#include "pkg/cmdline/bash_completion_legacy.h"
#include "pkg/cmdline/flag_values.h"
#include "pkg/fs/fs.h"
#include "pkg/fs/named_file.h"
#include "pkg/protoregistry/registry.h"
#include "pkg/strutil/case.h"
#include "pkg/strutil/quote.h"

namespace cli::public_::mdb::clickhouse {

namespace {

using Items = std::vector<std::unique_ptr<gp::Message>>;

// kSettings is where the list sits in the Update request and kCurrent is where it sits in the
// cluster as read. They are rooted in different messages, so neither path can stand in for the
// other.
constexpr char kSettings[] = "config_spec.clickhouse.config";
constexpr char kCurrent[] = "config.clickhouse.config.effective_config";
// A macro rather than a constant, so that the type name that follows is joined to it as one string
// literal: CONFIG "Compression" is a single full type name.
#define CONFIG "zarvok.cloud.mdb.clickhouse.v1.config.ClickhouseConfig."

// Follows a dotted path of singular message fields by reflection. It returns null as soon as a
// name is unknown or a field on the way is unset, so the caller can tell "not there" from an empty
// message. The result points into `m` and is valid no longer than `m` is.
const gp::Message* MessageAt(const gp::Message& m, const std::string& path) {
  const gp::Message* at = &m;
  size_t start = 0;
  while (start <= path.size()) {
    // Without a further dot, find gives npos and min turns it into the path's length, so the last
    // name is cut like the others. For "config.clickhouse" (17 characters) the names end at 6 and
    // 17, start goes 0, 7, 18, and 18 > 17 ends the loop.
    const size_t dot = std::min(path.find('.', start), path.size());
    const gp::FieldDescriptor* f = at->GetDescriptor()->FindFieldByName(path.substr(start, dot - start));
    if (f == nullptr || !at->GetReflection()->HasField(*at, f)) return nullptr;
    at = &at->GetReflection()->GetMessage(*at, f);
    start = dot + 1;
  }
  return at;
}

// The cluster, --async, the command's own flags; one Update of `list` under
// "config_spec.clickhouse.config.<list>", after reading the cluster when the
// list changes from the one in force.
class ListCmd : public engine::internal::ClusterCmd {
 public:
  // `list` names a repeated message field. It is looked up in the settings that were read and also
  // appended to kSettings, so it has to exist under both. `reads` is false for commands whose new
  // list does not depend on the old one.
  ListCmd(std::string list, bool reads) : ClusterCmd(ClickhouseEngine(), rc::Naming::kIdOrName), list_(list), reads_(reads) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    // Kept for the subclasses, whose Before asks which flags were given. It is set ahead of
    // BindOwn and Run, so both can count on it.
    fs_ = &fs;
    arg_.BindFlags(fs);
    syncer_ = opwait::Syncer::Named(engine_.cluster.resource);
    syncer_.BindFlags(fs);
    BindOwn(fs);
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args& args) override {
    // The order matters: a bad flag or file ends the command before Start, and an error from
    // Change ends it before an Update is built.
    ORU_RETURN_IF_ERROR(Before());
    ORU_RETURN_IF_ERROR(Start(ctx, deps, args));
    Items items;
    if (reads_) {
      ORU_ASSIGN_OR_RETURN(auto cluster, GetCluster(ctx));
      // Unset settings leave the items empty instead of failing. An add then sends just its new
      // item, and a remove reports that the name was not found.
      if (const gp::Message* current = MessageAt(*cluster, kCurrent)) {
        const gp::FieldDescriptor* f = current->GetDescriptor()->FindFieldByName(list_);
        for (int i = 0; i < current->GetReflection()->FieldSize(*current, f); ++i) {
          // Copies, because `cluster` dies at the end of this block while the items live on until
          // they are handed to the request.
          items.emplace_back(current->GetReflection()->GetRepeatedMessage(*current, f, i).New());
          items.back()->CopyFrom(current->GetReflection()->GetRepeatedMessage(*current, f, i));
        }
      }
    }
    ORU_RETURN_IF_ERROR(Change(items));
    engine::internal::Call call = NewCall("Update");
    const gp::FieldDescriptor* f = nullptr;
    // Gives the message that holds the list and, through `f`, the field of the list itself, which
    // the loop below fills.
    gp::Message* parent = rc::pieces::ParentOf(call.request(), std::string(kSettings) + "." + list_, &f);
    // AddAllocatedMessage takes ownership of the raw pointer, hence release(). The items are left
    // null and must not be read after this loop.
    for (auto& item : items) parent->GetReflection()->AddAllocatedMessage(parent, f, item.release());
    gp::FieldMask mask;
    // The mask names the list even when no item was added. That is what makes clearing work: an
    // empty repeated field leaves no trace in the request, so the path alone says that the list is
    // part of the update.
    mask.add_paths(std::string(kSettings) + "." + list_);
    rc::pieces::SetUpdateMask(call.request(), mask);
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(call.SendForOperation(ctx, *sdk_));
  }

  std::vector<rc::MethodUse> Uses() const override {
    std::vector<rc::MethodUse> uses;
    // Mirrors Run: Get is declared under the same condition under which Run reads the cluster. A
    // change to the calls or fields there belongs here too.
    if (reads_) uses.push_back({.method = Method("Get"), .request_fields = {kind_.id_field}});
    const std::string path = std::string(kSettings) + "." + list_;
    uses.push_back({.method = Method("Update"),
                    .request_fields = {kind_.id_field, "update_mask", path},
                    .mask = {{"", path}},
                    .fills = OwnFills(path)});
    return uses;
  }

 protected:
  virtual void BindOwn(pkg::cmdline::FlagSet&) {}
  // The command's own flags whose values go into the list at `path` or pick
  // one of its items, each with the field of the item it gives.
  virtual std::vector<std::pair<std::string, std::string>> OwnFills(const std::string&) const { return {}; }
  // The checks before anything is looked up.
  virtual Error Before() { return nullptr; }
  // The list to send, from the one in force (empty when not read).
  virtual Error Change(Items& items) = 0;

  pkg::cmdline::FlagSet* fs_ = nullptr;

 private:
  // Fixed by the subclass's constructor and shared by Run and Uses, so the path that is declared
  // is the path that is sent.
  std::string list_;
  bool reads_;
  opwait::Syncer syncer_;
};

// One --with rule as given.
struct CompressionParams {
  // A rule without a method keeps this word, which then goes through the same lookup in
  // SetCompressionCmd::Before as a method that was typed.
  std::string method = "unspecified";
  int64_t min_part_size = 0;
  double min_part_size_ratio = 0;
  int64_t level = 0;
};

// Gathers the --with rules. The bound flags write into current_, and FlagsParsed appends a copy of
// it to rules_, so the vector holds the rules in the order they were parsed.
class CompressionSpecs : public flags::KeyValueCallback {
 public:
  void BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) override {
    // Starts from the defaults, so a key left out of this rule does not keep the value of the rule
    // before it.
    current_ = CompressionParams{};
    fs->StringVar(&current_.method, "method", current_.method, "Compression method. Supported values: 'lz4', 'zstd'.");
    fs->Int64Var(&current_.min_part_size, "min-part-size", 0, "Minimum size of a part of a table.");
    fs->Var(std::make_shared<pkg::cmdline::Float64Value>(&current_.min_part_size_ratio), "min-part-size-ratio",
            "Minimum ratio of a part to the size of the table.");
    fs->Int64Var(&current_.level, "level", 0, "Compression level for ZSTD method.");
  }
  void FlagsParsed() override { rules_.push_back(current_); }
  const std::vector<CompressionParams>& rules() const { return rules_; }

 private:
  CompressionParams current_;
  std::vector<CompressionParams> rules_;
};

// Replaces the compression list as a whole, which is why the cluster is not read. Before turns the
// rules into messages in parsed_ and Change hands them to Run.
class SetCompressionCmd : public ListCmd {
 public:
  SetCompressionCmd() : ListCmd("compression", false) {}

 protected:
  void BindOwn(pkg::cmdline::FlagSet& fs) override {
    // The flag and the command share this object: parsing fills it and Before reads it.
    specs_ = std::make_shared<CompressionSpecs>();
    flags::KeyValueFlagSetVar(fs, specs_, "with", "Specify compression settings.");
  }

  // Every rule is checked and nothing is sent when one fails; the failures
  // are listed later rules first.
  Error Before() override {
    if (specs_->rules().empty()) return framework::clierrors::New("argument --with must be specified at least once");
    const gp::Descriptor* type = pkg::protoregistry::FindMessageTypeByName(CONFIG "Compression");
    const gp::EnumDescriptor* methods = type->FindFieldByName("method")->enum_type();
    std::vector<std::string> failures;
    // Starts the result afresh. After a failure it may hold the rules that passed, but Run stops
    // at the error and does not send them.
    parsed_.clear();
    for (const CompressionParams& p : specs_->rules()) {
      // The lookup ignores case by raising the input, so "zstd" is found as ZSTD, while the error
      // quotes the method as it was typed.
      const std::string name = pkg::strutil::ToUpper(p.method);
      const gp::EnumValueDescriptor* v = methods->FindValueByName(name);
      // The enum's zero value is refused like an unknown name, although the lookup finds it.
      if (v == nullptr || v->number() == 0) {
        // Inserting at the front gives the reversed order: if rules 1 and 3 fail, the text has
        // rule 3 on its first line and rule 1 on its second.
        failures.insert(failures.begin(), "wrong compression method: " + pkg::strutil::Quote(p.method));
        continue;
      }
      std::unique_ptr<gp::Message> rule(pkg::protoregistry::Prototype(type->full_name())->New());
      const gp::Reflection* r = rule->GetReflection();
      r->SetEnumValue(rule.get(), type->FindFieldByName("method"), v->number());
      r->SetInt64(rule.get(), type->FindFieldByName("min_part_size"), p.min_part_size);
      r->SetDouble(rule.get(), type->FindFieldByName("min_part_size_ratio"), p.min_part_size_ratio);
      // `level` is a message around a number, so it can be absent. For 0 or less it is not
      // created, and the rule carries no level at all instead of a level of 0.
      if (p.level > 0) {
        gp::Message* level = r->MutableMessage(rule.get(), type->FindFieldByName("level"));
        level->GetReflection()->SetInt64(level, level->GetDescriptor()->FindFieldByName("value"), p.level);
      }
      parsed_.push_back(std::move(rule));
    }
    if (failures.empty()) return nullptr;
    std::string text;
    for (const auto& f : failures) text += (text.empty() ? "" : "\n") + f;
    return framework::clierrors::New(text);
  }

  Error Change(Items& items) override {
    items = std::move(parsed_);
    return nullptr;
  }

 private:
  std::shared_ptr<CompressionSpecs> specs_;
  Items parsed_;
};

class ClearCompressionCmd : public ListCmd {
 public:
  ClearCompressionCmd() : ListCmd("compression", false) {}

 protected:
  // Run passes an empty list here, as nothing was read. It is sent that way, with the mask
  // carrying the change.
  Error Change(Items& items) override {
    items.clear();
    return nullptr;
  }
};

// The rollup of a YAML file: read whole, refused when empty, YAML turned
// into JSON, JSON into the message (JSON and schema names, no unknown field).
Result<std::unique_ptr<gp::Message>> LoadRollup(const std::string& path) {
  const std::string quoted = pkg::strutil::Quote(path);
  auto text = pkg::fs::ReadNamedFile(pkg::fs::OsFileSystem::Instance(), path, pkg::fs::InputKind::kData);
  if (!text.ok()) {
    return framework::clierrors::New(fmt::format("{} failed to load configuration: {}", quoted, text.error()->Text()));
  }
  // Catches a file of zero bytes only; one with nothing but blanks goes on to the YAML step.
  if (text->empty()) {
    return framework::clierrors::New(quoted + " failed to load rollup configuration: the file is empty.");
  }
  const gp::Message* prototype = pkg::protoregistry::Prototype(CONFIG "GraphiteRollup");
  auto doc = cmdcommon::ReadYAMLDocument(*text, "the document", prototype->GetDescriptor());
  if (!doc.ok()) {
    return framework::clierrors::New(quoted + " failed to map YAML to JSON: " + doc.error()->Text());
  }
  // The prototype is shared and constant, so the file is read into a new message that the caller
  // comes to own.
  std::unique_ptr<gp::Message> rollup(prototype->New());
  if (Error err = cmdcommon::ReadMessage(*doc, doc->root, rollup.get(), "the document")) {
    // Adds to the parser's error rather than making a new one, as the steps above do.
    return framework::clierrors::AddToMessageText(
        err, fmt::format("{} failed to parse JSON as {}:", quoted, prototype->GetDescriptor()->full_name()));
  }
  return rollup;
}

class AddGraphiteRollupCmd : public ListCmd {
 public:
  AddGraphiteRollupCmd() : ListCmd("graphite_rollup", true) {}

 protected:
  void BindOwn(pkg::cmdline::FlagSet& fs) override {
    fs.String(&file_, "rollup-file-name", "", "",
              "Name of the YAML file with the rollup configuration to apply to the cluster.");
    (void)fs.SetAnnotation("rollup-file-name", pkg::cmdline::kBashCompFilenameExt, {});
  }
  // The file is read before anything is looked up.
  Error Before() override {
    ORU_RETURN_IF_ERROR(flags::FlagMustBeChanged(*fs_, "rollup-file-name"));
    ORU_ASSIGN_OR_RETURN(rollup_, LoadRollup(file_));
    return nullptr;
  }
  Error Change(Items& items) override {
    // Goes last, after the rollups in force, which keep their order. This empties rollup_, so
    // Before has to run again ahead of another Change.
    items.push_back(std::move(rollup_));
    return nullptr;
  }

 private:
  std::string file_;
  std::unique_ptr<gp::Message> rollup_;
};

class RemoveGraphiteRollupCmd : public ListCmd {
 public:
  RemoveGraphiteRollupCmd() : ListCmd("graphite_rollup", true) {}

 protected:
  void BindOwn(pkg::cmdline::FlagSet& fs) override {
    fs.String(&name_, "rollup-name", "", "", "Name of the graphite rollup configuration to remove.");
  }
  Error Before() override { return flags::FlagMustBeChanged(*fs_, "rollup-name"); }
  // The name is that of the item to remove.
  std::vector<std::pair<std::string, std::string>> OwnFills(const std::string& path) const override {
    // For this command the field comes out as
    // "config_spec.clickhouse.config.graphite_rollup[].name", where [] stands for an item of the
    // list.
    return {{"rollup-name", path + "[].name"}};
  }
  // The first of that name exactly, the others in their order.
  Error Change(Items& items) override {
    for (auto it = items.begin(); it != items.end(); ++it) {
      const gp::FieldDescriptor* f = (*it)->GetDescriptor()->FindFieldByName("name");
      if ((*it)->GetReflection()->GetString(**it, f) == name_) {
        // erase invalidates the iterator, so the loop must be left right after it.
        items.erase(it);
        return nullptr;
      }
    }
    // With this error Run returns before the Update is built, so a mistyped name leaves the
    // cluster as it was.
    return framework::clierrors::New("can't find graphite rollup with name " + pkg::strutil::Quote(name_) +
                                     " to remove");
  }

 private:
  std::string name_;
};

#undef CONFIG

}  // namespace

// These four make a new command object per call, so flag values and parsed items are not shared
// between commands.
std::shared_ptr<framework::BindRunner> SetCompression() { return std::make_shared<SetCompressionCmd>(); }
std::shared_ptr<framework::BindRunner> ClearCompression() { return std::make_shared<ClearCompressionCmd>(); }
std::shared_ptr<framework::BindRunner> AddGraphiteRollup() { return std::make_shared<AddGraphiteRollupCmd>(); }
std::shared_ptr<framework::BindRunner> RemoveGraphiteRollup() { return std::make_shared<RemoveGraphiteRollupCmd>(); }

}  // namespace cli::public_::mdb::clickhouse
