/*
 * Turns a spec of keys and values into typed variables of the caller. The typed registration
 * methods store the default in the target and hand Var a value object that writes to it; Var and
 * AddFlag append to flags_, and by_name_ maps a name to its index there. Parse reads the spec,
 * sets the values and marks their flags as changed, then checks the required flags, and last the
 * rules of absent ones. The checks on how many flags were changed rest on those marks, so they
 * belong after Parse.
 */
#include "cli/pkg/keyvalue/flag_set.h"

#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/keyvalue/spec_reader.h"
#include "pkg/cmdline/flag.h"
#include "pkg/genutil/utf8.h"
#include "pkg/strutil/quote.h"
#include "pkg/strutil/quoting_error.h"

namespace cli::keyvalue {

using fendral::errors::Error;
using fendral::errors::Plain;
using pkg::strutil::Quote;

namespace {

// "a", "b" or "c".
std::string QuotedSequence(const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    // The separator goes before a name: two names are joined by " or " without a comma, one name
    // stands alone, and an empty list gives an empty string.
    if (i) out += i + 1 == names.size() ? " or " : ", ";
    out += Quote(names[i]);
  }
  return out;
}

}  // namespace

// The default goes straight to the target, not through Set, so it is not checked here. The value
// object keeps the pointer, so the target must live as long as the set may parse. The other typed
// registrations work the same way.
void FlagSet::BoolVar(bool* target, std::string_view name, bool def, std::string_view usage) {
  *target = def;
  Var(std::make_shared<BoolValue>(target), name, usage);
}

void FlagSet::BytesBase64Var(std::string* target, std::string_view name, std::string def, std::string_view usage) {
  *target = std::move(def);
  Var(std::make_shared<BytesBase64Value>(target), name, usage);
}

void FlagSet::DurationVar(std::chrono::nanoseconds* target, std::string_view name, std::chrono::nanoseconds def,
                          std::string_view usage) {
  *target = def;
  Var(std::make_shared<DurationValue>(target), name, usage);
}

void FlagSet::Float32Var(float* target, std::string_view name, float def, std::string_view usage) {
  *target = def;
  Var(std::make_shared<Float32Value>(target), name, usage);
}

void FlagSet::Float64Var(double* target, std::string_view name, double def, std::string_view usage) {
  *target = def;
  Var(std::make_shared<Float64Value>(target), name, usage);
}

void FlagSet::Int32Var(int32_t* target, std::string_view name, int32_t def, std::string_view usage) {
  *target = def;
  Var(std::make_shared<Int32Value>(target), name, usage);
}

void FlagSet::Int64Var(int64_t* target, std::string_view name, int64_t def, std::string_view usage) {
  *target = def;
  Var(std::make_shared<Int64Value>(target), name, usage);
}

void FlagSet::StringVar(std::string* target, std::string_view name, std::string def, std::string_view usage) {
  *target = std::move(def);
  Var(std::make_shared<StringValue>(target), name, usage);
}

namespace {

// Asks the rule before the base class stores the text, so a refused text leaves the target as it
// was. The refusal is marked as being in its own words, which lets Parse return it without
// wrapping it.
class RuledStringValue : public StringValue {
 public:
  RuledStringValue(std::string* p, ValueRule rule) : StringValue(p), rule_(std::move(rule)) {}
  Error Set(const std::string& text) override {
    if (Error refused = rule_(text)) return pkg::cmdline::RefusedInOwnWords(std::move(refused));
    return StringValue::Set(text);
  }

 private:
  ValueRule rule_;
};

}  // namespace

void FlagSet::RuledStringVar(std::string* target, std::string_view name, std::string def, std::string_view usage,
                             ValueRule rule, bool absent_too) {
  *target = std::move(def);
  Var(std::make_shared<RuledStringValue>(target, std::move(rule)), name, usage);
  // Lookup cannot give null here: Var has just added the name, or AddFlag has ended the process
  // over a duplicate.
  Lookup(name)->ruled_when_absent = absent_too;
}

void FlagSet::StringArrayVar(std::vector<std::string>* target, std::string_view name, std::vector<std::string> def,
                             std::string_view usage) {
  *target = std::move(def);
  Var(std::make_shared<StringArrayValue>(target), name, usage);
}

void FlagSet::Uint32Var(uint32_t* target, std::string_view name, uint32_t def, std::string_view usage) {
  *target = def;
  Var(std::make_shared<Uint32Value>(target), name, usage);
}

void FlagSet::Uint64Var(uint64_t* target, std::string_view name, uint64_t def, std::string_view usage) {
  *target = def;
  Var(std::make_shared<Uint64Value>(target), name, usage);
}

void FlagSet::Var(std::shared_ptr<pkg::cmdline::FlagValue> value, std::string_view name, std::string_view usage) {
  AddFlag(Flag{.name = std::string(name), .usage = std::string(usage), .value = std::move(value)});
}

void FlagSet::AddFlag(Flag flag) {
  // A second flag of the same name would take over the entry in by_name_ and leave the first one
  // in flags_ but out of reach by key, so the process stops.
  if (by_name_.count(flag.name)) {
    std::fprintf(stderr, "flag '%s' in redefined\n", flag.name.c_str());
    std::abort();
  }
  // Taken before the push, when size() is the slot the new flag will get: 0 for the first.
  // Removing or reordering flags would make these indexes stale.
  by_name_[flag.name] = flags_.size();
  flags_.push_back(std::move(flag));
}

// The pointer leads into flags_, which AddFlag grows, so do not hold it across a registration.
Flag* FlagSet::Lookup(std::string_view name) {
  auto it = by_name_.find(name);
  return it == by_name_.end() ? nullptr : &flags_[it->second];
}

