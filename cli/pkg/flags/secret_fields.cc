#include "cli/pkg/flags/secret_fields.h"

#include <google/protobuf/descriptor.h>

#include "pkg/logutil/hide_message.h"
#include "pkg/protofield/protofield.h"
#include "pkg/protoregistry/registry.h"

namespace cli::flags {

bool FillsSecret(std::string_view method, std::string_view path) {
  const google::protobuf::MethodDescriptor* m = pkg::protoregistry::FindMethodByName(method);
  return m != nullptr && pkg::logutil::BindsSecret(pkg::protofield::FieldAt(m->input_type(), path));
}

void MarkSecretFilling(pkg::cmdline::FlagSet& fs, std::string_view name, std::string_view method,
                       std::string_view path) {
  pkg::cmdline::Flag* flag = fs.Lookup(name);
  if (flag != nullptr && FillsSecret(method, path)) flag->secret = true;
}

}  // namespace cli::flags
