#include "cli/pkg/resourcecmd/internal.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include <google/protobuf/descriptor.h>

#include "cli/pkg/cmdcommon/request_loader.h"
#include "cli/pkg/flags/binding.h"
#include "cli/pkg/flags/byte_size.h"
#include "cli/pkg/flags/enum_flags.h"
#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/flags/message_slot.h"
#include "cli/pkg/flags/optional_values.h"
#include "cli/pkg/flags/string_map.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/keyvalue/flag_set.h"
#include "pkg/protoregistry/registry.h"
#include "pkg/strutil/numbers.h"
#include "pkg/timeutil/duration.h"
#include "sdk/pkg/grpcclient/page_walk.h"
#include "fendral/errors/wrapper.h"

namespace cli::resourcecmd::internal {

namespace gp = google::protobuf;

namespace {

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "resource command: %s\n", what.c_str());
  std::abort();
}

std::string DefaultPath(const Field& row) {
  if (!row.path.empty()) return row.path;
  std::string path = row.flag;
  for (char& c : path) {
    if (c == '-') c = '_';
  }
  return path;
}

const gp::FieldDescriptor* FieldAt(const gp::Descriptor* type, const std::string& path) {
  const gp::FieldDescriptor* field = nullptr;
  size_t start = 0;
  while (type != nullptr) {
    size_t dot = path.find('.', start);
    field = type->FindFieldByName(path.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (field == nullptr || dot == std::string::npos) return field;
    type = field->message_type();
    start = dot + 1;
  }
  return nullptr;
}

}  // namespace

std::string MethodName(const Kind& kind, const std::string& method) { return kind.service + "." + method; }

const gp::MethodDescriptor* MethodOrDie(const std::string& full_name) {
  const gp::MethodDescriptor* m = pkg::protoregistry::FindMethodByName(full_name);
  if (m == nullptr) Die("no method " + full_name);
  return m;
}

Call::Call(std::string method_full_name) : method_(std::move(method_full_name)) {
  const gp::Message* prototype = pkg::protoregistry::Prototype(MethodOrDie(method_)->input_type()->full_name());
  request_.reset(prototype->New());
}

Result<MessagePtr> Call::Send(const framework::Context& ctx, sdk::SDK& sdk) const {
  ORU_ASSIGN_OR_RETURN(auto call, sdk::sdkresolvers::DynamicCall::For(method_));
  ORU_ASSIGN_OR_RETURN(auto reply, call.Invoke(ctx, sdk, *request_, {}));
  return MessagePtr(std::move(reply));
}

Result<::zarvok::cloud::operation::Operation> Call::SendForOperation(const framework::Context& ctx,
                                                                     sdk::SDK& sdk) const {
  ORU_ASSIGN_OR_RETURN(MessagePtr reply, Send(ctx, sdk));
  ::zarvok::cloud::operation::Operation op;
  op.CopyFrom(*reply);
  return op;
}

namespace {

void SetPageSize(gp::Message& req, const gp::FieldDescriptor* size_field, int64_t size) {
  if (size_field == nullptr) return;
  if (size_field->cpp_type() == gp::FieldDescriptor::CPPTYPE_INT32) {
    req.GetReflection()->SetInt32(&req, size_field, static_cast<int32_t>(size));
  } else {
    req.GetReflection()->SetInt64(&req, size_field, size);
  }
}

// Appends up to `wanted` items of the page (all for a negative `wanted`);
// returns how many the page held.
// The items share the page, which lives as long as any of them.
int AppendItems(const std::shared_ptr<const gp::Message>& page, const gp::FieldDescriptor* items, int64_t wanted,
                std::vector<MessagePtr>& out) {
  const gp::Reflection* r = page->GetReflection();
  const int count = r->FieldSize(*page, items);
  out.reserve(out.size() + static_cast<size_t>(wanted < 0 ? count : std::min<int64_t>(count, wanted)));
  for (int i = 0; i < count && wanted != 0; ++i, --wanted) out.emplace_back(page, &r->GetRepeatedMessage(*page, items, i));
  return count;
}

}  // namespace

