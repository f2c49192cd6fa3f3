/*
 * Ties a flag's secrecy to the request field its value fills, by storing on the flag a question
 * that searches the schemas when it is called.
 */
#include "cli/pkg/flags/secret_fields.h"

#include <google/protobuf/descriptor.h>

#include "pkg/logutil/hide_message.h"
#include "pkg/protofield/protofield.h"
#include "pkg/protoregistry/registry.h"

namespace cli::flags {

bool FillsSecret(std::string_view method, std::string_view path) {
  const google::protobuf::MethodDescriptor* m = pkg::protoregistry::FindMethodByName(method);
  // The null test must come first, since the path is resolved from the method's input type.
  return m != nullptr && pkg::logutil::BindsSecret(pkg::protofield::FieldAt(m->input_type(), path));
}

void MarkSecretFilling(pkg::cmdline::Flag& flag, std::string method, std::string path) {
  // The closure owns both strings, because it runs after this call has returned.
  flag.secret_when = [method = std::move(method), path = std::move(path)] { return FillsSecret(method, path); };
}

void MarkSecretFilling(pkg::cmdline::FlagSet& fs, std::string_view name, std::string method, std::string path) {
  if (pkg::cmdline::Flag* flag = fs.Lookup(name)) MarkSecretFilling(*flag, std::move(method), std::move(path));
}

}  // namespace cli::flags
