// Bucket settings as the bucket commands take them from the command line:
// the three anonymous-access switches and one key=value spec per --grants,
// --cors or --encryption occurrence, each turned into its wire message.
//
//   auto grants = std::make_shared<flags::KeyValueSpecs<GrantSpec>>(&GrantSpec::Bind);
//   flags::KeyValueFlagSetVar(fs, grants, "grants", "...");
//   for (const auto& s : grants->specs()) *acl.add_grants() = s.value->ToProto();
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <google/protobuf/wrappers.pb.h>

#include "cli/pkg/keyvalue/flag_set.h"
#include "pkg/cmdline/flag.h"
#include "zarvok/cloud/storage/v1/bucket.pb.h"

namespace cli::public_::storage::bucketspec {

namespace st = ::zarvok::cloud::storage::v1;

// --public-read, --public-list and --public-config-read; absent until given.
struct AnonoymousAccessFlagsSpec {
  std::optional<google::protobuf::BoolValue> Read;
  std::optional<google::protobuf::BoolValue> List;
  std::optional<google::protobuf::BoolValue> ConfigRead;

  void BindFlags(pkg::cmdline::FlagSet& fs);
  // None of the three was given.
  bool IsEmpty() const;
  st::AnonymousAccessFlags ToProto() const;
};

struct GrantSpec {
  std::string ID;
  st::ACL::Grant::GrantType Type = st::ACL::Grant::GRANT_TYPE_UNSPECIFIED;
  st::ACL::Grant::Permission Permission = st::ACL::Grant::PERMISSION_UNSPECIFIED;

  static void Bind(GrantSpec& spec, keyvalue::FlagSet& fs) { spec.BindFlags(fs); }
  void BindFlags(keyvalue::FlagSet& fs);
  st::ACL::Grant ToProto() const;
};

struct CORSRuleSpec {
  std::string ID;
  std::vector<st::CorsRule::Method> AllowedMethods;
  std::vector<std::string> AllowedHeaders;
  std::vector<std::string> AllowedOrigins;
  std::vector<std::string> ExposeHeaders;
  int64_t MaxAgeSeconds = 0;

  static void Bind(CORSRuleSpec& spec, keyvalue::FlagSet& fs) { spec.BindFlags(fs); }
  void BindFlags(keyvalue::FlagSet& fs);
  // max_age_seconds only above 0.
  st::CorsRule ToProto() const;
};

struct EncryptionSpec {
  std::string KmsMasterKeyID;
  std::string SseAlgorithm;

  static void Bind(EncryptionSpec& spec, keyvalue::FlagSet& fs) { spec.BindFlags(fs); }
  void BindFlags(keyvalue::FlagSet& fs);
  // An empty algorithm becomes "aws:kms" first, in the spec itself.
  st::Encryption::EncryptionRule ToProto();
};

}  // namespace cli::public_::storage::bucketspec
