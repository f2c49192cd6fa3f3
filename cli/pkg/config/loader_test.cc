/*
 * Runs the loader and the atomic write functions against real files, pipes and links, checking
 * both the outcome and what is left on disk. Most tests build a loader from the fixture's base
 * options, which send home paths into a temporary directory and environment lookups to a map, so
 * neither the user's profiles nor the process's variables reach the results. Two of the tests are
 * tables whose rows load once each and compare the active profile, the messages and the settings.
 * The others save, then read back content, permission bits and directory entries, since a right
 * return value alone would not show a stray temporary file or a lost link.
 */
#include "cli/pkg/config/loader.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include <fmt/format.h>

#include "api/pkg/log/config/config.h"
#include "api/pkg/log/logger.h"
#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "pkg/fs/path_error.h"
#include "tests/support/late_fifo_writer.h"
#include "tests/support/run_oru.h"

namespace cli::config {
namespace {

// Gives an empty list when there is no error, so an expected list left empty in a table row means
// success and one comparison covers both outcomes.
std::vector<std::string> Messages(const fendral::errors::Error& err) {
  return err ? framework::clierrors::ExtractMessages(err) : std::vector<std::string>{};
}

// A file that cannot be opened reads as an empty string, so a missing file shows up as a content
// mismatch and not as an error of its own.
std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary that closes at the end of the statement, so the text has reached the
// file before the loader opens it. An existing file is truncated first.
void WriteText(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path) << text;
}

// Uses stat and not lstat, so for a symbolic link this is the mode of its target. The mask drops
// the file type and the set-id and sticky bits, which lets callers compare with plain values such
// as 0600.
unsigned ModeOf(const std::string& path) {
  struct stat st;
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

// A home directory of its own, with the edition's profiles file under it.
class LoaderTest : public ::testing::Test {
 protected:
  std::string home_ = oru::testing::MakeTempDir();
  // Built from home_, so it has to stay declared after it: members are initialised in the order of
  // declaration.
  std::string path_ = home_ + "/" + buildtype::GetParams().HomeConfigPath;
  // Looked up through the fixture at the time of each call, so a test may change a variable
  // between two loads without building new options.
  std::map<std::string, std::string> env_;

  // The lambdas capture the fixture by pointer, so a loader made from these options must not be
  // used after the test ends. A name that is not in the map gives the empty string, which
  // GetEnvFunc defines as unset.
  std::vector<Option> Base() {
    return {HomeDir([this](const std::string& rel) -> Result<std::string> { return home_ + "/" + rel; }),
            Env([this](const std::string& name) { return env_.count(name) ? env_[name] : ""; })};
  }
  LoadResult LoadWith(std::vector<Option> extra) {
    auto options = Base();
    options.insert(options.end(), extra.begin(), extra.end());
    return Load(options);
  }
};

// The order of choice shown here is --profile, then the file's current, then "default". A missing
// profile is an error only when it was asked for by name on the command line; a current that names
// an absent one still loads with the defaults.
TEST_F(LoaderTest, ActiveProfileAndDefaults) {
  struct Case {
    const char* name;
    const char* file;  // null: no profiles file
    std::string profile_flag;
    std::string want_profile;
    // Compared in full, from the outermost message to the innermost, so added or dropped context
    // fails the row as well.
    std::vector<std::string> want_error;  // messages; empty: success
    std::string want_cloud;
  };
  // For example, with current a (cloud ca) and --profile b (cloud cb) the load gives profile b and
  // cloud cb. The parse failure expects an empty profile name, because the file that would have
  // named it was unreadable and no --profile was given; the validation failure comes after the
  // choice, so there the name is known.
  const Case cases[] = {
      {"no file, no --profile", nullptr, "", "default", {}, ""},
      {"no file, --profile work", nullptr, "work", "work",
       {"profile 'work' not found in file '" + path_ + "'"}, ""},
      {"current names a profile the file lacks", "current: work\nprofiles: {}\n", "", "work", {}, ""},
      {"current used", "current: a\nprofiles:\n  a:\n    cloud-id: ca\n  b:\n    cloud-id: cb\n", "", "a", {}, "ca"},
      {"--profile beats current", "current: a\nprofiles:\n  a:\n    cloud-id: ca\n  b:\n    cloud-id: cb\n", "b",
       "b", {}, "cb"},
      {"null entry gives defaults", "profiles:\n  default:\n", "", "default", {}, ""},
      // Only the token cache takes the name into a path, and refuses it there.
      {"current that would leave the cache's directory", "current: ../../etc\nprofiles: {}\n", "", "../../etc", {},
       ""},
      {"strict parsing", "profiles:\n  default:\n    folder_id: x\n", "", "",
       {"config file '" + path_ + "' parse failed",
        "line 3, column 5: unknown key \"folder_id\" in a profile"},
       ""},
      {"validation of the stored profile", "profiles:\n  default:\n    format: JSON\n", "", "default",
       {"unknown output format 'JSON'"}, ""},
  };
  for (const auto& c : cases) {
    // The rows share one home directory, so what an earlier row left under .config is cleared
    // first; a row without a file would otherwise depend on its place in the table.
    std::filesystem::remove_all(home_ + "/.config");
    if (c.file) WriteText(path_, c.file);
    LoadResult r = LoadWith({Profile(c.profile_flag)});
    // Checked for failing rows too, since the active name is part of the result even when the
    // error is set.
    EXPECT_EQ(r.profile, c.want_profile) << c.name;
    EXPECT_EQ(Messages(r.error), c.want_error) << c.name;
    // The settings are compared only after a successful load. None of the rows stores an endpoint,
    // and the successful ones store no format, so these two values must come from the defaults.
    if (c.want_error.empty()) {
      EXPECT_EQ(r.config.CloudID, c.want_cloud) << c.name;
      EXPECT_EQ(r.config.Endpoint, buildtype::GetParams().PublicAPIEndpoint) << c.name;
      EXPECT_EQ(r.config.OutputFormat, "text") << c.name;
    }
    // Loading never writes.
    if (!c.file) {
      EXPECT_FALSE(std::filesystem::exists(path_)) << c.name;
    }
  }
}

// The token's order is --token, then ORU_TOKEN if the switch is on, then the stored one.
// Validation runs on the merged result: the stored json is valid, yet --format=xml makes the load
// fail.
TEST_F(LoaderTest, OnlyGivenFlagsOverrideAndEnvironmentComesFirst) {
  // The stored format is json and not text, the value a profile without a format loads with, so a
  // default that replaced a stored value would be noticed.
  WriteText(path_, "profiles:\n  default:\n    cloud-id: stored\n    format: json\n    token: stored-token\n");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool use_env;
    std::string env_token;
    std::string want_format, want_cloud, want_token;
    std::string want_error;
  };
  const Case cases[] = {
      {"no flags: the profile's values, not the flags' defaults", {}, false, "", "json", "stored", "stored-token", ""},
      {"--format yaml overrides json", {"--format", "yaml"}, false, "", "yaml", "stored", "stored-token", ""},
      {"--format xml fails after the override", {"--format=xml"}, false, "", "", "", "", "unknown output format 'xml'"},
      {"--endpoint '' fails", {"--endpoint="}, false, "", "", "", "", "endpoint should be set"},
      {"ORU_TOKEN ignored without the switch", {}, false, "env-token", "json", "stored", "stored-token", ""},
      {"ORU_TOKEN with the switch", {}, true, "env-token", "json", "stored", "env-token", ""},
      {"--token beats ORU_TOKEN", {"--token", "flag-token"}, true, "env-token", "json", "stored", "flag-token", ""},
      {"ORU_TOKEN that is not text", {}, true, "env-\xfe", "", "", "",
       "the environment variable ORU_TOKEN is not valid UTF-8"},
      {"--cloud-id and --no-browser", {"--cloud-id", "c2", "--no-browser"}, false, "", "json", "c2", "stored-token",
       ""},
  };
  for (const auto& c : cases) {
    // Each row gets a new flag set, so a flag given in one row does not count as given in the
    // next. The flags are bound before parsing, and the holder goes to the loader after it, when
    // the given values are known.
    pkg::cmdline::FlagSet flags("test");
    FlagsConfig holder = BindGlobalFlags(flags);
    ASSERT_FALSE(flags.Parse(c.args)) << c.name;
    // Set whatever use_env says, so the row without the switch proves that a present variable is
    // ignored. An empty value stands for an unset one.
    env_["ORU_TOKEN"] = c.env_token;
    LoadResult r = LoadWith({Flags(holder), UseEnv(c.use_env)});
    if (!c.want_error.empty()) {
      // Expects exactly one message, with no context around it. The settings of a failed load are
      // not looked at.
      EXPECT_EQ(Messages(r.error), std::vector<std::string>{c.want_error}) << c.name;
      continue;
    }
    ASSERT_FALSE(r.error) << c.name << ": " << r.error->Text();
    EXPECT_EQ(r.config.OutputFormat, c.want_format) << c.name;
    EXPECT_EQ(r.config.CloudID, c.want_cloud) << c.name;
    EXPECT_EQ(r.config.Token, c.want_token) << c.name;
  }
}

TEST_F(LoaderTest, DebugLogNeverShowsTheEnvironmentToken) {
  auto out = std::make_shared<pkg::ioutil2::StringWriter>();
  auto logger = api::log::config::BuildLogger({api::log::config::Format("json"),
                                               api::log::config::Level(api::log::Level::kDebug),
                                               api::log::config::WriterSink("w", out)});
  ASSERT_TRUE(logger.ok());
  env_["ORU_TOKEN"] = "secret-oauth-token";
  LoadResult r = LoadWith({UseEnv(true), Logger(*logger)});
  ASSERT_FALSE(r.error);
  // The masking must touch only the log: the configuration still carries the real token.
  EXPECT_EQ(r.config.Token, "secret-oauth-token");
  EXPECT_EQ(out->str().find("secret-oauth-token"), std::string::npos) << out->str();
  // Without this check an empty log would pass the one above. The marker shows that something was
  // logged in a hidden form.
  EXPECT_NE(out->str().find("*** hidden ***"), std::string::npos) << out->str();
}

TEST_F(LoaderTest, SavingIsAtomicAndANewFileIs0600) {
  Loader loader = NewLoader(Base());
  Profiles p = NewProfiles();
  p.Create("a")->Token = "t";
  // The directory does not exist yet.
  ASSERT_FALSE(loader.SaveProfilesToConfigPath(p));
  EXPECT_EQ(ModeOf(path_), 0600u);
  EXPECT_EQ(ModeOf(std::filesystem::path(path_).parent_path()), 0755u);
  // There is no "current" line because no current profile was set; the second save sets one and
  // the line appears.
  EXPECT_EQ(ReadText(path_), "profiles:\n    a:\n        token: t\n");

  // An old file is replaced whole and keeps its mode.
  ::chmod(path_.c_str(), 0640);
  // Changes the content as well as the mode, so the second save can be told apart from one that
  // wrote nothing.
  p.Current = "a";
  ASSERT_FALSE(loader.SaveProfilesToConfigPath(p));
  EXPECT_EQ(ModeOf(path_), 0640u);
  EXPECT_EQ(ReadText(path_), "current: a\nprofiles:\n    a:\n        token: t\n");
  // No temporary file and no lock file is left behind.
  std::vector<std::string> entries;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(path_).parent_path())) {
    entries.push_back(e.path().filename().string());
  }
  // Directory iteration has no defined order, so the names are sorted before the comparison.
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"config.yaml"}));

  // A symbolic link is written through and stays a link.
  std::string real = home_ + "/dotfiles/config.yaml";
  // The mode set on this target, 0604, is neither the 0600 of a new file nor the 0640 used above,
  // so finding it afterwards can only mean that it was kept.
  WriteText(real, "profiles: {}\n");
  ::chmod(real.c_str(), 0604);
  std::filesystem::remove(path_);
  std::filesystem::create_symlink(real, path_);
  ASSERT_FALSE(loader.SaveProfilesToConfigPath(p));
  EXPECT_TRUE(std::filesystem::is_symlink(path_));
  // Reads the target by its own path, which shows that the bytes went there and not into a new
  // file in place of the link.
  EXPECT_EQ(ReadText(real), "current: a\nprofiles:\n    a:\n        token: t\n");
  EXPECT_EQ(ModeOf(real), 0604u) << "the target keeps its mode";
}