Result<encoder::Value> TakeItems(const framework::Context& ctx, sdk::SDK& sdk, const std::string& method,
                                 const gp::Message& request, const std::string& items_field, int64_t n,
                                 Paging paging) {
  const gp::MethodDescriptor* m = MethodOrDie(method);
  const gp::FieldDescriptor* items = m->output_type()->FindFieldByName(items_field);
  if (items == nullptr || !items->is_repeated() || items->message_type() == nullptr) {
    Die(m->output_type()->full_name() + " has no repeated message field " + items_field);
  }
  std::vector<MessagePtr> out;
  if (paging == Paging::kTake) {
    ORU_RETURN_IF_ERROR(CheckLimit(n, paging));
    paging = Paging::kAll;
  }
  if (paging != Paging::kAll || n >= 0) {
    ORU_ASSIGN_OR_RETURN(auto call, sdk::sdkresolvers::DynamicCall::For(method));
    std::unique_ptr<gp::Message> req(request.New());
    req->CopyFrom(request);
    const gp::FieldDescriptor* size_field = req->GetDescriptor()->FindFieldByName("page_size");
    if (paging == Paging::kWhole) {
      ORU_ASSIGN_OR_RETURN(std::shared_ptr<const gp::Message> whole, call.Invoke(ctx, sdk, *req, {}));
      AppendItems(whole, items, -1, out);
      return encoder::Value::List(items->message_type(), std::move(out));
    }
    if (paging == Paging::kOnePage) {
      SetPageSize(*req, size_field, n);
      ORU_ASSIGN_OR_RETURN(std::shared_ptr<const gp::Message> page, call.Invoke(ctx, sdk, *req, {}));
      AppendItems(page, items, -1, out);
      return encoder::Value::List(items->message_type(), std::move(out));
    }
    const gp::FieldDescriptor* token_field = req->GetDescriptor()->FindFieldByName("page_token");
    int64_t page_size = 1000;
    if (size_field != nullptr) {
      int64_t preset = size_field->cpp_type() == gp::FieldDescriptor::CPPTYPE_INT32
                           ? req->GetReflection()->GetInt32(*req, size_field)
                           : req->GetReflection()->GetInt64(*req, size_field);
      if (preset != 0) page_size = preset;
    }
    int64_t wanted = n == 0 ? int64_t{1} << 32 : n;
    sdk::grpcclient::PageWalk walk(method);
    walk.Begin(token_field == nullptr ? "" : req->GetReflection()->GetString(*req, token_field));
    while (wanted > 0) {
      const int64_t size = wanted <= page_size ? wanted : page_size;
      SetPageSize(*req, size_field, size);
      ORU_ASSIGN_OR_RETURN(std::shared_ptr<const gp::Message> page, call.Invoke(ctx, sdk, *req, {}));
      const int count = AppendItems(page, items, wanted, out);
      wanted -= std::min<int64_t>(count, wanted);
      const gp::FieldDescriptor* next = page->GetDescriptor()->FindFieldByName("next_page_token");
      std::string token = next == nullptr ? "" : page->GetReflection()->GetString(*page, next);
      if (count == 0 || token.empty() || token_field == nullptr) break;
      ORU_RETURN_IF_ERROR(walk.Follow(token));
      req->GetReflection()->SetString(req.get(), token_field, token);
    }
  }
  return encoder::Value::List(items->message_type(), std::move(out));
}

fendral::errors::Error CheckLimit(int64_t limit, Paging paging) {
  if (paging == Paging::kTake && limit < 1) return fendral::errors::Plain("limit must be positive");
  return nullptr;
}

void BindLimit(pkg::cmdline::FlagSet& fs, listcmd::Cmd& limit, Paging paging) {
  limit.BindFlags(fs, paging == Paging::kTake ? int64_t{1} << 32 : 1000);
}

gp::Message* ParentOf(gp::Message& m, const std::string& path, const gp::FieldDescriptor** field) {
  gp::Message* parent = &m;
  size_t start = 0;
  while (true) {
    size_t dot = path.find('.', start);
    std::string name = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    const gp::FieldDescriptor* f = parent->GetDescriptor()->FindFieldByName(name);
    if (f == nullptr) Die(parent->GetDescriptor()->full_name() + " has no field " + name);
    if (dot == std::string::npos) {
      *field = f;
      return parent;
    }
    if (f->message_type() == nullptr || f->is_repeated()) Die(f->full_name() + " is not a message field");
    parent = parent->GetReflection()->MutableMessage(parent, f);
    start = dot + 1;
  }
}

void SetString(gp::Message& m, const std::string& path, const std::string& value) {
  const gp::FieldDescriptor* f = nullptr;
  gp::Message* parent = ParentOf(m, path, &f);
  if (f->cpp_type() != gp::FieldDescriptor::CPPTYPE_STRING || f->is_repeated()) {
    Die(f->full_name() + " is not a string field");
  }
  parent->GetReflection()->SetString(parent, f, value);
}

