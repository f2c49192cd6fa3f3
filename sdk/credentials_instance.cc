#include "sdk/credentials_instance.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/pkg/log/grpcbridge/grpcbridge.h"
#include "fendral/errors/wrapper.h"
#include "pkg/clock/clock.h"
#include "pkg/logutil/hider.h"
#include "pkg/protojson/json_text.h"
#include "pkg/protojson/read.h"
#include "sdk/pkg/sdkerrors/sdkerrors.h"

namespace sdk {
namespace {

using fendral::errors::Error;
using fendral::errors::Result;

// The range of a timestamp: 0001-01-01T00:00:00Z to 9999-12-31T23:59:59Z.
constexpr int64_t kMinTimestampSeconds = -62135596800;
constexpr int64_t kMaxTimestampSeconds = 253402300799;

struct metadataTokenReply {
  std::string access_token;
  int64_t expires_in = 0;
  std::string token_type;
};

// The kind of a JSON value with its article; a number shows itself.
std::string JSONKind(const nlohmann::json& v) {
  if (v.is_string()) return "a string";
  if (pkg::protojson::PastDoubleRange(v)) return std::string(pkg::protojson::kPastDoubleRange);
  if (v.is_number()) return "the number " + v.dump();
  if (v.is_boolean()) return "a boolean";
  if (v.is_array()) return "an array";
  return "an object";
}

// The longest spelling of the key "access_token" in JSON: each of its
// twelve characters escaped as "\uXXXX", and the quotes.
constexpr size_t kLongestKeySpelling = 12 * 6 + 2;

// The string token that opens with the quote at `at`, up to its closing
// quote within `limit` bytes; none where it does not close there.
std::optional<std::string_view> StringAt(std::string_view text, size_t at, size_t limit) {
  const size_t end = std::min(text.size(), at + limit);
  for (size_t i = at + 1; i < end; ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '"') {
      return text.substr(at, i - at + 1);
    }
  }
  return std::nullopt;
}

// Every string that the body gives a key "access_token", at any depth and
// however either is escaped, as written and as it reads; one the body cuts
// off is the rest of the body. Each quote of the body is taken for the
// start of the key in turn, so that nothing of the body stops the reading:
// a byte order mark, a NUL, a NaN or any other fault before the token, at
// which the JSON reader stops, leaves it found all the same.
std::vector<std::string> TokensAnywhere(std::string_view body) {
  constexpr std::string_view kBlanks = " \t\r\n";
  std::vector<std::string> tokens;
  for (size_t q = body.find('"'); q != std::string_view::npos; q = body.find('"', q + 1)) {
    const auto key = StringAt(body, q, kLongestKeySpelling);
    if (!key || pkg::protojson::UnquoteJsonString(*key) != "access_token") continue;
    size_t at = body.find_first_not_of(kBlanks, q + key->size());
    if (at == std::string_view::npos || body[at] != ':') continue;
    at = body.find_first_not_of(kBlanks, at + 1);
    if (at == std::string_view::npos || body[at] != '"') continue;
    const auto value = StringAt(body, at, body.size());
    if (!value) {
      tokens.emplace_back(body.substr(at + 1));
      break;
    }
    tokens.push_back(pkg::protojson::UnquoteJsonString(*value));
    tokens.emplace_back(value->substr(1, value->size() - 2));
    // The value's own quotes start no key.
    q = at + value->size() - 1;
  }
  return tokens;
}

// Reads the reply, `read` from its body, into its fields: unknown keys are
// ignored, null leaves a field unset, a value of the wrong type is an error.
Result<metadataTokenReply> DecodeReply(const std::string& body, const Result<nlohmann::json>& read) {
  if (!read.ok()) {
    if (body.find_first_not_of(" \t\r\n") == std::string::npos) {
      return fendral::errors::Plain("metadata reply: the body is empty");
    }
    return fendral::errors::Plain("metadata reply: " + fendral::errors::TextOf(read.error()));
  }
  const nlohmann::json& doc = read.value();
  if (doc.is_null()) return metadataTokenReply{};
  if (!doc.is_object()) {
    return fendral::errors::Newf("metadata reply: the body is {}, not an object", JSONKind(doc));
  }
  metadataTokenReply reply;
  auto mismatch = [](const nlohmann::json& v, const char* field, const char* type) {
    return fendral::errors::Newf("metadata reply: {} is {}, not {}", field, JSONKind(v), type);
  };
  for (const auto& [name, value] : doc.items()) {
    if (value.is_null()) continue;
    if (name == "access_token" || name == "token_type") {
      if (!value.is_string()) return mismatch(value, name.c_str(), "a string");
      (name == "access_token" ? reply.access_token : reply.token_type) = value.get<std::string>();
    } else if (name == "expires_in") {
      if (!value.is_number_integer() ||
          (value.is_number_unsigned() && value.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))) {
        return mismatch(value, "expires_in", "an integer");
      }
      reply.expires_in = value.get<int64_t>();
    }
  }
  return reply;
}

