/*
 * Fills in CurlFailure records by hand, passes them to CurlFailureCause and compares the whole
 * message text, so no transfer has to run.
 */
#include "pkg/netconn/curl_failure.h"

#include <gtest/gtest.h>

#include <curl/curl.h>
#include <openssl/x509.h>

#include "fendral/errors/wrapper.h"

namespace pkg::netconn {
namespace {

// The words of the failures no local peer brings about; those a peer can are
// the client's own test.
TEST(CurlFailureTest, WordsTheFailuresNoPeerBringsAbout) {
  struct Case {
    const char* name;
    // Fields a row leaves out keep their defaults. With os_errno at 0, the tunnel row gets the
    // wording for a broken-off or overlong line instead of a system reason.
    CurlFailure failure;
    std::string words;
  };
  const Case cases[] = {
      {"a code without words of the tool's own", {.code = CURLE_PROXY}, "the HTTP exchange failed with error code 97"},
      {"libcurl's own check of the name, after the chain was trusted",
       {.code = CURLE_PEER_FAILED_VERIFICATION, .phase = CurlPhase::kHandshake, .host = "api.test",
        .verify_result = X509_V_OK},
       "cannot verify the server's TLS certificate: it is not for \"api.test\""},
      {"a proxy that closes before its answer's head ends",
       {.code = CURLE_RECV_ERROR, .phase = CurlPhase::kTunnel, .remote = "127.0.0.1:3128"},
       "reading server HTTP response: the connection closed before the response headers ended, or a header line "
       "is longer than 16384 bytes"},
  };
  for (const auto& c : cases) {
    // EXPECT_EQ carries on after a mismatch, so the trace tells which row failed.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fendral::errors::TextOf(CurlFailureCause(c.failure)), c.words);
  }
  // Success is a null Error with no words to compare, so it is checked outside the table.
  EXPECT_EQ(CurlFailureCause({.code = CURLE_OK}), nullptr);
}

}  // namespace
}  // namespace pkg::netconn
