/*
 * Exercises the token cache against real files: credentials are sealed and written, sometimes
 * edited as text, then loaded back and compared by value, error text or log count. The fixture
 * gives a test its own directory, a cache path with nothing at it yet, and a logger whose entries
 * can be counted. Keys come from FixedKey instead of the machine id, so one process can play two
 * machines by using two letters. Tests that damage a file first store a good one and change a
 * single part of it, so that the load reaches the check they are about.
 */
#include "api/pkg/cliutil/fedcreds/token_cache.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "api/pkg/cliutil/fedcreds/testing_log.h"
#include "pkg/crypto/crc32c.h"
#include "pkg/logutil/hider.h"
#include "tests/support/run_oru.h"
#include "tests/support/socket_file.h"

namespace api::cliutil::fedcreds {
namespace {

using fendral::errors::TextOf;
using ::testing::HasSubstr;

// Differs from the "auth.example" that Store writes, so a loaded endpoint shows whether it came
// from the file or from the default.
const std::string kDefaultEndpoint = "sign-in.example";

// The key is the letter repeated to the 32 bytes a KeySource has to give. Equal letters give equal
// keys, so what is stored under 'a' opens under 'a' and not under 'b'.
KeySource FixedKey(char c) {
  return [c]() -> fendral::errors::Result<std::string> { return std::string(32, c); };
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Only the nine permission bits are kept; -1 stands for a failed stat and equals no real mode.
int ModeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

class FedTokenCacheTest : public ::testing::Test {
 protected:
  // path_ is only named here, not created: the missing-file test relies on that, and the pipe test
  // needs the name free for mkfifo.
  void SetUp() override {
    dir_ = oru::testing::MakeTempDir();
    path_ = dir_ + "/default";
    core_ = std::make_shared<RecordingCore>();
    log_ = std::make_shared<api::log::Logger>(core_);
  }

  // Stores a token for federation "fed-a" expiring at `expires`.
  void Store(pkg::clock::Time expires, const KeySource& key) {
    CredentialsData data;
    data.federation_credentials = FederationCredentialsData{"fed-a", "auth.example", Token{"t1.secret", expires}};
    auto bytes = data.MarshalEncryptToken(key);
    // An ASSERT returns from this helper only, so the calling test carries on after a failure
    // here, with the failure recorded.
    ASSERT_TRUE(bytes.ok()) << TextOf(bytes.error());
    ASSERT_EQ(WriteSecretFile(path_, bytes.value()), nullptr);
  }

  pkg::fs::OsFileSystem& fs_ = pkg::fs::OsFileSystem::Instance();
  std::string dir_, path_;
  // Held beside the logger that writes to it, so tests can count the entries.
  std::shared_ptr<RecordingCore> core_;
  std::shared_ptr<api::log::Logger> log_;
};

TEST_F(FedTokenCacheTest, RoundTripKeepsTokenSealedOnDiskWithPrivateMode) {
  // A wider file in the way must not lend its mode to the cache.
  std::ofstream(path_) << "old";
  ::chmod(path_.c_str(), 0666);
  // The 5 ns make the expiry use both JSON members; a nanosecond part of 0 would be left out of
  // the file.
  auto expires = pkg::clock::Time(std::chrono::seconds(1700000000) + std::chrono::nanoseconds(5));
  Store(expires, FixedKey('a'));
  EXPECT_EQ(ModeOf(path_), 0600);

  std::string disk = ReadFile(path_);
  EXPECT_THAT(disk, Not(HasSubstr("t1.secret")));
  EXPECT_THAT(disk, HasSubstr("\"iam_token\": \"orutkn_"));
  EXPECT_THAT(disk, HasSubstr("\"seconds\": 1700000000"));
  EXPECT_THAT(disk, HasSubstr("\"nanos\": 5"));

  // Empties the list of secrets first, so the masking checked below has to come from this load.
  pkg::logutil::ForgetSecrets();
  auto loaded = LoadCredentials(fs_, path_, kDefaultEndpoint, *log_, FixedKey('a'));
  ASSERT_TRUE(loaded.ok()) << TextOf(loaded.error());
  const auto& fc = loaded->federation_credentials;
  ASSERT_TRUE(fc && fc->token);
  EXPECT_EQ(fc->federation_id, "fed-a");
  EXPECT_EQ(fc->federation_endpoint, "auth.example");
  EXPECT_EQ(fc->token->value, "t1.secret");
  EXPECT_EQ(fc->token->expires_at, expires);
  // The token read is a secret of the run before anything sends it.
  EXPECT_EQ(pkg::logutil::HideSecrets("bad token t1.secret").value_or(""), "bad token *** hidden ***");
  pkg::logutil::ForgetSecrets();
}

// The load returns at the not-exist answer of Stat, before the check of the file's kind and before
// the key is asked for.
TEST_F(FedTokenCacheTest, MissingFileIsEmptyCache) {
  auto loaded = LoadCredentials(fs_, path_, kDefaultEndpoint, *log_, FixedKey('a'));
  ASSERT_TRUE(loaded.ok());
  EXPECT_FALSE(loaded->federation_credentials);
}

// A null decodes into empty contents, the whole text's as a member's: no
// credentials, and nothing for the user to delete.
TEST_F(FedTokenCacheTest, NullIsNoCredentials) {
  for (const char* content : {"null", " null\n", R"({"federation-credentials": null})", "{}"}) {
    SCOPED_TRACE(content);
    std::ofstream(path_, std::ios::trunc) << content;
    auto loaded = LoadCredentials(fs_, path_, kDefaultEndpoint, *log_, FixedKey('a'));
    ASSERT_TRUE(loaded.ok()) << TextOf(loaded.error());
    EXPECT_FALSE(loaded->federation_credentials);
  }
}

TEST_F(FedTokenCacheTest, DamagedContentIsNoCache) {
  Store(pkg::clock::Time(std::chrono::seconds(1700000000)), FixedKey('a'));
  const std::string good = ReadFile(path_);
  size_t at = good.find("orutkn_");
  // "orutkn_" is 7 characters, so at + 7 is the first hex digit. The search from there stops at
  // the underscore after the hex, and one further is the first digit of the checksum.
  size_t crc_at = good.find('_', at + 7) + 1;
  struct Case {
    const char* name;
    std::string content;
  };
  std::string bad_crc = good;
  // The digit is swapped for another digit, 4 for 5 or 9 for 8, so the form stays right and only
  // the comparison of checksums can refuse it.
  bad_crc[crc_at] = bad_crc[crc_at] == '9' ? '8' : static_cast<char>(bad_crc[crc_at] + 1);
  std::string bad_prefix = good;
  bad_prefix.replace(at, 6, "xxxtkn");
  std::string bad_hex = good;
  // The first hex digit becomes a non-digit, which ParseUnloadedToken refuses before it gets to
  // the checksum.
  bad_hex[at + 7] = 'z';
  const Case cases[] = {
      {"checksum changed by one digit", bad_crc},
      {"wrong prefix", bad_prefix},
      {"not hexadecimal", bad_hex},
  };
  for (const auto& c : cases) {
    std::ofstream(path_, std::ios::trunc) << c.content;
    // The core keeps its lines from case to case, so each case is measured against the count
    // before its own load.
    int errors_before = core_->Count(api::log::Level::kError);
    auto loaded = LoadCredentials(fs_, path_, kDefaultEndpoint, *log_, FixedKey('a'));
    ASSERT_TRUE(loaded.ok()) << c.name << ": " << TextOf(loaded.error());
    EXPECT_FALSE(loaded->federation_credentials) << c.name;
    EXPECT_EQ(core_->Count(api::log::Level::kError), errors_before + 1) << c.name;
  }
}

// A file that is not the cache's JSON is an error of the load, and the file
// is left for the user to look at.
TEST_F(FedTokenCacheTest, DamagedFileIsAnError) {
  Store(pkg::clock::Time(std::chrono::seconds(1700000000)), FixedKey('a'));
  const std::string good = ReadFile(path_);
  struct Case {
    const char* name;
    // A std::string and not a C string, because one case carries a NUL that must reach the file
    // together with the text after it.
    std::string content;
  };
  // The last case is valid JSON and gets as far as FromJson, which refuses 5 as neither null nor
  // an object. The empty file is an error too, unlike a missing one.
  const Case cases[] = {
      {"truncated file", good.substr(0, good.size() / 2)},
      {"not JSON at all", "\x01\x02garbage"},
      {"more after a NUL", good + '\0' + "garbage{"},
      {"empty file", ""},
      {"credentials of the wrong type", R"({"federation-credentials": 5})"},
  };
  for (const auto& c : cases) {
    std::ofstream(path_, std::ios::trunc) << c.content;
    auto loaded = LoadCredentials(fs_, path_, kDefaultEndpoint, *log_, FixedKey('a'));
    ASSERT_FALSE(loaded.ok()) << c.name;
    EXPECT_EQ(TextOf(loaded.error()), "credentials unmarshal fail") << c.name;
    EXPECT_EQ(ReadFile(path_), c.content) << c.name;
  }
}

// A cached expiry beyond the clock's range, written by an older run or by
// hand, is kept at its nearest end, as a sign-in's is; one that is no whole
// number of seconds, or nanoseconds outside a second, is no expiry.
TEST_F(FedTokenCacheTest, ExpiryBeyondTheClockIsKeptAtItsEnds) {
  Store(pkg::clock::Time(std::chrono::seconds(1700000000)), FixedKey('a'));
  const std::string good = ReadFile(path_);
  const pkg::clock::Time earliest = pkg::clock::FromUnix(std::numeric_limits<int64_t>::min(), 0);
  const pkg::clock::Time latest = pkg::clock::FromUnix(std::numeric_limits<int64_t>::max(), 0);
  struct Case {
    const char* seconds;  // in place of 1700000000
    // No value means that the load has to fail.
    std::optional<pkg::clock::Time> want;
  };
  // Traced through WholeSeconds: 18446744073709551615 arrives unsigned, is above the int64 maximum
  // and becomes 9223372036854775807. The 24-digit number arrives as a double of at least 2^63 and
  // ends at the same value, its negative at the int64 minimum. FromUnix then brings these to the
  // clock's ends. 1.5 differs from its truncation, and the quoted number is a string, so both are
  // refused.
  const Case cases[] = {
      {"253402214400", latest},              // 9999-12-31
      {"9223372036", latest},                // past the last nanosecond of 64 bits
      {"9223372036854775807", latest},       // the largest of 64 bits
      {"18446744073709551615", latest},      // the largest unsigned
      {"100000000000000000000000", latest},  // more digits than 64 bits hold
      {"-11676096000", earliest},            // 1600-01-01
      {"-62135596800", earliest},            // 0001-01-01
      {"-9223372036854775808", earliest},    // the smallest of 64 bits
      {"-100000000000000000000000", earliest},
      {"9191836035", pkg::clock::Time(std::chrono::seconds(9191836035))},  // inside the range: as it is
      {"1.5", std::nullopt},
      {"\"1700000000\"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    std::string edited = good;
    // Only the ten digits of the seconds are exchanged; the sealed token stays as stored and still
    // decrypts.
    edited.replace(edited.find("1700000000"), 10, c.seconds);
    std::ofstream(path_, std::ios::trunc) << edited;
    auto loaded = LoadCredentials(fs_, path_, kDefaultEndpoint, *log_, FixedKey('a'));
    if (!c.want) {
      ASSERT_FALSE(loaded.ok());
      EXPECT_EQ(TextOf(loaded.error()), "credentials unmarshal fail");
      continue;
    }
    ASSERT_TRUE(loaded.ok()) << TextOf(loaded.error());
    ASSERT_TRUE(loaded->federation_credentials && loaded->federation_credentials->token);
    EXPECT_EQ(loaded->federation_credentials->token->expires_at, c.want);
  }
  // 1000000000 is the first value past the allowed 0 to 999999999, and it is refused, not carried
  // into the next second. The stored expiry has no nanoseconds, so the member added here is the
  // only one.
  const std::string seconds = "\"seconds\": 1700000000";
  std::string past_second = good;
  past_second.replace(past_second.find(seconds), seconds.size(), seconds + ", \"nanos\": 1000000000");
  std::ofstream(path_, std::ios::trunc) << past_second;
  auto refused = LoadCredentials(fs_, path_, kDefaultEndpoint, *log_, FixedKey('a'));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(TextOf(refused.error()), "credentials unmarshal fail");
}

// The checksum covers the sealed bytes and not the key, so the text passes ParseUnloadedToken and
// the failure comes from AesDecrypt. That is an error of the load, where a damaged text gives an
// empty cache.
TEST_F(FedTokenCacheTest, TokenFromAnotherMachineFailsToDecrypt) {
  Store(pkg::clock::Time(std::chrono::seconds(1700000000)), FixedKey('a'));
  auto loaded = LoadCredentials(fs_, path_, kDefaultEndpoint, *log_, FixedKey('b'));
  ASSERT_FALSE(loaded.ok());
  EXPECT_THAT(TextOf(loaded.error()), HasSubstr("decrypt token fail: "));
}

TEST_F(FedTokenCacheTest, ParseUnloadedTokenChecksFormAndChecksum) {
  std::string sealed = "\x01\x02\xff";
  std::string stored = FormatTokenForStore(sealed);
  EXPECT_EQ(stored, "orutkn_0102ff_" + std::to_string(pkg::crypto::Crc32c(sealed)));
  EXPECT_EQ(ParseUnloadedToken(stored).value(), sealed);
  // Upper-case digits decode to the same bytes, and the checksum is taken over the bytes, so it
  // still matches.
  EXPECT_EQ(ParseUnloadedToken("orutkn_0102FF_" + std::to_string(pkg::crypto::Crc32c(sealed))).value(), sealed);
  // A third underscore is refused for its form, before any digit is decoded.
  EXPECT_EQ(TextOf(ParseUnloadedToken("orutkn_0102ff_1_2").error()), "iam token is corrupted");
  EXPECT_EQ(TextOf(ParseUnloadedToken("orutkn_0102ff_123").error()), "iam token is corrupted");
  // The g has index 1 and is reported as position 2. Decoding stops there, so the checksum 1 is
  // never compared.
  EXPECT_EQ(TextOf(ParseUnloadedToken("orutkn_0g_1").error()),
            "hex Decode fail: the character at position 2 of the sealed token is not a hexadecimal digit");
}

TEST_F(FedTokenCacheTest, ForcedExpiryRewritesTokenOneMinuteInThePast) {
  // The stored expiry lies 100000000 s after this clock's now, so the token is still valid when it
  // is expired by force; the new expiry is 1799999940.
  pkg::clock::FakeClock clock(pkg::clock::Time(std::chrono::seconds(1800000000)));
  Store(pkg::clock::Time(std::chrono::seconds(1900000000)), FixedKey('a'));
  std::string before = ReadFile(path_);
  ASSERT_EQ(ExpireCurrentCredentials(fs_, path_, kDefaultEndpoint, *log_, clock, FixedKey('a')), nullptr);
  std::string after = ReadFile(path_);
  EXPECT_NE(before.substr(before.find("orutkn_")), after.substr(after.find("orutkn_")));  // fresh nonce
  auto loaded = LoadCredentials(fs_, path_, kDefaultEndpoint, *log_, FixedKey('a'));
  ASSERT_TRUE(loaded.ok());
  EXPECT_EQ(loaded->federation_credentials->token->value, "t1.secret");
  EXPECT_EQ(loaded->federation_credentials->token->expires_at, clock.Now() - std::chrono::seconds(60));
  EXPECT_EQ(ModeOf(path_), 0600);
  // Expiring a token that has already expired succeeds again: a token has to be present, but its
  // expiry is not looked at.
  EXPECT_EQ(ExpireCurrentCredentials(fs_, path_, kDefaultEndpoint, *log_, clock, FixedKey('a')), nullptr);

  // A missing file is turned away before the lock is taken, hence the message without "write
  // fail".
  std::string missing = dir_ + "/other";
  EXPECT_EQ(TextOf(ExpireCurrentCredentials(fs_, missing, kDefaultEndpoint, *log_, clock, FixedKey('a'))),
            "file '" + missing + "' invalid");
}

// A cache path that holds no file to rewrite (a FIFO, a socket) is refused,
// naming it, before the cache is read or a lock made beside it, by the read
// of every run as by the writes; it stays as it is.
TEST_F(FedTokenCacheTest, APipeHoldsNoTokenCacheToRewrite) {
  for (const std::string kind : {"a pipe", "a socket"}) {
    SCOPED_TRACE(kind);
    // Clears the pipe of the first round so the socket can take the same path; on the first round
    // there is nothing to remove, which is no error.
    std::filesystem::remove(path_);
    // Declared outside the branch so that the socket object lives until the round's checks are
    // done.
    std::optional<oru::testing::SocketFile> listening;
    if (kind == "a pipe") {
      ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
    } else {
      ASSERT_TRUE(listening.emplace(path_).ok());
    }
    const std::string refused = "'" + path_ + "' is " + kind + ", which holds no token cache to rewrite";
    auto loaded = LoadCredentials(fs_, path_, kDefaultEndpoint, *log_, FixedKey('a'));
    // An unexpected success compares as an empty text and fails here, without asking an ok result
    // for its error.
    EXPECT_EQ(loaded.ok() ? "" : TextOf(loaded.error()), "iam token file '" + path_ + "' read fail: " + refused);
    EXPECT_EQ(TextOf(WriteSecretFile(path_, "{}")), "file '" + path_ + "' write fail: " + refused);
    pkg::clock::FakeClock clock(pkg::clock::Time(std::chrono::seconds(1800000000)));
    // The lock is asked for before the cache is loaded, so the refusal arrives as a write failure
    // and not as a read failure.
    EXPECT_EQ(TextOf(ExpireCurrentCredentials(fs_, path_, kDefaultEndpoint, *log_, clock, FixedKey('a'))),
              "file '" + path_ + "' write fail: " + refused);
    struct stat st {};
    ASSERT_EQ(::lstat(path_.c_str(), &st), 0);
    EXPECT_TRUE(kind == "a pipe" ? S_ISFIFO(st.st_mode) : S_ISSOCK(st.st_mode));
    // The directory holds the pipe or socket alone, so no lock file or temporary file was left
    // beside it.
    EXPECT_EQ(oru::testing::DirEntries(dir_), std::vector<std::string>{"default"});
  }
}

TEST_F(FedTokenCacheTest, MissingEndpointMeansDefault) {
  // The null token keeps the key and the decryption out of this load; the absent endpoint reads as
  // empty, which is what brings in the default.
  std::ofstream(path_) << R"({"federation-credentials": {"federation-id": "fed-a", "token": null}})";
  auto loaded = LoadCredentials(fs_, path_, kDefaultEndpoint, *log_, FixedKey('a'));
  ASSERT_TRUE(loaded.ok());
  EXPECT_EQ(loaded->federation_credentials->federation_endpoint, kDefaultEndpoint);
}

}  // namespace
}  // namespace api::cliutil::fedcreds