// A user's own file (a kubeconfig) keeps its permission bits; a new one is
// 0600; a relative link to a file still to be written gets that file.
TEST_F(LoaderTest, AtomicWriteCanKeepTheMode) {
  std::string kept = home_ + "/shared/kubeconfig";
  WriteText(kept, "old\n");
  ::chmod(kept.c_str(), 0640);
  ASSERT_FALSE(WriteFileAtomic(kept, "new\n", {.keep_mode = true}));
  EXPECT_EQ(ModeOf(kept), 0640u);
  EXPECT_EQ(ReadText(kept), "new\n");

  std::string fresh = home_ + "/fresh/dir/kubeconfig";
  ASSERT_FALSE(WriteFileAtomic(fresh, "x", {.keep_mode = true}));
  // With keep_mode there is no old mode to keep here, so the new file falls back to 0600 while its
  // missing parents are made with 0755.
  EXPECT_EQ(ModeOf(fresh), 0600u);
  EXPECT_EQ(ModeOf(home_ + "/fresh/dir"), 0755u);

  std::string link = home_ + "/links/config";
  std::filesystem::create_directories(home_ + "/links");
  std::filesystem::create_directories(home_ + "/targets");
  // The link's text is relative to the directory of the link, not to the working directory: from
  // links it leads to targets/config. That directory exists but the file does not, so the write
  // creates it.
  std::filesystem::create_symlink("../targets/config", link);
  ASSERT_FALSE(WriteFileAtomic(link, "through\n", {.keep_mode = true}));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadText(home_ + "/targets/config"), "through\n");

  // A link into a directory that is not there is refused, naming the link;
  // no directory is made for it.
  std::string dangling = home_ + "/links/dangling";
  std::filesystem::create_symlink("../absent/dir/config", dangling);
  Error err = WriteFileAtomic(dangling, "x");
  ASSERT_TRUE(err);
  // The message gives the target as joined to the link's directory, with the ".." left in.
  EXPECT_EQ(err->Text(), "'" + dangling + "' is a symbolic link to '" + home_ +
                             "/links/../absent/dir/config', whose directory does not exist");
  EXPECT_FALSE(std::filesystem::exists(home_ + "/absent"));
}

