// The certificate-manager group end to end: imported certificates read from
// PEM files made by openssl, managed ones requested with their challenges,
// the content written into files that openssl accepts, updates by mask and
// the commands over several certificates.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "tests/support/cli_cases.h"
#include "tests/support/hang_guard.h"
#include "tests/support/run_oru.h"
#include "tests/testcloud/certificate_handlers.h"

namespace oru::testing {
namespace {

using tests::testcloud::CertificateHandlers;
using tests::testcloud::TestCloud;

// The text as a JSON string's content.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

class CertificateManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    certificates_ = CertificateHandlers::Install(*cloud_);
    dir_ = MakeTempDir();
    auto made = RunBash("cd " + dir_ +
                        " && openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 30 "
                        "-subj /CN=site.example -addext subjectAltName=DNS:site.example,DNS:www.site.example "
                        "2>/dev/null");
    ASSERT_EQ(made.exit_code, 0) << made.err;
  }

  // Imports cert.pem with key.pem under `name`; the new certificate's id.
  std::string Import(const std::string& name) {
    auto r = RunCase(*cloud_, {.args = Cm({"create", "--name", name, "--chain", dir_ + "/cert.pem", "--key",
                                           dir_ + "/key.pem", "--format", "json"})});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const auto at = r.out.find("\"id\": \"");
    if (at == std::string::npos) return "";
    const auto start = at + 7;
    return r.out.substr(start, r.out.find('"', start) - start);
  }

  static std::vector<std::string> Cm(std::vector<std::string> args) {
    std::vector<std::string> out = {"certificate-manager", "certificate"};
    out.insert(out.end(), args.begin(), args.end());
    out.insert(out.end(), {"--folder-id", "folder-1"});
    return out;
  }

  std::unique_ptr<TestCloud> cloud_;
  std::shared_ptr<CertificateHandlers> certificates_;
  std::string dir_;
};

TEST_F(CertificateManagerTest, ImportReadsTheFilesFirst) {
  RunCases(*cloud_, {
      {.name = "a missing chain file names its role, then the system's message, and calls nothing",
       .args = Cm({"create", "--name", "c", "--chain", dir_ + "/missing.pem"}),
       .exit_code = 1,
       .err_contains = "Unable to read the file with certificate chain\n",
       .calls = {}},
      {.name = "a missing key file",
       .args = Cm({"import", "--name", "c", "--chain", dir_ + "/cert.pem", "--key", dir_ + "/missing.pem"}),
       .exit_code = 1,
       .err_contains = "Unable to read the file with certificate private key\n",
       .calls = {}},
      {.name = "only a key: the chain goes empty and the service refuses",
       .args = Cm({"create", "--name", "c", "--key", dir_ + "/key.pem"}),
       .exit_code = 1,
       .err_contains = "the certificate chain holds no certificate",
       .check_calls = false},
      {.name = "an import shows what the chain says",
       .args = Cm({"create", "--name", "site", "--chain", dir_ + "/cert.pem", "--key", dir_ + "/key.pem",
                   "--labels", "env=test", "--deletion-protection"}),
       .out_contains = "name: site\n",
       .check_calls = false},
      {.name = "the list table",
       .args = Cm({"list", "--limit", "5"}),
       .out_contains = "| site | site.example, www.site.example |",
       .calls = {{"CertificateService/List", R"({"folder_id":"folder-1","page_size":"5"})"}}},
  });
}