void SetInt64(gp::Message& m, const std::string& path, int64_t value) {
  const gp::FieldDescriptor* f = nullptr;
  gp::Message* parent = ParentOf(m, path, &f);
  if (f->cpp_type() != gp::FieldDescriptor::CPPTYPE_INT64 || f->is_repeated()) {
    Die(f->full_name() + " is not an int64 field");
  }
  parent->GetReflection()->SetInt64(parent, f, value);
}

void SetEnumByName(gp::Message& m, const std::string& path, const std::string& value) {
  const gp::FieldDescriptor* f = nullptr;
  gp::Message* parent = ParentOf(m, path, &f);
  const gp::EnumValueDescriptor* v = f->enum_type() == nullptr ? nullptr : f->enum_type()->FindValueByName(value);
  if (v == nullptr || f->is_repeated()) Die(f->full_name() + " has no enumeration value " + value);
  parent->GetReflection()->SetEnumValue(parent, f, v->number());
}

void SetStringMap(gp::Message& m, const std::string& path, const std::map<std::string, std::string>& map) {
  const gp::FieldDescriptor* f = nullptr;
  gp::Message* parent = ParentOf(m, path, &f);
  if (!f->is_map()) Die(f->full_name() + " is not a map field");
  const gp::Reflection* r = parent->GetReflection();
  r->ClearField(parent, f);
  for (const auto& [k, v] : map) {
    gp::Message* e = r->AddMessage(parent, f);
    e->GetReflection()->SetString(e, f->message_type()->map_key(), k);
    e->GetReflection()->SetString(e, f->message_type()->map_value(), v);
  }
}

std::map<std::string, std::string> GetStringMap(const gp::Message& m, const std::string& field) {
  const gp::FieldDescriptor* f = m.GetDescriptor()->FindFieldByName(field);
  if (f == nullptr || !f->is_map()) Die(m.GetDescriptor()->full_name() + " has no map field " + field);
  std::map<std::string, std::string> out;
  const gp::Reflection* r = m.GetReflection();
  for (int i = 0; i < r->FieldSize(m, f); ++i) {
    const gp::Message& e = r->GetRepeatedMessage(m, f, i);
    out[e.GetReflection()->GetString(e, f->message_type()->map_key())] =
        e.GetReflection()->GetString(e, f->message_type()->map_value());
  }
  return out;
}

// ---- object arguments ----

void PartNames::BindFlags(pkg::cmdline::FlagSet& fs) {
  if (!kind_.part_name.usage.empty()) fs.String(&flag_, "name", "", "", kind_.part_name.usage);
}

bool PartNames::Positional(const framework::Args& args) const {
  if (kind_.part_name.missing.empty()) return !args.empty();
  return !args.empty() && !args.front().empty();
}

Error PartNames::Check(const framework::Args& args) const {
  const PartNaming& naming = kind_.part_name;
  if (naming.usage.empty()) return {};
  if (naming.missing.empty()) {
    if (!args.empty() && !flag_.empty()) {
      return framework::clierrors::New("positional argument can not be used with flag '--name'");
    }
    return {};
  }
  if (flag_.empty() && !Positional(args)) return fendral::errors::Plain(naming.missing);
  if (!flag_.empty() && Positional(args)) return fendral::errors::Plain(naming.conflict);
  return {};
}

std::vector<std::string> PartNames::Names(const framework::Args& args) const {
  if (kind_.part_name.usage.empty() || Positional(args)) return args;
  return {flag_};
}

void ObjectArg::BindFlags(pkg::cmdline::FlagSet& fs) {
  flags::CommandLineFlags flags(fs);
  if (kind_.parent != nullptr) {
    pair_ = kind_.parent->BindFlag(flags);
    return;
  }
  switch (kind_.naming) {
    case Naming::kIdOrName:
      arg_ = kind_.description->BindArg(flags);
      break;
    case Naming::kIdOnly:
      nameless_ = kind_.description->BindNamelessArg(fs);
      break;
    case Naming::kPlain:
      break;
    case Naming::kFlagPair:
      pair_ = kind_.description->BindFlag(flags);
      break;
  }
}

resolver::ResolverPtr ObjectArg::Resolver(const config::Config& config, const framework::Args& args) {
  if (kind_.parent != nullptr) {
    const std::vector<std::string> names = names_.Names(args);
    plain_ = names.empty() ? "" : names.front();
    return pair_->Resolver(config);
  }
  switch (kind_.naming) {
    case Naming::kIdOrName:
      return arg_->Resolver(config, args);
    case Naming::kIdOnly:
      return nameless_->Resolver(args);
    case Naming::kPlain:
      plain_ = args.empty() ? "" : args.front();
      return nullptr;
    case Naming::kFlagPair:
      return pair_->Resolver(config);
  }
  return nullptr;
}

