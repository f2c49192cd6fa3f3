// The test cloud's IAM token service: OAuth tokens it knows and PS256 JWTs
// signed by keys it holds the public half of become IAM tokens of an account;
// anything else is refused as unauthenticated.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <grpcpp/support/status.h>

namespace tests::testcloud {

class IamTokens {
 public:
  void AddOAuthToken(const std::string& token, const std::string& account);
  void AddPublicKey(const std::string& key_id, const std::string& public_key_pem, const std::string& account);

  // An IAM token for the credential of a CreateIamTokenRequest (exactly one
  // of the two set), or the refusal.
  grpc::Status Issue(const std::string& oauth_token, const std::string& jwt, std::string* iam_token);
  // An IAM token for a service account (impersonation).
  std::string IssueFor(const std::string& account);
  // The account an issued token belongs to.
  std::optional<std::string> AccountOf(const std::string& iam_token) const;

 private:
  grpc::Status VerifyJWT(const std::string& jwt, std::string* account) const;
  std::string IssueLocked(const std::string& account);

  mutable std::mutex mu_;
  std::map<std::string, std::string> oauth_;  // token -> account
  struct Key {
    std::string pem;
    std::string account;
  };
  std::map<std::string, Key> keys_;
  std::map<std::string, std::string> issued_;  // IAM token -> account
  int next_ = 1;
};

}  // namespace tests::testcloud
