// A repeatable command-line flag whose every occurrence is one key=value spec
// and yields one object ("--disk size=10,type=ssd --disk size=20").
//
//   auto disks = std::make_shared<KeyValueSpecs<DiskSpec>>([](DiskSpec& d, keyvalue::FlagSet& fs) {
//     fs.Int64Var(&d.size, "size", 0, "Disk size in GB.");
//   });
//   KeyValueFlagSetVar(fs, disks, "disk", "Attach a disk.");
//   ...  for (const auto& spec : disks->specs()) Use(*spec.value);
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/pkg/keyvalue/flag_set.h"
#include "pkg/cmdline/flag.h"

namespace cli::flags {

// The owner of a spec flag.
class KeyValueCallback {
 public:
  virtual ~KeyValueCallback() = default;
  // Declares one spec's properties on `fs`, bound to a fresh target object;
  // the owner may keep `fs` to ask Changed later.
  virtual void BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) = 0;
  // The spec bound last was just parsed (also after a failed parse).
  virtual void FlagsParsed() = 0;
  // What the specs parsed tell together or by a rule of the owner's (a key
  // that needs another, a value the uses share): run as a check of the
  // command's flag set (pkg::cmdline::FlagSet::AddCheck), once the line is
  // parsed and before the command reads or sends anything.
  virtual fendral::errors::Error Check() const { return nullptr; }
};

// One property as help and the command tree show it.
struct KeyValueKey {
  std::string name;
  std::string type;
  std::string usage;
  bool hidden = false;
  bool required = false;
};

class KeyValueFlagSetValue : public pkg::cmdline::FlagValue {
 public:
  explicit KeyValueFlagSetValue(std::shared_ptr<KeyValueCallback> callback);

  // Parses one occurrence, then hands a fresh property set to the owner.
  fendral::errors::Error Set(const std::string& text) override;
  std::string String() const override { return ""; }
  std::string Type() const override { return "PROPERTY=VALUE[,PROPERTY=VALUE...]"; }
  // The texts of the spec's properties, each as its own value gives them.
  std::vector<std::string> GivenTexts(const std::string& text) const override;

  // The set the next occurrence is parsed into.
  const keyvalue::FlagSet& FlagSet() const { return *fs_; }
  // Its properties in declaration order, hidden ones included.
  std::vector<KeyValueKey> Keys() const;

 private:
  friend void KeyValueFlagSetVar(pkg::cmdline::FlagSet&, std::shared_ptr<KeyValueCallback>, std::string_view,
                                 std::string_view);

  std::shared_ptr<KeyValueCallback> callback_;
  std::shared_ptr<keyvalue::FlagSet> fs_;
  // The flag this value is bound to: when it is secret as a whole, every
  // property is.
  const pkg::cmdline::Flag* flag_ = nullptr;
};

// Registers the spec flag under `name`; its help is the usage, then
// "Possible property names:" and one line per visible property. A spec with
// a secret property makes the flag secret (Flag::secret) as a whole. The
// callback's Check is added to `fs`'s checks.
void KeyValueFlagSetVar(pkg::cmdline::FlagSet& fs, std::shared_ptr<KeyValueCallback> callback, std::string_view name,
                        std::string_view usage);

// A callback that collects one T per occurrence, with the property set it was
// parsed into, in command-line order. The properties are declared by the
// binder given, or, without one, by T itself through BindFlags(set), which
// may keep the set to ask Changed later.
template <class T>
class KeyValueSpecs : public KeyValueCallback {
 public:
  using Binder = std::function<void(T&, keyvalue::FlagSet&)>;

  struct Spec {
    std::unique_ptr<T> value;
    std::shared_ptr<keyvalue::FlagSet> properties;
  };

  explicit KeyValueSpecs(Binder bind)
      : bind_([bind = std::move(bind)](T& value, const std::shared_ptr<keyvalue::FlagSet>& fs) { bind(value, *fs); }) {}
  KeyValueSpecs() : bind_([](T& value, const std::shared_ptr<keyvalue::FlagSet>& fs) { value.BindFlags(fs); }) {}

  void BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) override {
    current_ = std::make_unique<T>();
    current_fs_ = fs;
    bind_(*current_, fs);
  }
  void FlagsParsed() override { specs_.push_back({std::move(current_), std::move(current_fs_)}); }

  const std::vector<Spec>& specs() const { return specs_; }

 private:
  std::function<void(T&, const std::shared_ptr<keyvalue::FlagSet>&)> bind_;
  std::unique_ptr<T> current_;
  std::shared_ptr<keyvalue::FlagSet> current_fs_;
  std::vector<Spec> specs_;
};

}  // namespace cli::flags
