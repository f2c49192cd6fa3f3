// Update masks from the flags a user gave: an update command maps its flag
// names to request field paths and sends only the paths of the flags given.
//
//   mask_ = MaskFlagSet(fs);   // in BindFlags
//   ORU_ASSIGN_OR_RETURN(*req.mutable_update_mask(),
//                        mask_.UpdateMaskFromFlags({{"new-name", "name"}, {"labels", ""}}, req));
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <google/protobuf/field_mask.pb.h>
#include <google/protobuf/message.h>

#include "cli/pkg/flags/binding.h"
#include "fendral/errors/error.h"
#include "pkg/cmdline/flag.h"

namespace cli::flags {

// The user error "no fields to update"; compare by identity (fendral::errors::Is).
const fendral::errors::Error& ErrNoFieldsToUpdate();

// Flag name to field path; an empty path is the flag name itself.
using MaskTable = std::map<std::string, std::string>;

// A boolean flag given as false ("--x=false") is read one of three ways, as
// the command uses the flag:
//   - A value flag sets a field from its value: given false it sends false,
//     and its mask path counts like any given flag's. Nothing to declare.
//   - A presence switch makes the command act when given (set a fixed value,
//     empty a field, choose a status, purge, generate): given false it does
//     what leaving it out does, so it asks for nothing and adds no mask
//     path. Name it to MaskFlagSet and ask Acts, or ask SwitchOn.
//   - A rule over the given flags (at most one, exactly one, a flag that
//     needs another) counts every flag given, switches too, whatever their
//     value: the rules read Changed, the parser's mark.
// One switch can be read two ways at once: --clear-x counts as given in
// "maximum one of '--x' or '--clear-x'" and, given false, clears nothing.

// Whether the switch was given as true: whether a presence switch acts.
bool SwitchOn(const pkg::cmdline::FlagSet& fs, std::string_view name);
// Whether the switch was given, as false: a refusal that tells the user to
// give it says so.
bool GivenFalse(const pkg::cmdline::FlagSet& fs, std::string_view name);

// Whether the flag asks for its effect: a flag among `switches` only when
// given as true (SwitchOn), any other when given.
bool FlagActs(const pkg::cmdline::FlagSet& fs, std::string_view name, const std::vector<std::string>& switches);

// A command's flag set with the mask operation; it refers to the set, which
// must outlive it. Changed is the parser's mark, for the rules over the
// flags given; Acts and the mask read the command's presence switches, when
// it names them, only when given as true: one given as false adds no path.
//
//   mask_ = MaskFlagSet(fs, {"clear-targets"});
//   ORU_RETURN_IF_ERROR(MaxOneFlagChanged(mask_, {"target", "clear-targets"}));  // --clear-targets=false counts
//   if (mask_.Acts("clear-targets")) request.clear_targets();                     // and clears nothing
class MaskFlagSet : public FlagSet {
 public:
  MaskFlagSet() = default;
  explicit MaskFlagSet(pkg::cmdline::FlagSet& fs, std::vector<std::string> switches = {})
      : fs_(&fs), switches_(std::move(switches)) {}

  pkg::cmdline::FlagSet& flags() const { return *fs_; }
  pkg::cmdline::FlagSet* operator->() const { return fs_; }
  // Whether the flag was given, whatever its value.
  bool Changed(std::string_view name) const override;
  // Whether the flag asks for its effect (FlagActs over the switches).
  bool Acts(std::string_view name) const;

  // The sorted paths of the table's flags that act (Acts), after
  // every path of a flag the command defines was checked against the request's
  // schema. Entries of flags the command does not define are skipped.
  fendral::errors::Result<google::protobuf::FieldMask> UpdateMaskFromFlags(
      const MaskTable& table, const google::protobuf::Message& request) const;
  fendral::errors::Result<google::protobuf::FieldMask> UpdateMaskFromFlags(
      const MaskTable& table, const google::protobuf::Descriptor* request) const;

 private:
  pkg::cmdline::FlagSet* fs_ = nullptr;
  std::vector<std::string> switches_;
};

// Checks every path of a table against a request type, whatever flags exist:
// for a sweep over all update commands.
fendral::errors::Error ValidateMaskTable(const MaskTable& table, const google::protobuf::Descriptor* request);

}  // namespace cli::flags
