#include "pkg/logutil/hide_message.h"

#include <gtest/gtest.h>

#include <google/protobuf/any.pb.h>
#include <google/protobuf/descriptor.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "google/rpc/status.pb.h"
#include "oru/options.pb.h"
#include "oru/testing/rules.pb.h"
#include "pkg/logutil/hide.h"
#include "pkg/logutil/hider.h"
#include "pkg/logutil/own_words.h"
#include "pkg/protoregistry/registry.h"
#include "tests/support/settings_builds.h"
#include "zarvok/cloud/iam/v1/iam_token_service.pb.h"
#include "zarvok/cloud/iam/v1/key_service.pb.h"
#include "zarvok/cloud/oauth/claims.pb.h"
#include "zarvok/cloud/operation/operation.pb.h"
#include "zarvok/cloud/priv/accessservice/v2/access_service.pb.h"
#include "zarvok/cloud/priv/sensitive.pb.h"
#include "zarvok/cloud/protoextensions/sensitive.pb.h"

namespace pkg::logutil {
namespace {

using oru::testing::Secrets;

const std::string kHidden(kHiddenText);
const std::string kToken = "t1.abc.secretpart";
const std::string kJWT = "header.payload.signature";
const std::string kLong(40, 'k');

Secrets Filled() {
  Secrets s;
  s.set_plain("p");
  s.set_raw("r");
  s.set_crc(kLong);
  s.set_token(kToken);
  s.set_removed("gone");
  s.set_jwt(kJWT);
  s.set_session("s1.id.secret");
  s.set_cookie_header("c=1");
  s.add_list("a");
  s.add_list("");
  (*s.mutable_map())["k"] = "v";
  s.set_open("visible");
  s.set_cookie("c1.id.secret");
  return s;
}

void ExpectMasked(const Secrets& s, const std::string& where) {
  SCOPED_TRACE(where);
  EXPECT_EQ(s.plain(), kHidden);
  EXPECT_EQ(s.raw(), kHidden);
  EXPECT_EQ(s.crc(), HideCRC32String(kLong));
  EXPECT_EQ(s.token(), "t1.abc.**** (" + CRC32String(kToken) + ")");
  EXPECT_EQ(s.removed(), "");
  EXPECT_EQ(s.oauth(), kHidden);  // also when empty
  EXPECT_EQ(s.jwt(), "header.payload.**** (" + CRC32String(kJWT) + ")");
  EXPECT_EQ(s.session(), "s1.id.**** (" + CRC32String("s1.id.secret") + ")");
  EXPECT_EQ(s.cookie_header(), kHidden);
  ASSERT_EQ(s.list_size(), 2);
  EXPECT_EQ(s.list(0), kHidden);
  EXPECT_EQ(s.list(1), "");
  EXPECT_EQ(s.map().at("k"), kHidden);
  EXPECT_EQ(s.open(), "visible");
  EXPECT_EQ(s.cookie(), "c1.id.**** (" + CRC32String("c1.id.secret") + ")");
}

TEST(LogutilHideSensitive, EveryKindAndPlace) {
  Secrets s = Filled();
  *s.mutable_nested() = Filled();
  *s.add_nested_list() = Filled();
  (*s.mutable_nested_map())["n"] = Filled();
  s.mutable_any()->PackFrom(Filled());
  s.mutable_status()->set_message("status text stays");
  s.mutable_status()->add_details()->PackFrom(Filled());
  ASSERT_TRUE(HideSensitive(&s));

  ExpectMasked(s, "top");
  ExpectMasked(s.nested(), "nested");
  ExpectMasked(s.nested_list(0), "list element");
  ExpectMasked(s.nested_map().at("n"), "map value");
  Secrets packed;
  ASSERT_TRUE(s.any().UnpackTo(&packed));
  ExpectMasked(packed, "any");
  ASSERT_TRUE(s.status().details(0).UnpackTo(&packed));
  ExpectMasked(packed, "status detail");
  EXPECT_EQ(s.status().message(), "status text stays");

  EXPECT_FALSE(HideSensitive(nullptr));
  oru::testing::Plain plain;
  plain.set_text("x");
  EXPECT_FALSE(HideSensitive(&plain));
  EXPECT_EQ(plain.text(), "x");
}

// A oneof is masked by the member set; the type counts as sensitive when any
// member may hold a secret.
TEST(LogutilHideSensitive, OneofMembers) {
  oru::testing::Choice secret;
  *secret.mutable_secrets() = Filled();
  EXPECT_TRUE(HasSensitive(oru::testing::Choice::descriptor()));
  EXPECT_TRUE(HidingChanges(secret));
  ASSERT_TRUE(HideSensitive(&secret));
  ExpectMasked(secret.secrets(), "oneof member");

  oru::testing::Choice plain;
  plain.mutable_plain()->set_text("x");
  EXPECT_FALSE(HidingChanges(plain));
  EXPECT_TRUE(HideSensitive(&plain));
  EXPECT_EQ(plain.plain().text(), "x");

  oru::testing::PlainChoice nothing;
  nothing.set_text("t");
  EXPECT_FALSE(HasSensitive(oru::testing::PlainChoice::descriptor()));
  EXPECT_FALSE(HidingChanges(nothing));
  EXPECT_FALSE(HideSensitive(&nothing));
  EXPECT_EQ(nothing.text(), "t");
}

// Masking and logging a message builds the schema file of the oneof member
// it has set, and not those of the members it has not: a cluster's settings
// are one of many versions, each in a large file of its own. So do logging
// an operation that packs the cluster and asking whether a list of clusters
// may have anything to mask.
TEST(LogutilHideSensitiveDeathTest, OnlyTheSetOneofMemberIsBuilt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        auto cluster = oru::testing::PostgresqlCluster15();
        const bool changes = HidingChanges(*cluster);
        auto json = JSONHidingSensitiveValuesMarshaler(cluster.get());
        auto copy = HideSensitiveValues(cluster.get());
        zarvok::cloud::operation::Operation op;
        op.mutable_response()->PackFrom(*cluster);
        auto op_json = JSONHidingSensitiveValuesMarshaler(&op);
        const bool list_may = MayHaveSensitive(cluster->GetDescriptor());
        const bool json_as_set =
            json.ok() && *json == R"({"name":"pg-1","config":{"postgresql_config_15":{}}})" && copy != nullptr &&
            op_json.ok() &&
            op_json->find(R"("name":"pg-1","config":{"postgresql_config_15":{}}})") != std::string::npos;
        std::fprintf(stderr, "changes %d, json as set %d, list may %d; %s\n", changes, json_as_set, list_may,
                     oru::testing::BuiltSettingsFiles().c_str());
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "changes 0, json as set 1, list may 1; built 15: 1, 10: 0, 16: 0");
}

// HidingChanges must say exactly whether the masked copy differs: a message
// it calls unchanged is logged without a copy.
TEST(LogutilHideSensitive, HidingChangesOnlyWhenMaskingWould) {
  using oru::testing::Machine;
  const auto with = [](auto edit) {
    Machine m;
    m.set_id("m1");
    edit(m);
    return m;
  };
  Secrets packed_secret;
  packed_secret.mutable_any()->PackFrom(Filled());
  // A packed message whose type has values to mask, with none of them set:
  // under its own URL it stays as it is, under another it is packed again.
  zarvok::cloud::operation::Operation packed_plain;
  packed_plain.mutable_metadata()->PackFrom(with([](Machine&) {}));
  zarvok::cloud::operation::Operation packed_elsewhere = packed_plain;
  packed_elsewhere.mutable_metadata()->set_type_url("example.com/custom/oru.testing.Machine");
  Secrets masked;
  // The values hidden even when empty, hidden already; the rest empty.
  masked.set_oauth(kHidden);
  masked.set_cookie_header(kHidden);
  struct Case {
    const char* name;
    std::shared_ptr<google::protobuf::Message> message;
    bool changes;
  } cases[] = {
      {"no value to mask", std::make_shared<Machine>(with([](Machine&) {})), false},
      {"an empty value to mask", std::make_shared<Machine>(with([](Machine& m) { m.set_serial(""); })), false},
      {"a value to mask", std::make_shared<Machine>(with([](Machine& m) { m.set_serial("sn"); })), true},
      {"a map value", std::make_shared<Machine>(with([](Machine& m) { (*m.mutable_metadata())["k"] = "v"; })), true},
      {"a part without values", std::make_shared<Machine>(with([](Machine& m) { m.add_parts()->set_id("p"); })), false},
      {"a part's value", std::make_shared<Machine>(with([](Machine& m) { m.add_parts()->set_serial("x"); })), true},
      {"a message to remove", std::make_shared<Machine>(with([](Machine& m) { m.mutable_last_reading(); })), true},
      {"a list to remove", std::make_shared<Machine>(with([](Machine& m) { m.add_readings(); })), true},
      {"an empty value always hidden", std::make_shared<Secrets>(), true},
      {"values masked already", std::make_shared<Secrets>(masked), false},
      {"a packed message to mask", std::make_shared<Secrets>(packed_secret), true},
      {"a packed message with nothing set to mask", std::make_shared<zarvok::cloud::operation::Operation>(packed_plain),
       false},
      {"the same packed under another URL", std::make_shared<zarvok::cloud::operation::Operation>(packed_elsewhere),
       true},
      {"a type without secrets", std::make_shared<oru::testing::Plain>(), false},
  };
  for (const auto& c : cases) {
    const std::string before = c.message->SerializeAsString();
    EXPECT_EQ(HidingChanges(*c.message), c.changes) << c.name;
    EXPECT_EQ(HideSensitiveValues(c.message.get())->SerializeAsString() != before, c.changes) << c.name;
  }
}

TEST(LogutilHideSensitive, AnyLeftAloneWhenNothingToMask) {
  google::protobuf::Any unknown;
  unknown.set_type_url("type.googleapis.com/no.such.Type");
  unknown.set_value("\x0a\x01x");
  google::protobuf::Any copy = unknown;
  HideSensitiveAny(&unknown);
  EXPECT_EQ(unknown.SerializeAsString(), copy.SerializeAsString());

  oru::testing::Plain plain;
  plain.set_text("x");
  google::protobuf::Any any;
  any.set_type_url("example.com/custom/oru.testing.Plain");  // kept: nothing is repacked
  any.set_value(plain.SerializeAsString());
  copy = any;
  HideSensitiveAny(&any);
  EXPECT_EQ(any.SerializeAsString(), copy.SerializeAsString());
  HideSensitiveAny(nullptr);
  HideSensitiveStatus(nullptr);
}

TEST(LogutilHideSensitive, Operation) {
  zarvok::cloud::operation::Operation op;
  op.set_id("op1");
  op.mutable_metadata()->PackFrom(Filled());
  op.mutable_response()->PackFrom(Filled());
  ASSERT_TRUE(HideSensitive(&op));
  Secrets s;
  ASSERT_TRUE(op.metadata().UnpackTo(&s));
  ExpectMasked(s, "metadata");
  ASSERT_TRUE(op.response().UnpackTo(&s));
  ExpectMasked(s, "response");

  // A failed operation: details of a type nobody knows stay, the message too.
  zarvok::cloud::operation::Operation failed;
  failed.mutable_error()->set_message("secret-looking message");
  auto* detail = failed.mutable_error()->add_details();
  detail->set_type_url("type.googleapis.com/unknown.Detail");
  detail->set_value("abc");
  failed.mutable_error()->add_details()->PackFrom(Filled());
  HideSensitive(&failed);
  EXPECT_FALSE(failed.has_metadata());
  EXPECT_EQ(failed.error().message(), "secret-looking message");
  EXPECT_EQ(failed.error().details(0).value(), "abc");
  ASSERT_TRUE(failed.error().details(1).UnpackTo(&s));
  ExpectMasked(s, "error detail");
}

TEST(LogutilHideSensitive, TokensAndClaims) {
  zarvok::cloud::iam::v1::CreateIamTokenRequest request;
  request.set_zarvok_passport_oauth_token("");
  HideSensitive(&request);
  EXPECT_EQ(request.zarvok_passport_oauth_token(), kHidden);
  request.set_jwt("");
  HideSensitive(&request);
  EXPECT_EQ(request.jwt(), "");
  request.set_jwt("a..b.c");  // four pieces
  HideSensitive(&request);
  EXPECT_EQ(request.jwt(), kHidden);
  EXPECT_TRUE(request.has_jwt());

  zarvok::cloud::iam::v1::CreateIamTokenResponse response;
  response.set_iam_token(kToken);
  HideSensitive(&response);
  EXPECT_EQ(response.iam_token(), "t1.abc.**** (" + CRC32String(kToken) + ")");

  // The public key is removed, the private one hidden.
  zarvok::cloud::iam::v1::CreateKeyResponse key;
  key.mutable_key()->set_id("key-1");
  key.mutable_key()->set_public_key("-----BEGIN PUBLIC KEY-----");
  key.set_private_key("-----BEGIN PRIVATE KEY-----");
  ASSERT_TRUE(HideSensitive(&key));
  EXPECT_EQ(key.key().id(), "key-1");
  EXPECT_EQ(key.key().public_key(), "");
  EXPECT_EQ(key.private_key(), kHidden);

  zarvok::cloud::oauth::SubjectClaims claims;
  claims.set_sub("user-1");
  claims.set_given_name("Ann");
  claims.set_email(std::string(31, 'e'));
  claims.set_sub_type(zarvok::cloud::oauth::USER_ACCOUNT);
  claims.mutable_federation()->set_id("fed");
  claims.mutable_federation()->set_name("Fed name");
  HideSensitive(&claims);
  EXPECT_EQ(claims.sub(), "user-1");
  EXPECT_EQ(claims.name(), "");
  EXPECT_EQ(claims.given_name(), kHidden);
  EXPECT_EQ(claims.email(), kHidden);
  EXPECT_EQ(claims.sub_type(), zarvok::cloud::oauth::USER_ACCOUNT);
  EXPECT_EQ(claims.federation().id(), "fed");
  EXPECT_EQ(claims.federation().name(), kHidden);
  claims.set_email(std::string(32, 'e'));
  HideSensitive(&claims);
  EXPECT_EQ(claims.email(), HideCRC32String(std::string(32, 'e')));
}

TEST(LogutilHideSensitive, AccessServiceMessages) {
  namespace as = zarvok::cloud::priv::accessservice::v2;
  as::AuthenticateRequest authn;
  authn.mutable_signature()->set_access_key_id("key-id");
  authn.mutable_signature()->set_signature(kLong);
  authn.mutable_signature()->set_session_token("s1.x.y");
  ASSERT_TRUE(HideSensitive(&authn));
  EXPECT_EQ(authn.signature().access_key_id(), "key-id");
  EXPECT_EQ(authn.signature().signature(), HideCRC32String(kLong));
  EXPECT_EQ(authn.signature().session_token(), "s1.x.**** (" + CRC32String("s1.x.y") + ")");
  authn.set_refresh_token("rt1.a.b");
  HideSensitive(&authn);
  EXPECT_EQ(authn.refresh_token(), "rt1.a.**** (" + CRC32String("rt1.a.b") + ")");

  as::AuthorizeRequest authz;
  authz.set_api_key("short key");
  authz.set_permission("compute.instances.get");
  HideSensitive(&authz);
  EXPECT_EQ(authz.api_key(), kHidden);
  EXPECT_EQ(authz.permission(), "compute.instances.get");

  as::BulkAuthorizeResponse bulk;
  bulk.mutable_unauthenticated_error()->add_details()->PackFrom(Filled());
  bulk.mutable_results()->add_items()->mutable_permission_denied_error()->add_details()->PackFrom(Filled());
  ASSERT_TRUE(HideSensitive(&bulk));
  Secrets s;
  ASSERT_TRUE(bulk.unauthenticated_error().details(0).UnpackTo(&s));
  ExpectMasked(s, "unauthenticated error");
  ASSERT_TRUE(bulk.results().items(0).permission_denied_error().details(0).UnpackTo(&s));
  ExpectMasked(s, "permission denied error");

  as::AuthenticateResponse nothing;
  EXPECT_FALSE(HideSensitive(&nothing));
}

// Multi-byte text of 31, 32 and 33 bytes: the checksum form starts at 32 bytes, not characters.
const std::string kZhe = "\xD0\xB6";       // two bytes
const std::string kEuro = "\xE2\x82\xAC";  // three bytes
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(LogutilHideSensitive, MapValuesByTheFieldsMask) {
  const std::string b31 = "a" + Repeat(kZhe, 15), b32 = Repeat(kZhe, 16), b33 = Repeat(kEuro, 11);
  oru::testing::Machine m;
  m.set_id("m-1");
  auto& md = *m.mutable_metadata();
  md["b31"] = b31;
  md["b32"] = b32;
  md["b33"] = b33;
  md["empty"] = "";
  (*m.mutable_upsert())["user-data"] = b33;
  m.set_serial("console text");
  m.add_readings()->set_text("reading 1");
  m.add_readings()->set_text("reading 2");
  m.mutable_last_reading()->set_text("reading 2");
  oru::testing::Machine part = m;
  *m.add_parts() = part;
  ASSERT_TRUE(HideSensitive(&m));
  for (const oru::testing::Machine* machine : {&std::as_const(m), &m.parts(0)}) {
    EXPECT_EQ(machine->id(), "m-1");
    EXPECT_EQ(machine->metadata().at("b31"), kHidden);
    EXPECT_EQ(machine->metadata().at("b32"), "*** Hidden. (CRC-32c: " + CRC32String(b32) + ") ***");
    EXPECT_EQ(machine->metadata().at("b33"), "*** Hidden. (CRC-32c: " + CRC32String(b33) + ") ***");
    EXPECT_EQ(machine->metadata().at("empty"), "");
    EXPECT_EQ(machine->metadata().size(), 4u);  // keys stay
    EXPECT_EQ(machine->upsert().at("user-data"), kHidden);
    EXPECT_EQ(machine->serial(), kHidden);
    // Fields of messages marked for removal are emptied, not masked inside.
    EXPECT_EQ(machine->readings_size(), 0);
    EXPECT_FALSE(machine->has_last_reading());
  }
}

// An operation off the wire carries its metadata as bytes of a type that
// nothing in the process has used yet: the masker finds it by name. Run in a
// process of its own so that the packed type's file is really unregistered.
TEST(LogutilHideSensitiveDeathTest, OperationPackingAnUnusedType) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const bool at_start =
            google::protobuf::DescriptorPool::generated_pool()->FindFileByName("oru/testing/rules.proto") != nullptr;
        // oru.testing.Machine{id: "m-1", metadata: {"user-data": 40 x "u"}}, encoded by hand.
        const std::string value = std::string("\x0a\x03m-1\x12\x35\x0a\x09user-data\x12\x28") + std::string(40, 'u');
        zarvok::cloud::operation::Operation op;
        op.mutable_metadata()->set_type_url("type.googleapis.com/oru.testing.Machine");
        op.mutable_metadata()->set_value(value);
        *op.mutable_response() = op.metadata();
        auto json = JSONHidingSensitiveValuesMarshaler(&op);
        const std::string masked =
            "\"user-data\":\"*** Hidden. (CRC-32c: " + CRC32String(std::string(40, 'u')) + ") ***\"";
        const bool ok = json.ok() && json->find(std::string(40, 'u')) == std::string::npos &&
                        json->find("\"metadata\":{\"@type\":\"type.googleapis.com/oru.testing.Machine\",\"id\":\"m-1\","
                                   "\"metadata\":{" + masked + "}}") != std::string::npos &&
                        json->find("\"response\":{\"@type\"") != std::string::npos &&
                        json->rfind(masked) != json->find(masked) && op.metadata().value() == value;
        std::fprintf(stderr, "registered at start: %d, masked: %d\n%s\n", at_start, ok,
                     json.ok() ? json->c_str() : "no json");
        std::_Exit(!at_start && ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "registered at start: 0, masked: 1");
}