// A write under the file's own lock (a kubeconfig's) goes through the one
// temporary name beside the link's target: what a killed writer left there
// is replaced, and nothing else stays.
TEST_F(LoaderTest, WriteUnderLockReusesTheOneTemporaryName) {
  std::string real = home_ + "/kube/config";
  WriteText(real, "old\n");
  ::chmod(real.c_str(), 0640);
  // Stands for what a killed writer left. The temporary name is fixed, a dot, the target's name
  // and ".tmp", and it belongs to the target's directory, not the link's.
  WriteText(home_ + "/kube/.config.tmp", "cut off");
  std::string link = home_ + "/config-link";
  std::filesystem::create_symlink(real, link);
  ASSERT_FALSE(WriteFileAtomic(link, "new\n", {.keep_mode = true, .under_lock = true}));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadText(real), "new\n");
  EXPECT_EQ(ModeOf(real), 0640u);
  std::vector<std::string> entries;
  for (const auto& e : std::filesystem::directory_iterator(home_ + "/kube")) entries.push_back(e.path().filename());
  // One entry means that the leftover was used up by the rename and no second temporary name was
  // made. The link lives one directory up, so it is not counted.
  EXPECT_EQ(entries, std::vector<std::string>{"config"});
}

// The profiles file is read as it was opened, up to a bound no real file
// comes near: a large file, a device, a pipe (a shell's <(...)).
TEST_F(LoaderTest, TheProfilesFileIsReadAsOpened) {
  std::string big = "current: p-00000\nprofiles:\n";
  // The bound is 9 * 2^19 = 4,718,592 bytes, or 4.5 MiB. An entry takes 75 bytes, so the loop
  // makes about 62,900 of them and five digits are enough to keep the names distinct and equally
  // long.
  for (int i = 0; big.size() < (size_t{9} << 19); ++i) {
    big += fmt::format("    p-{0:05d}:\n        cloud-id: cloud-{0:05d}\n        folder-id: folder-{0:05d}\n", i);
  }
  WriteText(path_, big);
  auto large = NewLoader(Base()).LoadProfilesFromConfigPath();
  ASSERT_TRUE(large.ok()) << fendral::errors::TextOf(large.error());
  EXPECT_EQ(large->CurrentProfile(), "p-00000");

  // An empty file is a valid one with no profiles, and loading does not add a "default" entry to
  // it. No home option is needed, as File names the path outright.
  auto device = NewLoader({File("/dev/null")}).LoadProfilesFromConfigPath();
  ASSERT_TRUE(device.ok()) << fendral::errors::TextOf(device.error());
  EXPECT_FALSE(device->Contains("default"));

  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  // Written after the reader started, as a process on the other end would.
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::string text = "profiles:\n  default:\n    folder-id: f1\n";
    EXPECT_EQ(::write(pipe_fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(pipe_fds[1]);
  });
  auto piped = NewLoader({File("/proc/self/fd/" + std::to_string(pipe_fds[0]))}).Load();
  writer.join();
  ::close(pipe_fds[0]);
  ASSERT_FALSE(piped.error) << fendral::errors::TextOf(piped.error);
  EXPECT_EQ(piped.config.FolderID, "f1");

  // A FIFO is waited for until its writer opens it, as any reader waits.
  const std::string fifo = home_ + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Declared outside the block so that the result outlives the writer, whose lifetime is limited
  // to the load.
  LoadResult from_fifo;
  {
    oru::testing::LateFifoWriter late(fifo, "profiles:\n  default:\n    folder-id: f2\n",
                                      std::chrono::milliseconds(300));
    from_fifo = NewLoader({File(fifo), Open(StreamsReadOnce())}).Load();
  }
  ASSERT_FALSE(from_fifo.error) << fendral::errors::TextOf(from_fifo.error);
  EXPECT_EQ(from_fifo.config.FolderID, "f2");
}

