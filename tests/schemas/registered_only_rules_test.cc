// The rules and masks of the registered-only schemas where they reach across
// files and packages (the private IAM, functions and inner serverless schemas
// among them), and one masking row per mask form: the messages come
// from JSON by full name, so the test needs none of their generated headers.
#include <gtest/gtest.h>

#include <google/protobuf/any.pb.h>
#include <google/protobuf/util/message_differencer.h>

#include <memory>
#include <string>
#include <vector>

#include "pkg/logutil/hide_message.h"
#include "pkg/protoregistry/registry.h"
#include "tests/support/rule_cases.h"

namespace {

namespace gp = google::protobuf;
using oru::testing::FromJson;
using oru::testing::RuleCase;

// Returns a factory, not a message: the JSON is parsed when the row runs, and each call yields a
// fresh message owned by the caller. Both strings are captured by value, because the arguments are
// mostly temporaries that are gone once the table is built.
std::function<std::unique_ptr<gp::Message>()> Json(std::string full_name, std::string json) {
  return [full_name, json] { return FromJson(full_name, json); };
}

// The message read from JSON with a bytes field of `size` bytes besides, too
// large to write out.
std::function<std::unique_ptr<gp::Message>()> JsonWithBytes(std::string full_name, std::string json,
                                                            std::string field, size_t size) {
  // Everything is captured by value for the same reason as in Json; the large string itself is
  // made only when the factory is called.
  return [=] {
    auto m = FromJson(full_name, json);
    // The field is set by reflection, under its name in the schema and not its JSON name. A
    // message that could not be read stays null and is returned as such, so the null reaches the
    // caller instead of being dereferenced here.
    if (m) m->GetReflection()->SetString(m.get(), m->GetDescriptor()->FindFieldByName(field), std::string(size, 'x'));
    return m;
  };
}

// Each prefix ends with a dot, so a message name can be appended directly: kSc +
// "AuthorizeRequest" gives the full name that FromJson looks up. The inner package lies below the
// functions package, yet its messages need the longer prefix kInner.
const std::string kSc = "zarvok.cloud.priv.servicecontrol.v1.";
const std::string kOauth = "zarvok.cloud.priv.oauth.v1.";
const std::string kIam = "zarvok.cloud.priv.iam.v1.";
const std::string kFn = "zarvok.cloud.priv.serverless.functions.v1.";
const std::string kInner = "zarvok.cloud.priv.serverless.functions.v1.inner.";

// Many rows come in pairs around a limit, and the limits are inclusive: 10485760 bytes of content
// pass and 10485761 fail, while 65 characters break a maximum of 64, 129 one of 128 and 101 one of
// 100. One field can break several rules at once: a missing path is reported both as required and
// as not matching its pattern. An element's index is part of the reported path, so of the claims
// 104, 5, 207 and 203 the errors name claims[1] and claims[3].
TEST(RegisteredOnlyRules, ReachAcrossFilesAndPackages) {
  // A row gives the case name, the factory of the message and the expected violations in their
  // order; an empty list means that the message is valid. The optional fourth member lists field
  // names: with iamToken set but only api_key listed, the credentials oneof counts as not chosen.
  // Keep a new row's violations in the order in which the rules run, which is not always the order
  // of declaration, as the identity oneof of the first row shows.
  oru::testing::RunRuleCases({
      // The identity oneof is declared first and checked last; the
      // service-control resource of the sister file checks each element.
      {"authorize: nothing set", Json(kSc + "AuthorizeRequest", "{}"),
       {"permission: Field is required", "resource_path: Number of elements must be greater than 0",
        "identity: One of the options must be selected"}},
      {"authorize: resource of the sister file",
       Json(kSc + "AuthorizeRequest",
            R"({"permission": "p", "resourcePath": [{"type": "t"}, {"id": "i", "type": ")" + std::string(65, 't') +
                R"("}], "subject": {"anonymousAccount": {}}})"),
       {"resource_path[0].id: Field is required", "resource_path[1].type: Length must be less than or equal to 64"}},
      {"authenticate: an empty signature",
       Json(kSc + "AuthenticateRequest", R"({"signature": {}})"),
       {"signature.access_key_id: Field is required", "signature.string_to_sign: Field is required",
        "signature.signature: Field is required", "signature.parameters: One of the options must be selected"}},
      {"authenticate: the set member masked out", Json(kSc + "AuthenticateRequest", R"({"iamToken": "t"})"),
       {"credentials: One of the options must be selected"}, {"api_key"}},
      {"bulk: a long permission in the matrix",
       Json(kSc + "BulkAuthorizeRequest",
            R"({"iamToken": "t", "actionMatrix": {"resourcePaths": [{"path": [{"id": "i", "type": "t"}]}],
                "permissions": ["", ")" + std::string(129, 'p') + R"("]}})"),
       {"action_matrix.permissions[1]: Length must be less than or equal to 128"}},
      // The OAuth request that the IAM token requests of the private IAM
      // schema hold: only the client is required.
      {"oauth request", Json(kOauth + "OAuthRequest", R"({"scopes": [""], "dpopCredentialId": ")" +
                                                          std::string(101, 'd') + R"("})"),
       {"client_id: Field is required", "dpop_credential_id: Length must be less than or equal to 100"}},
      // Private access bindings: the size of the deltas, then each delta's
      // action (required, a declared value) and binding.
      {"private deltas: none", Json("zarvok.cloud.priv.access.UpdateAccessBindingsRequest", "{}"),
       {"resource_id: Field is required",
        "access_binding_deltas: Number of elements must be in the range of 1 to 1000"}},
      {"private deltas: bad action and binding",
       Json("zarvok.cloud.priv.access.UpdateAccessBindingsRequest",
            R"({"resourceId": "r", "accessBindingDeltas": [
                {"action": 3, "accessBinding": {"roleId": "viewer"}},
                {"accessBinding": {"roleId": "viewer", "subject": {"id": "u", "type": ""}}}]})"),
       {"access_binding_deltas[0].action: Invalid enum value",
        "access_binding_deltas[0].access_binding.subject: Field is required",
        "access_binding_deltas[1].action: Field is required",
        "access_binding_deltas[1].access_binding.subject.type: Field is required"}},
      // The glossary's exactly-one oneof, reached from the request, and the
      // rules of what its option holds.
      {"glossary: no source", Json("zarvok.cloud.ai.translate.v2.TranslateRequest", R"({"glossaryConfig": {}})"),
       {"target_language_code: Field is required", "texts: Number of elements must be greater than 0",
        "glossary_config.glossary_source: One of the options must be selected"}},
      {"glossary: a pair without its source",
       Json("zarvok.cloud.ai.translate.v2.TranslateRequest",
            R"({"targetLanguageCode": "ru", "texts": ["a"],
                "glossaryConfig": {"glossaryData": {"glossaryPairs": [{"translatedText": "b"}]}}})"),
       {"glossary_config.glossary_data.glossary_pairs[0].source_text: Field is required"}},
      // The token-service subject of the private IAM schema and the claims of
      // the OAuth package, held by the session and claim services.
      {"logout: a subject without type",
       Json(kOauth + "LogoutResponse", R"({"subject": {}, "subjectClaims": {"federation": {}}})"),
       {"subject.type: One of the options must be selected", "subject_claims.sub: Field is required",
        "subject_claims.federation.id: Field is required"}},
      {"claims: gaps of the claim numbers",
       Json(kOauth + "GetClaimsResponse", R"({"subjectDetails": [{}]})"),
       {"subject_details[0].subject_claims: Field is required"}},
      // The private family's enumeration test: a number in a gap fails too.
      {"claims request", Json(kOauth + "GetClaimsRequest", R"({"subjectIds": ["s"], "claims": [104, 5, 207, 203]})"),
       {"claims[1]: Invalid enum value", "claims[3]: Invalid enum value"}},
      // A community name of three Cyrillic letters matches the name pattern.
      {"community name", Json("zarvok.cloud.velora.v2.CreateCommunityRequest",
                              R"({"name": "Ёжи", "organizationId": "organization-1"})"),
       {}},
      {"community: empty name", Json("zarvok.cloud.velora.v2.CreateCommunityRequest", "{}"),
       {"name: Field does not match the pattern /[a-zA-Z0-9ЁёА-я]\\S{1,61}[a-zA-Z0-9ЁёА-я]/",
        "organization_id: Field is required"}},
      {"budget spec under its option's name",
       Json("zarvok.cloud.billing.v1.CreateBudgetRequest",
            R"({"billingAccountId": "b", "name": "n", "costBudgetSpec": {}})"),
       {"cost_budget_spec.amount: Field is required",
        "cost_budget_spec.notification_user_account_ids: Number of elements must be greater than or equal to 1",
        "cost_budget_spec.end_date: Field is required",
        "cost_budget_spec.start_type: One of the options must be selected"}},
      {"log write: empty destination and entry",
       Json("zarvok.cloud.priv.logging.v1.WriteRequest", R"({"destination": {}, "resource": {}, "entries": [{}]})"),
       {"destination.destination: One of the options must be selected", "entries[0].timestamp: Field is required"}},
      // The private IAM package: service control checks the IAM resource of
      // the other half of the package, the token and cookie requests the
      // passport cookies of the second half, the root the private deltas.
      {"service control: the resource and a missing referrer",
       Json(kIam + "SetupDelegationRequest",
            R"({"serviceId": "s", "resource": {"type": ")" + std::string(65, 't') + R"("}, "onBehalfOfSubjectId": "u"})"),
       {"resource.id: Field is required", "resource.type: Length must be less than or equal to 64",
        "referrer: Field is required"}},
      {"token request: empty passport cookies", Json(kIam + "CreateIamTokenRequest", R"({"zarvokPassportCookies": {}})"),
       {"zarvok_passport_cookies.session_id: Field is required", "zarvok_passport_cookies.host: Field is required"}},
      {"root: a delta beyond the actions and a subject without type",
       Json(kIam + "UpdateRootAccessBindingsRequest",
            R"({"accessBindingDeltas": [{"action": 3, "accessBinding": {"roleId": "r", "subject": {"id": "u"}}}]})"),
       {"access_binding_deltas[0].action: Invalid enum value",
        "access_binding_deltas[0].access_binding.subject.type: Field is required"}},
      // A required enumeration: 0 is missing, a number above the highest
      // declared one is not a value.
      {"visibility missing", Json(kInner + "UpdateRuntimeVisibilityRequest", R"({"runtime": "python"})"),
       {"visibility: Field is required"}},
      {"visibility beyond its values", Json(kInner + "UpdateRuntimeVisibilityRequest", R"({"runtime": "python", "visibility": 4})"),
       {"visibility: Invalid enum value"}},
      // The package patterns match whole values; the empty name is the update
      // pattern's first alternative.
      {"account name with a line end", Json(kIam + "CreateServiceAccountRequest", R"({"folderId": "f", "name": "ab\n"})"),
       {"name: Field does not match the pattern /[a-z]([-a-z0-9]{0,61}[a-z0-9])?/"}},
      {"account update without a name", Json(kIam + "UpdateServiceAccountRequest", R"({"serviceAccountId": "s", "name": ""})"), {}},
      // The functions package: a version request checks the private access
      // subject; an empty version id still selects the package source.
      {"function version: the service account user",
       Json(kFn + "CreateFunctionVersionRequest",
            R"({"functionId": "f", "runtime": "r", "entrypoint": "e", "resources": {"memory": "134217728"},
                "versionId": "", "serviceAccountUser": {}})"),
       {"service_account_user.id: Field is required", "service_account_user.type: Field is required"}},
      {"session file: an empty path", Json(kFn + "PutFileRequest", R"({"sessionId": "s"})"),
       {"path: Field is required", "path: Field does not match the pattern /(/[-._%A-Za-z0-9]{1,61})+/"}},
      {"session file: content at its bound", JsonWithBytes(kFn + "PutFileRequest", R"({"sessionId": "s", "path": "/a"})", "content", 10485760),
       {}},
      {"session file: content past its bound",
       JsonWithBytes(kFn + "PutFileRequest", R"({"sessionId": "s", "path": "/a"})", "content", 10485761),
       {"content: Length must be less than or equal to 10485760"}},
      // The inner services check the function resources of the functions
      // package and their own storage reference, in declaration order.
      {"inner version: resources, image and mount",
       Json(kInner + "GetVersionResponse", R"({"resources": {}, "userImage": {}, "storageMounts": [{}]})"),
       {"resources.memory: Value must be in the range of 134217728 to 8589934592",
        "user_image.size: Value must be greater than 0", "user_image.bucket_name: Field is required",
        "user_image.object_name: Field is required", "storage_mounts[0].bucket_id: Field is required",
        "storage_mounts[0].bucket_id: Length must be in the range of 3 to 63",
        "storage_mounts[0].mount_point_name: Field is required",
        "storage_mounts[0].mount_point_name: Length must be in the range of 1 to 100"}},
      {"inner worker: the log destination", Json(kInner + "CreateWorkerRequest", R"({"logOptions": {"folderId": "1f"}})"),
       {"log_options.folder_id: Field does not match the pattern /([a-zA-Z][-a-zA-Z0-9_.]{0,63})?/"}},
      {"vision: content chosen empty", Json("zarvok.cloud.ai.vision.v1.BatchAnalyzeRequest",
                                           R"({"analyzeSpecs": [{"content": "", "features": [{}]}, {"features": [{}]}]})"),
       {"analyze_specs[1].source: One of the options must be selected"}},
  });
}

