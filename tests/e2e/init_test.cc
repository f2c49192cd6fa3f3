// The init dialogue end to end: the real binary, answers on its standard
// input, the test cloud's clouds, folders and zones.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/late_fifo_writer.h"
#include "tests/support/run_oru.h"
#include "tests/testcloud/iam_tokens.h"
#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/compute/v1/zone.pb.h"
#include "zarvok/cloud/resourcemanager/v1/cloud.pb.h"
#include "zarvok/cloud/resourcemanager/v1/folder.pb.h"

namespace oru::testing {
namespace {

namespace rm = zarvok::cloud::resourcemanager::v1;
using Cloud = rm::Rudud;

// Gives each test a fresh test cloud with one cloud, one folder and one zone, plus a new home
// directory. Init runs the real binary with scripted answers, and ConfigFile reads back the
// profile it saved, so a test can check what was printed as well as what was stored. Runs within
// one test share home_, so a second Init meets the profile the first one left, unless the test
// replaces home_.
class InitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = tests::testcloud::TestCloud::Start();
    // The tests type oauth-1 as their first answer, so the cloud has to know this token before any
    // run.
    cloud_->Tokens().AddOAuthToken("oauth-1", "user1");
    auto c = std::make_unique<Cloud>();
    c->set_id("cloud1");
    c->set_name("main");
    cloud_->Put("zarvok.cloud.resourcemanager.v1.CloudService", std::move(c));
    auto f = std::make_unique<rm::Folder>();
    f->set_id("folder1");
    // Ties the folder to cloud1; the expected completions print this id beside the folder's.
    f->set_cloud_id("cloud1");
    f->set_name("default");
    cloud_->Put("zarvok.cloud.resourcemanager.v1.FolderService", std::move(f));
    auto z = std::make_unique<zarvok::cloud::compute::v1::Zone>();
    z->set_id("zone-a");
    cloud_->Put("zarvok.cloud.compute.v1.ZoneService", std::move(z));
    home_ = MakeTempDir();
  }

  // Answers are lines in the order the questions come, and the input ends after the last one, so a
  // question too many meets end of input. The extra flags go after --endpoint, so a test can give
  // that flag a second time with another value.
  RunResult Init(const std::string& answers, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"init", "--endpoint", cloud_->address()};
    args.insert(args.end(), extra.begin(), extra.end());
    // The test cloud serves TLS under its own CA, so gRPC is pointed at that CA file in place of
    // its default roots.
    return RunOru(args, {.stdin_text = answers,
                         .env = {{"GRPC_DEFAULT_SSL_ROOTS_FILE_PATH", cloud_->ca_file()}},
                         .home = home_});
  }

  // Returns an empty string when the file does not exist, because the stream then has nothing to
  // copy. A check that some text is absent therefore also holds when no profile was written at
  // all.
  std::string ConfigFile() {
    std::ifstream in(home_ + "/.config/zarvok-cloud/config.yaml");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  std::unique_ptr<tests::testcloud::TestCloud> cloud_;
  // Decides which profile a run sees: the config file lives below it.
  std::string home_;
};

TEST_F(InitTest, FirstRunCreatesTheDefaultProfile) {
  // The answers are the token, folder 1 of the menu, Y to setting a default zone, and zone 1 of
  // its list. The cloud needs no answer because there is only one.
  auto r = Init("oauth-1\n1\nY\n1\n");
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Welcome! This command will take you through the configuration process.\n"), std::string::npos);
  EXPECT_NE(r.out.find("You have one cloud available: 'main' (id = cloud1). It is going to be used by default.\n"),
            std::string::npos)
      << r.out;
  // The offer to create a folder comes after the existing ones, so with one folder the answer 1
  // picks it and 2 would create another.
  EXPECT_NE(r.out.find("Please choose folder to use:\n [1] default (id = folder1)\n [2] Create a new folder\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Your current folder has been set to 'default' (id = folder1).\n"), std::string::npos);
  EXPECT_NE(r.out.find("Your profile default Compute zone has been set to 'zone-a'.\n"), std::string::npos) << r.out;
  // The messages only show what the dialogue claims; the file shows that each choice was saved.
  std::string file = ConfigFile();
  EXPECT_NE(file.find("current: default\n"), std::string::npos) << file;
  EXPECT_NE(file.find("token: oauth-1\n"), std::string::npos) << file;
  EXPECT_NE(file.find("cloud-id: cloud1\n"), std::string::npos) << file;
  EXPECT_NE(file.find("folder-id: folder1\n"), std::string::npos) << file;
  EXPECT_NE(file.find("compute-default-zone: zone-a\n"), std::string::npos) << file;
}