// A pipe gives the profiles once and holds no file to rewrite: a write is
// refused, naming the path, before any lock or byte goes anywhere.
TEST_F(LoaderTest, APipeHoldsNoProfilesFileToRewrite) {
  const std::string fifo = home_ + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Held open at both ends, so that nothing would wait for a reader.
  const int held = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(held, 0);
  int pipe_fds[2];
  // Non-blocking, so that the read at the end of the test returns at once when the pipe is empty.
  ASSERT_EQ(::pipe2(pipe_fds, O_NONBLOCK), 0);
  const std::string piped = "/proc/self/fd/" + std::to_string(pipe_fds[0]);
  // Two messages are expected: the context with the path, then the reason with the kind of thing
  // found there.
  auto refusal = [](const std::string& path) {
    return std::vector<std::string>{"could not load config from '" + path + "'",
                                    "'" + path + "' is a pipe, which holds no profiles file to rewrite"};
  };
  // Covers a pipe with a name in the file system and one reachable only through a descriptor.
  for (const std::string& path : {fifo, piped}) {
    EXPECT_EQ(Messages(NewLoader({File(path)}).SaveProfilesToConfigPath(NewProfiles())), refusal(path)) << path;
  }
  // The change itself succeeds and alters nothing, so the error can only come from the path.
  EXPECT_EQ(Messages(NewLoader({File(piped)}).UpdateProfiles([](Profiles&) -> Error { return nullptr; })),
            refusal(piped));
  char byte;
  // Both ends are still held open, so an empty pipe gives -1 and not the 0 of an end of file. A
  // byte written by mistake would give 1.
  EXPECT_EQ(::read(held, &byte, 1), -1) << "the FIFO took a write";
  EXPECT_EQ(::read(pipe_fds[0], &byte, 1), -1) << "the pipe took a write";
  // The FIFO being the sole entry shows that no lock file or temporary file was made beside it.
  EXPECT_EQ(oru::testing::DirEntries(home_), std::vector<std::string>{"fifo"});
  ::close(held);
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);
}