// The message of `full_name` read from JSON, masked as the payload log masks.
std::unique_ptr<gp::Message> Masked(const std::string& full_name, const std::string& json) {
  // HideSensitive changes the message in place, so the message returned is the one that was read.
  // If the JSON or the type name cannot be read, the result is null, and the caller has to test
  // for it.
  auto m = FromJson(full_name, json);
  if (m) pkg::logutil::HideSensitive(m.get());
  return m;
}

// One row of the masking table. Both JSON texts are read as the same message type and compared as
// messages, so spacing and field order in them do not matter. The JSON members are std::string
// because many rows are put together at run time from raw literals and kHidden.
struct MaskRow {
  const char* what;
  std::string full_name;
  std::string json;
  std::string want;  // the masked message as JSON
};

// The fixed replacement for a hidden value. It contains no quote or backslash, so the rows can
// splice it into JSON, and the later tests into debug text, without escaping.
const std::string kHidden = "*** hidden ***";

// The rows pin down where one form gives way to another. An API key of 31 characters becomes the
// fixed text, one of 32 shows a checksum. A token of three pieces with the right prefix keeps the
// first two: t1.abc.def becomes t1.abc.**** with a checksum behind it. The same t1 value in an
// iamCookie member is hidden whole, since the cookie form goes with the prefix c1. Empty values
// differ by field: an empty text to translate stays empty, whereas an empty cookie header is
// replaced.
TEST(RegisteredOnlyMasks, OneRowPerForm) {
  // Some expected texts use the delimiter j, as in R"j(...)j", because they contain a closing
  // parenthesis followed by a quote, right after the checksum. In a plain raw string that pair
  // would end the literal early. A new row with a masked token needs the same delimiter.
  const std::vector<MaskRow> rows = {
      {"plain, an empty value stays empty", "zarvok.cloud.ai.translate.v2.TranslateRequest",
       R"({"texts": ["a", ""], "targetLanguageCode": "ru", "glossaryConfig": {"glossaryData": {"glossaryPairs": [
           {"sourceText": "x", "translatedText": "y", "exact": true}]}}})",
       R"({"texts": [")" + kHidden + R"(", ""], "targetLanguageCode": "ru", "glossaryConfig": {"glossaryData": {
           "glossaryPairs": [{"sourceText": ")" + kHidden + R"(", "translatedText": ")" + kHidden +
           R"(", "exact": true}]}}})"},
      {"plain, unmarked in the descriptor", "zarvok.cloud.velora.v2.OpenProjectResponse",
       R"({"projectUrl": "u", "sessionToken": "s"})", R"({"projectUrl": "u", "sessionToken": ")" + kHidden + R"("})"},
      {"emptied bytes stay the selected option", "zarvok.cloud.ai.stt.v2.LongRunningRecognitionRequest",
       R"({"config": {"folderId": "f"}, "audio": {"content": "AAEC"}})",
       R"({"config": {"folderId": "f"}, "audio": {"content": ""}})"},
      {"the vision content too", "zarvok.cloud.ai.vision.v1.AnalyzeSpec",
       R"({"content": "AAEC", "mimeType": "image/png"})", R"({"content": "", "mimeType": "image/png"})"},
      {"an empty uri stays empty and selected", "zarvok.cloud.ai.stt.v2.RecognitionAudio", R"({"uri": ""})",
       R"({"uri": ""})"},
      {"CRC under 32 bytes", "zarvok.cloud.priv.servicecontrol.v1.AuthenticateRequest",
       R"({"apiKey": ")" + std::string(31, 'k') + R"("})", R"({"apiKey": ")" + kHidden + R"("})"},
      {"CRC from 32 bytes", "zarvok.cloud.priv.servicecontrol.v1.AuthenticateRequest",
       R"({"apiKey": ")" + std::string(32, 'k') + R"("})", R"({"apiKey": "*** Hidden. (CRC-32c: 7D430629) ***"})"},
      {"IAM token form", "zarvok.cloud.priv.iam.v1.IamToken",
       R"({"iamToken": "t1.abc.def", "expiresAt": "2030-01-01T00:00:00Z"})",
       R"j({"iamToken": "t1.abc.**** (25A07FAA)", "expiresAt": "2030-01-01T00:00:00Z"})j"},
      {"an IAM cookie is known by its own prefix", "zarvok.cloud.priv.servicecontrol.v1.AuthenticateRequest",
       R"({"iamCookie": "t1.abc.def"})", R"({"iamCookie": ")" + kHidden + R"("})"},
      {"the token inside a session check, with the passport users", "zarvok.cloud.priv.oauth.v1.CheckSessionResponse",
       R"({"subjectClaims": {"sub": "u", "email": "a@b"}, "iamToken": {"iamToken": "t1.x.y"},
           "passportSession": {"users": [{"login": "l", "karma": "5", "passportUid": "7", "phones": ["1", ""]}]}})",
       R"({"subjectClaims": {"sub": "u", "email": ")" + kHidden + R"j("}, "iamToken": {"iamToken": "t1.x.**** (0B342E59)"},
           "passportSession": {"users": [{"login": ")j" + kHidden + R"(", "passportUid": "7",
           "phones": [")" + kHidden + R"(", ""]}]}})"},
      {"a cookie header is hidden also when empty", "zarvok.cloud.priv.oauth.v1.AcceptEulaRequest",
       R"({"host": "h"})", R"({"host": "h", "cookieHeader": ")" + kHidden + R"("})"},
      {"every set-cookie value, empty ones too", "zarvok.cloud.priv.oauth.v1.CreateSessionResponse",
       R"({"setCookieHeader": ["a=b", ""]})", R"({"setCookieHeader": [")" + kHidden + R"(", ")" + kHidden + R"("]})"},
      {"the access token of a new session", "zarvok.cloud.priv.oauth.v1.CreateSessionRequest",
       R"({"domain": "d"})", R"({"domain": "d", "cookieHeader": ")" + kHidden + R"("})"},
      // The private IAM credentials, each by its own kind prefix.
      {"an agent's IAM token", "zarvok.cloud.priv.iam.v1.GetTokenResponse", R"({"iamToken": "t1.abc.def"})",
       R"j({"iamToken": "t1.abc.**** (25A07FAA)"})j"},
      {"an IAM cookie member", "zarvok.cloud.priv.iam.v1.CreateIamTokenRequest", R"({"iamCookie": "c1.abc.def"})",
       R"j({"iamCookie": "c1.abc.**** (D36E262F)"})j"},
      {"an oauth token member is hidden also when empty", "zarvok.cloud.priv.iam.v1.CreateIamTokenRequest",
       R"({"zarvokPassportOauthToken": ""})", R"({"zarvokPassportOauthToken": ")" + kHidden + R"("})"},
      {"a JWT of two pieces", "zarvok.cloud.priv.iam.v1.CreateIamTokenRequest", R"({"jwt": "a.b"})",
       R"({"jwt": ")" + kHidden + R"("})"},
      {"passport cookies inside the identity", "zarvok.cloud.priv.iam.v1.CreateIamTokenRequest",
       R"({"zarvokPassportCookies": {"sessionId": "x", "sslSessionId": "", "host": "h"}})",
       R"({"zarvokPassportCookies": {"sessionId": ")" + kHidden + R"(", "host": "h"}})"},
      {"a refresh token member", "zarvok.cloud.priv.iam.v1.RevokeRefreshTokenRequest", R"({"refreshToken": "rt1.abc.def"})",
       R"j({"refreshToken": "rt1.abc.**** (D2BCE4A4)"})j"},
      {"a signature's CRC and session token, nested", "zarvok.cloud.priv.iam.v1.CreateIamTokenForAccessKeyRequest",
       R"({"signature": {"accessKeyId": "k", "signature": "sig", "sessionToken": "s1.abc.def"}, "clientId": "c"})",
       R"j({"signature": {"accessKeyId": "k", "signature": "*** hidden ***", "sessionToken": "s1.abc.**** (5EDBF033)"},
           "clientId": "c"})j"},
      {"a key's public key is removed", "zarvok.cloud.priv.iam.v1.Key", R"({"id": "k", "publicKey": "ssh-rsa AAAA"})",
       R"({"id": "k"})"},
      {"an inner worker's entry point and environment values", "zarvok.cloud.priv.serverless.functions.v1.inner.CreateWorkerRequest",
       R"({"entryPoint": "main", "environment": {"A": "1", "B": ""}})",
       R"({"entryPoint": ")" + kHidden + R"(", "environment": {"A": ")" + kHidden + R"(", "B": ""}})"},
  };
  // A row that cannot be read ends the whole test through the assertion, while a wrong mask is
  // only recorded, so the remaining rows still run. The row's name is printed in both cases, as
  // the loop gives no other hint of which row failed.
  for (const MaskRow& row : rows) {
    auto got = Masked(row.full_name, row.json);
    // The expected message goes through the same reader but not through the masking, so its JSON
    // has to be written in the already masked form.
    auto want = FromJson(row.full_name, row.want);
    ASSERT_TRUE(got && want) << row.what;
    std::string diff;
    // Each row has its own differencer and its own string, so the report of one row does not run
    // into the next.
    gp::util::MessageDifferencer d;
    // The report has to be requested before Compare, which fills the string; diff is declared
    // first so that it outlives the differencer pointing to it.
    d.ReportDifferencesToString(&diff);
    // The expected message comes first, so a field the report calls added is one that only the
    // masked message has. The comparison also sees which option of a oneof is set: content emptied
    // but still selected differs from content not set at all.
    EXPECT_TRUE(d.Compare(*want, *got)) << row.what << "\n" << diff;
  }
}

