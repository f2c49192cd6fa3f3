// Command lines a careless script or a hostile user may hand the tool: one
// table per kind of input, each run bounded in processor time and memory,
// checking the exit code, the error's words and that nothing was sent that
// should not be (the secret scan of every run checks standard error and the
// trace log besides).
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "tests/support/cli_cases.h"
#include "zarvok/cloud/resourcemanager/v1/folder.pb.h"

namespace oru::testing {
namespace {

using tests::testcloud::TestCloud;

// Far below what each run took when thread or parse costs grew with the
// square of the arguments, and far above what they take now.
constexpr long kCpuSeconds = 10;
constexpr long kMemoryMib = 4096;

class HostileInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    auto f = std::make_unique<zarvok::cloud::resourcemanager::v1::Folder>();
    f->set_id("folder-1");
    f->set_cloud_id("cloud-1");
    f->set_name("prod");
    cloud_->Put("zarvok.cloud.resourcemanager.v1.FolderService", std::move(f));
  }

  // The cases, each bounded.
  void Run(std::vector<CliCase> cases) {
    for (auto& c : cases) {
      c.cpu_seconds = kCpuSeconds;
      c.memory_mib = kMemoryMib;
    }
    RunCases(*cloud_, cases);
  }

  std::unique_ptr<TestCloud> cloud_;
};

// `words` followed by `n` copies of `each(i)`'s words.
std::vector<std::string> Repeated(std::vector<std::string> words, int n,
                                  const std::function<std::vector<std::string>(int)>& each) {
  for (int i = 0; i < n; ++i) {
    for (auto& w : each(i)) words.push_back(std::move(w));
  }
  return words;
}

TEST_F(HostileInputTest, ManyArguments) {
  // Under the memory bound this is more threads than fit when every name
  // had one of its own.
  constexpr int kNames = 3000;
  constexpr int kFlags = 40000;
  Run({
      {.name = "more names than a process may have threads: each resolved and read, in a table",
       .args = Repeated({"resource-manager", "folder", "get"}, kNames, [](int) { return std::vector<std::string>{"folder-1"}; }),
       .out_contains = "| folder-1 | prod |",
       .check_calls = false},
      {.name = "a flag given many times is read in one pass",
       .args = Repeated({"resource-manager", "folder", "update", "folder-1", "--async"}, kFlags,
                        [](int i) { return std::vector<std::string>{"--labels", "k" + std::to_string(i) + "=v"}; }),
       .out_contains = "id: ",
       .check_calls = false},
      {.name = "a key=value flag given many times, the last one refused: nothing is sent",
       .args = Repeated({"managed-mongodb", "cluster", "create", "c1", "--network-id", "network-1", "--folder-id",
                         "folder-1"},
                        kFlags,
                        [](int i) {
                          return std::vector<std::string>{"--user", i + 1 < kFlags ? "name=u" + std::to_string(i)
                                                                                   : "nickname=u"};
                        }),
       .exit_code = 1,
       .err_contains = "unknown property 'nickname'",
       .calls = {}},
  });
}

TEST_F(HostileInputTest, KeyValueRecordsWithSecrets) {
  auto user = [](const std::string& record) {
    return std::vector<std::string>{"managed-mongodb", "cluster", "create", "c1", "--network-id", "network-1",
                                    "--folder-id",     "folder-1", "--user", record, "--async"};
  };
  // The scan of every run finds the password properties of these records
  // itself and fails the case when one reaches standard error or the log.
  Run({
      {.name = "a bracket left open before the password",
       .args = user("name=[app,password=S3cretPW1"),
       .exit_code = 1,
       .err_contains = "invalid argument \"name=[app,password=*** hidden ***\" for \"--user\" flag: there is open "
                       "bracket '[' without matching close",
       .calls = {}},
      {.name = "a bracket left open in the password",
       .args = user("name=app,password=[S3cretPW2,x"),
       .exit_code = 1,
       .err_contains = "\"name=app,password=*** hidden ***\" for \"--user\" flag: there is open bracket '['",
       .calls = {}},
      {.name = "a stray close bracket after the password",
       .args = user("name=app,password=S3cretPW3],x=1"),
       .exit_code = 1,
       .err_contains = "\"name=app,password=*** hidden ***\" for \"--user\" flag: unexpected close bracket ']' at "
                       "pos 27",
       .calls = {}},
      {.name = "a quote that would merge the password into the name",
       .args = user("name=app\",password=S3cretPW5"),
       .exit_code = 1,
       .err_contains = "\"name=app\\\",password=*** hidden ***\" for \"--user\" flag: unexpected double quote at pos "
                       "8: a double quote right before a comma",
       .calls = {}},
      {.name = "a quote left open before the password",
       .args = user("name=\"app,password=S3cretPW6"),
       .exit_code = 1,
       .err_contains = "unterminated double quote at pos 5",
       .calls = {}},
      {.name = "the password as the value of another property",
       .args = user("name={app,password=S3cretPW7},nope"),
       .exit_code = 1,
       .err_contains = "\"name={app,password=*** hidden ***},nope\" for \"--user\" flag: unknown property 'nope'",
       .calls = {}},
  });
}

TEST_F(HostileInputTest, GeneratedText) {
  const std::string zone = MakeTempDir() + "/zone.db";
  std::ofstream(zone) << "$TTL 60\nweb A 192.0.2.1\n";
  auto migrate = [&](const std::string& zone_name) {
    return std::vector<std::string>{"dns",    "bind-file",   "migrate-to-terraform", zone, "--domain", "zone.test",
                                    "--zone-name", zone_name};
  };
  Run({
      {.name = "a zone name that ends the reference and declares a block of its own",
       .args = migrate("z.id\n}\nresource \"zarvok_dns_zone\" \"other\" {\n  name = \"x\"\n}\n#"),
       .exit_code = 1,
       .err_contains = "ERROR: zone name \"z.id\\n}\\nresource \\\"zarvok_dns_zone\\\" \\\"other\\\" {\\n  name = "
                       "\\\"x\\\"\\n}\\n#\" cannot name a Terraform resource",
       .calls = {}},
      {.name = "a zone name with an expression in it",
       .args = migrate("${file(\"/etc/hosts\")}"),
       .exit_code = 1,
       .err_contains = "cannot name a Terraform resource: it must start with a letter or '_' and hold only letters, "
                       "digits, '_' and '-'",
       .calls = {}},
  });
}

}  // namespace
}  // namespace oru::testing
