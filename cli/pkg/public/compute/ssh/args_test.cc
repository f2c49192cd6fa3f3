#include "cli/pkg/public/compute/ssh/args.h"

#include <gtest/gtest.h>

namespace cli::public_::compute::ssh {
namespace {

TEST(CheckDestinationTest, OnlyPlainUsersAndAddressLiterals) {
  struct Row {
    std::string user, address, error;  // error: a part of the message, empty for none
  };
  const std::vector<Row> rows = {
      {"tester", "127.0.0.1", ""},
      {"", "2001:db8::2", ""},  // no user: the bare address
      {"user.name-1", "10.0.0.7", ""},
      {"-oProxyCommand=x", "127.0.0.1", "refusing user name \"-oProxyCommand=x\" for ssh: it starts with \"-\""},
      {"a b", "127.0.0.1", "holds blanks or control characters"},
      {"a\tb", "127.0.0.1", "refusing user name \"a\\tb\""},
      {"a\x7f", "127.0.0.1", "holds blanks or control characters"},
      {"tester", "-oProxyCommand=x", "refusing address \"-oProxyCommand=x\" for ssh: it is not an IP address"},
      {"tester", "host.example", "it is not an IP address"},
      {"tester", "127.0.0.1 -v", "it is not an IP address"},
      {"tester", "", "it is not an IP address"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.user + "@" + row.address);
    auto err = CheckDestination(row.user, row.address);
    if (row.error.empty()) {
      EXPECT_EQ(err, nullptr) << fendral::errors::TextOf(err);
    } else {
      ASSERT_NE(err, nullptr);
      EXPECT_NE(fendral::errors::TextOf(err).find(row.error), std::string::npos) << fendral::errors::TextOf(err);
    }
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