// An Any holding the message of `full_name` read from JSON.
gp::Any Packed(const std::string& full_name, const std::string& json) {
  // The Any is filled by hand because PackFrom would need a message object of the type, while here
  // only its name and JSON are given. The part of the type URL after the slash must be the full
  // name, since Unpack looks the type up by it.
  gp::Any any;
  auto m = FromJson(full_name, json);
  any.set_type_url("type.googleapis.com/" + full_name);
  // If the JSON cannot be read, the Any keeps its type URL and an empty value.
  if (m) any.set_value(m->SerializeAsString());
  return any;
}

// What an Any packs, as the message of its type.
std::unique_ptr<gp::Message> Unpack(const gp::Message& any) {
  // The parameter is the base class and the fields are read by name, so an Any reached by
  // reflection inside another message can be passed without a cast.
  const auto* r = any.GetReflection();
  std::string url = r->GetString(any, any.GetDescriptor()->FindFieldByName("type_url"));
  // Everything after the last slash is the type name:
  // type.googleapis.com/zarvok.cloud.velora.v2.DecryptedSecret gives
  // zarvok.cloud.velora.v2.DecryptedSecret. Without a slash, rfind returns npos, npos + 1 wraps to
  // 0 and the whole string is taken.
  const gp::Message* prototype = pkg::protoregistry::Prototype(url.substr(url.rfind('/') + 1));
  // A type the registry does not know gives null, so callers assert on the result or dereference
  // it only for types they packed themselves.
  if (prototype == nullptr) return nullptr;
  // The prototype is shared and only serves as a pattern; New makes an empty message of its type,
  // which the unique_ptr owns.
  std::unique_ptr<gp::Message> m(prototype->New());
  m->ParseFromString(r->GetString(any, any.GetDescriptor()->FindFieldByName("value")));
  return m;
}