std::string ObjectArg::ID() const {
  if (kind_.parent != nullptr) return plain_;
  switch (kind_.naming) {
    case Naming::kIdOrName:
      return arg_->ID();
    case Naming::kIdOnly:
      return nameless_->ID();
    case Naming::kPlain:
      return plain_;
    case Naming::kFlagPair:
      return pair_->ID();
  }
  return "";
}

namespace {

void FillObject(const Kind& kind, gp::Message& request, const std::string& id,
                const std::shared_ptr<resolver::Flag>& parent) {
  if (!kind.id_field.empty()) SetString(request, kind.id_field, id);
  if (kind.parent != nullptr) SetString(request, kind.parent_field, parent->ID());
}

}  // namespace

void ObjectArg::Fill(gp::Message& request, const std::string& id) const { FillObject(kind_, request, id, pair_); }

std::string ObjectArg::ParentID() const { return pair_ == nullptr ? "" : pair_->ID(); }

void ObjectArgs::Fill(gp::Message& request, const std::string& id) const { FillObject(kind_, request, id, pair_); }

void ObjectArgs::BindFlags(pkg::cmdline::FlagSet& fs) {
  flags::CommandLineFlags flags(fs);
  if (kind_.parent != nullptr) {
    pair_ = kind_.parent->BindFlag(flags);
    return;
  }
  switch (kind_.naming) {
    case Naming::kIdOrName:
      arg_.FlagArg = kind_.description->BindArg(flags);
      break;
    case Naming::kIdOnly:
      nameless_.FlagArg = kind_.description->BindNamelessArg(fs);
      break;
    case Naming::kPlain:
      break;
    case Naming::kFlagPair:
      pair_ = kind_.description->BindFlag(flags);
      break;
  }
}

std::vector<resolver::ResolverPtr> ObjectArgs::Resolvers(const config::Config& config, const framework::Args& args) {
  if (kind_.parent != nullptr) {
    plain_ = names_.Names(args);
    std::vector<resolver::ResolverPtr> one;
    one.push_back(pair_->Resolver(config));
    return one;
  }
  switch (kind_.naming) {
    case Naming::kIdOrName:
      return arg_.Resolver(config, args);
    case Naming::kIdOnly:
      return nameless_.Resolver(args);
    case Naming::kPlain:
      plain_ = args;
      return {};
    case Naming::kFlagPair: {
      std::vector<resolver::ResolverPtr> one;
      one.push_back(pair_->Resolver(config));
      return one;
    }
  }
  return {};
}

std::vector<std::string> ObjectArgs::IDs() const {
  if (kind_.parent != nullptr) return plain_;
  switch (kind_.naming) {
    case Naming::kIdOrName:
      return arg_.IDs();
    case Naming::kIdOnly:
      return nameless_.IDs();
    case Naming::kPlain:
      return plain_;
    case Naming::kFlagPair:
      return {pair_->ID()};
  }
  return {};
}

// ---- field rows ----

namespace {

// An optional 64-bit integer whose base comes from its prefix.
class AnyBaseInt64Value : public pkg::cmdline::FlagValue {
 public:
  explicit AnyBaseInt64Value(std::optional<gp::Int64Value>* out) : out_(out) {}
  Error Set(const std::string& text) override {
    if (text.empty()) {
      out_->reset();
      return {};
    }
    ORU_ASSIGN_OR_RETURN(int64_t v, pkg::strutil::ParseInt(text, 0, 64));
    out_->emplace().set_value(v);
    return {};
  }
  std::string String() const override { return out_->has_value() ? std::to_string((*out_)->value()) : ""; }
  std::string Type() const override { return "int64"; }

 private:
  std::optional<gp::Int64Value>* out_;
};

}  // namespace