TEST_F(InitTest, FolderNamedOnTheCommandLineIsResolvedInTheCloud) {
  // Only the token and an n for the zone question are given. Were the folder menu still shown, it
  // would take the n as its answer.
  auto r = Init("oauth-1\nn\n", {"--cloud-id", "cloud1", "--folder-name", "default"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("Please choose folder"), std::string::npos) << r.out;
  // The flag gave the name default, and the profile holds the id folder1, so the name was looked
  // up and not stored as typed.
  EXPECT_NE(ConfigFile().find("folder-id: folder1\n"), std::string::npos) << ConfigFile();
}

TEST_F(InitTest, CloudsAndFoldersCompleteFromTheCloud) {
  // The last word is the one being completed, and an empty one asks for every candidate. The fixed
  // --cloud-id in front gives the folder lookups their cloud.
  auto complete = [&](std::vector<std::string> words) {
    std::vector<std::string> args = {"__complete", "--endpoint", cloud_->address(), "--cloud-id", "cloud1"};
    args.insert(args.end(), words.begin(), words.end());
    return RunOru(args, {.env = cloud_->ClientEnvironment(), .home = home_});
  };
  // Each candidate is one line of value, tab and description, and a closing line holds the
  // directive, here :0. The comparison is exact, so a stray message on the output would fail it.
  EXPECT_EQ(complete({"--folder-id", ""}).out, "folder1\tname: \"default\" cloud-id: \"cloud1\"\n:0\n");
  EXPECT_EQ(complete({"--folder-name", ""}).out, "default\tid: \"folder1\" cloud-id: \"cloud1\"\n:0\n");
  // Here --cloud-id appears twice: the first has the value cloud1, the second is the one being
  // completed.
  EXPECT_EQ(complete({"--cloud-id", ""}).out, "cloud1\tname: \"main\"\n:0\n");
}

TEST_F(InitTest, ClosedInputFailsTheFirstQuestion) {
  auto r = Init("");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("ERROR: input read"), std::string::npos) << r.err;
}

// A token that is not UTF-8 would be stored as binary, which reads back as
// its base64 text: it is refused and the profile holds none.
TEST_F(InitTest, ATokenThatIsNotUTF8IsNotStored) {
  // The bytes ff and fe occur nowhere in valid UTF-8. The remaining answers are complete, so the
  // run cannot fail merely for lack of input.
  auto r = Init("oauth-\xff\xfe\n1\nY\n1\n");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("value of property 'token' of profile 'default' is not valid UTF-8"), std::string::npos)
      << r.err;
  // This also holds when the refusal left no file behind, since ConfigFile then returns an empty
  // string.
  EXPECT_EQ(ConfigFile().find("token"), std::string::npos) << ConfigFile();
}

// Each flag the dialogue reads is text for the profile or the requests: one
// that is not UTF-8 is refused naming the flag, before the first question
// and before the profile is emptied.
TEST_F(InitTest, FlagsThatAreNotUTF8AreRefusedBeforeAnyQuestion) {
  // Sets up a stored profile to compare against. The n declines the default zone, so no zone
  // answer follows.
  ASSERT_EQ(Init("oauth-1\n1\nn\n").exit_code, 0);
  const std::string before = ConfigFile();
  ASSERT_NE(before.find("token: oauth-1\n"), std::string::npos) << before;
  for (const std::string flag :
       {"federation-id", "federation-endpoint", "endpoint", "cloud-id", "folder-id", "folder-name"}) {
    SCOPED_TRACE(flag);
    // The input starts with one more answer than the first run's, because a profile exists by now.
    // With a full set of answers, an exit code of 1 comes from the flag and not from the end of
    // the input.
    auto r = Init("1\noauth-1\n1\nn\n", {"--" + flag, "x\xff\xfe"});
    EXPECT_EQ(r.exit_code, 1);
    // Questions go to standard output, so an empty one shows that none was asked.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "ERROR: value of --" + flag + " is not valid UTF-8\n");
    EXPECT_EQ(ConfigFile(), before);
  }
}

