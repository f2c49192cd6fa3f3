// The property set of one key=value spec ("size=10,type=ssd,auto-delete"):
// the owner declares typed properties bound to its own variables, and Parse
// reads one spec text into them.
//
//   keyvalue::FlagSet fs;
//   fs.Int64Var(&disk.size, "size", 0, "Disk size in GB.");
//   fs.BoolVar(&disk.auto_delete, "auto-delete", false, "Delete with the instance.");
//   ORU_RETURN_IF_ERROR(fs.Parse("size=10,auto-delete"));
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/pkg/flags/binding.h"
#include "cli/pkg/keyvalue/values.h"
#include "pkg/cmdline/flag.h"

namespace cli::keyvalue {

// One property.
struct Flag {
  std::string name;  // compared exactly
  std::string usage;
  std::shared_ptr<pkg::cmdline::FlagValue> value;
  std::string deprecated;  // shown in the usage line only
  bool changed = false;    // the spec named it and every value was accepted
  bool hidden = false;     // left out of the usage lines
  bool required = false;   // Parse fails when the spec does not name it
  bool secret = false;     // its value never reaches a log or an error message
  // Its value's rule sees the default too when the spec does not name it
  // (RuledStringVar with `absent_too`).
  bool ruled_when_absent = false;
};

// The rule of a text property that takes only some values (one of a few
// words): none for a value it takes, else the refusal in the rule's own
// words, which the spec's parse, and the command line's, give as it stands.
using ValueRule = std::function<fendral::errors::Error(const std::string& value)>;

// It also serves as a binding target of the shared flag binders (SetVar,
// SetStringVar) and as a flag set of the group rules (Changed).
class FlagSet : public flags::SetVar, public flags::SetStringVar, public flags::FlagSet {
 public:
  FlagSet() = default;
  FlagSet(const FlagSet&) = delete;
  FlagSet& operator=(const FlagSet&) = delete;

  // Each writes the default into the target at once and adds the property.
  void BoolVar(bool* target, std::string_view name, bool def, std::string_view usage);
  void BytesBase64Var(std::string* target, std::string_view name, std::string def, std::string_view usage);
  void DurationVar(std::chrono::nanoseconds* target, std::string_view name, std::chrono::nanoseconds def,
                   std::string_view usage);
  void Float32Var(float* target, std::string_view name, float def, std::string_view usage);
  void Float64Var(double* target, std::string_view name, double def, std::string_view usage);
  void Int32Var(int32_t* target, std::string_view name, int32_t def, std::string_view usage);
  void Int64Var(int64_t* target, std::string_view name, int64_t def, std::string_view usage);
  void StringVar(std::string* target, std::string_view name, std::string def, std::string_view usage) override;
  void StringArrayVar(std::vector<std::string>* target, std::string_view name, std::vector<std::string> def,
                      std::string_view usage);
  // A text property whose value `rule` checks as the spec is parsed; with
  // `absent_too` a spec that does not name it is checked with `def` (a key
  // that every spec must give, refused in the rule's words).
  void RuledStringVar(std::string* target, std::string_view name, std::string def, std::string_view usage,
                      ValueRule rule, bool absent_too = false);
  void Uint32Var(uint32_t* target, std::string_view name, uint32_t def, std::string_view usage);
  void Uint64Var(uint64_t* target, std::string_view name, uint64_t def, std::string_view usage);
  // A value of the caller's; it may also implement NoValue.
  void Var(std::shared_ptr<pkg::cmdline::FlagValue> value, std::string_view name, std::string_view usage) override;
  // Aborts on a name already declared (a programming error).
  void AddFlag(Flag flag);

  Flag* Lookup(std::string_view name);
  const Flag* Lookup(std::string_view name) const;
  bool Changed(std::string_view name) const override;
  fendral::errors::Error MarkRequired(std::string_view name);
  fendral::errors::Error MarkHidden(std::string_view name);
  // Declares the property's value a secret.
  fendral::errors::Error MarkSecret(std::string_view name);
  bool HasSecrets() const;
  // Every property in declaration order, hidden ones included.
  void VisitAll(const std::function<void(const Flag&)>& fn) const;

  int CountFlagsChanged(const std::vector<std::string>& names) const;
  // User errors naming the properties in double quotes: "maximum one of \"a\"
  // or \"b\" should be set", "exactly one of \"a\" or \"b\" should be set".
  fendral::errors::Error MaxOneFlagChanged(const std::vector<std::string>& names) const;
  fendral::errors::Error ExactlyOneFlagChanged(const std::vector<std::string>& names) const;

  // Reads one spec into the properties. What was set before a failure stays set.
  fendral::errors::Error Parse(std::string_view spec);
  // One line per visible property: name, tab, usage, notes, line feed.
  std::string Usage() const;

 private:
  std::vector<Flag> flags_;
  std::map<std::string, size_t, std::less<>> by_name_;
};

}  // namespace cli::keyvalue
