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

// Whether the switch was given as true. A switch (a boolean flag that asks for
// something only when true: empty a field, activate, turn TLS off) counts only
// then: given as false it asks for nothing, as if left out.
bool SwitchOn(const pkg::cmdline::FlagSet& fs, std::string_view name);

// Whether the flag was given, a flag among `switches` only as true.
bool CountsAsGiven(const pkg::cmdline::FlagSet& fs, std::string_view name, const std::vector<std::string>& switches);

// A command's flag set with the mask operation; it refers to the set, which
// must outlive it. The command's switches, when it names them, count as given
// only when given as true (SwitchOn): one given as false adds no path and
// counts in no rule over the flags given. A boolean flag whose value is sent
// (false included) is no switch.
//
//   mask_ = MaskFlagSet(fs, {"clear-targets"});
//   ORU_RETURN_IF_ERROR(MaxOneFlagChanged(mask_, {"target", "clear-targets"}));
class MaskFlagSet : public FlagSet {
 public:
  MaskFlagSet() = default;
  explicit MaskFlagSet(pkg::cmdline::FlagSet& fs, std::vector<std::string> switches = {})
      : fs_(&fs), switches_(std::move(switches)) {}

  pkg::cmdline::FlagSet& flags() const { return *fs_; }
  pkg::cmdline::FlagSet* operator->() const { return fs_; }
  bool Changed(std::string_view name) const override;

  // The sorted paths of the table's flags given on the command line, after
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