const Flag* FlagSet::Lookup(std::string_view name) const {
  auto it = by_name_.find(name);
  return it == by_name_.end() ? nullptr : &flags_[it->second];
}

// An unknown name answers false, so the counting methods take it as not set and report nothing.
bool FlagSet::Changed(std::string_view name) const {
  const Flag* f = Lookup(name);
  return f && f->changed;
}

// The flag must be registered first, since an unknown name is an error; MarkHidden and MarkSecret
// keep the same rule.
Error FlagSet::MarkRequired(std::string_view name) {
  Flag* f = Lookup(name);
  if (!f) return Plain(fmt::format("flag {} does not exist", Quote(name)));
  f->required = true;
  return nullptr;
}

Error FlagSet::MarkHidden(std::string_view name) {
  Flag* f = Lookup(name);
  if (!f) return Plain(fmt::format("flag {} does not exist", Quote(name)));
  f->hidden = true;
  return nullptr;
}

Error FlagSet::MarkSecret(std::string_view name) {
  Flag* f = Lookup(name);
  if (!f) return Plain(fmt::format("flag {} does not exist", Quote(name)));
  // Changes only what is shown: when Parse reports a refused value, kHiddenValue stands in its
  // place.
  f->secret = true;
  return nullptr;
}

bool FlagSet::HasSecrets() const {
  for (const auto& f : flags_) {
    if (f.secret) return true;
  }
  return false;
}

// Goes in registration order and includes hidden flags, which Usage leaves out.
void FlagSet::VisitAll(const std::function<void(const Flag&)>& fn) const {
  for (const auto& f : flags_) fn(f);
}

// Counts entries of the list, so a changed flag named twice counts as two.
int FlagSet::CountFlagsChanged(const std::vector<std::string>& names) const {
  int n = 0;
  for (const auto& name : names) {
    if (Changed(name)) ++n;
  }
  return n;
}

Error FlagSet::MaxOneFlagChanged(const std::vector<std::string>& names) const {
  // None set is fine here, while ExactlyOneFlagChanged refuses that too.
  if (CountFlagsChanged(names) <= 1) return nullptr;
  return cli::framework::clierrors::New("maximum one of " + QuotedSequence(names) + " should be set");
}

Error FlagSet::ExactlyOneFlagChanged(const std::vector<std::string>& names) const {
  if (CountFlagsChanged(names) == 1) return nullptr;
  return cli::framework::clierrors::New("exactly one of " + QuotedSequence(names) + " should be set");
}

// Every error names where it quotes the spec (a key, a value), so that the
// flag holding the spec can hide it there; the names of known properties are
// this set's own words.
Error FlagSet::Parse(std::string_view spec) {
  using pkg::strutil::Input;
  using pkg::strutil::QuotingErrorf;
  auto values = ReadSpec(spec);
  // A spec that is not text goes out as it is, for the flag holding it to name.
  if (!values.ok() && pkg::genutil::FindInvalidUTF8(values.error())) return values.error();
  if (!values.ok()) return framework::clierrors::Quotingf("{}", values.error()->Text());
  // Values are stored as the loop goes, so after an error the targets may hold a mix of new values
  // and defaults.
  for (const auto& [key, items] : *values) {
    Flag* f = Lookup(key);
    if (!f) return QuotingErrorf("unknown property '{}'", Input(key));
    // Each item of a key goes to Set in turn, so the value type decides what a second one does.
    for (const auto& item : items) {
      if (item) {
        if (Error err = f->value->Set(*item)) {
          if (pkg::cmdline::OwnWordsRefusal(err)) return err;
          return pkg::cmdline::InvalidArgument(*item, Quote(f->name) + " property", err, [&](std::string_view given) {
            return f->secret ? std::string(pkg::cmdline::kHiddenValue) : std::string(given);
          });
        }
      } else if (auto* no_value = dynamic_cast<NoValue*>(f->value.get())) {
        // A key without a value is accepted only by value types that implement NoValue; for others
        // it is a syntax error.
        if (Error err = no_value->SetNoValue()) {
          return QuotingErrorf("invalid syntax for {} property: {}", Quote(f->name), err->Text());
        }
      } else {
        return QuotingErrorf("invalid syntax for {} property", Quote(f->name));
      }
    }
    // Reached only when no item of this key was refused.
    f->changed = true;
  }
  for (const auto& f : flags_) {
    // Goes by the mark and not the content, so a key given with an empty value meets the
    // requirement if Set accepts it.
    if (f.required && !f.changed) return QuotingErrorf("required property '{}' is not set", f.name);
  }
  for (const auto& f : flags_) {
    // Sends the current value back through Set, so that a rule can refuse a default as well. It
    // runs after the required check, so a missing property is reported first, and changed stays
    // false because the user gave nothing.
    if (f.ruled_when_absent && !f.changed) ORU_RETURN_IF_ERROR(f.value->Set(f.value->String()));
  }
  return nullptr;
}

std::string FlagSet::Usage() const {
  std::string out;
  for (const auto& f : flags_) {
    // Hidden flags are left out of the text only; Parse still accepts them.
    if (f.hidden) continue;
    // A tab parts name and usage: a required flag "size" with usage "disk size" gives size, a tab,
    // then "disk size (required)".
    out += f.name + "\t" + f.usage;
    if (!f.deprecated.empty()) out += " (DEPRECATED: " + f.deprecated + ")";
    if (f.required) out += " (required)";
    out += "\n";
  }
  return out;
}

}  // namespace cli::keyvalue