TEST_F(CertificateManagerTest, ManagedCertificatesAndViews) {
  RunCases(*cloud_, {
      {.name = "domains in flag order, DNS by default",
       .args = Cm({"request", "--name", "managed", "--domains", "a.example,b.example", "--domains", "c.example",
                   "--async"}),
       .out_contains = "done: true",
       .calls = {{"CertificateService/RequestNew",
                  R"({"folder_id":"folder-1","name":"managed","domains":["a.example","b.example","c.example"],)"
                  R"("challenge_type":"DNS"})"}}},
      {.name = "HTTP challenges by --challenge",
       .args = Cm({"new", "--name", "web", "--domains", "w.example", "--challenge", "http"}),
       .out_contains = "type: MANAGED",
       .check_calls = false},
      {.name = "get --full asks for the full view and shows the challenges",
       .args = Cm({"get", "web", "--full"}),
       .out_contains = "url: http://w.example/.well-known/validation/",
       .check_calls = false},
      {.name = "a bad challenge type is refused while parsing",
       .args = Cm({"request", "--name", "x", "--domains", "x.example", "--challenge", "smtp"}),
       .exit_code = 1,
       .err_contains = "Unexpected enum value",
       .calls = {}},
  });
  // The basic view (0) leaves the challenges out.
  cloud_->ClearCalls();
  auto brief = RunCase(*cloud_, {.args = Cm({"get", "web"})});
  EXPECT_EQ(brief.exit_code, 0) << brief.err;
  EXPECT_EQ(brief.out.find("challenges"), std::string::npos) << brief.out;
  auto calls = RecordedCalls(*cloud_);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().request.find("view"), std::string::npos) << calls.back().request;
}

TEST_F(CertificateManagerTest, ContentIntoFiles) {
  auto requested = RunCase(*cloud_, {.args = Cm({"request", "--name", "managed", "--domains", "m.example",
                                                 "--format", "json"})});
  ASSERT_EQ(requested.exit_code, 0) << requested.err;
  const std::string chain = dir_ + "/chain.pem";
  const std::string key = dir_ + "/out-key.pem";
  auto r = RunCase(*cloud_, {.args = Cm({"content", "managed", "--chain", chain, "--key", key, "--key-format", "pkcs1"})});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out.find("PRIVATE KEY"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("BEGIN CERTIFICATE"), std::string::npos) << r.out;
  EXPECT_EQ(FileMode(chain), 0644);
  EXPECT_EQ(FileMode(key), 0600);
  // Files that exist are rewritten and keep their modes.
  ASSERT_EQ(::chmod(chain.c_str(), 0600), 0);
  ASSERT_EQ(::chmod(key.c_str(), 0640), 0);
  r = RunCase(*cloud_, {.args = Cm({"content", "managed", "--chain", chain, "--key", key, "--key-format", "pkcs1"})});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(FileMode(chain), 0600);
  EXPECT_EQ(FileMode(key), 0640);
  EXPECT_EQ(ReadWholeFile(key).rfind("-----BEGIN RSA PRIVATE KEY-----", 0), 0u);
  std::ofstream(dir_ + "/ca.pem") << certificates_->ca_pem();
  auto verified = RunBash("cd " + dir_ + " && openssl verify -CAfile ca.pem chain.pem && "
                          "[ \"$(openssl x509 -in chain.pem -noout -pubkey)\" = \"$(openssl pkey -in out-key.pem -pubout)\" ]");
  EXPECT_EQ(verified.exit_code, 0) << verified.out << verified.err;

  // PKCS#8 through a link: the link is followed, its target rewritten with
  // its own mode; the chain into a FIFO, which its reader gets whole.
  const std::string target = dir_ + "/target.pem";
  std::ofstream(target) << "stale";
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  const std::string link = dir_ + "/link.pem";
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  const std::string fifo = dir_ + "/chain.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  RunBash("(timeout " + std::to_string(kHangGuard.count()) + " cat " + fifo + " > " + dir_ +
          "/from-fifo 2>/dev/null </dev/null &)");
  auto pkcs8 =
      RunCase(*cloud_, {.args = Cm({"download", "managed", "--key", link, "--chain", fifo, "--key-format", "pkcs8"})});
  ASSERT_EQ(pkcs8.exit_code, 0) << pkcs8.err;
  EXPECT_EQ(ReadWholeFile(target).rfind("-----BEGIN PRIVATE KEY-----", 0), 0u);
  EXPECT_EQ(FileMode(target), 0640);
  struct stat st;
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
  WaitUntil([&] { return ReadWholeFile(dir_ + "/from-fifo").find("END CERTIFICATE") != std::string::npos; },
            std::chrono::milliseconds(10));
  EXPECT_EQ(ReadWholeFile(dir_ + "/from-fifo"), ReadWholeFile(chain)) << "the same chain as the file got";
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));

  // Without --key the reply carries the key; with two certificates no file
  // is written and both replies print.
  auto plain = RunCase(*cloud_, {.args = Cm({"content", "managed"})});
  EXPECT_NE(plain.out.find("PRIVATE KEY"), std::string::npos) << plain.out;
  const std::string id = Import("site");
  const std::string unused = dir_ + "/unused.pem";
  auto two = RunCase(*cloud_, {.args = Cm({"get-content", "managed", id, "--chain", unused, "--format", "json"})});
  ASSERT_EQ(two.exit_code, 0) << two.err;
  EXPECT_EQ(two.out.rfind("[", 0), 0u) << two.out;
  EXPECT_EQ(::access(unused.c_str(), F_OK), -1);
  auto unwritable = RunCase(*cloud_, {.args = Cm({"content", id, "--chain", dir_ + "/no/such/dir/chain.pem"})});
  EXPECT_EQ(unwritable.exit_code, 1);
  EXPECT_NE(unwritable.err.find("Unable to write the certificate chain"), std::string::npos) << unwritable.err;
  auto closed = RunCase(*cloud_, {.args = Cm({"content", id, "--key", "/dev/stdout"}), .close_stdout = true});
  EXPECT_EQ(closed.exit_code, 1);
  EXPECT_NE(closed.err.find("ERROR: Unable to write the private key\ncannot write /dev/stdout: standard output is "
                            "closed or not open for writing\n"),
            std::string::npos)
      << closed.err;
}