// Three places where a packed message can sit are covered in turn: a plain field of an operation,
// a repeated field of a status, and a status that is itself the value of a map. In each case
// HideSensitive is called once on the outermost message, and the packed one is then unpacked to
// see whether the walk reached it.
TEST(RegisteredOnlyMasks, WalkPackedMessagesOfOperationsStatusesAndMaps) {
  // This type serves as the probe in the status and map cases: its content is hidden and the name
  // inside it stays, so a mask that does too little and one that does too much both show.
  const std::string secret = "zarvok.cloud.velora.v2.DecryptedSecret";
  const std::string packed_secret = R"({"secret": {"name": "n"}, "content": "c"})";

  // A private operation masks its metadata and its response by their own
  // masks; an unregistered packed type stays as it was.
  auto op = FromJson("zarvok.cloud.priv.operation.Operation", R"({"id": "op-1", "createdBy": "u"})");
  ASSERT_TRUE(op);
  const auto* d = op->GetDescriptor();
  // The bytes xyz belong to no registered type, so there is no mask to apply, and the walk has to
  // pass over them without failing or dropping them.
  gp::Any unknown;
  unknown.set_type_url("type.googleapis.com/zarvok.cloud.none.Nothing");
  unknown.set_value("xyz");
  // CopyFrom through the base class demands that both sides have the same message type, which
  // holds because the field is itself an Any.
  op->GetReflection()->MutableMessage(op.get(), d->FindFieldByName("metadata"))->CopyFrom(unknown);
  op->GetReflection()
      ->MutableMessage(op.get(), d->FindFieldByName("response"))
      ->CopyFrom(Packed("zarvok.cloud.priv.oauth.v1.CreateSessionRequest", R"({"accessToken": "a", "domain": "d"})"));
  // One call covers both fields, so it also shows that the unknown type in the metadata does not
  // keep the response from being masked.
  pkg::logutil::HideSensitive(op.get());
  const gp::Message& metadata = op->GetReflection()->GetMessage(*op, d->FindFieldByName("metadata"));
  // The serialized forms are compared, which covers the type URL and the raw value together.
  EXPECT_EQ(metadata.SerializeAsString(), unknown.SerializeAsString());
  // The response is read again after the masking, because the mask has to end up in the packed
  // bytes and not merely in some unpacked copy.
  auto response = Unpack(op->GetReflection()->GetMessage(*op, d->FindFieldByName("response")));
  ASSERT_TRUE(response);
  // The cookie header was not in the JSON but appears here, as that field is hidden even when
  // empty. The debug text lists fields by their numbers, so the order can differ from that of the
  // JSON.
  EXPECT_EQ(response->ShortDebugString(),
            "access_token: \"" + kHidden + "\" domain: \"d\" cookie_header: \"" + kHidden + "\"");

  // A vision result masks each detail of its status, also beside a
  // classification; the code and the message stay.
  auto result = FromJson("zarvok.cloud.ai.vision.v1.FeatureResult",
                         R"({"classification": {"properties": [{"name": "cat"}]}, "error": {"code": 3, "message": "m"}})");
  ASSERT_TRUE(result);
  // This pointer leads into result, which owns the status; it is used to add the detail and, after
  // the masking, to read it back.
  gp::Message* status = result->GetReflection()->MutableMessage(result.get(), result->GetDescriptor()->FindFieldByName("error"));
  const auto* details = status->GetDescriptor()->FindFieldByName("details");
  // AddMessage appends an empty Any and returns it for filling. It is the only detail, so index 0
  // finds it again below.
  status->GetReflection()->AddMessage(status, details)->CopyFrom(Packed(secret, packed_secret));
  pkg::logutil::HideSensitive(result.get());
  EXPECT_EQ(Unpack(status->GetReflection()->GetRepeatedMessage(*status, details, 0))->ShortDebugString(),
            "secret { name: \"n\" } content: \"" + kHidden + "\"");
  // The status text is free of any mask and must come through as it was.
  EXPECT_EQ(status->GetReflection()->GetString(*status, status->GetDescriptor()->FindFieldByName("message")), "m");
  // The classification stands beside the error in the same result; finding its property name shows
  // that masking the details left it alone.
  EXPECT_NE(result->ShortDebugString().find("cat"), std::string::npos);

  // The statuses of a log write's answer, kept in a map.
  auto written = FromJson("zarvok.cloud.priv.logging.v1.WriteResponse", R"({"errors": {"7": {"code": 5}}})");
  ASSERT_TRUE(written);
  const auto* errors = written->GetDescriptor()->FindFieldByName("errors");
  // Reflection shows a map as a repeated field of entry messages, each with a key and a value. The
  // JSON holds the single key 7, so entry 0 is the one wanted.
  gp::Message* entry = written->GetReflection()->MutableRepeatedMessage(written.get(), errors, 0);
  // The value field of the entry is the status itself, and its details are filled just as in the
  // vision case.
  gp::Message* value = entry->GetReflection()->MutableMessage(entry, entry->GetDescriptor()->FindFieldByName("value"));
  value->GetReflection()->AddMessage(value, value->GetDescriptor()->FindFieldByName("details"))
      ->CopyFrom(Packed(secret, packed_secret));
  pkg::logutil::HideSensitive(written.get());
  // The detail is read through the map entry again, so the mask must have reached the packed bytes
  // inside the map's value.
  EXPECT_EQ(Unpack(value->GetReflection()->GetRepeatedMessage(*value, value->GetDescriptor()->FindFieldByName("details"), 0))
                ->ShortDebugString(),
            "secret { name: \"n\" } content: \"" + kHidden + "\"");
}

