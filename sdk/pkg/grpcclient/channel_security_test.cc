/*
 * Runs a table of cases against ServerRoots, each with its own given PEM text, environment and
 * system places, and checks which source is chosen or which error comes back. The files the cases
 * point at are written first, under one temporary directory, and the paths are then built into the
 * table. Each case gets a fresh ServerRoots, which is asked for its verifier before its source is
 * read.
 */
#include "sdk/pkg/grpcclient/channel_security.h"

#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "tests/support/run_oru.h"
#include "tests/testcloud/certs.h"

namespace sdk::grpcclient {
namespace {

// Which roots are chosen, from what the caller, the environment and the
// system's places offer.
TEST(ServerRootsTest, ChoosesTheGivenRootsTheRootsFileAHashedDirectoryOrABundle) {
  const std::string dir = oru::testing::MakeTempDir();
  const std::string root = tests::testcloud::IssueCertificate({.common_name = "root-1", .ca = true}).cert_pem;
  // The unnamed stream is destroyed at the end of its statement, so the text is on disk before the
  // path is returned.
  auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(dir + "/" + name) << text;
    return dir + "/" + name;
  };
  const std::string roots_file = write("roots.pem", root);
  const std::string empty_file = write("empty.pem", "no certificate here\n");
  const std::string bundle = write("bundle.pem", root);
  const std::string hashed = dir + "/hashed", plain = dir + "/plain";
  std::filesystem::create_directories(hashed);
  std::filesystem::create_directories(plain);
  // Both directories hold the same certificate, so only the file's name tells them apart: eight
  // hex digits, a dot and a number is the form OpenSSL looks up. The directories must exist by
  // now, since an ofstream creates none and would fail here silently.
  write("hashed/0a1b2c3d.0", root);
  write("plain/root.pem", root);
  const std::string missing = dir + "/missing";

  struct Case {
    const char* name;
    std::string pem_roots;
    std::map<std::string, std::string> env;
    RootsPlaces places;
    std::string source;  // empty: an error
    std::string error;
  };
  // The plain directory comes first, so a case that expects the hashed one also shows that the
  // search goes on past a directory that is not hashed.
  const RootsPlaces usual{{plain, hashed}, {bundle}};
  const std::vector<Case> cases = {
      {"given roots win over the roots file", root, {{"GRPC_DEFAULT_SSL_ROOTS_FILE_PATH", roots_file}}, usual,
       "the given roots"},
      {"the roots file wins over the system's", "", {{"GRPC_DEFAULT_SSL_ROOTS_FILE_PATH", roots_file}}, usual,
       "roots file " + roots_file},
      // As the runtime did: a roots file that cannot be read is passed over.
      {"an unreadable roots file", "", {{"GRPC_DEFAULT_SSL_ROOTS_FILE_PATH", missing}}, usual,
       "hashed directories " + hashed},
      // The runtime's switches: its shipped roots, or a directory read whole.
      {"the runtime's system roots off", "", {{"GRPC_NOT_USE_SYSTEM_SSL_ROOTS", "true"}}, usual,
       "the runtime's default roots"},
      {"the runtime's roots directory", "", {{"GRPC_SYSTEM_SSL_ROOTS_DIR", plain}}, usual, "roots directory " + plain},
      {"a roots file without a certificate", "", {{"GRPC_DEFAULT_SSL_ROOTS_FILE_PATH", empty_file}}, usual, "",
       "roots file " + empty_file + " holds no certificate"},
      {"given roots without a certificate", "junk", {}, usual, "", "the given roots hold no certificate"},
      // SSL_CERT_DIR replaces the usual places; a directory of it that is not
      // hashed is passed over.
      {"SSL_CERT_DIR", "", {{"SSL_CERT_DIR", plain + ":" + hashed}}, {{}, {bundle}}, "hashed directories " + hashed},
      {"SSL_CERT_DIR not hashed", "", {{"SSL_CERT_DIR", plain}}, usual, "hashed directories " + hashed},
      {"the first usual hashed directory", "", {}, {{missing, hashed, dir}, {bundle}}, "hashed directories " + hashed},
      {"no hashed directory: the bundle", "", {}, {{plain, missing}, {missing, bundle}}, "bundle file " + bundle},
      {"nothing at all: the runtime's roots", "", {}, {{plain}, {missing}}, "the runtime's default roots"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ServerRoots roots(
        c.pem_roots,
        [&](const char* name) {
          auto it = c.env.find(name);
          // A variable the case does not list reads as empty, so a setting in the process's real
          // environment cannot leak in through this lookup.
          return it == c.env.end() ? std::string() : it->second;
        },
        &c.places);
    auto verifier = roots.Verifier();
    if (!c.error.empty()) {
      // A failed ASSERT leaves the whole test, so the cases after it do not run; a failed EXPECT
      // lets them go on.
      ASSERT_FALSE(verifier.ok());
      EXPECT_EQ(fendral::errors::TextOf(verifier.error()), c.error);
      continue;
    }
    ASSERT_TRUE(verifier.ok()) << fendral::errors::TextOf(verifier.error());
    EXPECT_EQ(roots.Source(), c.source);
    // A null verifier is a success too: it is expected exactly when the runtime's default roots
    // are chosen.
    EXPECT_EQ(*verifier == nullptr, c.source == "the runtime's default roots");
  }
}

}  // namespace
}  // namespace sdk::grpcclient
