// What a test records in the test cloud's register of secrets goes with the
// test, what a suite's set-up records with the suite: each test suite and
// each test is a scope of the register, closed when it ends (after the
// test's fixture is gone). A value one test made a secret, perhaps a word
// that is ordinary text elsewhere, is then not looked for in later tests.
#include <gtest/gtest.h>

#include "tests/testcloud/secrets.h"

namespace oru::testing {
namespace {

class SecretScopes : public ::testing::EmptyTestEventListener {
 public:
  void OnTestSuiteStart(const ::testing::TestSuite&) override { tests::testcloud::OpenSecretScope(); }
  void OnTestStart(const ::testing::TestInfo&) override { tests::testcloud::OpenSecretScope(); }
  void OnTestEnd(const ::testing::TestInfo&) override { tests::testcloud::CloseSecretScope(); }
  void OnTestSuiteEnd(const ::testing::TestSuite&) override { tests::testcloud::CloseSecretScope(); }
};

// Listening from the start, as the other listeners of the test program do.
[[maybe_unused]] const bool kSecretScopes = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new SecretScopes);  // owns it
  return true;
}();

}  // namespace
}  // namespace oru::testing