// What is written of a reply in place of its head, or of its body, where
// the body does not read as JSON.
std::string WithheldHead(int status) {
  return fmt::format(
      "status {}; the rest of the reply is not written: its body does not read as JSON and may "
      "carry the token",
      status);
}
std::string WithheldBody(size_t size) {
  return fmt::format("({} bytes, not written: they do not read as JSON and may carry the token)", size);
}

}  // namespace

instanceServiceAccountCredentials::instanceServiceAccountCredentials(std::string metadata_service_addr,
                                                                     MetadataHTTPClient client)
    : metadataServiceAddr_(std::move(metadata_service_addr)),
      client_(client),
      log_([](api::log::Level level, std::string_view msg) { api::log::grpcbridge::Forward(level, msg, {}); }),
      now_([] { return pkg::clock::SystemNow(); }) {}

Result<CreateIamTokenResponse> instanceServiceAccountCredentials::IAMToken(const pkg::context::Context& ctx) {
  std::string url = "http://" + metadataServiceAddr_ + kInstanceServiceAccountTokenPath;
  auto token = iamToken(ctx, url);
  if (!token.ok()) {
    return sdkerrors::WithMessage(
        token.error(),
        "failed to get compute instance service account token from instance metadata service: GET " + url);
  }
  return token;
}

Result<CreateIamTokenResponse> instanceServiceAccountCredentials::iamToken(const pkg::context::Context& ctx,
                                                                           const std::string& url) {
  const HTTPHeaders headers = {{"Metadata-Flavor", "Google"}};
  log_(api::log::Level::kInfo,
       "Going to request instance SA token in metadata service:\n" +
           MetadataHTTPClient::RequestText(metadataServiceAddr_, kInstanceServiceAccountTokenPath, headers));
  auto resp = client_.Get(ctx, metadataServiceAddr_, kInstanceServiceAccountTokenPath, headers,
                          /*read_body_for_404=*/false);
  if (!resp.ok()) return fendral::errors::Plain(resp.error()->Text() + ".\nAre you inside compute instance?");
  // The token is a secret of the run from the moment it is read, before any
  // line (the reply's head, a failed reply's body among them) can repeat it:
  // whatever the status, and whether or not the body reads as JSON.
  for (const std::string& token : TokensAnywhere(resp->body)) pkg::logutil::RegisterSecret(token);
  const auto read = pkg::protojson::Read<nlohmann::json>(resp->body);
  Result<metadataTokenReply> reply = DecodeReply(resp->body, read);
  // The token is found only in a body that reads as JSON. A reply whose body
  // was read and reads otherwise (a form, a page, nothing) may carry it
  // anywhere, its status line and headers too: of such a reply only the
  // status code is written, in the log and in the error. A 404's body is not
  // read, nor one whose reading failed: those replies are written whole.
  const bool whole = read.ok() || resp->status == 404 || resp->body_error;
  log_(api::log::Level::kInfo,
       "Metadata service instance SA token response (without body, because contains sensitive token):\n" +
           (whole ? resp->head : WithheldHead(resp->status)));

  if (resp->status == 404) {
    return fendral::errors::Plain(resp->status_text +
                                  ".\nIs this compute instance running using Service Account? That is, "
                                  "Instance.service_account_id should not be empty.");
  }
  if (resp->status != 200) {
    const std::string status = whole ? resp->status_text : std::to_string(resp->status);
    std::string body = resp->body_error ? "Failed response body read failed: " + resp->body_error->Text()
                       : whole          ? resp->body
                                        : WithheldBody(resp->body.size());
    log_(api::log::Level::kError,
         fmt::format("Metadata service instance SA token get failed: {}. Body:\n{}", status, body));
    return fendral::errors::Plain(status);
  }
  if (resp->body_error) return fendral::errors::Plain("reponse read failed: " + resp->body_error->Text());
  if (!reply.ok()) {
    // The body is not logged: it carries the token.
    log_(api::log::Level::kError,
         "Failed to unmarshal instance metadata service SA token response body.\nError: " + reply.error()->Text());
    return sdkerrors::WithMessage(reply.error(), "body unmarshal failed");
  }
  CreateIamTokenResponse out;
  out.iam_token = reply->access_token;
  google::protobuf::Timestamp expires;
  int64_t now = std::chrono::floor<std::chrono::seconds>(now_().time_since_epoch()).count();
  // A lifetime past the range of a timestamp (either way) is cut to it, so
  // that the sum cannot overflow.
  const int64_t lifetime =
      std::clamp(reply->expires_in, kMinTimestampSeconds - now + 1, kMaxTimestampSeconds - now + 1);
  expires.set_seconds(now + lifetime - 1);
  expires.set_nanos(0);
  out.expires_at = expires;
  return out;
}

std::shared_ptr<NonExchangeableCredentials> InstanceServiceAccount() {
  return newInstanceServiceAccountCredentials(kDefaultMetadataServiceAddr);
}

std::shared_ptr<instanceServiceAccountCredentials> newInstanceServiceAccountCredentials(
    std::string metadata_service_addr, MetadataHTTPClient client) {
  return std::make_shared<instanceServiceAccountCredentials>(std::move(metadata_service_addr), client);
}

}  // namespace sdk
