#include "api/pkg/cliutil/fedcreds/token_cache.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include <nlohmann/json.hpp>

#include "fendral/errors/wrapper.h"
#include "pkg/crypto/aes.h"
#include "pkg/crypto/crc32c.h"
#include "pkg/fs/file_lock.h"
#include "pkg/fs/named_file.h"
#include "pkg/fs/path_error.h"
#include "pkg/logutil/hider.h"
#include "pkg/protojson/dump.h"
#include "pkg/protojson/read.h"

namespace api::cliutil::fedcreds {

namespace {

using fendral::errors::Error;
using fendral::errors::Newf;
using fendral::errors::Result;
using Json = nlohmann::ordered_json;

constexpr std::string_view kTokenPrefix = "orutkn";
// What the file is, in the refusal of a path that holds none to rewrite.
constexpr std::string_view kFileKind = "token cache";

Error WriteFailure(const std::string& path, const Error& cause) {
  return Newf("file '{}' write fail: {}", path, fendral::errors::TextOf(cause));
}

Result<std::string> Key(const KeySource& key) {
  auto r = key ? key() : pkg::crypto::AesKey256FromMachineID();
  if (!r.ok()) return Newf("generate AES Key fail: {}", fendral::errors::TextOf(r.error()));
  return r;
}

Json ExpiryToJson(const std::optional<pkg::clock::Time>& t) {
  if (!t) return nullptr;
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t->time_since_epoch()).count();
  int64_t seconds = ns / 1000000000;
  int64_t nanos = ns % 1000000000;
  if (nanos < 0) {
    nanos += 1000000000;
    --seconds;
  }
  Json j = Json::object();
  if (seconds != 0) j["seconds"] = seconds;
  if (nanos != 0) j["nanos"] = nanos;
  return j;
}

// The whole number of seconds `j` holds, within the 64 bits it is kept in
// (a larger one at their nearest end); false for a fraction or no number.
bool WholeSeconds(const Json& j, int64_t* out) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  if (j.is_number_unsigned()) {
    const uint64_t v = j.get<uint64_t>();
    *out = v > static_cast<uint64_t>(kMax) ? kMax : static_cast<int64_t>(v);
    return true;
  }
  if (j.is_number_integer()) {
    *out = j.get<int64_t>();
    return true;
  }
  // More digits than 64 bits hold arrive as a floating-point number.
  if (!j.is_number_float()) return false;
  const double v = j.get<double>();
  if (!std::isfinite(v) || std::trunc(v) != v) return false;
  // 2^63 as a double: the first value past the largest int64.
  constexpr double kLimit = 9223372036854775808.0;
  *out = v >= kLimit ? kMax : v < -kLimit ? kMin : static_cast<int64_t>(v);
  return true;
}

// Decodes the file's JSON; false for anything that is not its shape. A null,
// the whole text's as any member's, leaves the contents as they are.
bool FromJson(const Json& j, CredentialsData* out) {
  if (j.is_null()) return true;
  if (!j.is_object()) return false;
  auto fc = j.find("federation-credentials");
  if (fc == j.end() || fc->is_null()) return true;
  if (!fc->is_object()) return false;
  FederationCredentialsData data;
  auto str = [&](const char* key, std::string* dst) {
    auto it = fc->find(key);
    if (it == fc->end() || it->is_null()) return true;
    if (!it->is_string()) return false;
    *dst = it->get<std::string>();
    return true;
  };
  if (!str("federation-id", &data.federation_id) || !str("federation-endpoint", &data.federation_endpoint)) {
    return false;
  }
  auto tk = fc->find("token");
  if (tk != fc->end() && !tk->is_null()) {
    if (!tk->is_object()) return false;
    Token token;
    auto v = tk->find("iam_token");
    if (v != tk->end() && !v->is_null()) {
      if (!v->is_string()) return false;
      token.value = v->get<std::string>();
    }
    auto e = tk->find("expires_at");
    if (e != tk->end() && !e->is_null()) {
      if (!e->is_object()) return false;
      int64_t seconds = 0, nanos = 0;
      auto s = e->find("seconds");
      auto n = e->find("nanos");
      if (s != e->end() && !s->is_null() && !WholeSeconds(*s, &seconds)) return false;
      if (n != e->end() && !n->is_null()) {
        if (!n->is_number_integer()) return false;
        nanos = n->get<int64_t>();
      }
      if (nanos < 0 || nanos >= 1000000000) return false;
      // An expiry beyond the clock's range, such as one a sign-in gave as
      // year 9999 or a hand-edited file holds, is kept at its nearest end.
      token.expires_at = pkg::clock::FromUnix(seconds, nanos);
    }
    data.token = std::move(token);
  }
  out->federation_credentials = std::move(data);
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The sealed token is a credential: a character that is no digit is told by
// its place, counted from 1, never shown.
Error InvalidHexByte(size_t at) {
  return Newf("hex Decode fail: the character at position {} of the sealed token is not a hexadecimal digit", at + 1);
}

}  // namespace

Result<std::string> CredentialsData::MarshalEncryptToken(const KeySource& key) const {
  ORU_ASSIGN_OR_RETURN(std::string k, Key(key));
  Json root = Json::object();
  if (!federation_credentials) {
    root["federation-credentials"] = nullptr;
  } else {
    const auto& fc = *federation_credentials;
    Json j = Json::object();
    j["federation-id"] = fc.federation_id;
    j["federation-endpoint"] = fc.federation_endpoint;
    if (!fc.token) {
      j["token"] = nullptr;
    } else {
      auto sealed = pkg::crypto::AesEncrypt(fc.token->value, k);
      if (!sealed.ok()) return Newf("encrypt token fail: {}", fendral::errors::TextOf(sealed.error()));
      Json t = Json::object();
      t["iam_token"] = FormatTokenForStore(sealed.value());
      t["expires_at"] = ExpiryToJson(fc.token->expires_at);
      j["token"] = std::move(t);
    }
    root["federation-credentials"] = std::move(j);
  }
  // The federation's id and endpoint come from the profile, which may hold
  // any bytes.
  return pkg::protojson::Dump(root, 2);
}