void FieldValues::BindFlags(pkg::cmdline::FlagSet& fs, const std::string& method,
                            const std::function<void(size_t row)>& before_row) {
  fs_ = &fs;
  slots_.clear();
  for (const Field& row : rows_) {
    if (before_row) before_row(slots_.size());
    auto slot = std::make_unique<Slot>();
    Slot* s = slot.get();
    switch (row.type) {
      case FieldType::kString:
      case FieldType::kEnumText:
        fs.String(&s->text, row.flag, "", row.def, row.usage);
        break;
      case FieldType::kBool:
        fs.Bool(&s->flag, row.flag, "", row.def == "true", row.usage);
        break;
      case FieldType::kInt64:
        fs.Int64(&s->number, row.flag, "", row.def.empty() ? 0 : std::stoll(row.def), row.usage);
        break;
      case FieldType::kByteSize:
        fs.Var(flags::NewByteSizeValue(row.def.empty() ? 0 : std::stoull(row.def), "GB", &s->number), row.flag, "",
               row.usage);
        break;
      case FieldType::kStrictByteSize:
        fs.Var(flags::NewByteSizeValue(0, "", &s->number), row.flag, "", row.usage);
        break;
      case FieldType::kTimestamp:
        flags::TimestampVar(fs, flags::MessageSlot::Of(&s->timestamp), row.flag, nullptr, row.usage,
                            row.future ? flags::FutureMode() : flags::TimestampOptions{});
        break;
      case FieldType::kStringMap:
        flags::StringMapVar(fs, &s->map, row.flag, {}, row.usage);
        break;
      case FieldType::kStringList:
      case FieldType::kItemList:
        fs.StringSlice(&s->list, row.flag, "", {}, row.usage);
        break;
      case FieldType::kWords: {
        const gp::FieldDescriptor* f = FieldAt(MethodOrDie(method)->input_type(), DefaultPath(row));
        if (f != nullptr && f->is_repeated()) {
          fs.StringSlice(&s->list, row.flag, "", {}, row.usage);
        } else {
          fs.String(&s->text, row.flag, "", row.def, row.usage);
        }
        break;
      }
      case FieldType::kStringArray:
        fs.StringArray(&s->list, row.flag, "", {}, row.usage);
        break;
      case FieldType::kMessageFile:
      case FieldType::kFileText:
        fs.String(&s->text, row.flag, "", "", row.usage);
        break;
      case FieldType::kSortedPairs:
        flags::StringMapVar(fs, &s->map, row.flag, {}, row.usage);
        break;
      case FieldType::kBoolValue:
        fs.Bool(&s->flag, row.flag, "", row.def == "true", row.usage);
        break;
      case FieldType::kInt64Value:
        if (row.any_base) {
          fs.Var(std::make_shared<AnyBaseInt64Value>(&s->int64_value), row.flag, "", row.usage);
        } else {
          std::optional<gp::Int64Value> def;
          if (!row.def.empty()) def.emplace().set_value(std::stoll(row.def));
          flags::Int64WrapperVar(fs, flags::MessageSlot::Of(&s->int64_value), row.flag, def ? &*def : nullptr,
                                 row.usage);
        }
        break;
      case FieldType::kTimeOfDay:
        flags::TimeOfDayVar(fs, flags::MessageSlot::Of(&s->time_of_day), row.flag, nullptr, row.usage);
        break;
      case FieldType::kEnum: {
        const gp::Descriptor* request = MethodOrDie(method)->input_type();
        const gp::FieldDescriptor* f = FieldAt(request, DefaultPath(row));
        if (f == nullptr || f->enum_type() == nullptr) {
          Die(request->full_name() + ": no enum field " + DefaultPath(row));
        }
        int def = 0;
        if (!row.def.empty()) {
          const gp::EnumValueDescriptor* v = f->enum_type()->FindValueByName(row.def);
          if (v == nullptr) Die(f->full_name() + " has no enumeration value " + row.def);
          def = v->number();
        }
        flags::CommandLineFlags flags(fs);
        flags::EnumTarget target{f->enum_type(), [s] { return s->enum_value; }, [s](int n) { s->enum_value = n; }};
        if (row.trimmed) {
          flags::TrimmedEnumVar(flags, std::move(target), row.flag, def, row.usage,
                                row.bare_usage ? flags::IgnoreValuesInUsage() : flags::EnumOptions{});
        } else {
          flags::EnumVar(flags, std::move(target), row.flag, def, row.usage,
                         row.bare_usage ? flags::IgnoreValuesInUsage() : flags::EnumOptions{});
        }
        break;
      }
      case FieldType::kDuration: {
        std::optional<gp::Duration> def;
        if (!row.def.empty()) {
          Result<int64_t> ns = pkg::timeutil::ParseDuration(row.def);
          if (!ns.ok()) Die("--" + row.flag + ": bad default " + row.def);
          def.emplace();
          def->set_seconds(*ns / 1000000000);
          def->set_nanos(static_cast<int32_t>(*ns % 1000000000));
        }
        flags::DurationVar(fs, flags::MessageSlot::Of(&s->duration), row.flag, def ? &*def : nullptr, row.usage);
        break;
      }
    }
    pkg::cmdline::Flag* flag = fs.Lookup(row.flag);
    if (row.secret) flag->secret = true;
    if (!row.secret_keys.empty()) {
      flag->mask_value = [keys = row.secret_keys](const std::string& value) {
        return keyvalue::MaskSecretProperties(
            value, [&keys](std::string_view key) { return std::find(keys.begin(), keys.end(), key) != keys.end(); });
      };
    }
    slots_.push_back(std::move(slot));
  }
}

