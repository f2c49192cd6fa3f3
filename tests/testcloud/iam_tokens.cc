/*
 * Trades credentials for IAM tokens and remembers which account each token belongs to. Issue finds
 * the account through a signed JWT or the OAuth table, IssueLocked makes and records the token,
 * and AccountOf later maps it back. One mutex guards the three tables and the counter; VerifyJWT
 * and IssueLocked do not take it themselves and expect their caller to hold it. OAuth tokens and
 * public keys have to be added before a credential that relies on them is presented.
 */
#include "tests/testcloud/iam_tokens.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <ctime>
#include <memory>

#include <nlohmann/json.hpp>

#include "tests/testcloud/secrets.h"

namespace tests::testcloud {

namespace {

// Turns the URL alphabet into the standard one and restores the "=" padding that JWT parts leave
// off, because EVP_DecodeBlock takes only whole groups of four characters.
std::optional<std::string> Base64URLDecode(const std::string& in) {
  std::string s = in;
  for (char& c : s) {
    if (c == '-') c = '+';
    else if (c == '_') c = '/';
  }
  while (s.size() % 4) s += '=';
  std::string out(s.size() / 4 * 3, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<const unsigned char*>(s.data()),
                          static_cast<int>(s.size()));
  if (n < 0) return std::nullopt;
  // EVP_DecodeBlock counts padding as decoded zero bytes, so they are cut off here. For "QQ" the
  // padded text is "QQ==", n is 3 and pad is 2, which leaves the one byte "A".
  size_t pad = 0;
  for (size_t i = s.size(); i > 0 && s[i - 1] == '='; --i) ++pad;
  out.resize(static_cast<size_t>(n) - pad);
  return out;
}

// PS256 is RSA-PSS over SHA-256 with a salt as long as the digest, 32 bytes. A PEM that does not
// parse gives false, which the caller reports as a bad signature.
bool VerifyPS256(const std::string& pem, const std::string& signed_part, const std::string& signature) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr),
                                                          EVP_PKEY_free);
  if (!key) return false;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // Set by EVP_DigestVerifyInit and owned by ctx, so it is not freed here.
  EVP_PKEY_CTX* pctx = nullptr;
  if (EVP_DigestVerifyInit(ctx.get(), &pctx, EVP_sha256(), nullptr, key.get()) != 1) return false;
  if (EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PSS_PADDING) != 1) return false;
  if (EVP_PKEY_CTX_set_rsa_pss_saltlen(pctx, RSA_PSS_SALTLEN_DIGEST) != 1) return false;
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                          reinterpret_cast<const unsigned char*>(signed_part.data()), signed_part.size()) == 1;
}

grpc::Status Unauthenticated(const std::string& why) { return {grpc::StatusCode::UNAUTHENTICATED, why}; }

}  // namespace

void IamTokens::AddOAuthToken(const std::string& token, const std::string& account) {
  AddSecret("OAuth token", token);
  std::lock_guard lock(mu_);
  oauth_[token] = account;
}

void IamTokens::AddPublicKey(const std::string& key_id, const std::string& public_key_pem, const std::string& account) {
  std::lock_guard lock(mu_);
  keys_[key_id] = {public_key_pem, account};
}

// Needs mu_ held. The counter makes each token distinct even for one account: the first two for
// user1 are "t1.testcloud.1.user1" and "t1.testcloud.2.user1".
std::string IamTokens::IssueLocked(const std::string& account) {
  std::string token = "t1.testcloud." + std::to_string(next_++) + "." + account;
  issued_[token] = account;
  AddSecret("IAM token", token);
  return token;
}

std::string IamTokens::IssueFor(const std::string& account) {
  std::lock_guard lock(mu_);
  return IssueLocked(account);
}

// Tokens carry no expiry and are not removed, so one stays valid as long as this object lives.
std::optional<std::string> IamTokens::AccountOf(const std::string& iam_token) const {
  std::lock_guard lock(mu_);
  auto it = issued_.find(iam_token);
  if (it == issued_.end()) return std::nullopt;
  return it->second;
}

grpc::Status IamTokens::VerifyJWT(const std::string& jwt, std::string* account) const {
  auto first = jwt.find('.');
  // With no first dot the search starts at npos and finds nothing, so the check below catches both
  // cases without an overflowing first + 1.
  auto second = jwt.find('.', first == std::string::npos ? first : first + 1);
  if (first == std::string::npos || second == std::string::npos) return Unauthenticated("malformed JWT");
  auto header = Base64URLDecode(jwt.substr(0, first));
  auto claims = Base64URLDecode(jwt.substr(first + 1, second - first - 1));
  auto signature = Base64URLDecode(jwt.substr(second + 1));
  if (!header || !claims || !signature) return Unauthenticated("malformed JWT");
  // With exceptions turned off, bad JSON comes back as a discarded value, which is refused below.
  auto h = nlohmann::json::parse(*header, nullptr, false);
  auto c = nlohmann::json::parse(*claims, nullptr, false);
  if (h.is_discarded() || c.is_discarded() || h.value("alg", "") != "PS256") return Unauthenticated("malformed JWT");
  auto it = keys_.find(h.value("kid", ""));
  if (it == keys_.end()) return Unauthenticated("unknown key id");
  // The signature covers the header and claims as sent, still encoded and with the dot between
  // them, so the raw text is verified and not the decoded parts.
  if (!VerifyPS256(it->second.pem, jwt.substr(0, second), *signature)) return Unauthenticated("bad JWT signature");
  // An exp equal to the current second still passes: 1000 is accepted at time 1000 and refused at
  // 1001. A missing or non-numeric exp is reported as expired too.
  if (!c.contains("exp") || !c["exp"].is_number() || c["exp"].get<int64_t>() < time(nullptr)) {
    return Unauthenticated("JWT expired");
  }
  if (c.value("iss", "") != it->second.account) return Unauthenticated("JWT issuer does not own the key");
  *account = it->second.account;
  return grpc::Status::OK;
}

// A non-empty jwt decides alone, and oauth_token is then not looked at. On a refusal iam_token
// keeps its old value.
grpc::Status IamTokens::Issue(const std::string& oauth_token, const std::string& jwt, std::string* iam_token) {
  std::lock_guard lock(mu_);
  std::string account;
  if (!jwt.empty()) {
    grpc::Status st = VerifyJWT(jwt, &account);
    if (!st.ok()) return st;
  } else {
    auto it = oauth_.find(oauth_token);
    if (it == oauth_.end()) return Unauthenticated("unknown OAuth token");
    account = it->second;
  }
  *iam_token = IssueLocked(account);
  return grpc::Status::OK;
}

}  // namespace tests::testcloud
