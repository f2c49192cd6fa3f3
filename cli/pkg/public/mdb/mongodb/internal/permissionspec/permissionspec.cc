/*
 * Lets one Spec fill itself from either kind of flag set and then writes it into a protobuf
 * message. BindFlags sees only the abstract FlagSet; CommandLine and KeyValue forward its calls to
 * the real set they refer to. Permission runs after parsing, once the bound fields hold their
 * values.
 */
#include "cli/pkg/public/mdb/mongodb/internal/permissionspec/permissionspec.h"

#include <google/protobuf/descriptor.h>

#include "cli/pkg/framework/clierrors/clierrors.h"

namespace cli::public_::mdb::mongodb::permissionspec {

namespace gp = google::protobuf;

void CommandLine::StringVar(std::string* target, std::string_view name, std::string def, std::string_view usage) {
  fs_.String(target, name, "", std::move(def), usage);
}
void CommandLine::StringArrayVar(std::vector<std::string>* target, std::string_view name, std::vector<std::string> def,
                                 std::string_view usage) {
  fs_.StringArray(target, name, "", std::move(def), usage);
}
void KeyValue::StringVar(std::string* target, std::string_view name, std::string def, std::string_view usage) {
  fs_.StringVar(target, name, std::move(def), usage);
}
void KeyValue::StringArrayVar(std::vector<std::string>* target, std::string_view name, std::vector<std::string> def,
                              std::string_view usage) {
  fs_.StringArrayVar(target, name, std::move(def), usage);
}

void Spec::BindFlags(FlagSet& fs) {
  // The set receives the addresses of this Spec's own fields, so the Spec must stay in place until
  // parsing is over.
  fs.StringVar(&DatabaseName, "database", "", "Name of the database that the permission grants access to.");
  fs.StringArrayVar(&Roles, "role", {}, "Role in the database to assign to the user. Can be specified multiple times.");
}

fendral::errors::Error Spec::Permission(gp::Message& out) const {
  // Checked before anything is written, so `out` is untouched on this error.
  if (DatabaseName.empty()) return framework::clierrors::New("'database' is empty");
  const gp::Reflection* r = out.GetReflection();
  r->SetString(&out, out.GetDescriptor()->FindFieldByName("database_name"), DatabaseName);
  const gp::FieldDescriptor* roles = out.GetDescriptor()->FindFieldByName("roles");
  // AddString appends: roles already in `out` stay, repeated ones are kept, and an empty list adds
  // nothing.
  for (const auto& role : Roles) r->AddString(&out, roles, role);
  return nullptr;
}

}  // namespace cli::public_::mdb::mongodb::permissionspec