std::string FormatTokenForStore(std::string_view sealed) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(kTokenPrefix);
  out += '_';
  for (unsigned char c : sealed) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  out += '_';
  out += std::to_string(pkg::crypto::Crc32c(sealed));
  return out;
}

Result<std::string> ParseUnloadedToken(std::string_view stored) {
  size_t first = stored.find('_');
  size_t second = first == std::string_view::npos ? first : stored.find('_', first + 1);
  if (second == std::string_view::npos || stored.find('_', second + 1) != std::string_view::npos ||
      stored.substr(0, first) != kTokenPrefix) {
    return fendral::errors::Plain("iam token is corrupted");
  }
  std::string_view hex = stored.substr(first + 1, second - first - 1);
  std::string_view crc = stored.substr(second + 1);
  std::string sealed;
  sealed.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    int hi = HexValue(hex[i]);
    if (hi < 0) return InvalidHexByte(i);
    if (i + 1 >= hex.size()) return fendral::errors::Plain("hex Decode fail: an odd number of hexadecimal digits");
    int lo = HexValue(hex[i + 1]);
    if (lo < 0) return InvalidHexByte(i + 1);
    sealed += static_cast<char>(hi << 4 | lo);
  }
  if (std::to_string(pkg::crypto::Crc32c(sealed)) != crc) return fendral::errors::Plain("iam token is corrupted");
  return sealed;
}

Result<CredentialsData> LoadCredentials(pkg::fs::FileSystem& fs, const std::string& path,
                                        const std::string& default_endpoint, const api::log::Logger& logger,
                                        const KeySource& key) {
  if (auto st = fs.Stat(path); !st.ok() && pkg::fs::IsNotExist(st.error())) return CredentialsData{};
  auto read_failure = [&](const Error& cause) {
    return Newf("iam token file '{}' read fail: {}", path, fendral::errors::TextOf(cause));
  };
  // What holds no cache to rewrite would read as nothing (a FIFO opened
  // without waiting) or not open at all (a socket): refused as such.
  if (Error refused = pkg::fs::RefuseRewritingStream(path, kFileKind)) return read_failure(refused);
  auto bytes = pkg::fs::ReadFile(fs, path, pkg::fs::kSmallFileLimit);
  if (!bytes.ok()) return read_failure(bytes.error());
  CredentialsData data;
  auto j = pkg::protojson::Read<Json>(*bytes);
  if (!j.ok() || !FromJson(*j, &data)) return fendral::errors::Plain("credentials unmarshal fail");
  if (data.federation_credentials && data.federation_credentials->token) {
    ORU_ASSIGN_OR_RETURN(std::string k, Key(key));
    auto sealed = ParseUnloadedToken(data.federation_credentials->token->value);
    if (!sealed.ok()) {
      logger.Error("error in parse unloaded token", {api::log::Err(sealed.error())});
      return CredentialsData{};
    }
    auto plain = pkg::crypto::AesDecrypt(sealed.value(), k);
    if (!plain.ok()) return Newf("decrypt token fail: {}", fendral::errors::TextOf(plain.error()));
    // The token is a secret of the run from its reading on, before any call
    // or line can carry it.
    pkg::logutil::RegisterSecret(*plain);
    data.federation_credentials->token->value = std::move(plain).value();
  }
  if (data.federation_credentials && data.federation_credentials->federation_endpoint.empty()) {
    data.federation_credentials->federation_endpoint = default_endpoint;
  }
  return data;
}

Error ExpireCurrentCredentials(pkg::fs::FileSystem& fs, const std::string& path, const std::string& default_endpoint,
                               const api::log::Logger& logger, const pkg::clock::Clock& clock, const KeySource& key) {
  if (auto st = fs.Stat(path); !st.ok() && pkg::fs::IsNotExist(st.error())) return Newf("file '{}' invalid", path);
  // Held from the read to the write, so a token another run stored in the
  // meantime is not overwritten with the old one.
  auto lock = pkg::fs::FileLock::Acquire(path, {.what = kFileKind});
  if (!lock.ok()) return WriteFailure(path, lock.error());
  ORU_ASSIGN_OR_RETURN(CredentialsData data, LoadCredentials(fs, path, default_endpoint, logger, key));
  if (!data.federation_credentials || !data.federation_credentials->token) return Newf("file '{}' invalid", path);
  data.federation_credentials->token->expires_at = clock.Now() - std::chrono::seconds(60);
  ORU_ASSIGN_OR_RETURN(std::string bytes, data.MarshalEncryptToken(key));
  if (Error err = lock->Replace(bytes)) return WriteFailure(path, err);
  return nullptr;
}

Error WriteSecretFile(const std::string& path, std::string_view data) {
  auto lock = pkg::fs::FileLock::Acquire(path, {.create = true, .what = kFileKind});
  if (!lock.ok()) return WriteFailure(path, lock.error());
  if (Error err = lock->Replace(data)) return WriteFailure(path, err);
  return nullptr;
}

}  // namespace api::cliutil::fedcreds