// The secret values lie several levels down: list, operation, Any, function version, and in it a
// map of strings. The walk has to pass through all of them from a single call on the list.
TEST(RegisteredOnlyMasks, FunctionVersionPackedInAListedOperation) {
  // As the payload log meets it: a listed private operation whose response
  // packs a function version.
  auto list = FromJson("zarvok.cloud.priv.serverless.functions.v1.ListFunctionOperationsResponse",
                       R"({"operations": [{"id": "op-1", "done": true}], "nextPageToken": "n"})");
  ASSERT_TRUE(list);
  const auto* operations = list->GetDescriptor()->FindFieldByName("operations");
  // The JSON contains one operation, so index 0 exists. The pointer leads into the list, so what
  // is packed into it belongs to the message masked below.
  gp::Message* op = list->GetReflection()->MutableRepeatedMessage(list.get(), operations, 0);
  const auto* response = op->GetDescriptor()->FindFieldByName("response");
  // The version is packed by code rather than written into the JSON of the list, so the same
  // helpers build and read the Any as in the test above.
  op->GetReflection()->MutableMessage(op, response)->CopyFrom(
      Packed("zarvok.cloud.priv.serverless.functions.v1.Version",
             R"({"id": "v", "entrypoint": "index.handler", "environment": {"KEY": "value", "EMPTY": ""}})"));
  // The list is masked from the outside, as a whole; the operation is not passed on its own.
  pkg::logutil::HideSensitive(list.get());
  auto version = Unpack(op->GetReflection()->GetMessage(*op, response));
  ASSERT_TRUE(version);
  // The expected version is written out in masked form: the entry point and the value of KEY are
  // replaced, the map keys stay readable, and the empty value of EMPTY stays empty.
  auto want = FromJson("zarvok.cloud.priv.serverless.functions.v1.Version",
                       R"({"id": "v", "entrypoint": ")" + kHidden + R"(", "environment": {"KEY": ")" + kHidden +
                           R"(", "EMPTY": ""}})");
  ASSERT_TRUE(want);
  // Messages are compared here instead of debug text, because the environment is a map and the
  // differencer matches its entries by key, whatever their order.
  EXPECT_TRUE(gp::util::MessageDifferencer::Equals(*want, *version)) << version->ShortDebugString();
  // The page token of the list carries no mask, so a reader of the log can still see it.
  EXPECT_NE(list->ShortDebugString().find("next_page_token: \"n\""), std::string::npos);
}

}  // namespace
