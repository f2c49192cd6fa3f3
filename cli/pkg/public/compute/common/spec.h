// What the key=value specifications of instance commands (disks, filesystems,
// local disks) share: the flag set they declare their keys on, which is
// either one occurrence of a key=value flag or a command's own flag set, and
// the result of a parse, a request message with the resolvers that fill its
// ids.
//
//   diskspec::AttachDisk disk;
//   disk.BindFlags(common::SpecFlags(kv_flag_set));   // or SpecFlags(cmd_flags)
//   ORU_ASSIGN_OR_RETURN(auto parsed, disk.Parse(config.FolderID));
//   ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, sdk, parsed.resolvers));
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/pkg/flags/binding.h"
#include "cli/pkg/keyvalue/flag_set.h"
#include "cli/pkg/resolver/combinators.h"
#include "fendral/errors/error.h"
#include "pkg/cmdline/flag.h"

namespace cli::public_::compute::common {

// The operations a specification binds its keys through. Var, StringVar and
// Changed come from the shared binder interfaces, so byte-size and
// enumeration binders and the flag-group rules take it as it is.
class SpecFlagSet : public flags::SetVar, public flags::SetStringVar, public flags::FlagSet {
 public:
  virtual void BoolVar(bool* target, std::string_view name, bool def, std::string_view usage) = 0;
  virtual void Int64Var(int64_t* target, std::string_view name, int64_t def, std::string_view usage) = 0;
  // An undeclared name is an error.
  virtual fendral::errors::Error MarkHidden(std::string_view name) = 0;
};

// Marks a key the set declared hidden; a name it does not know aborts (a
// programming error).
void MustMarkHidden(SpecFlagSet& fs, std::string_view name);

// The properties of one key=value occurrence; keeps the set alive.
std::shared_ptr<SpecFlagSet> SpecFlags(std::shared_ptr<keyvalue::FlagSet> fs);
// A command's own flags: every key becomes a flag of the same name. The set
// must outlive the result.
std::shared_ptr<SpecFlagSet> SpecFlags(pkg::cmdline::FlagSet& fs);

// One parsed specification. The resolvers write the ids they find straight
// into fields of `spec`, so the message must stay where it is (hand it over
// with set_allocated_/AddAllocated, or copy it after the resolution).
template <class M>
struct ParsedSpec {
  std::unique_ptr<M> spec;
  std::vector<resolver::ResolverPtr> resolvers;
};

// The specifications of all uses of one flag, and all their resolvers, in
// command-line order.
template <class M>
struct ParsedSpecs {
  std::vector<std::unique_ptr<M>> specs;
  std::vector<resolver::ResolverPtr> resolvers;
};

// The user error of a failed specification of --<flag>: its first message
// after "flag --<flag>:" and a blank, the further ones unchanged.
fendral::errors::Error SpecFlagError(std::string_view flag, const fendral::errors::Error& err);

// Appends one parsed use of --<flag>, or returns its error as SpecFlagError.
//
//   for (const auto& disk : disks) {
//     ORU_RETURN_IF_ERROR(common::AppendParsed("create-disk", disk->Parse(folder_id), parsed));
//   }
template <class M>
fendral::errors::Error AppendParsed(std::string_view flag, fendral::errors::Result<ParsedSpec<M>> result,
                                    ParsedSpecs<M>& into) {
  if (!result.ok()) return SpecFlagError(flag, result.error());
  into.specs.push_back(std::move(result->spec));
  for (auto& r : result->resolvers) into.resolvers.push_back(std::move(r));
  return nullptr;
}

}  // namespace cli::public_::compute::common