namespace {

// A message field set to the slot's value, or cleared when it holds none.
template <class M>
void SetOrClear(gp::Message& parent, const gp::FieldDescriptor* f, const std::optional<M>& value) {
  if (value) {
    parent.GetReflection()->MutableMessage(&parent, f)->CopyFrom(*value);
  } else {
    parent.GetReflection()->ClearField(&parent, f);
  }
}

}  // namespace

Error FieldValues::Apply(gp::Message& request, bool every_row) const {
  // The rows checked first, then the others, each part in row order: the
  // first failing row is the one reported.
  std::vector<size_t> order;
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].checked_first) order.push_back(i);
  }
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (!rows_[i].checked_first) order.push_back(i);
  }
  for (const size_t i : order) {
    const Field& row = rows_[i];
    const Slot& s = *slots_[i];
    const std::string path = DefaultPath(row);
    if (row.mask_only) continue;
    if (!every_row && fs_ != nullptr && row.def.empty() && !fs_->Changed(row.flag)) {
      const gp::FieldDescriptor* top = request.GetDescriptor()->FindFieldByName(path);
      if (top == nullptr || top->has_presence()) continue;
    }
    const gp::FieldDescriptor* f = nullptr;
    gp::Message* parent = ParentOf(request, path, &f);
    const gp::Reflection* r = parent->GetReflection();
    switch (row.type) {
      case FieldType::kString:
        r->SetString(parent, f, s.text);
        break;
      case FieldType::kBool:
        r->SetBool(parent, f, s.flag);
        break;
      case FieldType::kInt64:
      case FieldType::kByteSize:
      case FieldType::kStrictByteSize:
        switch (f->cpp_type()) {
          case gp::FieldDescriptor::CPPTYPE_INT64:
            r->SetInt64(parent, f, s.number);
            break;
          case gp::FieldDescriptor::CPPTYPE_INT32:
            if (s.number < std::numeric_limits<int32_t>::min() || s.number > std::numeric_limits<int32_t>::max()) {
              return framework::clierrors::Newf("--{}: value {} is out of range", row.flag, s.number);
            }
            r->SetInt32(parent, f, static_cast<int32_t>(s.number));
            break;
          case gp::FieldDescriptor::CPPTYPE_UINT32:
            if (s.number < 0 || s.number > int64_t{std::numeric_limits<uint32_t>::max()}) {
              return framework::clierrors::Newf("--{}: value {} is out of range", row.flag, s.number);
            }
            r->SetUInt32(parent, f, static_cast<uint32_t>(s.number));
            break;
          case gp::FieldDescriptor::CPPTYPE_UINT64:
            if (s.number < 0) return framework::clierrors::Newf("--{}: value {} is out of range", row.flag, s.number);
            r->SetUInt64(parent, f, static_cast<uint64_t>(s.number));
            break;
          default:
            Die(f->full_name() + " is not an integer field");
        }
        break;
      case FieldType::kStringMap:
        SetStringMap(*parent, f->name(), s.map);
        break;
      case FieldType::kStringList:
      case FieldType::kStringArray:
        r->ClearField(parent, f);
        for (const auto& v : s.list) r->AddString(parent, f, v);
        break;
      case FieldType::kEnum:
        r->SetEnumValue(parent, f, s.enum_value);
        break;
      case FieldType::kFileText: {
        // An empty path sets nothing, so a field of a oneof stays unchosen.
        if (s.text.empty()) break;
        auto read = pkg::fs::ReadFile(pkg::fs::OsFileSystem::Instance(), s.text, pkg::fs::kInputFileLimit);
        if (!read.ok()) {
          if (row.file_error.empty()) return read.error();
          return framework::clierrors::WithMessage(read.error(), row.file_error);
        }
        // A text field takes only UTF-8; bytes take anything.
        if (f->type() == google::protobuf::FieldDescriptor::TYPE_STRING) {
          ORU_RETURN_IF_ERROR(cmdcommon::CheckFileText("file '" + s.text + "'", *read));
        }
        r->SetString(parent, f, *read);
        break;
      }
      case FieldType::kMessageFile: {
        ORU_ASSIGN_OR_RETURN(auto items,
                             cmdcommon::LoadMessageList(s.text, *r->GetMessageFactory()->GetPrototype(f->message_type())));
        r->ClearField(parent, f);
        for (auto& item : items) r->AddAllocatedMessage(parent, f, item.release());
        break;
      }
      case FieldType::kDuration:
        if (row.zero_unset && s.duration && s.duration->seconds() == 0 && s.duration->nanos() == 0) {
          r->ClearField(parent, f);
        } else {
          SetOrClear(*parent, f, s.duration);
        }
        break;
      case FieldType::kTimestamp:
        SetOrClear(*parent, f, s.timestamp);
        break;
      case FieldType::kInt64Value:
        SetOrClear(*parent, f, s.int64_value);
        break;
      case FieldType::kTimeOfDay:
        SetOrClear(*parent, f, s.time_of_day);
        break;
      case FieldType::kBoolValue: {
        gp::BoolValue value;
        value.set_value(s.flag);
        r->MutableMessage(parent, f)->CopyFrom(value);
        break;
      }
      case FieldType::kEnumText: {
        std::string name = s.text;
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const gp::EnumValueDescriptor* v = f->enum_type()->FindValueByName(name);
        if (v == nullptr || v->number() == 0) {
          return framework::clierrors::Newf("Invalid --{} value \"{}\"", row.flag, s.text);
        }
        r->SetEnumValue(parent, f, v->number());
        break;
      }
      case FieldType::kWords: {
        const auto value = [&row, f](const std::string& word) -> Result<int> {
          std::string upper = word;
          if (!row.words->exact) {
            for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
          }
          for (const auto& [w, name] : row.words->words) {
            if (w == upper) return f->enum_type()->FindValueByName(name)->number();
          }
          if (row.words->unknown_unspecified) return 0;
          return fendral::errors::New(fmt::format(fmt::runtime(row.words->error), word, WordNames(*row.words)));
        };
        if (!f->is_repeated()) {
          ORU_ASSIGN_OR_RETURN(int v, value(s.text));
          r->SetEnumValue(parent, f, v);
          break;
        }
        std::vector<int> values;
        for (const auto& word : s.list) {
          ORU_ASSIGN_OR_RETURN(int v, value(word));
          values.push_back(v);
        }
        r->ClearField(parent, f);
        for (int v : values) r->AddEnumValue(parent, f, v);
        break;
      }
      case FieldType::kItemList:
        r->ClearField(parent, f);
        for (const auto& v : s.list) {
          gp::Message* item = r->AddMessage(parent, f);
          item->GetReflection()->SetString(item, item->GetDescriptor()->field(0), v);
        }
        break;
      case FieldType::kSortedPairs:
        r->ClearField(parent, f);
        for (const auto& [key, value] : s.map) {  // a std::map: sorted by key
          gp::Message* item = r->AddMessage(parent, f);
          item->GetReflection()->SetString(item, item->GetDescriptor()->field(0), key);
          item->GetReflection()->SetString(item, item->GetDescriptor()->field(1), value);
        }
        break;
    }
  }
  return {};
}

