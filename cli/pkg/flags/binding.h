// The small interfaces through which one binding function registers a value
// on either a command's flag set or a key=value spec's property set:
//
//   cli::flags::CommandLineFlags flags(fs);   // around a pkg::cmdline::FlagSet
//   cli::flags::StrictByteSizeVar(flags, &opts.size, "size", 0, "Disk size.");
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "pkg/cmdline/flag.h"

namespace cli::flags {

// Registers a flag value under a long name (no one-letter form).
class SetVar {
 public:
  virtual ~SetVar() = default;
  virtual void Var(std::shared_ptr<pkg::cmdline::FlagValue> value, std::string_view name,
                   std::string_view usage) = 0;
};

// Registers a plain string flag bound to the caller's variable.
class SetStringVar {
 public:
  virtual ~SetStringVar() = default;
  virtual void StringVar(std::string* target, std::string_view name, std::string def, std::string_view usage) = 0;
  // The same for a value that is text (a name, an id): where a value that is
  // not UTF-8 can reach it, it is refused as it is set. A spec's text is
  // UTF-8 already.
  virtual void TextVar(std::string* target, std::string_view name, std::string def, std::string_view usage) {
    StringVar(target, name, std::move(def), usage);
  }
};

// What the flag-group rules read: whether the user gave a flag. False for a
// name the set does not know.
class FlagSet {
 public:
  virtual ~FlagSet() = default;
  virtual bool Changed(std::string_view name) const = 0;
};

// A command's flag set seen through the three interfaces. It refers to the
// set, which must outlive it.
class CommandLineFlags : public SetVar, public SetStringVar, public FlagSet {
 public:
  explicit CommandLineFlags(pkg::cmdline::FlagSet& fs) : fs_(&fs) {}

  void Var(std::shared_ptr<pkg::cmdline::FlagValue> value, std::string_view name, std::string_view usage) override {
    fs_->Var(std::move(value), name, "", usage);
  }
  void StringVar(std::string* target, std::string_view name, std::string def, std::string_view usage) override {
    fs_->String(target, name, "", std::move(def), usage);
  }
  void TextVar(std::string* target, std::string_view name, std::string def, std::string_view usage) override {
    pkg::cmdline::MarkText(*fs_->String(target, name, "", std::move(def), usage));
  }
  bool Changed(std::string_view name) const override { return fs_->Changed(name); }

  pkg::cmdline::FlagSet& flags() const { return *fs_; }

 private:
  pkg::cmdline::FlagSet* fs_;
};

}  // namespace cli::flags
