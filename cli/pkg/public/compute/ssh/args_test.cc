#include "cli/pkg/public/compute/ssh/args.h"

#include <gtest/gtest.h>

#include "tests/testcloud/ssh_ca.h"

namespace cli::public_::compute::ssh {
namespace {

// ssh takes the destination as one argument: what it reads from the
// accepted ones is the user and the address as they were given.
TEST(CheckDestinationTest, RefusesOnlyWhatSshWouldReadOtherwise) {
  struct Row {
    std::string user, address, error;  // error: a part of the message, empty for none
  };
  const std::vector<Row> rows = {
      {"tester", "127.0.0.1", ""},
      {"", "2001:db8::2", ""},  // no user: the bare address
      {"user.name-1", "10.0.0.7", ""},
      {"a b", "127.0.0.1", ""},      // a blank stays in the one argument
      {"a@b", "127.0.0.1", ""},      // ssh splits at the last "@"
      {"tester", "localhost", ""},   // a host name
      {"tester", "fe80::1%lo", ""},  // a scoped IPv6 address
      {"", "fe80::1%lo", ""},
      {"tester", "ssh://h", ""},  // after a user, the address is a host name
      {"-oProxyCommand=x", "127.0.0.1", "refusing user name \"-oProxyCommand=x\" for ssh: it starts with \"-\""},
      {"a\tb", "127.0.0.1", "refusing user name \"a\\tb\" for ssh: it holds control characters"},
      {"a\x7f", "127.0.0.1", "holds control characters"},
      {"ssh://x", "127.0.0.1", "refusing user name \"ssh://x\" for ssh: it starts with \"ssh://\""},
      {"tester", "-oProxyCommand=x", "refusing address \"-oProxyCommand=x\" for ssh: it starts with \"-\""},
      {"", "-oProxyCommand=x", "refusing address \"-oProxyCommand=x\""},
      {"tester", "a\nb", "refusing address \"a\\nb\" for ssh: it holds control characters"},
      {"tester", "u@127.0.0.1", "refusing address \"u@127.0.0.1\" for ssh: it holds \"@\""},
      {"", "ssh://h:2222", "refusing address \"ssh://h:2222\" for ssh: it starts with \"ssh://\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.user + "@" + row.address);
    auto err = CheckDestination(row.user, row.address);
    if (!row.error.empty()) {
      ASSERT_NE(err, nullptr);
      EXPECT_NE(fendral::errors::TextOf(err).find(row.error), std::string::npos) << fendral::errors::TextOf(err);
      continue;
    }
    EXPECT_EQ(err, nullptr) << fendral::errors::TextOf(err);
    // What OpenSSH's client makes of the destination GenSSHArgs builds.
    const std::vector<std::string> args = GenSSHArgs("i-1", "/dev/null", row.user, row.address, "", {});
    auto r = tests::testcloud::RunProgram({"ssh", "-F", "/dev/null", "-G", args[args.size() - 1]});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\nhostname " + row.address + "\n"), std::string::npos) << r.out;
    if (!row.user.empty()) EXPECT_NE(r.out.find("\nuser " + row.user + "\n"), std::string::npos) << r.out;
  }
}

TEST(GenSSHArgsTest, PathsAreWrittenAsSshReadsThem) {
  const std::vector<std::string> head = {"-o", "HostKeyAlias=compute.i-1", "-o", "StrictHostKeyChecking=accept-new",
                                         "-o", "IdentitiesOnly=yes", "-o",
                                         "PubkeyAcceptedKeyTypes=+ssh-rsa-cert-v01@openssh.com"};
  auto with = [&](std::vector<std::string> tail) {
    std::vector<std::string> all = head;
    all.insert(all.end(), tail.begin(), tail.end());
    return all;
  };
  EXPECT_EQ(GenSSHArgs("i-1", "/h/a b/id", "", "10.0.0.1", "/h/a \"b\" \\c %d/oru_known_hosts", {"cmd"}),
            with({"-i", "/h/a b/id", "10.0.0.1", "-o", R"(UserKnownHostsFile="/h/a \"b\" \\c %%d/oru_known_hosts")",
                  "cmd"}));
  EXPECT_EQ(GenSSHArgs("i-1", "/h/50%/id", "u", "10.0.0.1", "", {}),
            with({"-o", R"(IdentityFile="/h/50%%/id")", "u@10.0.0.1"}));
}

}  // namespace
}  // namespace cli::public_::compute::ssh