// The names and ids of the cloud's objects are shown in the dialogue's
// messages and options with their control characters made visible, as in
// every other output.
// A federation endpoint with a user and password, given to the dialogue or
// stored in the profile, is refused before any question or call, named
// without them.
TEST_F(InitTest, AFederationEndpointWithAPasswordIsRefusedWithoutIt) {
  // Each run is told the password as a secret, and the exact comparisons below leave no room for
  // it in the messages. For example, alice:S3cretPassw0rd99@h:x is named as h:x, the part after
  // the @.
  const std::vector<tests::testcloud::Secret> secrets = {{"password", "S3cretPassw0rd99"}};
  const std::pair<std::string, std::string> given[] = {
      {"alice:S3cretPassw0rd99@h:x", "the address \"h:x\" holds a user name, which is not supported"},
      {"alice:S3cretPassw0rd99@sign-in.example",
       "the address \"sign-in.example\" holds a user name, which is not supported"},
  };
  for (const auto& [endpoint, refusal] : given) {
    SCOPED_TRACE(endpoint);
    auto r = RunOru({"init", "--endpoint", cloud_->address(), "--federation-endpoint", endpoint},
                    {.stdin_text = "oauth-1\n1\nn\n", .home = home_, .secrets = secrets});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "ERROR: invalid federation endpoint: " + refusal + "\n");
  }
  const std::string config = home_ + "/.config/zarvok-cloud/config.yaml";
  // An output stream does not create directories, so the path has to exist before the file is
  // opened.
  std::filesystem::create_directories(std::filesystem::path(config).parent_path());
  // The profile is written by hand because the dialogue refuses such an endpoint. The unnamed
  // stream closes at the end of the statement, so the text is on disk before the next run.
  std::ofstream(config) << "current: default\nprofiles:\n    default:\n        federation-id: federation-1\n"
                           "        federation-endpoint: \"alice:S3cretPassw0rd99@sign-in.example\"\n";
  // No --endpoint is given: the stored profile is refused while the config is loaded, before an
  // address is needed.
  auto r = RunOru({"iam", "create-token"}, {.home = home_, .secrets = secrets});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "ERROR: Failed to get config\ninvalid federation endpoint: the address \"sign-in.example\" holds a user "
            "name, which is not supported\n");
}

