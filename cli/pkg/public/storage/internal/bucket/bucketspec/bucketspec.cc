/*
 * Turns bucket settings typed on the command line into wire messages. BindFlags ties flags or
 * key=value properties to the fields of a spec, parsing fills those fields, and ToProto then
 * copies them into a new message. The flag sets hold addresses of the fields, so a spec must stay
 * in place until parsing is done. ToProto doesn't check the values; it only decides which ones are
 * sent.
 */
#include "cli/pkg/public/storage/internal/bucket/bucketspec/bucketspec.h"

#include "cli/pkg/flags/enum_flags.h"
#include "cli/pkg/flags/message_slot.h"
#include "cli/pkg/flags/optional_values.h"

namespace cli::public_::storage::bucketspec {

void AnonoymousAccessFlagsSpec::BindFlags(pkg::cmdline::FlagSet& fs) {
  flags::BoolWrapperVar(fs, flags::MessageSlot::Of(&Read), "public-read", nullptr, "Opens bucket for public read");
  flags::BoolWrapperVar(fs, flags::MessageSlot::Of(&List), "public-list", nullptr,
                        "Opens bucket for public listing");
  flags::BoolWrapperVar(fs, flags::MessageSlot::Of(&ConfigRead), "public-config-read", nullptr,
                        "Opens bucket for public config");
}

// Looks at presence, not value: --public-read=false counts as given, so update sends it and can
// switch public reading off.
bool AnonoymousAccessFlagsSpec::IsEmpty() const { return !Read && !List && !ConfigRead; }

// Copies only the switches that were given. With --public-read=false alone, read is present and
// holds false, while list and config_read stay unset.
st::AnonymousAccessFlags AnonoymousAccessFlagsSpec::ToProto() const {
  st::AnonymousAccessFlags out;
  if (Read) *out.mutable_read() = *Read;
  if (List) *out.mutable_list() = *List;
  if (ConfigRead) *out.mutable_config_read() = *ConfigRead;
  return out;
}

// No property is required here, so a grant may lack a type or a permission and then carries the
// unspecified value.
void GrantSpec::BindFlags(keyvalue::FlagSet& fs) {
  fs.StringVar(&ID, "grantee-id", "", "Sets grantee id used for grant type account");
  flags::EnumVar(fs, &Type, "grant-type", st::ACL::Grant::GRANT_TYPE_UNSPECIFIED, "Sets grant type");
  flags::EnumVar(fs, &Permission, "permission", st::ACL::Grant::PERMISSION_UNSPECIFIED,
                 "Sets permission for the grant");
}

st::ACL::Grant GrantSpec::ToProto() const {
  st::ACL::Grant out;
  out.set_permission(Permission);
  out.set_grant_type(Type);
  out.set_grantee_id(ID);
  return out;
}

void CORSRuleSpec::BindFlags(keyvalue::FlagSet& fs) {
  fs.StringVar(&ID, "id", "", "Id of the rule");
  fs.StringArrayVar(&AllowedHeaders, "allowed-headers", {}, "Sets allowed headers");
  fs.StringArrayVar(&AllowedOrigins, "allowed-origins", {}, "Sets allowed origins");
  fs.StringArrayVar(&ExposeHeaders, "expose-headers", {}, "Sets expose headers");
  fs.Int64Var(&MaxAgeSeconds, "max-age-seconds", 0, "Sets max age seconds header");
  flags::EnumListVar(fs, &AllowedMethods, "allowed-methods", std::vector<st::CorsRule::Method>{},
                     "Sets allowed methods");
}

// Lists keep the order in which they were typed, and empty ones add nothing to the message.
st::CorsRule CORSRuleSpec::ToProto() const {
  st::CorsRule out;
  out.set_id(ID);
  for (auto m : AllowedMethods) out.add_allowed_methods(m);
  for (const auto& h : AllowedHeaders) out.add_allowed_headers(h);
  for (const auto& o : AllowedOrigins) out.add_allowed_origins(o);
  for (const auto& h : ExposeHeaders) out.add_expose_headers(h);
  // The field is a wrapper, so leaving it unset differs from sending 0. A value of 0, typed or by
  // default, is not sent, and neither is a negative one.
  if (MaxAgeSeconds > 0) out.mutable_max_age_seconds()->set_value(MaxAgeSeconds);
  return out;
}

void EncryptionSpec::BindFlags(keyvalue::FlagSet& fs) {
  fs.StringVar(&KmsMasterKeyID, "key-id", "", "Encryption key id");
}

st::Encryption::EncryptionRule EncryptionSpec::ToProto() {
  // No property sets the algorithm, so rules from the command line get this default. A value put
  // in the field by other code is kept.
  if (SseAlgorithm.empty()) SseAlgorithm = "aws:kms";
  st::Encryption::EncryptionRule out;
  out.set_kms_master_key_id(KmsMasterKeyID);
  out.set_sse_algorithm(SseAlgorithm);
  return out;
}

}  // namespace cli::public_::storage::bucketspec