TEST_F(CertificateManagerTest, UpdateAndDelete) {
  const std::string id = Import("site");
  const std::string other = Import("other");
  ASSERT_FALSE(id.empty());
  RunCases(*cloud_, {
      {.name = "both protection flags, before anything else",
       .args = Cm({"update", id, "--deletion-protection", "--no-deletion-protection"}),
       .exit_code = 1,
       .err_contains = "can't use --deletion-protection and --no-deletion-protection flags together",
       .calls = {}},
      {.name = "no field",
       .args = Cm({"update", id}),
       .exit_code = 1,
       .err_contains = "no fields to update",
       .calls = {}},
      {.name = "--no-deletion-protection sends the path with false",
       .args = Cm({"update", id, "--no-deletion-protection", "--async"}),
       .out_contains = "done: true",
       .calls = {{"CertificateService/List", ""},
                 {"CertificateService/Get", R"({"certificate_id":")" + id + R"("})"},
                 {"CertificateService/Update",
                  R"({"certificate_id":")" + id + R"(","update_mask":"deletionProtection"})"}}},
      {.name = "an empty --labels removes every label",
       .args = Cm({"update", "--id", id, "--labels", "", "--async"}),
       .out_contains = "done: true",
       .calls = {{"CertificateService/Update", R"({"certificate_id":")" + id + R"(","update_mask":"labels"})"}}},
      {.name = "a new key alone",
       .args = Cm({"update", "--id", id, "--key", dir_ + "/key.pem", "--async"}),
       .out_contains = "done: true",
       .calls = {{"CertificateService/Update", R"({"certificate_id":")" + id + R"(","update_mask":"privateKey",)"
                                               R"("private_key":")" + Escaped(ReadWholeFile(dir_ + "/key.pem")) +
                                               R"("})"}}},
      {.name = "delete of two: a line for each, then the deleted certificates",
       .args = Cm({"delete", id, other, "--format", "json"}),
       .out_contains = "\"name\": \"other\"",
       .err_contains = "'" + id + "' is deleting\n'" + other + "' is deleting\n",
       .check_calls = false},
  });
}

}  // namespace
}  // namespace oru::testing
