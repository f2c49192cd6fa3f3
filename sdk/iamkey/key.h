// The authorised key of a service or user account as the user keeps it: a key
// file holding the key's id, its account, both PEM halves and a few details.
//
//   ORU_ASSIGN_OR_RETURN(sdk::iamkey::Key key, sdk::iamkey::ReadFromJSONFile("key.json"));
//   ORU_RETURN_IF_ERROR(sdk::iamkey::WriteToJSONFile("copy.json", key));
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fendral/errors/error.h"
#include "pkg/protojson/document.h"

namespace google::protobuf {
class Message;
}

namespace sdk::iamkey {

// The values of the IAM key algorithm enumeration; other numbers may be read
// from a file and are kept as they are.
inline constexpr int32_t kAlgorithmUnspecified = 0;
inline constexpr int32_t kRsa2048 = 1;
inline constexpr int32_t kRsa4096 = 2;

// The name of an algorithm value ("RSA_2048"), or empty for an unknown number.
std::string_view AlgorithmName(int32_t value);

// Whether a key holds a secret (a member the logs mask: its private half), so
// that what a reader quotes of a text given where a key belongs is hidden.
bool HoldsSecret();

// Which member of the key's `subject` oneof is set.
enum class SubjectKind { kNone, kUserAccount, kServiceAccount };

// A point in time as the key's `created_at` holds it: seconds since the Unix
// epoch and the nanoseconds past them.
struct KeyTime {
  int64_t seconds = 0;
  int32_t nanos = 0;
  bool operator==(const KeyTime&) const = default;
};

struct Key {
  std::string id;
  // The oneof `subject`: `user_account_id` or `service_account_id`, or none.
  // A member may be set to the empty string; it still counts as set.
  SubjectKind subject = SubjectKind::kNone;
  std::string subject_id;
  std::optional<KeyTime> created_at;
  std::string description;
  int32_t key_algorithm = kAlgorithmUnspecified;
  std::string public_key;
  std::string private_key;

  const std::string& GetId() const { return id; }
  std::string GetUserAccountId() const { return subject == SubjectKind::kUserAccount ? subject_id : ""; }
  std::string GetServiceAccountId() const { return subject == SubjectKind::kServiceAccount ? subject_id : ""; }

  bool operator==(const Key& other) const;
};

// The subject as the key checks' messages show it: "<nil>" when unset, else
// its kind and its id in double quotes (`service account "sa-1"`, `user
// account "u1"`).
std::string DescribeSubject(const Key& key);

// One member of the key file form: its proto name and its value, a JSON
// string unless `is_number` (an algorithm number without a name).
struct KeyMember {
  std::string_view name;
  std::string value;
  bool is_number = false;
};

// The set members in field order; an error for a text that is not UTF-8.
fendral::errors::Result<std::vector<KeyMember>> Members(const Key& key);

// Builds the key from the IAM key service's create reply
// (zarvok.cloud.iam.v1.CreateKeyResponse), read by reflection. Aborts on a
// message of another type (a programming error).
Key New(const google::protobuf::Message& create_key_response);

// The key file form: the set members under their proto names in field order,
// three spaces of indentation, no final line end. "key marshal fail" around
// a value that cannot be written (a text that is not UTF-8).
fendral::errors::Result<std::string> MarshalJSON(const Key& key);
// Reads the JSON form through the protobuf JSON mapping with its default
// options, into the key file's message (zarvok.cloud.sdk.v1.Key): proto or
// camel-case member names, the algorithm by name or number, `created_at` an
// RFC 3339 text (any offset; kept as the instant). Strict JSON only; an
// unknown member, a member given twice, both subjects, a value of the wrong
// kind are errors, in this tool's words. What the logs mask of a key read
// (its private half) is a secret of the run (pkg::logutil::RegisterSecret)
// from then on.
fendral::errors::Result<Key> UnmarshalJSON(std::string_view data);
// Reads a key from a document of its JSON form, JSON's or YAML's, as
// UnmarshalJSON reads the text's: the errors quote a value as the text wrote
// it (a YAML 010 as 010), and the values are read by the reader of messages
// (pkg::protojson::ReadMessage). The names of the mapping's members must be
// text.
fendral::errors::Result<Key> UnmarshalDocument(const pkg::protojson::Document& doc);

// Writes the key file to what `path` names (see pkg::fs::WriteNamedFile): a
// file made here is 0600, an existing file keeps its mode.
// "file '<path>' write fail" around a failure.
fendral::errors::Error WriteToJSONFile(const std::string& path, const Key& key);
// "key file '<path>' read fail" around a read failure, then as ReadFromJSONBytes.
fendral::errors::Result<Key> ReadFromJSONFile(const std::string& path);
// "key unmarshal fail" around any failure.
fendral::errors::Result<Key> ReadFromJSONBytes(std::string_view data);
// UnmarshalDocument, with "key unmarshal fail" around any failure.
fendral::errors::Result<Key> ReadFromDocument(const pkg::protojson::Document& doc);

}  // namespace sdk::iamkey