// A mask on a field that holds no text would be ignored and let through in
// clear what it was meant to hide: every marked field of every schema in
// the program holds strings or bytes (of a map: as its values), holds
// messages and is emptied, or is a number marked for removal, which masking
// sets to zero.
TEST(LogutilHideSensitive, EveryMaskedFieldHoldsText) {
  using google::protobuf::FieldDescriptor;
  for (std::string_view name : protoregistry::AllMessageNames()) {
    const google::protobuf::Descriptor* type = protoregistry::FindMessageTypeByName(name);
    ASSERT_NE(type, nullptr) << name;
    for (int i = 0; i < type->field_count(); ++i) {
      const FieldDescriptor* f = type->field(i);
      const auto& o = f->options();
      if (o.GetExtension(oru::mask) == oru::MASK_NONE && !o.GetExtension(zarvok::cloud::sensitive) &&
          !o.GetExtension(zarvok::cloud::priv::sensitive)) {
        continue;
      }
      const FieldDescriptor* held = f->is_map() ? f->message_type()->map_value() : f;
      const bool removed = o.GetExtension(oru::mask) == oru::MASK_REMOVE ||
                           (o.GetExtension(zarvok::cloud::sensitive) &&
                            o.GetExtension(zarvok::cloud::sensitive_type) == zarvok::cloud::SENSITIVE_REMOVE) ||
                           (o.GetExtension(zarvok::cloud::priv::sensitive) &&
                            o.GetExtension(zarvok::cloud::priv::sensitive_type) == zarvok::cloud::priv::SENSITIVE_REMOVE);
      if (removed && held->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) continue;
      if (removed && !f->is_map() && held->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE) continue;
      EXPECT_EQ(held->cpp_type(), FieldDescriptor::CPPTYPE_STRING) << f->full_name();
    }
  }
  EXPECT_TRUE(HasSensitive(oru::testing::Machine::descriptor()));
}