TEST_F(LoaderTest, FailuresCarryThePath) {
  // A directory where the file should be: opening works, reading fails.
  std::filesystem::create_directories(path_);
  auto r = NewLoader(Base()).LoadProfilesFromConfigPath();
  ASSERT_FALSE(r.ok());
  // Only the first message is compared here and for the save below, as this test is about the path
  // being named; the cause underneath is left open.
  EXPECT_EQ(Messages(r.error())[0], "config file '" + path_ + "' read failed");
  auto save = NewLoader(Base()).SaveProfilesToConfigPath(NewProfiles());
  ASSERT_TRUE(save);
  EXPECT_EQ(Messages(save)[0], "could not load config from '" + path_ + "'");

  Loader no_home = NewLoader({HomeDir([](const std::string&) -> Result<std::string> {
    return fendral::errors::Plain("blank home env var 'HOME'");
  })});
  auto loaded = no_home.LoadProfilesFromConfigPath();
  // Loading the profiles adds "get config path" around the home directory's error, while Load
  // passes it on without that context, so the two lists differ by their first message.
  EXPECT_EQ(Messages(loaded.error()),
            (std::vector<std::string>{"get config path", "could not detect home path", "blank home env var 'HOME'"}));
  EXPECT_EQ(Messages(no_home.Load().error), (std::vector<std::string>{"could not detect home path",
                                                                       "blank home env var 'HOME'"}));
}

