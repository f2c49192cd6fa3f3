// Every secret the test cloud has handed out or holds (IAM and OAuth tokens,
// private keys, API-key and access-key secrets), for the test support that
// checks no run wrote one into its standard error or trace log. A handler
// that hands out a secret records it here where it makes it.
//
//   tests::testcloud::AddSecret("API key secret", out.secret());
#pragma once

#include <string>
#include <vector>

namespace tests::testcloud {

struct Secret {
  std::string kind;  // what it is, for the failure message: "IAM token"
  std::string value;
};

// Values shorter than this are too likely to occur in ordinary text to be
// looked for, and are not recorded.
inline constexpr size_t kMinSecretLength = 5;

// Records a secret (thread-safe); a value recorded twice is kept once.
void AddSecret(const std::string& kind, const std::string& value);
// Records a PEM text by the lines of its body, so that any of them is found
// in a log whatever became of the line ends around it.
void AddPemLines(const std::string& kind, const std::string& pem);
// The same for a private key, but for the lines that spell only bytes of
// its public key.
void AddPrivateKey(const std::string& pem);
// Every secret recorded and not yet forgotten.
std::vector<Secret> Secrets();

// What a test records belongs to that test, what a suite's set-up records to
// the suite: the test program opens a scope when a test suite or a test
// starts and closes it when it ends. A secret is recorded in the innermost
// open scope (the program's when none is), and closing a scope forgets the
// secrets recorded in it.
void OpenSecretScope();
void CloseSecretScope();

}  // namespace tests::testcloud
