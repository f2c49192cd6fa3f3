// The extras that only check flags: Conflicting, Required, MustBeGiven and
// NeededWith.
#include "cli/pkg/resourcecmd/extra.h"

#include <fmt/format.h>
#include <google/protobuf/message.h>

#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "pkg/cmdline/flag.h"

namespace cli::resourcecmd {

namespace {

namespace gp = google::protobuf;

// An extra that only checks the flags before anything runs: it sets no
// field of the request.
class FlagCheck : public Extra {
 public:
  // Only the pointer is stored, so the flag set must outlive this object and BindFlags must run
  // before a check. The flags themselves are looked up when the check runs, so they may be bound
  // after this extra.
  void BindFlags(pkg::cmdline::FlagSet& fs) override { fs_ = &fs; }
  fendral::errors::Error Apply(const framework::Context&, framework::Deps&, sdk::SDK&, const config::Config&,
                               gp::Message&) override {
    return {};
  }
  std::vector<std::string> Paths() const override { return {}; }

 protected:
  pkg::cmdline::FlagSet* fs_ = nullptr;
};

// The message names the flags in the order given to the constructor, not the order typed.
class ConflictingFlags : public FlagCheck {
 public:
  ConflictingFlags(std::string a, std::string b, Refusal refusal)
      : a_(std::move(a)), b_(std::move(b)), refusal_(refusal) {}
  fendral::errors::Error Before() override {
    if (!Used(a_) || !Used(b_)) return {};
    std::string message = fmt::format("can't use --{} and --{} flags together", a_, b_);
    if (refusal_ == Refusal::kPlainError) return fendral::errors::Plain(std::move(message));
    return framework::clierrors::New(std::move(message));
  }

 private:
  // Given, and for a switch given as true: --x=false beside --no-x asks for
  // nothing contrary.
  bool Used(const std::string& name) const {
    // A flag that is not a boolean counts as soon as it is given, even with an empty value. The
    // null test keeps an unbound name from being dereferenced.
    const pkg::cmdline::Flag* flag = fs_->Lookup(name);
    if (flag != nullptr && flag->value->Type() == "bool") return flags::SwitchOn(*fs_, name);
    return fs_->Changed(name);
  }

  std::string a_, b_;
  Refusal refusal_;
};

// Judges the value and not whether the flag was typed, so a default that is not empty satisfies
// it.
class RequiredFlag : public FlagCheck {
 public:
  RequiredFlag(std::string flag, std::string message) : flag_(std::move(flag)), message_(std::move(message)) {}
  fendral::errors::Error Before() override {
    const pkg::cmdline::Flag* flag = fs_->Lookup(flag_);
    const std::string value = flag == nullptr ? "" : flag->value->String();
    // "[]" is the text of a list flag with no elements. An unbound flag was turned into "" above
    // and is refused too.
    if (value.empty() || value == "[]") return framework::clierrors::New(message_);
    return {};
  }

 private:
  std::string flag_, message_;
};

// The check sits in Apply and not in Before, so a failed lookup of the object is reported ahead of
// a missing flag. The flags are tested in list order and the first one missing ends the command.
class GivenFlags : public FlagCheck {
 public:
  explicit GivenFlags(std::vector<std::string> flags) : flags_(std::move(flags)) {}
  fendral::errors::Error Apply(const framework::Context&, framework::Deps&, sdk::SDK&, const config::Config&,
                               gp::Message&) override {
    for (const std::string& flag : flags_) ORU_RETURN_IF_ERROR(flags::FlagMustBeChanged(*fs_, flag));
    return {};
  }

 private:
  std::vector<std::string> flags_;
};

// Runs in Before, so a dependent flag given alone is refused before any lookup or call.
class NeededFlags : public FlagCheck {
 public:
  NeededFlags(std::vector<std::string> builders, std::vector<std::string> dependents)
      : builders_(std::move(builders)), dependents_(std::move(dependents)) {}
  fendral::errors::Error Before() override { return flags::NeededWith(*fs_, builders_, dependents_); }

 private:
  std::vector<std::string> builders_, dependents_;
};

}  // namespace

// Keeps the order of the extras and of the names within each, without removing duplicates.
std::vector<std::string> ExtraSwitches(const std::vector<std::shared_ptr<Extra>>& extras) {
  std::vector<std::string> out;
  for (const auto& extra : extras) {
    // Switches() returns by value and the loop keeps that temporary alive, so moving the names out
    // leaves the extra itself untouched.
    for (auto& name : extra->Switches()) out.push_back(std::move(name));
  }
  return out;
}

std::shared_ptr<Extra> Conflicting(std::string a, std::string b, Refusal refusal) {
  return std::make_shared<ConflictingFlags>(std::move(a), std::move(b), refusal);
}

std::shared_ptr<Extra> Required(std::string flag, std::string message) {
  return std::make_shared<RequiredFlag>(std::move(flag), std::move(message));
}

std::shared_ptr<Extra> MustBeGiven(std::vector<std::string> flags) {
  return std::make_shared<GivenFlags>(std::move(flags));
}

std::shared_ptr<Extra> NeededWith(std::vector<std::string> builders, std::vector<std::string> dependents) {
  return std::make_shared<NeededFlags>(std::move(builders), std::move(dependents));
}

}  // namespace cli::resourcecmd