TEST_F(LoaderTest, FilesBesideTheConfigAndCredentials) {
  Loader loader = NewLoader(Base());
  auto missing = loader.LoadFile("update.json");
  ASSERT_FALSE(missing.ok());
  // The error must come through unchanged, or callers could not tell a file that was never written
  // from one that failed to read.
  EXPECT_TRUE(pkg::fs::IsNotExist(missing.error()));
  ASSERT_FALSE(loader.SaveFile("update.json", "{}"));
  EXPECT_EQ(*loader.LoadFile("update.json"), "{}");
  ASSERT_FALSE(loader.SaveHomeFile("x/y.txt", "y"));
  EXPECT_EQ(*loader.LoadHomeFile("x/y.txt"), "y");
  // Each is 0600 when new; rewritten, it keeps the mode and every name the
  // user gave it.
  const std::string update = std::filesystem::path(path_).parent_path().string() + "/update.json";
  const std::string home_file = *loader.GetHomeFilePath("x/y.txt");
  for (const std::string& file : {update, home_file}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(ModeOf(file), 0600u);
    ::chmod(file.c_str(), 0640);
    // The second name tells a rewrite in place from a rename. A rename would put a new file under
    // the first name and leave this one with the old content; the checks further down expect the
    // new content under both.
    std::filesystem::create_hard_link(file, file + ".other");
  }
  ASSERT_FALSE(loader.SaveFile("update.json", "{\"a\": 1}"));
  ASSERT_FALSE(loader.SaveHomeFile("x/y.txt", "z"));
  // A path that holds no file to rewrite is refused naming what the file is.
  const std::string fifo = std::filesystem::path(path_).parent_path().string() + "/fifo.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The third argument ends up in the refusal as the name of what the path should have held.
  EXPECT_EQ(fendral::errors::TextOf(loader.SaveFile("fifo.json", "{}", "update-check record")),
            "'" + fifo + "' is a pipe, which holds no update-check record to rewrite");
  ASSERT_EQ(::mkfifo((home_file + ".fifo").c_str(), 0600), 0);
  EXPECT_EQ(fendral::errors::TextOf(loader.SaveHomeFile("x/y.txt.fifo", "z", "known-hosts file")),
            "'" + home_file + ".fifo' is a pipe, which holds no known-hosts file to rewrite");
  EXPECT_EQ(ReadText(update + ".other"), "{\"a\": 1}");
  EXPECT_EQ(ReadText(home_file + ".other"), "z");
  for (const std::string& file : {update, home_file}) {
    EXPECT_EQ(ModeOf(file), 0640u) << file;
  }

  std::string cache = std::filesystem::path(path_).parent_path().string() + "/credentials/work";
  WriteText(cache, "token");
  EXPECT_FALSE(loader.DeleteCredentials("work"));
  EXPECT_FALSE(std::filesystem::exists(cache));
  // Missing caches and names that would leave the directory are no error.
  EXPECT_FALSE(loader.DeleteCredentials("work"));
  // Joined to the credentials directory, this name would lead to the config.yaml beside it.
  EXPECT_FALSE(loader.DeleteCredentials("../config.yaml"));
}

TEST(UserHomeDirTest, HomeVariableFirst) {
  const char* old = std::getenv("HOME");
  // Copied before the first setenv, which may invalidate the pointer that getenv returned.
  std::string saved = old ? old : "";
  ::setenv("HOME", "/some/home", 1);
  EXPECT_EQ(*UserHomeDir(), "/some/home");
  // Without HOME the account's directory is used (or both failures combined).
  ::setenv("HOME", "", 1);
  auto r = UserHomeDir();
  // Either outcome is accepted, as it depends on whether the process's user has an account entry.
  // On failure the text must still mention the blank HOME.
  if (!r.ok()) {
    EXPECT_NE(r.error()->Text().find("blank home env var 'HOME'"), std::string::npos);
  }
  if (old) ::setenv("HOME", saved.c_str(), 1);
}

}  // namespace
}  // namespace cli::config