// The payload log's JSON: one line, masked; the names of the type an Any
// holds become words of the tool's own.
TEST(LogutilMarshalForLog, CompactMaskedJSON) {
  ForgetOwnWords();
  Secrets s;
  s.set_plain("secret");
  s.set_open("visible");
  s.mutable_any()->PackFrom(oru::testing::Plain());
  auto json = JSONHidingSensitiveValuesMarshaler(&s);
  ASSERT_TRUE(json.ok());
  EXPECT_EQ(*json,
            "{\"plain\":\"*** hidden ***\",\"oauth\":\"*** hidden ***\",\"cookie_header\":\"*** hidden ***\","
            "\"any\":{\"@type\":\"type.googleapis.com/oru.testing.Plain\"},\"open\":\"visible\"}");
  const size_t packed = json->find("testing.Plai");
  EXPECT_TRUE(InsideOwnWord(*json, packed, packed + 12));
  ForgetOwnWords();
  EXPECT_EQ(s.plain(), "secret");  // the given message is never changed
  EXPECT_EQ(s.oauth(), "");

  auto none = JSONHidingSensitiveValuesMarshaler(nullptr);
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(*none, "{}");

  zarvok::cloud::oauth::SubjectClaims claims;
  claims.set_sub_type(zarvok::cloud::oauth::SERVICE_ACCOUNT);
  claims.set_given_name("x");
  auto claims_json = MarshalForLog(claims);
  ASSERT_TRUE(claims_json.ok());
  EXPECT_EQ(*claims_json, "{\"given_name\":\"x\",\"sub_type\":\"SERVICE_ACCOUNT\"}");
}