std::map<std::string, std::string> FieldValues::MaskTable() const {
  std::map<std::string, std::string> table;
  for (const Field& row : rows_) {
    if (!row.unmasked) table[row.flag] = row.mask.empty() ? DefaultPath(row) : row.mask;
  }
  return table;
}

std::vector<std::string> FieldValues::Paths() const {
  std::vector<std::string> paths;
  for (const Field& row : rows_) {
    if (!row.mask_only) paths.push_back(DefaultPath(row));
  }
  return paths;
}

std::vector<std::pair<std::string, FieldType>> FieldValues::Typed() const {
  std::vector<std::pair<std::string, FieldType>> out;
  for (const Field& row : rows_) {
    if (!row.mask_only) out.emplace_back(DefaultPath(row), row.type);
  }
  return out;
}

// ---- references ----

void ReferenceValues::BindFlags(pkg::cmdline::FlagSet& fs) {
  flags::CommandLineFlags flags(fs);
  fs_ = &fs;
  flags_.clear();
  for (const Reference& ref : refs_) flags_.push_back(ref.description->BindFlag(flags));
}

std::vector<resolver::ResolverPtr> ReferenceValues::Resolvers(const config::Config& config) {
  std::vector<resolver::ResolverPtr> out;
  for (size_t i = 0; i < refs_.size(); ++i) {
    const Reference& ref = refs_[i];
    bool optional = ref.optional;
    if (optional && ref.required_when_given && fs_ != nullptr) {
      const auto& names = ref.description->Args.Full;
      optional = flags::CountFlagsChanged(*fs_, {names.ID, names.Name}) == 0;
    }
    std::vector<resolver::Option> options;
    if (optional) options.push_back(resolver::Optional());
    out.push_back(flags_[i]->Resolver(config, options));
  }
  return out;
}

