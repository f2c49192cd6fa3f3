// The federated sign-in of the real binary, with a browser opener of the
// test's own on the search path that follows the sign-in address back to the
// tool's loopback server: the address it is given, the callback it makes,
// and which opener is run.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include <gtest/gtest.h>

#include "tests/support/run_oru.h"
#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/resourcemanager/v1/folder.pb.h"

namespace oru::testing {
namespace {

namespace stdfs = std::filesystem;

// Writes the address it opens to $OUT/url, asks the loopback server for "/"
// by POST with the token $TOKEN and writes the status line of the answer to
// $OUT/status. When that is no redirect, it comes back by GET to the path
// the address names, so that a sign-in that refused the first request ends
// all the same.
constexpr char kOpener[] = R"sh(#!/bin/bash
printf '%s' "$1" > "$OUT/url"
r="${1#*redirectUrl=}"
r="$(printf '%b' "${r//%/\\x}")"
hostport="${r#http://}"; hostport="${hostport%%/*}"
query="token=$TOKEN&expiresAt=2099-01-01T00:00:00Z"
ask() {
  exec 3<>"/dev/tcp/${hostport%:*}/${hostport##*:}"
  printf '%s %s HTTP/1.1\r\nHost: %s\r\nContent-Length: 0\r\n\r\n' "$1" "$2" "$hostport" >&3
  IFS= read -r line <&3
  exec 3<&-
  printf '%s' "${line%$'\r'}"
}
status="$(ask POST "/?$query")"
printf '%s\n' "$status" > "$OUT/status"
case "$status" in
  *" 303 "*) ;;
  *) path="${r#http://"$hostport"}"; ask GET "${path:-/}?$query" > /dev/null ;;
esac
)sh";

class FederatedSignInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = MakeTempDir();
    out_ = MakeTempDir();
    bin_ = MakeTempDir();
    work_ = MakeTempDir();
    const std::string config = home_ + "/.config/zarvok-cloud/config.yaml";
    stdfs::create_directories(stdfs::path(config).parent_path());
    std::ofstream(config) << "current: default\nprofiles:\n    default:\n        federation-id: federation-1\n"
                             "        federation-endpoint: sign-in.example\n";
    Executable(bin_ + "/xdg-open", kOpener);
  }

  static void Executable(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
    ::chmod(path.c_str(), 0755);
  }

  // `oru iam create-token` run from the working directory with that search path.
  RunResult CreateToken(const std::string& search_path) {
    return RunBash("cd '" + work_ + "' && PATH='" + search_path + "' '" + ORU_BINARY + "' iam create-token",
                   {{"HOME", home_}, {"OUT", out_}, {"TOKEN", "t1.from-the-browser"}});
  }

  std::string home_, out_, bin_, work_;
};

// The opener is found by the program's one lookup: an empty entry of the
// search path (the working directory) is not searched, so an "xdg-open"
// planted there is never run.
TEST_F(FederatedSignInTest, TheOpenerIsNotTakenFromTheWorkingDirectory) {
  Executable(work_ + "/xdg-open",
             "#!/bin/bash\ntouch \"$OUT/planted\"\nTOKEN=t1.planted exec '" + bin_ + "/xdg-open' \"$@\"\n");
  auto r = CreateToken(":" + bin_ + ":/usr/bin:/bin");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "t1.from-the-browser\n");
  EXPECT_FALSE(stdfs::exists(out_ + "/planted"));
}

// The browser is sent back to "http://" and the listening address, and the
// loopback server takes the callback whatever its path and method.
TEST_F(FederatedSignInTest, TheSignInAddressIsTheListeningAddress) {
  auto r = CreateToken(bin_ + ":/usr/bin:/bin");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "t1.from-the-browser\n");
  EXPECT_NE(r.err.find("You are going to be authenticated via federation-id 'federation-1'."), std::string::npos)
      << r.err;
  const std::string url = ReadWholeFile(out_ + "/url");
  EXPECT_TRUE(std::regex_match(
      url,
      std::regex(R"(https://sign-in\.example/federations/federation-1\?redirectUrl=http%3A%2F%2F127\.0\.0\.1%3A\d+)")))
      << url;
  EXPECT_EQ(ReadWholeFile(out_ + "/status"), "HTTP/1.1 303 See Other\n");
}

// A folder looked up by id and by name at once makes two calls that wait for
// one sign-in; with a call bound shorter than the sign-in (its pause before
// the browser alone takes 3 s) both still get their answer.
TEST_F(FederatedSignInTest, CallsWaitingForOneSignInKeepTheirBound) {
  auto cloud = tests::testcloud::TestCloud::Start();
  auto folder = std::make_unique<zarvok::cloud::resourcemanager::v1::Folder>();
  folder->set_id("f1");
  folder->set_cloud_id("c1");
  folder->set_name("prod");
  cloud->Put("zarvok.cloud.resourcemanager.v1.FolderService", std::move(folder));
  auto r = RunBash("cd '" + work_ + "' && PATH='" + bin_ + ":/usr/bin:/bin' '" + ORU_BINARY + "' --endpoint " +
                       cloud->address() + " resource-manager folder get f1 --cloud-id c1",
                   {{"HOME", home_},
                    {"OUT", out_},
                    {"TOKEN", "t1.from-the-browser"},
                    {"ORU_TEST_CALL_TIMEOUT", "1s"},
                    {"GRPC_DEFAULT_SSL_ROOTS_FILE_PATH", cloud->ca_file()}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "id: f1\ncloud_id: c1\nname: prod\n\n");
  auto get = cloud->Calls("/zarvok.cloud.resourcemanager.v1.FolderService/Get");
  auto list = cloud->Calls("/zarvok.cloud.resourcemanager.v1.FolderService/List");
  ASSERT_EQ(get.size(), 2u);
  ASSERT_EQ(list.size(), 1u);
  for (const auto& call : {get[0], get[1], list[0]}) {
    EXPECT_EQ(call.Header("authorization"), "Bearer t1.from-the-browser");
  }
}

}  // namespace
}  // namespace oru::testing
