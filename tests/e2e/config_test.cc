// The `config` group end to end: the real binary edits the profiles file of
// a temporary home directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>

#include "tests/support/late_fifo_writer.h"
#include "tests/support/other_user.h"
#include "tests/support/pty_run.h"
#include "tests/support/run_oru.h"
#include "tests/support/text_encodings.h"

namespace oru::testing {
namespace {

class ConfigE2ETest : public ::testing::Test {
 protected:
  std::string home_ = MakeTempDir();
  std::string path_ = home_ + "/.config/zarvok-cloud/config.yaml";
  long stack_kib_ = 0;  // the runs' stack bound (RunOptions::stack_kib)

  RunResult Oru(std::vector<std::string> args) { return RunOru(args, {.home = home_, .stack_kib = stack_kib_}); }
  // Runs and expects success with this standard output.
  void Ok(std::vector<std::string> args, const std::string& out) {
    auto r = Oru(args);
    EXPECT_EQ(r.exit_code, 0) << args[0] << " " << (args.size() > 1 ? args[1] : "") << ": " << r.err;
    EXPECT_EQ(r.out, out) << r.err;
  }
  // Runs and expects failure whose report starts with this line.
  void Fails(std::vector<std::string> args, const std::string& first_line) {
    auto r = Oru(args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "ERROR: " + first_line) << r.err;
  }
  std::string File() {
    std::ifstream in(path_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void Write(const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path());
    std::ofstream(path_) << text;
  }
  unsigned Mode() {
    struct stat st;
    EXPECT_EQ(::stat(path_.c_str(), &st), 0);
    return st.st_mode & 0777;
  }
  std::string KeyFile(const std::string& subject_member) {
    std::string key = home_ + "/key.json";
    std::ofstream(key) << "{\n   \"id\": \"key-1\",\n   \"" << subject_member
                       << "\": \"acc1\",\n   \"created_at\": \"2024-05-06T07:08:09Z\",\n"
                          "   \"key_algorithm\": \"RSA_2048\",\n   \"public_key\": \"-----BEGIN PUBLIC KEY-----\\nAB\\n"
                          "-----END PUBLIC KEY-----\\n\",\n   \"private_key\": \"PRIV\"\n}";
    return key;
  }
};

TEST_F(ConfigE2ETest, ProfileLifecycle) {
  Ok({"config", "profile", "list"}, "");
  Ok({"config", "profile", "create", "work"}, "Profile 'work' created and activated\n");
  EXPECT_EQ(File(), "current: work\nprofiles:\n    work: {}\n");
  EXPECT_EQ(Mode(), 0600u);
  Fails({"config", "profile", "create", "work"}, "profile 'work' already exists");
  Ok({"config", "profile", "create", "Bad_Name"}, "Profile 'Bad_Name' created and activated\n");
  Ok({"config", "profile", "activate", "work"}, "Profile 'work' activated\n");
  Ok({"config", "profiles", "list"}, "Bad_Name\nwork ACTIVE\n");
  Fails({"config", "profile", "activate", "nope"}, "unknown profile 'nope'");
  Fails({"config", "profile", "delete", "work"}, "can not delete active profile 'work'");
  Fails({"config", "profile", "delete", "nope"}, "unknown profile 'nope'");

  // Deleting also removes the profile's token cache.
  std::string cache = home_ + "/.config/zarvok-cloud/credentials/Bad_Name";
  std::filesystem::create_directories(std::filesystem::path(cache).parent_path());
  std::ofstream(cache) << "{}";
  Ok({"config", "profile", "delete", "Bad_Name"}, "Profile 'Bad_Name' deleted\n");
  EXPECT_FALSE(std::filesystem::exists(cache));
  EXPECT_EQ(File(), "current: work\nprofiles:\n    work: {}\n");

  // The public endpoint is left out of `profile get`, another one shown.
  Ok({"config", "set", "endpoint", "api.zarvok.example:443"}, "");
  Ok({"config", "set", "cloud-id", "c1"}, "");
  Ok({"config", "profile", "get", "work"}, "cloud-id: c1\n");
  Ok({"config", "set", "endpoint", "other:443"}, "");
  Ok({"config", "profile", "get", "work"}, "endpoint: other:443\ncloud-id: c1\n");
  Fails({"config", "profile", "get", "nope"}, "unknown profile 'nope'");
}

TEST_F(ConfigE2ETest, ListMarksOnlyTheCurrentAndDeleteDefaultWithoutCurrent) {
  Write("profiles:\n  b: {}\n  a:\n    token: x\n  default: {}\n");
  Ok({"config", "profile", "list"}, "a\nb\ndefault\n");
  // "default" is what runs use, but with no current it may be deleted.
  Ok({"config", "profile", "delete", "default"}, "Profile 'default' deleted\n");
  Ok({"config", "profile", "activate", "a"}, "Profile 'a' activated\n");
  Ok({"config", "profile", "list"}, "a ACTIVE\nb\n");
}

TEST_F(ConfigE2ETest, KeyFromFileIsStoredWhole) {
  Ok({"config", "set", "user-account-key", KeyFile("user_account_id")}, "");
  const std::string key_yaml =
      "user-account-key:\n"
      "    id: key-1\n"
      "    user_account_id: acc1\n"
      "    created_at: \"2024-05-06T07:08:09Z\"\n"
      "    key_algorithm: RSA_2048\n"
      "    public_key: |\n"
      "        -----BEGIN PUBLIC KEY-----\n"
      "        AB\n"
      "        -----END PUBLIC KEY-----\n"
      "    private_key: PRIV\n";
  Ok({"config", "list"}, key_yaml);
  // A key is a result: printed by the output encoder, then a line end.
  Ok({"config", "get", "user-account-key"},
     "id: key-1\nuser_account_id: acc1\ncreated_at: \"2024-05-06T07:08:09Z\"\nkey_algorithm: RSA_2048\n"
     "public_key: |\n  -----BEGIN PUBLIC KEY-----\n  AB\n  -----END PUBLIC KEY-----\nprivate_key: PRIV\n\n");
  // An unset key record is the result too: null, in each format.
  Ok({"config", "get", "service-account-key"}, "null\n\n");
  Ok({"config", "get", "service-account-key", "--format", "json"}, "null\n");
  // Saving the profile again keeps the key as it was.
  Ok({"config", "set", "cloud-id", "c"}, "");
  Ok({"config", "list"}, key_yaml + "cloud-id: c\n");
}

// A key file is read by the protobuf JSON mapping of the key: what it does
// not take fails "key unmarshal fail" and stores nothing; what it takes is
// stored as the key file form writes it, a time as its instant in UTC with
// 0, 3, 6 or 9 fractional digits.
TEST_F(ConfigE2ETest, KeyFilesAreReadByTheKeysJSONMapping) {
  struct Row {
    const char* name;
    std::string members;  // after "id"
    std::string error;    // the report's first line; "" when the key is stored
    std::string stored;   // the stored key's lines after "id"
  } rows[] = {
      {"a time that is none", R"("service_account_id": "sa-1", "created_at": "notatime")",
       "key unmarshal fail: created_at: invalid time \"notatime\"", ""},
      {"an algorithm the key does not have", R"("service_account_id": "sa-1", "key_algorithm": "RSA_9999")",
       "key unmarshal fail: key_algorithm: unknown algorithm \"RSA_9999\"", ""},
      {"both members of the subject", R"("user_account_id": "u1", "service_account_id": "sa-1")",
       "key unmarshal fail: service_account_id: the key's subject is already set", ""},
      {"a member given twice", R"("id": "key-2", "service_account_id": "sa-1", "private_key": "x")",
       "key unmarshal fail: duplicate field \"id\"", ""},
      {"an offset time", R"("service_account_id": "sa-1", "created_at": "2026-01-02T03:04:05.1+03:00")", "",
       "    service_account_id: sa-1\n    created_at: \"2026-01-02T00:04:05.100Z\"\n"},
      {"fractional digits in threes", R"("serviceAccountId": "sa-1", "createdAt": "2026-01-02T03:04:05.5Z")", "",
       "    service_account_id: sa-1\n    created_at: \"2026-01-02T03:04:05.500Z\"\n"},
      {"the algorithm by number", R"("service_account_id": "sa-1", "key_algorithm": 2)", "",
       "    service_account_id: sa-1\n    key_algorithm: RSA_4096\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Write("profiles:\n    default:\n        cloud-id: c\n");
    const std::string before = File();
    const std::string key = home_ + "/key.json";
    std::ofstream(key) << R"({"id": "key-1", )" << row.members << "}";
    if (!row.error.empty()) {
      Fails({"config", "set", "service-account-key", key}, row.error);
      EXPECT_EQ(File(), before);
      continue;
    }
    Ok({"config", "set", "service-account-key", key}, "");
    Ok({"config", "list"}, "service-account-key:\n    id: key-1\n" + row.stored + "cloud-id: c\n");
  }
}

TEST_F(ConfigE2ETest, SetClearsConflictingProperties) {
  Write("profiles:\n"
        "  default:\n"
        "    service-account-key:\n      id: k\n      service_account_id: s\n"
        "    user-account-key:\n      id: u\n      user_account_id: acc\n"
        "    instance-service-account: true\n"
        "    federation-id: f\n"
        "    folder-id: F\n");
  std::string before = File();
  // A key file that cannot be read changes nothing, not even the clearing.
  auto r = Oru({"config", "set", "service-account-key", home_ + "/missing.json"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("key file '" + home_ + "/missing.json' read fail"), std::string::npos) << r.err;
  EXPECT_EQ(File(), before);

  Ok({"config", "set", "token", "T"}, "");
  Ok({"config", "list"}, "token: T\nuser-account-key:\n    id: u\n    user_account_id: acc\nfolder-id: F\n");
  Ok({"config", "set", "folder-name", "X"}, "");
  Ok({"config", "get", "folder-id"}, "");
  Ok({"config", "get", "folder-name"}, "X\n");
  Ok({"config", "get", "no-browser"}, "false\n");
  Ok({"config", "get", "endpoint"}, "");
  Fails({"config", "get", "mqtt"}, "unknown config field 'mqtt'");
  Fails({"config", "set", "colour", "red"}, "unknown config field 'colour'");
  Fails({"config", "set", "no-browser", "maybe"}, "cannot parse \"maybe\" as a boolean: invalid syntax");

  // Unsetting every property removes the profile.
  Ok({"config", "set", "instance-service-account", "true"}, "");
  Ok({"config", "list"}, "user-account-key:\n    id: u\n    user_account_id: acc\ninstance-service-account: true\n"
                         "folder-name: X\n");
  Ok({"config", "set", "no-browser", "1"}, "");
  for (const char* p : {"user-account-key", "instance-service-account", "folder-name", "no-browser"}) {
    Ok({"config", "unset", p}, "");
  }
  EXPECT_EQ(File(), "profiles: {}\n");
  Fails({"config", "list"}, "profile 'default' not found");
}

TEST_F(ConfigE2ETest, ProfileFlagAndCurrent) {
  Write("current: a\nprofiles:\n  a:\n    token: x\n");
  Ok({"config", "set", "token", "T", "--profile", "p"}, "");
  Ok({"config", "unset", "token"}, "");
  // The emptied profile is gone while current still names it.
  EXPECT_EQ(File(), "current: a\nprofiles:\n    p:\n        token: T\n");
  Ok({"--profile", "p", "config", "get", "token"}, "T\n");
  Fails({"config", "get", "token", "--profile", "nope"}, "profile 'nope' not found");
}

TEST_F(ConfigE2ETest, StrictFileAndSafeNames) {
  Write("profiles:\n  default:\n    folder_id: x\n");
  Fails({"config", "list"}, "config file '" + path_ + "' parse failed");
  Write("profiles:\n  default:\n    token: a\n    token: b\n");
  auto dup = Oru({"config", "get", "token"});
  EXPECT_NE(dup.err.find("key \"token\" given again (first at line 3)"), std::string::npos) << dup.err;
  // A NUL byte, which no YAML text holds, is named at its own place.
  using namespace std::string_literals;
  Write("profiles:\n  default:\n    folder-id: ab\0cd\n"s);
  Fails({"config", "get", "folder-id"}, "config file '" + path_ + "' parse failed");
  auto nul = Oru({"config", "get", "folder-id"});
  EXPECT_NE(nul.err.find("invalid YAML at line 3, column 18: a NUL byte, which a YAML text cannot hold"),
            std::string::npos)
      << nul.err;

  // A file of two documents is refused, and left as it is by a command
  // that would rewrite it.
  const std::string two = "profiles:\n  default:\n    token: a\n---\nprofiles:\n  b:\n    token: b\n";
  Write(two);
  Fails({"config", "set", "token", "t"}, "config file '" + path_ + "' parse failed");
  auto second = Oru({"config", "list"});
  EXPECT_NE(second.err.find("more than one YAML document (the second starts at line 4, column 1)"), std::string::npos)
      << second.err;
  EXPECT_EQ(File(), two);
  // So is one whose last line is no key of a mapping, which would be lost.
  const std::string no_colon = "profiles:\n  default:\n    token: a\n    cloud-id\n";
  Write(no_colon);
  Fails({"config", "set", "token", "t"}, "config file '" + path_ + "' parse failed");
  auto unkeyed = Oru({"config", "set", "token", "t"});
  EXPECT_NE(unkeyed.err.find("invalid YAML at line 5, column 1: no ':' after the key at line 4, column 5"),
            std::string::npos)
      << unkeyed.err;
  EXPECT_EQ(File(), no_colon);

  // A profile name is any text; only the federation token cache takes it
  // into a path, and refuses there a name that would leave its directory.
  Write("current: ../../x\nprofiles:\n  ../../x: {}\n");
  Ok({"config", "list"}, "{}\n");
  Ok({"config", "profile", "create", "a/b"}, "Profile 'a/b' created and activated\n");
  Ok({"config", "profile", "activate", "../../x"}, "Profile '../../x' activated\n");
  Ok({"--profile", "..", "config", "set", "token", "t"}, "");
  Ok({"config", "profile", "create", "."}, "Profile '.' created and activated\n");
  Ok({"config", "profile", "create", ".x.lock"}, "Profile '.x.lock' created and activated\n");
  Ok({"config", "profile", "create", "a..b"}, "Profile 'a..b' created and activated\n");
  const std::pair<std::string, std::string> refused[] = {
      {"a/b", "it contains '/'"},
      {"..", "it names a directory"},
      {".", "it names a directory"},
      // The lock of profile x's token cache is .x.lock.
      {".x.lock", "the token cache of another profile keeps a lock or temporary file under that name"},
  };
  for (const auto& [name, why] : refused) {
    Ok({"--profile", name, "config", "set", "federation-id", "fed-1"}, "");
    Fails({"--profile", name, "resource-manager", "cloud", "list"}, "Failed to get credentials");
    EXPECT_NE(Oru({"--profile", name, "resource-manager", "cloud", "list"})
                  .err.find("\ninvalid profile name '" + name + "': " + why + "\n"),
              std::string::npos);
  }
  Ok({"config", "profile", "delete", "../../x"}, "Profile '../../x' deleted\n");
  EXPECT_EQ(File().find("../../x"), std::string::npos) << File();
}

// A text of lines that a tab leads is written so that the file reads back,
// as a value and as a profile's name.
TEST_F(ConfigE2ETest, ATabLedTextOfLinesReadsBack) {
  const std::string text = "\ta\nb";
  Ok({"config", "set", "cloud-id", text}, "");
  Ok({"config", "get", "cloud-id"}, text + "\n");
  Ok({"config", "profile", "create", text}, "Profile '" + text + "' created and activated\n");
  Ok({"config", "profile", "list"}, text + " ACTIVE\ndefault\n");
  Ok({"config", "profile", "get", "default"}, "cloud-id: \"\\ta\\nb\"\n");
}

// A hand-written profiles file is read as YAML reads it, in every form: a
// comment ends at every line break YAML knows, holds no byte a YAML text
// cannot hold, a key's ':' stands within 1024 characters of its start, and
// mappings nest no deeper than 256 levels, whatever the run's stack.
TEST_F(ConfigE2ETest, AHandWrittenFileIsReadAsYAMLReadsIt) {
  using namespace std::string_literals;
  const std::string two = "profiles:\n  default:\n    folder-id: f1\n  other:\n    folder-id: f2\n";
  // A key of `n` mappings, each inside the one before.
  auto deep_key = [](int n) {
    std::string text = "profiles:\n default:\n  service-account-key:\n";
    for (int level = 3; level < 3 + n; ++level) text += std::string(level, ' ') + "a:\n";
    return text;
  };
  struct Row {
    std::string name;
    std::string text;
    std::string folder;   // what `config get folder-id` prints; empty: refused
    std::string refused;  // the reason it is refused for
    std::string after;    // the file after `config set compute-default-zone z1`; empty: not run
    long stack_kib = 0;   // the runs' stack bound
  };
  const std::vector<Row> rows = {
      {.name = "a paragraph separator ends a comment",
       .text = "# x\u2029current: other\n" + two,
       .folder = "f2\n",
       .after = "current: other\nprofiles:\n    default:\n        folder-id: f1\n    other:\n"
                "        folder-id: f2\n        compute-default-zone: z1\n"},
      {.name = "a line separator inside a profile",
       .text = "profiles:\n  default:\n    # x\u2028    folder-id: f3\n",
       .folder = "f3\n"},
      {.name = "a NUL byte in a comment",
       .text = "# a\0b\n"s + two,
       .refused = "invalid YAML at line 1, column 4: a NUL byte, which a YAML text cannot hold"},
      {.name = "a profile name of 1,100 characters",
       .text = "profiles:\n  " + std::string(1100, 'p') + ": {}\n",
       .refused = "invalid YAML at line 2, column 1103: a ':' where no value can start"},
      {.name = "a key 3,000 mappings deep, under a stack of 1 MiB",
       .text = deep_key(2997),
       .refused = "invalid YAML at line 257, column 257: document nested deeper than 256 levels",
       .stack_kib = 1024},
      // Within the parser's levels the key is read whole on the same stack,
      // and refused for a member no account key has.
      {.name = "a key 200 mappings deep, under a stack of 1 MiB",
       .text = deep_key(200),
       .refused = "line 4, column 4: key unmarshal fail: unknown field \"a\"",
       .stack_kib = 1024},
      {.name = "a key 253 mappings deep, the parser's last level, under a stack of 1 MiB",
       .text = deep_key(253),
       .refused = "line 4, column 4: key unmarshal fail: unknown field \"a\"",
       .stack_kib = 1024},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    stack_kib_ = row.stack_kib;
    Write(row.text);
    if (row.folder.empty()) {
      Fails({"config", "get", "folder-id"}, "config file '" + path_ + "' parse failed");
      EXPECT_NE(Oru({"config", "profile", "list"}).err.find(row.refused), std::string::npos);
      Fails({"config", "set", "compute-default-zone", "z1"}, "config file '" + path_ + "' parse failed");
      EXPECT_EQ(File(), row.text);
      continue;
    }
    Ok({"config", "get", "folder-id"}, row.folder);
    if (row.after.empty()) continue;
    Ok({"config", "set", "compute-default-zone", "z1"}, "");
    EXPECT_EQ(File(), row.after);
  }
}

// A profiles file saved in UTF-16 (a PowerShell redirect writes it so, with
// its byte order mark) is read as its characters and written back in UTF-8,
// the one encoding the tool writes.
TEST_F(ConfigE2ETest, AProfilesFileInUTF16IsReadAndWrittenBackInUTF8) {
  Write(Encoded("current: a\nprofiles:\n  a:\n    folder-id: folder-1\n", TextEncoding::kUTF16LE));
  Ok({"config", "get", "folder-id"}, "folder-1\n");
  Ok({"config", "set", "cloud-id", "cloud-1"}, "");
  EXPECT_EQ(File(), "current: a\nprofiles:\n    a:\n        cloud-id: cloud-1\n        folder-id: folder-1\n");
  // Its faults are named at their places in its characters.
  Write(Encoded("profiles:\n  a:\n    folder-id: \u00e9\u00e9: x\n", TextEncoding::kUTF16BE));
  auto refused = Oru({"config", "get", "folder-id"});
  EXPECT_NE(refused.err.find("invalid YAML at line 3, column 18: a ':' where no value can start"), std::string::npos)
      << refused.err;
}

TEST_F(ConfigE2ETest, RewriteKeepsTheModeAndConfigFlagNamesTheFile) {
  // An existing file is rewritten whole and keeps its mode, and its group
  // where the run may give it (always as root).
  Write("profiles: {}\n");
  ::chmod(path_.c_str(), 0640);
  const bool root = ::geteuid() == 0;
  if (root) ASSERT_EQ(::chown(path_.c_str(), 0, 4321), 0);
  Ok({"config", "set", "folder-id", "f2"}, "");
  EXPECT_EQ(File(), "profiles:\n    default:\n        folder-id: f2\n");
  EXPECT_EQ(Mode(), 0640u);
  struct stat st {};
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  if (root) EXPECT_EQ(st.st_gid, 4321u);

  // A new file is private.
  std::string other = home_ + "/elsewhere/profiles.yaml";
  Ok({"config", "profile", "create", "w", "--config", other}, "Profile 'w' created and activated\n");
  std::ifstream in(other);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "current: w\nprofiles:\n    w: {}\n");
  ASSERT_EQ(::stat(other.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A profiles file with a second name (a hard link) is written where it is,
// so that both names show the change.
TEST_F(ConfigE2ETest, AProfilesFileWithTwoNamesKeepsBoth) {
  Write("profiles: {}\n");
  const std::string second = home_ + "/hard.yaml";
  ASSERT_EQ(::link(path_.c_str(), second.c_str()), 0);
  Ok({"config", "set", "folder-id", "b"}, "");
  EXPECT_EQ(File(), "profiles:\n    default:\n        folder-id: b\n");
  std::ifstream in(second);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), File());
}

// A profiles file that is a link is written through; a link into a
// directory that does not exist is refused, naming the link, and no
// directory tree is made at its say.
TEST_F(ConfigE2ETest, ProfilesFileThroughALink) {
  std::filesystem::create_directories(std::filesystem::path(path_).parent_path());
  std::filesystem::create_symlink(home_ + "/missing/tree/config.yaml", path_);
  Fails({"config", "set", "cloud-id", "c"}, "could not load config from '" + path_ + "'");
  auto r = Oru({"config", "set", "cloud-id", "c"});
  EXPECT_NE(r.err.find("'" + path_ + "' is a symbolic link to '" + home_ +
                       "/missing/tree/config.yaml', whose directory does not exist"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(std::filesystem::exists(home_ + "/missing"));

  std::filesystem::create_directories(home_ + "/dotfiles");
  std::filesystem::remove(path_);
  std::filesystem::create_symlink(home_ + "/dotfiles/oru.yaml", path_);
  Ok({"config", "set", "cloud-id", "c"}, "");
  EXPECT_TRUE(std::filesystem::is_symlink(path_));
  EXPECT_EQ(File(), "profiles:\n    default:\n        cloud-id: c\n");
}

// An existing profiles file keeps everything it has but its content: its
// access control list and extended attributes, its owner, its mount, the
// directory it is in (which may take no new file); a file the run may not
// write is refused. The rows marked as the user run as user 1234.
TEST_F(ConfigE2ETest, RewriteKeepsWhatTheFileHas) {
  constexpr uid_t kUser = 1234;
  struct Row {
    std::string name;
    // Makes the profiles file at `path` (and its directory).
    std::function<void(const std::string& dir, const std::string& path)> make;
    std::vector<std::vector<std::string>> runs;  // each after "--config <path>"
    bool as_user = false;
    bool bound = false;   // another file bound over the profiles file
    std::string refused;  // with {path} for the file: the run fails saying so
  };
  auto shell = [](const std::string& script) { ASSERT_EQ(RunBash(script).exit_code, 0) << script; };
  const std::vector<std::vector<std::string>> set = {{"config", "set", "folder-id", "b"}};
  const std::vector<Row> rows = {
      {.name = "an access control list and an extended attribute",
       .make =
           [&](const std::string&, const std::string& path) {
             shell("printf 'profiles: {}\\n' > " + path + " && chmod 0640 " + path +
                   " && setfacl -m u:1234:r,g::-,m::r " + path + " && setfattr -n user.tag -v blue " + path);
           },
       .runs = set},
      {.name = "a file of another owner in a shared directory",
       .make =
           [&](const std::string& dir, const std::string& path) {
             shell("chmod 0777 " + dir + " && printf 'profiles: {}\\n' > " + path + " && chmod 0666 " + path +
                   " && chown 1235:2000 " + path);
           },
       .runs = set,
       .as_user = true},
      {.name = "a file its owner made read-only",
       .make =
           [&](const std::string& dir, const std::string& path) {
             shell("chmod 0777 " + dir + " && printf 'profiles: {}\\n' > " + path + " && chmod 0400 " + path +
                   " && chown 1234:1234 " + path);
           },
       .runs = set,
       .as_user = true,
       .refused = "could not load config from '{path}'\ncannot open {path}: permission denied"},
      {.name = "the user's own file in a directory of root's that takes no new file",
       .make =
           [&](const std::string& dir, const std::string& path) {
             shell("chmod 0755 " + dir + " && printf 'profiles: {}\\n' > " + path + " && chmod 0600 " + path +
                   " && chown 1234:1234 " + path);
           },
       .runs = {{"config", "profile", "create", "w"},
                {"config", "profile", "activate", "w"},
                {"config", "set", "folder-id", "b"}},
       .as_user = true},
      {.name = "a file bound over the profiles file",
       .make = [&](const std::string&, const std::string& path) { shell("printf 'profiles: {}\\n' > " + path); },
       .runs = set,
       .bound = true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.as_user && !CanBecomeAnyUser()) {
      std::cout << "skipped, only root may run as another user: " << row.name << "\n";
      continue;
    }
    const std::string dir = MakeTempDir();
    const std::string path = dir + "/config.yaml";
    row.make(dir, path);
    std::string home = home_;
    if (row.as_user) {
      home = MakeTempDir();
      ASSERT_EQ(::chown(home.c_str(), kUser, kUser), 0);
    }
    const std::string source = MakeTempDir() + "/bound.yaml";
    if (row.bound) std::ofstream(source) << "profiles: {}\n";
    auto fill = [&](std::string text) {
      for (size_t at; (at = text.find("{path}")) != std::string::npos;) text.replace(at, 6, path);
      return text;
    };
    auto check = [&] {
      const std::string attributes = RunBash("getfattr -d -m - -h " + path).out;
      struct stat before {};
      ASSERT_EQ(::stat(path.c_str(), &before), 0);
      for (const auto& args : row.runs) {
        std::vector<std::string> line = {"--config", path};
        line.insert(line.end(), args.begin(), args.end());
        auto r = RunOru(line, {.env = {{"TMPDIR", home}},
                               .home = home,
                               .uid = row.as_user ? std::optional<uid_t>(kUser) : std::nullopt,
                               .gid = kUser});
        if (!row.refused.empty()) {
          EXPECT_EQ(r.exit_code, 1);
          EXPECT_NE(r.err.find(fill(row.refused)), std::string::npos) << r.err;
        } else {
          EXPECT_EQ(r.exit_code, 0) << args[1] << ": " << r.err;
        }
      }
      struct stat after {};
      ASSERT_EQ(::stat(path.c_str(), &after), 0);
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(after.st_uid, before.st_uid);
      EXPECT_EQ(after.st_gid, before.st_gid);
      EXPECT_EQ(after.st_mode, before.st_mode);
      EXPECT_EQ(RunBash("getfattr -d -m - -h " + path).out, attributes);
      const std::string text = ReadWholeFile(path);
      EXPECT_EQ(text.find("folder-id: b") != std::string::npos, row.refused.empty()) << text;
    };
    if (!row.bound) {
      check();
    } else if (!WithFileBound(source, path, check)) {
      std::cout << "skipped, no mount namespace here: " << row.name << "\n";
      continue;
    } else {
      EXPECT_NE(ReadWholeFile(source).find("folder-id: b"), std::string::npos) << "the bound file holds the change";
    }
    for (const auto& name : DirEntries(dir)) EXPECT_FALSE(name.starts_with(".")) << name << " left behind";
  }
}

// The profiles file the run is given is read as it opens: a device, a
// shell's <(...), whose bytes come through a pipe, or a FIFO, waited for
// until its writer comes. A pipe holds no file that a write could rewrite,
// and saying so is the whole of a write's answer.
TEST_F(ConfigE2ETest, TheProfilesFileIsReadAsItOpens) {
  Ok({"--config", "/dev/null", "config", "profile", "list"}, "");
  Write("profiles:\n  default:\n    folder-id: f1\n");
  const std::map<std::string, std::string> env = {{"HOME", home_}, {"TMPDIR", home_}};
  auto r = RunBash(std::string(ORU_BINARY) + " --config <(cat " + path_ + ") config get folder-id", env);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "f1\n");

  const std::string fifo = home_ + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  {
    LateFifoWriter late(fifo, File(), std::chrono::seconds(1));
    Ok({"--config", fifo, "config", "get", "folder-id"}, "f1\n");
  }

  const std::string refused = "' is a pipe, which holds no profiles file to rewrite\n";
  r = RunBash(std::string(ORU_BINARY) + " --config <(cat " + path_ + ") config set folder-id f2", env);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find(refused), std::string::npos) << r.err;
  r = RunOru({"--config", "/dev/stdin", "config", "set", "folder-id", "f2"}, {.stdin_text = File(), .home = home_});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "ERROR: could not load config from '/dev/stdin'\n'/dev/stdin" + refused);
  EXPECT_EQ(File(), "profiles:\n  default:\n    folder-id: f1\n");
}

// The run's own standard output or error is no profiles file: a run that
// only reads the profiles goes on without them rather than wait on itself
// (the output here is a pipe, as with `| cat`), and its reading refusal is
// what a command that needs them reports. A closed standard stream, which
// the run opens on /dev/null, holds no profiles file to rewrite; nor does a
// terminal, by any name, for a run under one: it is not read, so that no
// run waits for typing.
TEST_F(ConfigE2ETest, TheRunsOwnStreamsAreNoProfilesFile) {
  auto version = RunOru({"--config", "/dev/stdout", "version"}, {.home = home_});
  EXPECT_EQ(version.exit_code, 0) << version.err;
  EXPECT_NE(version.out, "");
  struct Row {
    std::string name;
    std::vector<std::string> args;
    RunOptions options;
    std::string err;
    bool terminal = false;  // standard input and output on a terminal
  };
  const std::vector<Row> rows = {
      {"read from standard error, a pipe",
       {"--config", "/dev/stderr", "config", "get", "folder-id"},
       {},
       "ERROR: config file '/dev/stderr' open failed\ncannot read /dev/stderr: it is this run's own standard error, "
       "which gives no input\n"},
      {"written to standard output, closed",
       {"--config", "/dev/stdout", "config", "set", "folder-id", "f2"},
       {.close_stdout = true},
       "ERROR: could not load config from '/dev/stdout'\n'/dev/stdout' is standard output, closed or open only for "
       "reading, which holds no profiles file to rewrite\n"},
      {"written to standard input, closed",
       {"--config", "/dev/stdin", "config", "set", "folder-id", "f2"},
       {.close_stdin = true},
       "ERROR: could not load config from '/dev/stdin'\n'/dev/stdin' is standard input, closed or open only for "
       "reading, which holds no profiles file to rewrite\n"},
      {"read from the terminal by its own name",
       {"--config", "/dev/tty", "config", "get", "folder-id"},
       {},
       "ERROR: config file '/dev/tty' open failed\ncannot read /dev/tty: it is a terminal, not a file\n",
       true},
      {"written to the terminal by its own name",
       {"--config", "/dev/tty", "config", "set", "folder-id", "f2"},
       {},
       "ERROR: could not load config from '/dev/tty'\n'/dev/tty' is a terminal, which holds no profiles file to "
       "rewrite\n",
       true},
      {"written to standard input, the terminal",
       {"--config", "/dev/stdin", "config", "set", "folder-id", "f2"},
       {},
       "ERROR: could not load config from '/dev/stdin'\n'/dev/stdin' is this run's standard input, a terminal, "
       "which holds no profiles file to rewrite\n",
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RunOptions options = row.options;
    options.home = home_;
    auto r = row.terminal ? PtyRun(row.args, options).Wait() : RunOru(row.args, options);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(r.out, "");
  }
}

// A profiles file whose name leaves no room for its lock file's "." and
// ".lock" is locked itself; a missing one is made (0600) by a command that
// writes it, and by nothing that only reads it or fails before its write.
TEST_F(ConfigE2ETest, AProfilesFileWithALongName) {
  const std::string path = home_ + "/" + std::string(250, 'p');
  Oru({"--config", path, "config", "get", "folder-id"});
  EXPECT_EQ(Oru({"--config", path, "config", "profile", "activate", "nosuch"}).exit_code, 1);
  EXPECT_FALSE(std::filesystem::exists(path)) << "made by a read or a failed change";
  Ok({"--config", path, "config", "set", "folder-id", "f1"}, "");
  EXPECT_EQ(FileMode(path), 0600);
  Ok({"--config", path, "config", "get", "folder-id"}, "f1\n");
  Ok({"--config", path, "config", "set", "cloud-id", "c1"}, "");
  Ok({"--config", path, "config", "list"}, "cloud-id: c1\nfolder-id: f1\n");
  for (const auto& name : DirEntries(home_)) EXPECT_FALSE(name.starts_with(".")) << name << " left behind";
}

TEST_F(ConfigE2ETest, SecretsStayOutOfTheTraceLog) {
  Write("profiles:\n  default:\n    token: SECRET-T\n    user-account-key:\n      id: k\n      private_key: SECRET-K\n");
  Ok({"config", "get", "token"}, "SECRET-T\n");
  Ok({"config", "list"}, "token: SECRET-T\nuser-account-key:\n    id: k\n    private_key: SECRET-K\n");
  Ok({"config", "profile", "get", "default"}, "token: SECRET-T\nuser-account-key:\n    id: k\n    private_key: SECRET-K\n");
  int logs = 0;
  for (const auto& e : std::filesystem::directory_iterator(home_ + "/.config/zarvok-cloud/logs")) {
    std::ifstream in(e.path());
    std::string text(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(text.find("SECRET-"), std::string::npos) << e.path() << "\n" << text;
    ++logs;
  }
  EXPECT_EQ(logs, 3);
}

}  // namespace
}  // namespace oru::testing
