// --full, choosing the view a get or list asks for, and --file, the whole
// request of a create or update from a file.
#include "cli/pkg/resourcecmd/request_flags.h"

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/resourcecmd/request_fields.h"

namespace cli::resourcecmd::pieces {

void ViewFlag::BindFlags(pkg::cmdline::FlagSet& fs) {
  if (!view_.usage.empty()) fs.Bool(&full_, "full", "", false, view_.usage);
}

void ViewFlag::Apply(google::protobuf::Message& request) const {
  if (!view_.field.empty()) SetEnumByName(request, view_.field, full_ ? "FULL" : "BASIC");
}

void ViewFlag::Report(MethodUse& use) const {
  if (view_.field.empty()) return;
  use.request_fields.push_back(view_.field);
  use.typed_fields.emplace_back(view_.field, ValueType::kEnum);
}

void RequestFile::BindFlags(pkg::cmdline::FlagSet& fs) {
  if (usage_.empty()) return;
  fs_ = &fs;
  loader_.BindFlags(fs, usage_);
}

Error RequestFile::Load(google::protobuf::Message& request) const {
  for (const auto& flag : fs_->Ordered()) {
    if (flag->name != "file" && flag->changed) {
      return framework::clierrors::New("--file flag cannot be used in combination with other flags");
    }
  }
  return loader_.LoadRequest(&request);
}

}  // namespace cli::resourcecmd::pieces
