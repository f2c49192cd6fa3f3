#include "tests/support/wrapped_key.h"

#include <gtest/gtest.h>

#include "pkg/ssh/key_format.h"
#include "pkg/ssh/wire.h"
#include "pkg/strutil/base64.h"
#include "tests/support/run_oru.h"
#include "tests/testcloud/ssh_ca.h"

namespace oru::testing {

std::string WrappedPrivateKeyLine(size_t bytes_before) {
  const std::string path = MakeTempDir() + "/key";
  auto made = tests::testcloud::RunProgram({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "", "-f", path});
  EXPECT_EQ(made.status, 0) << made.err;
  const std::string text = ReadWholeFile(path);
  // The base64 lines between the first line and the end armour.
  const size_t body = text.find('\n') + 1;
  auto key = pkg::strutil::DecodeBase64(std::string_view(text).substr(body, text.find("-----END") - body));
  EXPECT_TRUE(key.ok() && key->starts_with(pkg::ssh::kOpenSSHKeyOpening)) << text;
  if (!key.ok()) return "";
  const std::string field = std::string(bytes_before, 'k') + *key;
  return "ssh-ed25519 " + pkg::strutil::Base64(pkg::ssh::Builder().String("ssh-ed25519").String(field).Take());
}

}  // namespace oru::testing
