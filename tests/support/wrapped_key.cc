#include "tests/support/wrapped_key.h"

#include <gtest/gtest.h>

#include "pkg/ssh/key_format.h"
#include "pkg/ssh/wire.h"
#include "pkg/strutil/base64.h"
#include "tests/support/run_oru.h"
#include "tests/testcloud/ssh_ca.h"

namespace oru::testing {
namespace {

// The bytes of a new OpenSSH private key: the base64 lines of its key file
// between the first line and the end armour, decoded.
std::string NewPrivateKeyBytes() {
  const std::string path = MakeTempDir() + "/key";
  auto made = tests::testcloud::RunProgram({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "", "-f", path});
  EXPECT_EQ(made.status, 0) << made.err;
  const std::string text = ReadWholeFile(path);
  const size_t body = text.find('\n') + 1;
  auto key = pkg::strutil::DecodeBase64(std::string_view(text).substr(body, text.find("-----END") - body));
  EXPECT_TRUE(key.ok() && key->starts_with(pkg::ssh::kOpenSSHKeyOpening)) << text;
  return key.ok() ? *key : "";
}

}  // namespace

std::string WrappedPrivateKeyLine(size_t bytes_before) {
  const std::string field = std::string(bytes_before, 'k') + NewPrivateKeyBytes();
  return "ssh-ed25519 " + pkg::strutil::Base64(pkg::ssh::Builder().String("ssh-ed25519").String(field).Take());
}

std::string PrivateKeyBase64(size_t bytes_before) {
  return pkg::strutil::Base64(std::string(bytes_before, '\0') + NewPrivateKeyBytes());
}

}  // namespace oru::testing
