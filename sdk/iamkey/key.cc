#include "sdk/iamkey/key.h"

#include <fcntl.h>
#include <fmt/format.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/timestamp.pb.h>
#include <google/protobuf/util/time_util.h>
#include <google/protobuf/wrappers.pb.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "fendral/errors/wrapper.h"
#include "key.pb.h"
#include "pkg/fs/fs.h"
#include "pkg/fs/named_file.h"
#include "pkg/fs/path_error.h"
#include "pkg/logutil/hide_message.h"
#include "pkg/protojson/json_text.h"
#include "pkg/protojson/message_reader.h"
#include "pkg/protojson/scalar_text.h"
#include "pkg/protojson/utf8.h"
#include "pkg/protoregistry/registry.h"
#include "pkg/strutil/quote.h"
#include "pkg/strutil/quoting_error.h"
#include "sdk/pkg/sdkerrors/sdkerrors.h"

namespace sdk::iamkey {
namespace {

using fendral::errors::Error;
using fendral::errors::Result;
using google::protobuf::util::TimeUtil;

constexpr const char* kKeyMessage = "zarvok.cloud.sdk.v1.Key";

std::string JSONString(std::string_view s) { return pkg::protojson::QuoteJSON(s, true); }

google::protobuf::Timestamp ToTimestamp(const KeyTime& t) {
  google::protobuf::Timestamp ts;
  ts.set_seconds(t.seconds);
  ts.set_nanos(t.nanos);
  return ts;
}

bool ValidTimestamp(const google::protobuf::Timestamp& ts) {
  return ts.seconds() >= TimeUtil::kTimestampMinSeconds && ts.seconds() <= TimeUtil::kTimestampMaxSeconds &&
         ts.nanos() >= 0 && ts.nanos() <= 999999999;
}

struct Member {
  const char* proto_name;
  const char* json_name;
};

// The members in field-number order.
constexpr Member kMembers[] = {
    {"id", "id"},
    {"user_account_id", "userAccountId"},
    {"service_account_id", "serviceAccountId"},
    {"created_at", "createdAt"},
    {"description", "description"},
    {"key_algorithm", "keyAlgorithm"},
    {"public_key", "publicKey"},
    {"private_key", "privateKey"},
};

Error ParseError(std::string text) { return fendral::errors::Plain(std::move(text)); }

// What the key file's text gives, as an error quotes it, hidden where it was
// bound for a secret: a member's value where the logs mask the member.
pkg::strutil::TextPiece MemberText(std::string text, const char* member) {
  return pkg::strutil::Bound(
      pkg::strutil::Input(text),
      pkg::logutil::BindsSecret(zarvok::cloud::sdk::v1::Key::descriptor()->FindFieldByName(member)));
}

using pkg::protojson::DocValue;

// A value as an error quotes it: a scalar as the text wrote it (a text in
// JSON's quotes), a list or a mapping in JSON's compact form of what it
// holds. The document's nesting bounds the walk.
std::string Shown(const DocValue& v) {
  switch (v.kind) {
    case DocValue::Kind::kNull:
      return "null";
    case DocValue::Kind::kBool:
    case DocValue::Kind::kNumber:
    case DocValue::Kind::kMisfit:
      return v.text;
    case DocValue::Kind::kText:
    case DocValue::Kind::kBytes:
      return pkg::protojson::QuoteJSON(v.text, false);
    case DocValue::Kind::kList:
    case DocValue::Kind::kMapping: {
      const bool list = v.kind == DocValue::Kind::kList;
      std::string out(1, list ? '[' : '{');
      for (size_t i = 0; i < v.items.size(); ++i) {
        if (i > 0) out += list || i % 2 == 0 ? "," : ":";
        out += Shown(v.items[i]);
      }
      return out + (list ? ']' : '}');
    }
  }
  return v.text;
}

Error StringValue(const DocValue& value, const char* name) {
  if (value.kind == DocValue::Kind::kText) return nullptr;
  return pkg::strutil::QuotingErrorf("{} holds {}, not a string", name, MemberText(Shown(value), name));
}

// The algorithm of a document's value: by its name, or by a number that the
// reader of messages takes for an enumeration's, a 32-bit integer.
Error AlgorithmValue(const pkg::protojson::Document& doc, const DocValue& value) {
  if (value.kind == DocValue::Kind::kText) {
    for (int32_t v : {kAlgorithmUnspecified, kRsa2048, kRsa4096}) {
      if (AlgorithmName(v) == value.text) return nullptr;
    }
  } else if (google::protobuf::Int32Value number;
             value.kind == DocValue::Kind::kNumber && !pkg::protojson::ReadMessage(doc, value, &number, "the key")) {
    return nullptr;
  }
  return ParseError(fmt::format("key_algorithm: unknown algorithm {}", Shown(value)));
}

// Reads a field of a reflected message as a string, or "" when the message
// has no such field.
std::string ReflectedString(const google::protobuf::Message& m, const char* name) {
  const auto* f = m.GetDescriptor()->FindFieldByName(name);
  if (!f || f->cpp_type() != google::protobuf::FieldDescriptor::CPPTYPE_STRING || f->is_repeated()) return "";
  return m.GetReflection()->GetString(m, f);
}

}  // namespace

std::string_view AlgorithmName(int32_t value) {
  switch (value) {
    case kAlgorithmUnspecified: return "ALGORITHM_UNSPECIFIED";
    case kRsa2048: return "RSA_2048";
    case kRsa4096: return "RSA_4096";
    default: return "";
  }
}

bool HoldsSecret() { return pkg::logutil::HasSensitive(zarvok::cloud::sdk::v1::Key::descriptor()); }

bool Key::operator==(const Key& other) const {
  return id == other.id && subject == other.subject && subject_id == other.subject_id &&
         created_at == other.created_at && description == other.description && key_algorithm == other.key_algorithm &&
         public_key == other.public_key && private_key == other.private_key;
}

std::string DescribeSubject(const Key& key) {
  switch (key.subject) {
    case SubjectKind::kNone: return "<nil>";
    case SubjectKind::kUserAccount: return "user account " + pkg::strutil::Quote(key.subject_id);
    case SubjectKind::kServiceAccount: return "service account " + pkg::strutil::Quote(key.subject_id);
  }
  return "<nil>";
}

Key New(const google::protobuf::Message& reply) {
  if (reply.GetDescriptor()->full_name() != "zarvok.cloud.iam.v1.CreateKeyResponse") {
    std::fprintf(stderr, "oru: cannot make a key from a %s message, only from a key creation reply\n",
                 reply.GetDescriptor()->full_name().c_str());
    std::abort();
  }
  Key key;
  key.private_key = ReflectedString(reply, "private_key");
  const auto* key_field = reply.GetDescriptor()->FindFieldByName("key");
  const auto* refl = reply.GetReflection();
  if (!key_field || !refl->HasField(reply, key_field)) return key;
  const auto& k = refl->GetMessage(reply, key_field);
  const auto* kd = k.GetDescriptor();
  const auto* kr = k.GetReflection();
  key.id = ReflectedString(k, "id");
  key.description = ReflectedString(k, "description");
  key.public_key = ReflectedString(k, "public_key");
  if (const auto* f = kd->FindFieldByName("key_algorithm"); f && f->enum_type()) {
    key.key_algorithm = kr->GetEnumValue(k, f);
  }
  if (const auto* f = kd->FindFieldByName("created_at"); f && f->message_type() && kr->HasField(k, f)) {
    const auto& ts = kr->GetMessage(k, f);
    const auto* td = ts.GetDescriptor();
    key.created_at = KeyTime{.seconds = ts.GetReflection()->GetInt64(ts, td->FindFieldByName("seconds")),
                             .nanos = ts.GetReflection()->GetInt32(ts, td->FindFieldByName("nanos"))};
  }
  if (const auto* oneof = kd->FindOneofByName("subject")) {
    if (const auto* set = kr->GetOneofFieldDescriptor(k, oneof)) {
      if (set->name() == "service_account_id") {
        key.subject = SubjectKind::kServiceAccount;
      } else if (set->name() == "user_account_id") {
        key.subject = SubjectKind::kUserAccount;
      } else {
        std::fprintf(stderr, "unexpected key subject: %s\n", set->full_name().c_str());
        std::abort();
      }
      key.subject_id = kr->GetString(k, set);
    }
  }
  return key;
}

Result<std::vector<KeyMember>> Members(const Key& key) {
  std::vector<KeyMember> members;
  auto add_string = [&](std::string_view name, const std::string& value, bool always) -> Error {
    if (value.empty() && !always) return nullptr;
    if (!pkg::protojson::ValidText(value)) {
      return ParseError(fmt::format("field {}.{} holds invalid UTF-8", kKeyMessage, name));
    }
    members.push_back({name, value, false});
    return nullptr;
  };
  ORU_RETURN_IF_ERROR(add_string("id", key.id, false));
  if (key.subject == SubjectKind::kUserAccount) {
    ORU_RETURN_IF_ERROR(add_string("user_account_id", key.subject_id, true));
  } else if (key.subject == SubjectKind::kServiceAccount) {
    ORU_RETURN_IF_ERROR(add_string("service_account_id", key.subject_id, true));
  }
  if (key.created_at) {
    const google::protobuf::Timestamp ts = ToTimestamp(*key.created_at);
    if (!ValidTimestamp(ts)) {
      return ParseError(
          fmt::format("created_at: time out of range (seconds {}, nanos {})", ts.seconds(), ts.nanos()));
    }
    members.push_back({"created_at", TimeUtil::ToString(ts), false});
  }
  ORU_RETURN_IF_ERROR(add_string("description", key.description, false));
  if (key.key_algorithm != 0) {
    auto name = AlgorithmName(key.key_algorithm);
    members.push_back(
        {"key_algorithm", name.empty() ? std::to_string(key.key_algorithm) : std::string(name), name.empty()});
  }
  ORU_RETURN_IF_ERROR(add_string("public_key", key.public_key, false));
  ORU_RETURN_IF_ERROR(add_string("private_key", key.private_key, false));
  return members;
}

Result<std::string> MarshalJSON(const Key& key) {
  ORU_ASSIGN_OR_RETURN(auto members, Members(key));
  if (members.empty()) return std::string("{}");
  std::string out = "{\n";
  for (size_t i = 0; i < members.size(); ++i) {
    const auto& m = members[i];
    out += fmt::format("   \"{}\": {}{}\n", m.name, m.is_number ? m.value : JSONString(m.value),
                       i + 1 < members.size() ? "," : "");
  }
  out += "}";
  return out;
}

namespace {

// The index in kMembers of a member name (proto or camel-case), or
// std::size(kMembers) for a name the key does not have.
size_t MemberIndex(std::string_view name) {
  for (size_t i = 0; i < std::size(kMembers); ++i) {
    if (name == kMembers[i].proto_name || name == kMembers[i].json_name) return i;
  }
  return std::size(kMembers);
}

// What the key's document gets wrong, in this tool's words; none when its
// members are what the key file holds: known names (proto or camel-case),
// each given once, strings where strings belong, at most one subject, the
// algorithm by name or number and `created_at` an RFC 3339 text of a time
// the key file can hold. Null stands for a member left out. A value is
// quoted as the text wrote it (Shown). The names of the members are text:
// the JSON form has no others, and the YAML form refuses them before.
Error CheckKeyText(const pkg::protojson::Document& text) {
  const DocValue& doc = text.root;
  // Given in another form, the key may still hold its secret.
  if (doc.kind != DocValue::Kind::kMapping) {
    return pkg::strutil::QuotingErrorf("the key is {}, not a JSON object",
                                       pkg::strutil::Bound(pkg::strutil::Input(Shown(doc)), HoldsSecret()));
  }
  bool seen[std::size(kMembers)] = {};
  for (size_t i = 0; i + 1 < doc.items.size(); i += 2) {
    const std::string& name = doc.items[i].text;
    const size_t index = MemberIndex(name);
    // A name the key lacks may have been meant for a plain member.
    if (index == std::size(kMembers)) {
      return pkg::strutil::QuotingErrorf(
          "unknown field \"{}\"",
          pkg::strutil::Bound(pkg::strutil::Input(name),
                              pkg::logutil::OnlySecrets(zarvok::cloud::sdk::v1::Key::descriptor())));
    }
    if (seen[index]) return ParseError(fmt::format("duplicate field \"{}\"", name));
    seen[index] = true;
  }
  bool has_subject = false;
  for (size_t i = 0; i + 1 < doc.items.size(); i += 2) {
    const std::string& name = doc.items[i].text;
    const DocValue& value = doc.items[i + 1];
    const size_t index = MemberIndex(name);
    if (value.kind == DocValue::Kind::kNull) continue;
    const char* proto_name = kMembers[index].proto_name;
    switch (index) {
      case 3: {
        // Read as the mapping reads a time, which takes any offset and
        // may name an instant that no key file can hold.
        google::protobuf::Timestamp ts;
        if (value.kind != DocValue::Kind::kText || !pkg::protojson::TimestampOfText(value.text, &ts) ||
            !ValidTimestamp(ts)) {
          return ParseError(fmt::format("{}: invalid time {}", name, Shown(value)));
        }
        break;
      }
      case 5: {
        ORU_RETURN_IF_ERROR(AlgorithmValue(text, value));
        break;
      }
      default: {
        if (index == 1 || index == 2) {
          if (has_subject) return ParseError(fmt::format("{}: the key's subject is already set", name));
          has_subject = true;
        }
        ORU_RETURN_IF_ERROR(StringValue(value, proto_name));
        break;
      }
    }
  }
  return nullptr;
}

// The record of a key file message the reader filled.
Key FromMessage(const zarvok::cloud::sdk::v1::Key& m) {
  Key key;
  key.id = m.id();
  switch (m.subject_case()) {
    case zarvok::cloud::sdk::v1::Key::kUserAccountId:
      key.subject = SubjectKind::kUserAccount;
      key.subject_id = m.user_account_id();
      break;
    case zarvok::cloud::sdk::v1::Key::kServiceAccountId:
      key.subject = SubjectKind::kServiceAccount;
      key.subject_id = m.service_account_id();
      break;
    case zarvok::cloud::sdk::v1::Key::SUBJECT_NOT_SET:
      break;
  }
  if (m.has_created_at()) key.created_at = KeyTime{.seconds = m.created_at().seconds(), .nanos = m.created_at().nanos()};
  key.description = m.description();
  key.key_algorithm = m.key_algorithm();
  key.public_key = m.public_key();
  key.private_key = m.private_key();
  return key;
}

}  // namespace

Result<Key> UnmarshalDocument(const pkg::protojson::Document& doc) {
  ORU_RETURN_IF_ERROR(CheckKeyText(doc));
  // The values themselves are read into the key file's message as every
  // message is read from a text.
  pkg::protoregistry::EnsureRegistered(kKeyMessage);
  zarvok::cloud::sdk::v1::Key message;
  if (pkg::protojson::ReadMessage(doc, doc.root, &message, "the key")) {
    return ParseError("the text does not fit the key's JSON form");
  }
  // What the logs mask of a key read (its private half) is a secret of the
  // run from here on.
  pkg::logutil::RegisterMaskedSecrets(message);
  return FromMessage(message);
}

Result<Key> UnmarshalJSON(std::string_view data) {
  auto doc = pkg::protojson::ReadJsonDocument(data);
  if (!doc.ok()) return ParseError(fendral::errors::TextOf(doc.error()));
  return UnmarshalDocument(*doc);
}

Error WriteToJSONFile(const std::string& path, const Key& key) {
  auto json = MarshalJSON(key);
  if (!json.ok()) return sdkerrors::WithMessage(json.error(), "key marshal fail");
  auto fail = [&](Error cause) {
    return sdkerrors::WithMessage(std::move(cause), fmt::format("file '{}' write fail", path));
  };

  // A new file is 0600; an existing one keeps its mode.
  if (Error err = pkg::fs::WriteNamedFile(path, *json, 0600)) return fail(err);
  return nullptr;
}

Result<Key> ReadFromJSONFile(const std::string& path) {
  auto fail = [&](Error cause) {
    return sdkerrors::WithMessage(std::move(cause), fmt::format("key file '{}' read fail", path));
  };
  auto data = pkg::fs::ReadNamedFile(pkg::fs::OsFileSystem::Instance(), path, pkg::fs::InputKind::kKeyOrCertificate);
  if (!data.ok()) return fail(data.error());
  return ReadFromJSONBytes(*data);
}

namespace {

// "key unmarshal fail" around a failure to read a key.
Result<Key> Unmarshaled(Result<Key> key) {
  if (!key.ok()) return sdkerrors::WithMessage(key.error(), "key unmarshal fail");
  return key;
}

}  // namespace

Result<Key> ReadFromJSONBytes(std::string_view data) { return Unmarshaled(UnmarshalJSON(data)); }

Result<Key> ReadFromDocument(const pkg::protojson::Document& doc) { return Unmarshaled(UnmarshalDocument(doc)); }

}  // namespace sdk::iamkey
