// Docker's config.json read and written back: what the tool changes, what it
// carries through untouched, and where the file is.
#include "container-registry/pkg/dockerconfig/dockerconfig.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/run_oru.h"

namespace containerregistry::dockerconfig {
namespace {

// Removed with its contents when the test ends.
std::string TempDir() { return oru::testing::MakeTempDir(); }

// A file that cannot be opened reads as "", so a missing file shows up as a failed comparison.
std::string Read(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Loads `text`, lets `change` edit the configuration, saves it and gives the
// written file.
std::string RoundTrip(const std::string& text, const std::function<void(Config&)>& change = nullptr) {
  // Each call gets a directory of its own, so the cases cannot see each other's files.
  const std::string path = TempDir() + "/config.json";
  // The unnamed stream closes at the end of this statement, which puts the text on disk before
  // LoadConfig reads it.
  std::ofstream(path) << text;
  auto config = LoadConfig(path);
  EXPECT_TRUE(config.ok()) << fendral::errors::TextOf(config.error());
  // EXPECT_TRUE lets the function run on, so it has to leave here before the missing value is
  // dereferenced.
  if (!config.ok()) return "";
  if (change) change(*config);
  EXPECT_EQ(SaveConfig(path, *config), nullptr);
  return Read(path);
}

// Compares whole files, so order, indentation and the absent final line end all count. Top-level
// members come out sorted because they pass through a map, while the inside of the unknown "zz"
// keeps its order, "b" before "a".
TEST(DockerConfig, WrittenForm) {
  struct Case {
    std::string name, in, out;
    std::function<void(Config&)> change;
  } cases[] = {
      {"unknown members survive, sorted, re-indented; auths entries keep email",
       R"({"zz": {"b": [1, 2], "a": "x<y"}, "auths": {"r.example": {"auth": "dXNlcg==", "email": "e@example"}},)"
       R"( "credHelpers": {"b.example": "other"}})",
       "{\n  \"auths\": {\n    \"r.example\": {\n      \"auth\": \"dXNlcg==\",\n      \"email\": \"e@example\"\n    }\n"
       "  },\n  \"credHelpers\": {\n    \"a.example\": \"oru\",\n    \"b.example\": \"other\"\n  },\n"
       "  \"zz\": {\n    \"b\": [\n      1,\n      2\n    ],\n    \"a\": \"x\\u003cy\"\n  }\n}",
       [](Config& c) { c.cred_helpers["a.example"] = "oru"; }},
      {"empty tables disappear", R"({"credHelpers": {}, "auths": {}, "x": true})", "{\n  \"x\": true\n}", nullptr},
      {"a file holding only null", "null", "{\n  \"credHelpers\": {\n    \"h\": \"oru\"\n  }\n}",
       [](Config& c) { c.cred_helpers["h"] = "oru"; }},
      {"numbers keep their text", R"({"n": 12345678901234567890, "e": 1e2, "big": -1e400})",
       "{\n  \"big\": -1e400,\n  \"e\": 1e2,\n  \"n\": 12345678901234567890\n}", nullptr},
  };
  // The case name is printed on a mismatch, as the cases share this one line.
  for (const auto& c : cases) EXPECT_EQ(RoundTrip(c.in, c.change), c.out) << c.name;
}

TEST(DockerConfig, LoadErrors) {
  const std::string dir = TempDir();
  auto missing = LoadConfig(dir + "/config.json");
  ASSERT_FALSE(missing.ok());
  // The kind is checked apart from the text, because callers tell a missing file by its type.
  EXPECT_NE(fendral::errors::As<ErrNotExist>(missing.error()), nullptr);
  EXPECT_EQ(fendral::errors::TextOf(missing.error()), "config not found " + dir + "/config.json");
  std::ofstream(dir + "/bad.json") << "{";
  auto bad = LoadConfig(dir + "/bad.json");
  ASSERT_FALSE(bad.ok());
  EXPECT_NE(fendral::errors::As<ErrMalformed>(bad.error()), nullptr);
  // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
  // parser's own details open.
  EXPECT_EQ(fendral::errors::TextOf(bad.error()).rfind("config is malformed " + dir + "/bad.json - ", 0), 0u);
  // An editor's byte order mark is named, with the encoding it names.
  std::ofstream(dir + "/mark.json") << "\xEF\xBB\xBF{}";
  EXPECT_EQ(fendral::errors::TextOf(LoadConfig(dir + "/mark.json").error()),
            "config is malformed " + dir + "/mark.json - the text starts with a UTF-8 byte order mark");
  // Refused by the reader of every JSON text, at the fault's place.
  const struct {
    std::string text, details;
  } malformed[] = {
      {"{\"auths\": {\"r\xff.example\": {\"auth\": \"eA==\"}}, \"x\": \"\xfe\"}", "not valid UTF-8 at byte 14"},
      {R"({"credHelpers": {"h\udc00": "oru"}})", "not valid JSON at byte 25"},
      {R"({"auths": {}, })", "not valid JSON at byte 15"},
  };
  for (const auto& m : malformed) {
    std::ofstream(dir + "/m.json", std::ios::trunc) << m.text;
    EXPECT_EQ(fendral::errors::TextOf(LoadConfig(dir + "/m.json").error()),
              "config is malformed " + dir + "/m.json - " + m.details);
  }
  // Valid JSON of the wrong shape: the parser accepts it, and the refusal comes from LoadConfig's
  // own check that "credHelpers" is an object.
  std::ofstream(dir + "/shape.json") << R"({"credHelpers": 5})";
  EXPECT_FALSE(LoadConfig(dir + "/shape.json").ok());
  Config empty;
  ASSERT_EQ(::mkdir((dir + "/adir").c_str(), 0755), 0);
  // CheckReplaceable finds a directory here and stops the save before anything is replaced.
  EXPECT_EQ(fendral::errors::TextOf(SaveConfig(dir + "/adir", empty)), dir + "/adir is not file");
}

TEST(DockerConfig, SaveCreatesAndReplacesLinks) {
  const std::string dir = TempDir();
  Config config;
  config.cred_helpers["h"] = "oru";
  const std::string nested = dir + "/a/b/config.json";
  // Neither "a" nor "b" exists yet, so the save has to make both levels.
  ASSERT_EQ(SaveConfig(nested, config), nullptr);
  struct stat st;
  ASSERT_EQ(::stat(nested.c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries.
  EXPECT_EQ(st.st_mode & 0777, 0600);
  // A link passes as the regular file it leads to; the save puts a regular
  // file in its place, with what was read through it, and leaves the old
  // target as it was.
  const std::string target = dir + "/target.json";
  std::ofstream(target) << R"({"other": 1})";
  // Set explicitly so that the umask plays no part, and different from 0600 so that the checks
  // below can tell the target's mode from the new file's.
  ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
  const std::string link = dir + "/config.json";
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  auto linked = LoadConfig(link);
  ASSERT_TRUE(linked.ok());
  linked->cred_helpers["h"] = "oru";
  ASSERT_EQ(SaveConfig(link, *linked), nullptr);
  // lstat looks at the path itself; stat would follow a link that was still there and report a
  // regular file either way.
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600);
  // "other" was read through the link, so the new file holds the target's content plus the helper.
  EXPECT_EQ(Read(link), "{\n  \"credHelpers\": {\n    \"h\": \"oru\"\n  },\n  \"other\": 1\n}");
  EXPECT_EQ(Read(target), R"({"other": 1})");
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644);
  // A link that leads nowhere is replaced the same way.
  const std::string dangling = dir + "/d/config.json";
  ASSERT_EQ(::mkdir((dir + "/d").c_str(), 0755), 0);
  // Even the directory "missing" does not exist, so a save that followed the link would have to
  // write somewhere else than `dangling`.
  ASSERT_EQ(::symlink((dir + "/missing/x.json").c_str(), dangling.c_str()), 0);
  ASSERT_EQ(SaveConfig(dangling, config), nullptr);
  ASSERT_EQ(::lstat(dangling.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  // No temporary file stays behind.
  EXPECT_EQ(::access((dir + "/config.json.tmp").c_str(), F_OK), -1);
}

// Walks down the order of precedence: a given directory, then the variable, then the home
// directory, the last reached with the variable set but empty.
TEST(DockerConfig, Location) {
  const char* old = std::getenv("DOCKER_CONFIG");
  // Copied at once, since setenv may invalidate the pointer getenv gave; afterwards `old` serves
  // only as a null test.
  const std::string saved = old ? old : "";
  ::setenv("DOCKER_CONFIG", "/from/env", 1);
  EXPECT_EQ(*ConfigPath("/given"), "/given/config.json");
  EXPECT_EQ(*ConfigPath(""), "/from/env/config.json");
  ::setenv("DOCKER_CONFIG", "", 1);
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  // Without HOME there is no expected path to build, so this check is left out.
  if (!home.empty()) EXPECT_EQ(*ConfigPath(""), home + "/.docker/config.json");
  // Unset and empty are different states, so the variable is removed again if it was not there
  // before.
  if (old) {
    ::setenv("DOCKER_CONFIG", saved.c_str(), 1);
  } else {
    ::unsetenv("DOCKER_CONFIG");
  }
}

}  // namespace
}  // namespace containerregistry::dockerconfig