// What the run sends or receives masked is one of its secrets from then on,
// the message left as it is, the content of an Any packed under any URL
// too; what it only logs is not, nor a field masked only to leave it out of
// the logs. A value only received hides none of the run's own words.
TEST(LogutilMarshalForLog, HeldValuesBecomeTheRunsSecrets) {
  ForgetSecrets();
  ForgetOwnWords();
  Secrets s;
  s.set_plain("logged-1");
  s.set_open("open-1");
  std::string json;
  ASSERT_EQ(AppendJSONHidingSensitiveValues(&s, &json), nullptr);
  EXPECT_EQ(HideSecrets("refused logged-1"), std::nullopt);
  s.set_plain("held-1");
  s.set_removed("removed-1");
  Secrets packed;
  packed.set_plain("packed-1");
  s.mutable_any()->PackFrom(packed, "example.com/custom");
  RegisterMaskedSecrets(s);
  EXPECT_EQ(s.plain(), "held-1");
  EXPECT_EQ(HideSecrets("held-1 refused, packed-1 too, open-1, removed-1 and logged-1 kept").value_or(""),
            "*** hidden *** refused, *** hidden *** too, open-1, removed-1 and logged-1 kept");

  TellOwnWord("Response SampleService/Get");
  Secrets received;
  received.set_plain("Response");
  received.set_removed("SampleService");
  RegisterReceivedSecrets(received);
  EXPECT_EQ(HideSecrets("Response SampleService/Get: Response, SampleService").value_or(""),
            "Response SampleService/Get: *** hidden ***, SampleService");
  ForgetSecrets();
  ForgetOwnWords();
}

}  // namespace
}  // namespace pkg::logutil
