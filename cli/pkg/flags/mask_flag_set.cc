/*
 * Turns the flags given on a command line into the field mask of an update request.
 * UpdateMaskFromFlags walks a table of flag names and paths, keeps the paths of the flags that
 * act, and checks the paths against the request's descriptor before it builds the mask. A flag
 * listed as a switch acts only when it is on; another acts once it is given.
 */
#include "cli/pkg/flags/mask_flag_set.h"

#include <algorithm>
#include <set>
#include <vector>

#include "api/pkg/pfmask/checker.h"
#include "cli/pkg/framework/clierrors/clierrors.h"

namespace cli::flags {

using fendral::errors::Error;
using fendral::errors::Result;
namespace clierrors = cli::framework::clierrors;

namespace {

// The paths come from a command's table and not from the user's input, so both failures are worded
// as internal errors.
Error CheckPaths(const std::vector<std::string>& paths, const google::protobuf::Descriptor* request) {
  auto checker = api::pfmask::NewUpdateMaskCheckerFactory(request);
  if (!checker.ok()) return clierrors::WithMessage(checker.error(), "oru internal error");
  if (Error err = checker->ValidatePaths(paths)) {
    return clierrors::WithMessage(err, "oru internal error: invalid field mask in update request");
  }
  return nullptr;
}

}  // namespace

bool SwitchOn(const pkg::cmdline::FlagSet& fs, std::string_view name) {
  const pkg::cmdline::Flag* flag = fs.Lookup(name);
  // A switch that is true only by default is not on: it must also have been given.
  return flag != nullptr && flag->changed && flag->value->String() == "true";
}

bool GivenFalse(const pkg::cmdline::FlagSet& fs, std::string_view name) {
  return fs.Changed(name) && !SwitchOn(fs, name);
}

bool FlagActs(const pkg::cmdline::FlagSet& fs, std::string_view name, const std::vector<std::string>& switches) {
  // A switch given as false stops here with false, although Changed reports it as given.
  if (std::find(switches.begin(), switches.end(), name) != switches.end()) return SwitchOn(fs, name);
  return fs.Changed(name);
}

bool MaskFlagSet::Changed(std::string_view name) const { return fs_->Changed(name); }

bool MaskFlagSet::Acts(std::string_view name) const { return FlagActs(*fs_, name, switches_); }

const Error& ErrNoFieldsToUpdate() {
  // Built on the first call and never freed, so the returned reference stays valid until the
  // process ends.
  static const Error* err = new Error(clierrors::New("no fields to update"));
  return *err;
}

Result<google::protobuf::FieldMask> MaskFlagSet::UpdateMaskFromFlags(const MaskTable& table,
                                                                    const google::protobuf::Message& request) const {
  return UpdateMaskFromFlags(table, request.GetDescriptor());
}

Result<google::protobuf::FieldMask> MaskFlagSet::UpdateMaskFromFlags(
    const MaskTable& table, const google::protobuf::Descriptor* request) const {
  // A set, so two flags that fill the same path add it once, and the mask comes out sorted.
  std::set<std::string> mask_paths;
  std::vector<std::string> to_check;
  for (const auto& [name, given_path] : table) {
    const pkg::cmdline::Flag* flag = fs_->Lookup(name);
    // A row whose flag this set does not declare is skipped, and its path is not checked either.
    if (!flag) continue;
    const std::string& path = given_path.empty() ? name : given_path;
    if (Acts(name)) mask_paths.insert(path);
    // Added whether or not the flag acts, so a bad path shows up even when another flag is the one
    // given.
    to_check.push_back(path);
  }
  // Comes before the path check: with no acting flag, a bad path in the table goes unreported
  // here.
  if (mask_paths.empty()) return ErrNoFieldsToUpdate();
  ORU_RETURN_IF_ERROR(CheckPaths(to_check, request));
  google::protobuf::FieldMask mask;
  for (const auto& path : mask_paths) mask.add_paths(path);
  return mask;
}

Error ValidateMaskTable(const MaskTable& table, const google::protobuf::Descriptor* request) {
  std::vector<std::string> paths;
  // Takes every row, with no flag set to narrow the table; an empty path stands for the flag's own
  // name.
  for (const auto& [name, path] : table) paths.push_back(path.empty() ? name : path);
  return CheckPaths(paths, request);
}

}  // namespace cli::flags
