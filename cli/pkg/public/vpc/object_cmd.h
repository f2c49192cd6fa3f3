// Pieces the address, route-table and security-group commands share: one
// object named by a positional id-or-name or --id / --name with --async, the
// new-name, description and labels flags of an update, the mask of a list
// that a setting flag replaces and a clear switch empties, the network pair
// of a create with usages of its own, and the table of a kind in a network.
#pragma once

#include <google/protobuf/field_mask.pb.h>

#include <string>
#include <utility>
#include <vector>

#include "cli/pkg/config/config.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/framework/command.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/resolver/arg.h"
#include "cli/pkg/resourcecmd/pieces.h"

namespace cli::public_::vpc {

class OneObject {
 protected:
  // The object's --id and --name, then --async.
  void BindObject(pkg::cmdline::FlagSet& fs, const resolver::Description& desc, opwait::Syncer syncer);
  // The SDK and the configuration (the configuration first with
  // `config_first`, which decides whose error shows when both fail), then the
  // object resolved in one step.
  fendral::errors::Result<std::pair<sdk::SDK*, config::Config>> ResolveObject(const framework::Context& ctx,
                                                                              framework::Deps& deps,
                                                                              const framework::Args& args,
                                                                              bool config_first = false);

  std::shared_ptr<resolver::Arg> object_;
  opwait::Syncer syncer_;
};

// A list field that a repeatable flag replaces and a switch empties.
//   refused_when_given: the switch beside the setter is refused whenever it
//     is given, as false too; otherwise only when true.
struct ClearableList {
  const char* setter;  // "rule"
  const char* clear;   // "clear-rules"
  const char* path;    // "rule_specs"
  bool refused_when_given = false;
};

class UpdateCmd : protected OneObject {
 public:
  struct Usages {
    const char* new_name;
    const char* description;
    const char* labels;
  };

 protected:
  // The rows of --new-name, --description and --labels, followed by `more`.
  UpdateCmd(const Usages& usages, std::vector<resourcecmd::Field> more);

  // The object and --async, then the rows, which fill requests of `method`.
  void BindUpdate(pkg::cmdline::FlagSet& fs, const resolver::Description& desc, opwait::Syncer syncer,
                  const std::string& method);

  // The mask of the changed flags of the rows. The list setter and the
  // clear switch name the list's path; the switch given as false names
  // nothing, and beside a setter it is refused when true (or, with
  // `refused_when_given`, when given at all).
  fendral::errors::Result<google::protobuf::FieldMask> Mask(const ClearableList& list, bool clear, bool setter_given,
                                                            const google::protobuf::Message& request) const;
  // Mask paths by flag, for the self-check.
  std::vector<std::pair<std::string, std::string>> MaskUses(const ClearableList& list) const;

  // The rows' fields set into the request.
  fendral::errors::Error Fill(google::protobuf::Message& request) const { return rows_.Apply(request); }
  // The rows' request paths and value types, for the self-check.
  std::vector<std::string> Paths() const { return rows_.Paths(); }
  std::vector<resourcecmd::TypedField> Typed() const { return rows_.Typed(); }

  flags::MaskFlagSet mask_;

 private:
  resourcecmd::pieces::FieldValues rows_;
};

// The rows of a create's --description and --labels, with their usages;
// `more` follow them.
std::vector<resourcecmd::Field> CreateRows(const char* description, const char* labels,
                                           std::vector<resourcecmd::Field> more = {});
// A use of `method` that sets `fields` and the fields of `rows`.
resourcecmd::MethodUse UseWithRows(std::string method, std::vector<std::string> fields,
                                   const resourcecmd::pieces::FieldValues& rows);

// A copy of the network kind whose flags say what the network is to the
// object created.
const resolver::Description* NetworkPair(std::string id_usage, std::string name_usage);

// ID, NAME, DESCRIPTION and NETWORK-ID of lists of M, registered once.
template <class M>
void RegisterInNetworkTable() {
  encoder::MustRegisterTableEncoder<M>({
      {"ID", [](const M& m) { return m.id(); }},
      {"NAME", [](const M& m) { return m.name(); }},
      {"DESCRIPTION", [](const M& m) { return m.description(); }},
      {"NETWORK-ID", [](const M& m) { return m.network_id(); }},
  });
}

}  // namespace cli::public_::vpc
