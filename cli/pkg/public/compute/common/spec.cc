#include "cli/pkg/public/compute/common/spec.h"

#include <cstdio>
#include <cstdlib>

#include "cli/pkg/framework/clierrors/clierrors.h"

namespace cli::public_::compute::common {

namespace {

class KeyValueSpecFlagSet : public SpecFlagSet {
 public:
  explicit KeyValueSpecFlagSet(std::shared_ptr<keyvalue::FlagSet> fs) : fs_(std::move(fs)) {}

  void Var(std::shared_ptr<pkg::cmdline::FlagValue> value, std::string_view name, std::string_view usage) override {
    fs_->Var(std::move(value), name, usage);
  }
  void StringVar(std::string* target, std::string_view name, std::string def, std::string_view usage) override {
    fs_->StringVar(target, name, std::move(def), usage);
  }
  void BoolVar(bool* target, std::string_view name, bool def, std::string_view usage) override {
    fs_->BoolVar(target, name, def, usage);
  }
  void Int64Var(int64_t* target, std::string_view name, int64_t def, std::string_view usage) override {
    fs_->Int64Var(target, name, def, usage);
  }
  fendral::errors::Error MarkHidden(std::string_view name) override { return fs_->MarkHidden(name); }
  bool Changed(std::string_view name) const override { return fs_->Changed(name); }

 private:
  std::shared_ptr<keyvalue::FlagSet> fs_;
};

class CommandSpecFlagSet : public SpecFlagSet {
 public:
  explicit CommandSpecFlagSet(pkg::cmdline::FlagSet& fs) : fs_(&fs) {}

  void Var(std::shared_ptr<pkg::cmdline::FlagValue> value, std::string_view name, std::string_view usage) override {
    fs_->Var(std::move(value), name, "", usage);
  }
  // A key's value is text, as it is inside a spec.
  void StringVar(std::string* target, std::string_view name, std::string def, std::string_view usage) override {
    pkg::cmdline::MarkText(*fs_->String(target, name, "", std::move(def), usage));
  }
  void BoolVar(bool* target, std::string_view name, bool def, std::string_view usage) override {
    fs_->Bool(target, name, "", def, usage);
  }
  void Int64Var(int64_t* target, std::string_view name, int64_t def, std::string_view usage) override {
    fs_->Int64(target, name, "", def, usage);
  }
  fendral::errors::Error MarkHidden(std::string_view name) override { return fs_->MarkHidden(name); }
  bool Changed(std::string_view name) const override { return fs_->Changed(name); }

 private:
  pkg::cmdline::FlagSet* fs_;
};

}  // namespace

void MustMarkHidden(SpecFlagSet& fs, std::string_view name) {
  if (fendral::errors::Error err = fs.MarkHidden(name)) {
    std::fprintf(stderr, "%s\n", err->Text().c_str());
    std::abort();
  }
}

fendral::errors::Error SpecFlagError(std::string_view flag, const fendral::errors::Error& err) {
  return framework::clierrors::AddToMessage(err, "flag --{}:", flag);
}

std::shared_ptr<SpecFlagSet> SpecFlags(std::shared_ptr<keyvalue::FlagSet> fs) {
  return std::make_shared<KeyValueSpecFlagSet>(std::move(fs));
}

std::shared_ptr<SpecFlagSet> SpecFlags(pkg::cmdline::FlagSet& fs) { return std::make_shared<CommandSpecFlagSet>(fs); }

}  // namespace cli::public_::compute::common
