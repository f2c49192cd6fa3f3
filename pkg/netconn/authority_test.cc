#include "pkg/netconn/authority.h"

#include <gtest/gtest.h>

#include "pkg/logutil/hider.h"

namespace pkg::netconn {
namespace {

// Each address read from where its authority starts: the user information
// up to the last "@" (of the authority alone, for a peer's address), the
// host and port up to the first "/", "?" or "#" after it, the address shown
// without the user information, and what the run then holds as a secret.
TEST(ReadAuthorityTest, EndsTheUserInformationAtTheLastAt) {
  struct Row {
    std::string address;
    size_t begin;
    std::string user_info;  // "-" for none
    std::string host_port;
    std::string shown;
    std::string secret;  // "" for none
    AddressWriter writer = AddressWriter::kPerson;
  } rows[] = {
      {"https://alice:Pa55#w0rd/Xyz@127.0.0.1:1/", 8, "alice:Pa55#w0rd/Xyz", "127.0.0.1:1", "https://127.0.0.1:1/",
       "Pa55#w0rd/Xyz"},
      {"dns://alice:S3cret?Pass@127.0.0.1:53/api-1.test:1", 6, "alice:S3cret?Pass", "127.0.0.1:53",
       "dns://127.0.0.1:53/api-1.test:1", "S3cret?Pass"},
      // A bare host and port; a user given alone is the secret.
      {"TOKEN-of-user-1@127.0.0.1:8883", 0, "TOKEN-of-user-1", "127.0.0.1:8883", "127.0.0.1:8883", "TOKEN-of-user-1"},
      // Percent-escapes: the password as written and as it reads.
      {"http://u-1:Pa%23ss-word-1@proxy-1:3128", 7, "u-1:Pa%23ss-word-1", "proxy-1:3128", "http://proxy-1:3128",
       "Pa#ss-word-1"},
      {"https://@host-1/x?y", 8, "", "host-1", "https://host-1/x?y", ""},
      {"https://host-1:443/a/b?c=d#e", 8, "-", "host-1:443", "https://host-1:443/a/b?c=d#e", ""},
      // An authority that starts with the path is empty, whatever the path holds.
      {"unix:///run/a@b.sock", 7, "-", "", "unix:///run/a@b.sock", ""},
      {"", 0, "-", "", "", ""},
      // A peer's address: an "@" after the authority is the path's or the query's.
      {"http://127.0.0.1:1/cb?email=ann@example.com", 7, "-", "127.0.0.1:1",
       "http://127.0.0.1:1/cb?email=ann@example.com", "", AddressWriter::kPeer},
      {"https://h-1:443/cb?x=a@b", 8, "-", "h-1:443", "https://h-1:443/cb?x=a@b", "", AddressWriter::kPeer},
      {"https://h-1/p#a@b", 8, "-", "h-1", "https://h-1/p#a@b", "", AddressWriter::kPeer},
      {"https://u-1:Pw-of-1@h-1/x?y=a@b", 8, "u-1:Pw-of-1", "h-1", "https://h-1/x?y=a@b", "Pw-of-1",
       AddressWriter::kPeer},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.address);
    pkg::logutil::ForgetSecrets();
    const AddressAuthority read = ReadAuthority(row.address, row.begin, row.writer);
    EXPECT_EQ(read.has_user_info, row.user_info != "-");
    EXPECT_EQ(read.user_info, row.user_info == "-" ? "" : row.user_info);
    EXPECT_EQ(read.host_port, row.host_port);
    EXPECT_EQ(read.shown, row.shown);
    EXPECT_EQ(bool(RefuseUserInfo(read)), read.has_user_info);
    if (!row.secret.empty()) {
      EXPECT_EQ(pkg::logutil::HideSecrets("[" + row.secret + "]").value_or(""), "[*** hidden ***]");
    } else {
      EXPECT_FALSE(pkg::logutil::HideSecrets(row.address).has_value());
    }
  }
  // Beside a password the user is a name.
  pkg::logutil::ForgetSecrets();
  (void)ReadAuthority("https://alice-user:Pa55w0rd-1@h/", 8);
  EXPECT_FALSE(pkg::logutil::HideSecrets("alice-user").has_value());
  EXPECT_EQ(fendral::errors::TextOf(RefuseUserInfo(ReadAuthority("https://alice-user:Pa55w0rd-1@h/", 8))),
            "the address \"https://h/\" holds a user name, which is not supported");
  pkg::logutil::ForgetSecrets();
}

}  // namespace
}  // namespace pkg::netconn
