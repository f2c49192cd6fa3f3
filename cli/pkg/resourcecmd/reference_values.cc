// References: flag pairs naming objects of other kinds, their ids into the request.
#include "cli/pkg/resourcecmd/reference_values.h"

#include "cli/pkg/flags/binding.h"
#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/resourcecmd/request_fields.h"

namespace cli::resourcecmd::pieces {

namespace gp = google::protobuf;

// Binds the flag pair of each reference and keeps the bound objects in flags_ at the same index as
// refs_. Resolvers and Apply pair the two by index, so this must run before them; clearing flags_
// first keeps the indexes aligned on a second call. Only a pointer to fs is kept, so fs must
// outlive the later reads.
void ReferenceValues::BindFlags(pkg::cmdline::FlagSet& fs) {
  flags::CommandLineFlags flags(fs);
  fs_ = &fs;
  flags_.clear();
  for (const Reference& ref : refs_) flags_.push_back(ref.description->BindFlag(flags));
}

std::vector<resolver::ResolverPtr> ReferenceValues::Resolvers(const config::Config& config) {
  std::vector<resolver::ResolverPtr> out;
  for (size_t i = 0; i < refs_.size(); ++i) {
    const Reference& ref = refs_[i];
    bool optional = ref.optional;
    // Such a reference stays optional only while neither flag of its pair was changed: with one of
    // them given the count is 1 and Optional() is left out.
    if (optional && ref.required_when_given && fs_ != nullptr) {
      const auto& names = ref.description->Args.Full;
      optional = flags::CountFlagsChanged(*fs_, {names.ID, names.Name}) == 0;
    }
    std::vector<resolver::Option> options;
    if (optional) options.push_back(resolver::Optional());
    out.push_back(flags_[i]->Resolver(config, options));
  }
  return out;
}

fendral::errors::Error ReferenceValues::PairRefusals() const {
  for (const auto& flag : flags_) ORU_RETURN_IF_ERROR(flag->PairRefusal());
  return nullptr;
}

void ReferenceValues::Apply(gp::Message& request) const {
  // An empty id is not skipped here; it is passed on to SetString like any other.
  for (size_t i = 0; i < refs_.size(); ++i) SetString(request, refs_[i].path, flags_[i]->ID());
}

std::vector<std::string> ReferenceValues::Paths() const {
  std::vector<std::string> paths;
  for (const Reference& ref : refs_) paths.push_back(ref.path);
  return paths;
}

}  // namespace cli::resourcecmd::pieces
