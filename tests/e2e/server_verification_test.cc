// The server's certificate chain as the real binary checks it: each case
// runs once with a roots file and once with the roots in a hashed directory
// (SSL_CERT_DIR, no roots file), and both must accept or refuse alike. A
// refusal ends the command at once with the verifier's reason.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>

#include "tests/support/run_oru.h"
#include "tests/testcloud/certs.h"
#include "tests/testcloud/test_cloud.h"

namespace oru::testing {
namespace {

using std::chrono::hours;
using tests::testcloud::CertificateOptions;
using tests::testcloud::IssueCertificate;
using tests::testcloud::TestCertificate;
using tests::testcloud::TestCertificates;
using tests::testcloud::TestCloud;

// The chains of the cases, made once: two unrelated roots, an intermediate
// of the first, and server certificates of each shape.
struct Pki {
  TestCertificate root = IssueCertificate({.common_name = "root-1", .ca = true});
  TestCertificate other_root = IssueCertificate({.common_name = "root-2", .ca = true});
  TestCertificate intermediate = IssueCertificate({.common_name = "intermediate-1", .ca = true}, &root);

  TestCertificate Leaf(CertificateOptions options, const TestCertificate* issuer) const {
    if (options.common_name.empty()) options.common_name = "server-1";
    return IssueCertificate(options, issuer ? issuer : &root);
  }
  static const Pki& Get() {
    static const Pki* pki = new Pki();
    return *pki;
  }
};

// Writes each PEM text to its own file in a new directory and hashes it.
std::string HashedDir(const std::vector<std::string>& pems) {
  std::string dir = MakeTempDir();
  for (size_t i = 0; i < pems.size(); ++i) std::ofstream(dir + "/cert-" + std::to_string(i) + ".pem") << pems[i];
  RunResult r = RunBash("openssl rehash " + dir);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return dir;
}

std::string WriteFile(const std::string& text) {
  std::string path = MakeTempDir() + "/roots.pem";
  std::ofstream(path) << text;
  return path;
}

struct Outcome {
  RunResult run;
};

// A folder list against a test cloud serving `served` (leaf first) at
// `host`, trusting `trusted`: through a roots file, or through a hashed
// directory alone.
Outcome ListFolders(const TestCertificate& leaf, const std::vector<std::string>& sent_intermediates,
                    const std::vector<std::string>& trusted, const std::string& host, bool roots_file) {
  TestCertificates served{.ca_pem = "", .server_cert_pem = leaf.cert_pem, .server_key_pem = leaf.key_pem};
  for (const auto& pem : sent_intermediates) served.server_cert_pem += pem;
  auto cloud = TestCloud::Start({.certificates = &served, .host = host});
  std::string bundle;
  for (const auto& pem : trusted) bundle += pem;
  std::map<std::string, std::string> env = {{"ORU_IAM_TOKEN", "iam-token-1"}};
  if (roots_file) {
    env["GRPC_DEFAULT_SSL_ROOTS_FILE_PATH"] = WriteFile(bundle);
    // A set roots file is all that is trusted: the hashed directory holds
    // every root of these cases and must not be consulted.
    const Pki& pki = Pki::Get();
    env["SSL_CERT_DIR"] = HashedDir({pki.root.cert_pem, pki.other_root.cert_pem, pki.intermediate.cert_pem});
  } else {
    env["SSL_CERT_DIR"] = HashedDir(trusted);
  }
  return {RunOru({"--endpoint", cloud->address(), "--cloud-id", "cloud-1", "resource-manager", "folder", "list"},
                 {.env = env})};
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

TEST(ServerVerificationTest, ChainsAreAcceptedOrRefusedAlikeWithARootsFileAndAHashedDirectory) {
  const Pki& pki = Pki::Get();
  const TestCertificate by_ip = pki.Leaf({.alt_names = "IP:127.0.0.1"}, nullptr);
  const TestCertificate by_name = pki.Leaf({.alt_names = "DNS:localhost"}, nullptr);
  struct Case {
    const char* name;
    TestCertificate leaf;
    std::vector<std::string> sent;  // intermediates the server sends after its certificate
    std::vector<std::string> trusted;
    std::string host;
    const char* refusal;  // the verifier's reason; null when the chain is accepted
  };
  const std::vector<Case> cases = {
      {"good chain by IP address", by_ip, {}, {pki.root.cert_pem}, "127.0.0.1", nullptr},
      {"good chain by DNS name", by_name, {}, {pki.root.cert_pem}, "localhost", nullptr},
      // The root that signed the server's certificate is not trusted.
      {"untrusted root", by_ip, {}, {pki.other_root.cert_pem}, "127.0.0.1", "unable to get local issuer certificate"},
      {"DNS name the certificate lacks", pki.Leaf({.alt_names = "DNS:other.example"}, nullptr), {},
       {pki.root.cert_pem}, "localhost", "hostname mismatch"},
      {"IP address the certificate lacks", by_name, {}, {pki.root.cert_pem}, "127.0.0.1", "IP address mismatch"},
      // A name is taken from the alternative names alone.
      {"DNS name in the common name alone", pki.Leaf({.common_name = "localhost"}, nullptr), {}, {pki.root.cert_pem},
       "localhost", "hostname mismatch"},
      {"expired certificate", pki.Leaf({.alt_names = "IP:127.0.0.1", .not_before = -hours(48), .not_after = -hours(1)},
                                       nullptr),
       {}, {pki.root.cert_pem}, "127.0.0.1", "certificate has expired"},
      {"certificate not yet valid",
       pki.Leaf({.alt_names = "IP:127.0.0.1", .not_before = hours(1), .not_after = hours(48)}, nullptr), {},
       {pki.root.cert_pem}, "127.0.0.1", "certificate is not yet valid"},
      // A certificate for TLS clients only.
      {"certificate not meant for a server", pki.Leaf({.alt_names = "IP:127.0.0.1", .extended_key_usage = "clientAuth"},
                                                      nullptr),
       {}, {pki.root.cert_pem}, "127.0.0.1", "unsuitable certificate purpose"},
      {"intermediate the server sends", pki.Leaf({.alt_names = "IP:127.0.0.1"}, &pki.intermediate),
       {pki.intermediate.cert_pem}, {pki.root.cert_pem}, "127.0.0.1", nullptr},
      // Nothing fetches a missing intermediate.
      {"intermediate the server does not send", pki.Leaf({.alt_names = "IP:127.0.0.1"}, &pki.intermediate), {},
       {pki.root.cert_pem}, "127.0.0.1", "unable to get local issuer certificate"},
      // A trusted intermediate is no anchor: the chain must end at a trusted root.
      {"intermediate trusted without its root", pki.Leaf({.alt_names = "IP:127.0.0.1"}, &pki.intermediate),
       {pki.intermediate.cert_pem}, {pki.intermediate.cert_pem}, "127.0.0.1", "unable to get issuer certificate"},
  };
  for (const auto& c : cases) {
    for (bool roots_file : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (roots_file ? ", roots file" : ", hashed directory"));
      Outcome o = ListFolders(c.leaf, c.sent, c.trusted, c.host, roots_file);
      if (c.refusal == nullptr) {
        EXPECT_EQ(o.run.exit_code, 0) << o.run.err;
        continue;
      }
      EXPECT_EQ(o.run.exit_code, 1);
      std::string first = FirstLine(o.run.err);
      EXPECT_NE(first.find("the server's certificate for " + c.host + " could not be verified: " + c.refusal),
                std::string::npos)
          << o.run.err;
      // Retries are on (the default), yet a refusal is not waited out: the
      // error is the refusal's, not the dial's time-out.
      EXPECT_EQ(o.run.err.find("context deadline exceeded"), std::string::npos) << o.run.err;
    }
  }
}

// A roots file that lacks the cloud's CA: with retries on (a dial timeout of
// 120 s) or off (10 s), the command ends at once, and its first line says why.
TEST(ServerVerificationTest, AWrongRootsFileEndsTheCommandAtOnceWithTheReason) {
  auto cloud = TestCloud::Start();
  auto env = cloud->ClientEnvironment();
  env["GRPC_DEFAULT_SSL_ROOTS_FILE_PATH"] = WriteFile(Pki::Get().other_root.cert_pem);
  for (std::string retries : {"5", "0"}) {
    SCOPED_TRACE("--retry " + retries);
    RunResult r = RunOru({"--endpoint", cloud->address(), "--retry", retries, "--cloud-id", "cloud-1",
                          "resource-manager", "folder", "list"},
                         {.env = env});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(FirstLine(r.err), "ERROR: error dialing endpoint '" + cloud->address() +
                                    "': the server's certificate for 127.0.0.1 could not be verified: "
                                    "unable to get local issuer certificate");
  }
  EXPECT_TRUE(cloud->Calls().empty());
}

}  // namespace
}  // namespace oru::testing
