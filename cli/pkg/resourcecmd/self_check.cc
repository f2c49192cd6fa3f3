// The tree's self-check: every method a command calls, every request field it
// fills and every update-mask path it may send exist in the schemas.
#include <google/protobuf/descriptor.h>

#include "api/pkg/protoregistry/registry.h"
#include "cli/pkg/flags/mask_flag_set.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"

namespace cli::resourcecmd {

namespace {

namespace gp = google::protobuf;

void Collect(const framework::Command& cmd, const std::string& prefix, std::vector<TreeUse>& out) {
  const std::string path = prefix.empty() ? cmd.Name() : prefix + " " + cmd.Name();
  if (auto* described = dynamic_cast<const Described*>(cmd.bind_runner.get())) {
    for (auto& use : described->Uses()) out.push_back({path, std::move(use)});
  }
  for (const auto& child : cmd.sub_commands) Collect(child, path, out);
}

// A dotted path through singular message fields, the last one of any kind.
bool HasPath(const gp::Descriptor* type, const std::string& path) {
  size_t start = 0;
  while (type != nullptr) {
    size_t dot = path.find('.', start);
    const gp::FieldDescriptor* f =
        type->FindFieldByName(path.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (f == nullptr) return false;
    if (dot == std::string::npos) return true;
    if (f->is_repeated()) return false;
    type = f->message_type();
    start = dot + 1;
  }
  return false;
}

}  // namespace

std::vector<TreeUse> CollectUses(const framework::Command& root) {
  std::vector<TreeUse> out;
  Collect(root, "", out);
  return out;
}

std::vector<std::string> CheckUse(const MethodUse& use) {
  std::vector<std::string> problems;
  const gp::MethodDescriptor* method = api::protoregistry::FindMethodByName(use.method);
  if (method == nullptr) return {"no method " + use.method};
  for (const auto& f : use.request_fields) {
    if (!HasPath(method->input_type(), f)) problems.push_back(method->input_type()->full_name() + " has no field " + f);
  }
  for (const auto& f : use.reply_fields) {
    if (!HasPath(method->output_type(), f)) {
      problems.push_back(method->output_type()->full_name() + " has no field " + f);
    }
  }
  if (!use.mask.empty()) {
    flags::MaskTable table(use.mask.begin(), use.mask.end());
    if (auto err = flags::ValidateMaskTable(table, method->input_type())) {
      problems.push_back(use.method + " mask: " + err->Text());
    }
  }
  return problems;
}

}  // namespace cli::resourcecmd