TEST_F(InitTest, ServerTextInPromptsIsShownEscaped) {
  // An escape sequence that sets a terminal's title, ended by the bell character, with plain text
  // after it.
  const std::string mark = "\x1b]0;TITLE\aRED";
  // The doubled backslashes make this visible text: the escape byte becomes the four characters
  // \x1b and the bell \x07, while the rest stays as it is.
  const std::string shown = "\\x1b]0;TITLE\\x07RED";
  auto put_cloud = [&](const std::string& id, const std::string& name) {
    auto c = std::make_unique<Cloud>();
    c->set_id(id);
    c->set_name(name);
    cloud_->Put("zarvok.cloud.resourcemanager.v1.CloudService", std::move(c));
  };
  // The object from SetUp is taken out first so that its plain name cannot appear; the assertion
  // confirms that it was there.
  ASSERT_TRUE(cloud_->Remove("zarvok.cloud.resourcemanager.v1.CloudService", "cloud1"));
  put_cloud("cloud1", "c" + mark);
  ASSERT_TRUE(cloud_->Remove("zarvok.cloud.resourcemanager.v1.FolderService", "folder1"));
  auto f = std::make_unique<rm::Folder>();
  f->set_id("folder1");
  f->set_cloud_id("cloud1");
  f->set_name("f" + mark);
  cloud_->Put("zarvok.cloud.resourcemanager.v1.FolderService", std::move(f));
  ASSERT_TRUE(cloud_->Remove("zarvok.cloud.compute.v1.ZoneService", "zone-a"));
  auto z = std::make_unique<zarvok::cloud::compute::v1::Zone>();
  z->set_id("z" + mark);
  cloud_->Put("zarvok.cloud.compute.v1.ZoneService", std::move(z));
  // Expected in both cases, since the folder and the zone stay the same whichever way the cloud is
  // chosen.
  const std::vector<std::string> folder_and_zone = {
      " [1] f" + shown + " (id = folder1)\n",
      "Your current folder has been set to 'f" + shown + "' (id = folder1).\n",
      " [1] z" + shown + "\n",
      "Your profile default Compute zone has been set to 'z" + shown + "'.\n",
  };
  // The second case has one more answer than the first, the 1 after the token, because with two
  // clouds there is a cloud menu.
  struct Case {
    std::string name;
    std::string answers;
    std::vector<std::string> shown;
  } cases[] = {
      {"one cloud",
       "oauth-1\n1\nY\n1\n",
       {"You have one cloud available: 'c" + shown + "' (id = cloud1). It is going to be used by default.\n"}},
      {"a cloud chosen of two",
       "oauth-1\n1\n1\nY\n1\n",
       {" [1] c" + shown + " (id = cloud1)\n", " [2] d" + shown + " (id = cloud2)\n",
        "Your current cloud has been set to 'c" + shown + "' (id = cloud1).\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // More than one expected line marks the case with two clouds. Nothing removes cloud2 again, so
    // the one-cloud case has to stay first.
    if (c.shown.size() > 1) put_cloud("cloud2", "d" + mark);
    // A new home makes each case a first run. With the profile of the previous case, the answers
    // would meet different questions.
    home_ = MakeTempDir();
    auto r = Init(c.answers);
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    // Looks for either raw control byte anywhere in the output, so a message that is not listed
    // here is covered too.
    EXPECT_EQ(r.out.find_first_of("\x1b\a"), std::string::npos) << r.out;
    for (const auto& line : c.shown) EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    for (const auto& line : folder_and_zone) EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  }
}

TEST_F(InitTest, InvalidProfileNameIsNotAskedAgain) {
  ASSERT_EQ(Init("oauth-1\n1\nn\n").exit_code, 0);
  // With a profile in place, 2 leads to the question for a new profile's name, which a answers. No
  // line follows, so asking again would end in a read error instead of the message expected below.
  auto r = Init("2\na\n");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("Invalid profile name 'a'."), std::string::npos) << r.err;
}

// A profiles file that is a pipe (a FIFO, a shell's <(...)) gives its bytes
// once and holds none that a save could replace, and every way through the
// dialogue saves: it is refused before the first question, naming the path.
TEST_F(InitTest, AProfilesFileThatIsAPipeIsRefusedBeforeAnyQuestion) {
  const std::string fifo = home_ + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The end of the message, shared by both halves of the test; the path in front of it differs.
  const std::string refused = "' is a pipe, which holds no profiles file to rewrite\n";
  RunResult r;
  {
    // Opening a FIFO for reading normally waits for a writer, so one is provided for the run. The
    // block ends its life before the checks.
    LateFifoWriter writer(fifo, "current: work\nprofiles:\n  work:\n    folder-id: f1\n", std::chrono::seconds(1));
    r = Init("1\n", {"--config", fifo});
  }
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "ERROR: could not load config from '" + fifo + "'\n'" + fifo + refused);

  // Process substitution is bash syntax, so this run goes through bash. Bash picks the pipe's
  // path, which is why only the end of the message is checked below.
  r = RunBash(
      std::string(ORU_BINARY) + " --config <(printf 'profiles: {}\\n') init --endpoint " + cloud_->address() + " <<< 1",
      {{"GRPC_DEFAULT_SSL_ROOTS_FILE_PATH", cloud_->ca_file()}, {"HOME", home_}, {"TMPDIR", home_}});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find(refused), std::string::npos) << r.err;
}

}  // namespace
}  // namespace oru::testing