void ReferenceValues::Apply(gp::Message& request) const {
  for (size_t i = 0; i < refs_.size(); ++i) SetString(request, refs_[i].path, flags_[i]->ID());
}

std::vector<std::string> ReferenceValues::Paths() const {
  std::vector<std::string> paths;
  for (const Reference& ref : refs_) paths.push_back(ref.path);
  return paths;
}

// ---- scope ----

void ScopeValue::BindFlags(pkg::cmdline::FlagSet& fs) {
  if (scope_.source == ScopeSource::kOrganization && !kind_scoped_) {
    organization_.BindFlags(fs);
  }
}

Error ScopeValue::Apply(const config::Config& config, gp::Message& request) const {
  std::string value;
  switch (scope_.source) {
    case ScopeSource::kNone:
      return {};
    case ScopeSource::kFolder:
      value = config.FolderID;
      break;
    case ScopeSource::kCloud:
      value = config.CloudID;
      break;
    case ScopeSource::kOrganization:
      value = organization_.GetOrganizationID(config);
      break;
  }
  if (value.empty() && !scope_.missing.empty()) return framework::clierrors::New(scope_.missing);
  SetString(request, scope_.field, value);
  return {};
}

std::vector<std::string> ScopeValue::Paths() const {
  if (scope_.source == ScopeSource::kNone) return {};
  return {scope_.field};
}

std::vector<std::string> RequestPaths(const ScopeValue& scope, const std::vector<std::string>& extra,
                                      const ReferenceValues& refs, const FieldValues& fields) {
  std::vector<std::string> paths = scope.Paths();
  for (const std::vector<std::string>& part : {extra, refs.Paths(), fields.Paths()}) {
    paths.insert(paths.end(), part.begin(), part.end());
  }
  return paths;
}

// ---- the run's start ----

constexpr char kOrganizationFlag[] = "organization-id";

void OrganizationFlag::BindAt(pkg::cmdline::FlagSet& fs, OrganizationAt place) {
  if (at_ != OrganizationAt::kNone && at_ == place) organization_.BindFlags(fs);
}

void OrganizationFlag::BindRest(pkg::cmdline::FlagSet& fs) {
  if (at_ != OrganizationAt::kNone && fs.Lookup(kOrganizationFlag) == nullptr) organization_.BindFlags(fs);
}

Error Start(const framework::Context& ctx, framework::Deps& deps, const OrganizationFlag& organization,
            sdk::SDK*& sdk, config::Config& config) {
  ORU_ASSIGN_OR_RETURN(sdk, deps.SDK(ctx));
  ORU_ASSIGN_OR_RETURN(config, deps.Config(ctx));
  if (organization.scoped()) config.OrganizationID = organization.organization_.GetOrganizationID(config);
  return {};
}

void SetUpdateMask(gp::Message& request, const gp::FieldMask& mask) {
  const gp::FieldDescriptor* field = request.GetDescriptor()->FindFieldByName("update_mask");
  if (field == nullptr) Die(request.GetDescriptor()->full_name() + " has no update_mask");
  request.GetReflection()->MutableMessage(&request, field)->CopyFrom(mask);
}

void ViewFlag::BindFlags(pkg::cmdline::FlagSet& fs) {
  if (!view_.usage.empty()) fs.Bool(&full_, "full", "", false, view_.usage);
}

void ViewFlag::Apply(google::protobuf::Message& request) const {
  if (!view_.field.empty()) SetEnumByName(request, view_.field, full_ ? "FULL" : "BASIC");
}

void ViewFlag::Report(MethodUse& use) const {
  if (view_.field.empty()) return;
  use.request_fields.push_back(view_.field);
  use.typed_fields.emplace_back(view_.field, FieldType::kEnum);
}

void RequestFile::BindFlags(pkg::cmdline::FlagSet& fs) {
  if (usage_.empty()) return;
  fs_ = &fs;
  loader_.BindFlags(fs, usage_);
}

Error RequestFile::Load(google::protobuf::Message& request) const {
  for (const auto& flag : fs_->Ordered()) {
    if (flag->name != "file" && flag->changed) {
      return framework::clierrors::New("--file flag cannot be used in combination with other flags");
    }
  }
  return loader_.LoadRequest(&request);
}

}  // namespace cli::resourcecmd::internal
