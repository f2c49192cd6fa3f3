// Every flag of the command tree given a marker of its own, each command run
// in-process against the test cloud: a flag whose marker reaches a field that
// the logs mask, in a request the cloud received, must be a secret flag.
// A run refused for what the error names (a flag by its name or marker, a key
// of a record) runs again without it; one refused for an object the cloud
// lacks runs again with the object made; a command that cannot reach its
// calls so is not checked. The tree is split into shards by group, each a
// test of its own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <fmt/format.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include "cli/pkg/flags/key_value_flag.h"
#include "cli/pkg/framework/flag_fields.h"
#include "cli/pkg/public/cmd.h"
#include "pkg/logutil/hide_message.h"
#include "pkg/protoregistry/registry.h"
#include "tests/support/cloud_sdk.h"
#include "tests/support/fake_deps.h"
#include "tests/support/run_oru.h"
#include "tests/testcloud/compute_seeds.h"
#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/resourcemanager/v1/folder.pb.h"
#include "zarvok/cloud/vpc/v1/subnet.pb.h"

namespace cli::public_ {
namespace {

namespace gp = google::protobuf;
using framework::Args;

constexpr int kShards = 8;
// Runs of one command, each after a refusal the run before it could mend.
constexpr int kAttempts = 48;

// One flag of a command and the marker it is given.
struct Marked {
  std::string flag;
  std::string marker;
  // The keys of a record that are given the marker; none for another flag.
  std::vector<std::string> keys;
  // The value of another flag: the marker, or a pair holding it.
  std::string value;

  std::string Value() const {
    if (keys.empty()) return value;
    std::string out;
    for (const std::string& key : keys) out += (out.empty() ? "" : ",") + key + "=" + marker;
    return out;
  }
};

// How many times `text` holds `marker`.
size_t Count(const std::string& text, const std::string& marker) {
  size_t n = 0;
  for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) ++n;
  return n;
}

// Where `text` first names `word` as a whole ("--name", not "--name-prefix").
size_t Mention(const std::string& text, const std::string& word) {
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const size_t end = at + word.size();
    if (end == text.size() || (!std::isalnum(static_cast<unsigned char>(text[end])) && text[end] != '-')) return at;
  }
  return std::string::npos;
}

// The flag given a value that holds the marker and that the flag can take,
// by the kind of value it reads; none for a flag of numbers, times, sizes or
// a switch.
std::optional<Marked> Mark(const pkg::cmdline::Flag& flag, const std::string& marker) {
  static const std::set<std::string> kNoText = {"bool",      "int",      "int64",         "uint64",
                                                "float64",   "duration", "byteSize",      "timestamp",
                                                "timeofday", "count",    "duration|int64"};
  Marked marked{.flag = flag.name, .marker = marker};
  if (const auto* record = dynamic_cast<const flags::KeyValueFlagSetValue*>(flag.value.get())) {
    for (const auto& key : record->Keys()) {
      if (key.type == "string" || key.type == "value[,value]") marked.keys.push_back(key.name);
    }
    if (marked.keys.empty()) return std::nullopt;
    return marked;
  }
  const std::string type = flag.value->Type();
  if (kNoText.contains(type)) return std::nullopt;
  marked.value = type.find('=') != std::string::npos || type == "stringToString" ? "k=" + marker : marker;
  return marked;
}

// The flags of the command at `path`, run from `root`, whose markers fill
// fields masked in the requests the cloud received, and that are not secret.
std::vector<std::string> Leaks(framework::Command& root, const Args& path,
                               const std::vector<tests::testcloud::RecordedCall>& calls,
                               const std::vector<Marked>& marked) {
  std::vector<std::string> out;
  framework::Command* ran = root.Find(path);
  for (const auto& call : calls) {
    for (const auto& request : call.requests) {
      const std::string sent = request->ShortDebugString();
      const std::string logged = pkg::logutil::HideSensitiveValues(request.get())->ShortDebugString();
      for (const Marked& m : marked) {
        if (Count(sent, m.marker) <= Count(logged, m.marker)) continue;
        const pkg::cmdline::Flag* flag = ran && ran->node ? ran->node->Flags().Lookup(m.flag) : nullptr;
        if (flag != nullptr && pkg::cmdline::IsSecret(*flag)) continue;
        out.push_back(fmt::format("{} --{}: its value fills a field masked in {}, yet the flag is not secret",
                                  fmt::join(path.begin() + 1, path.end(), " "), m.flag, call.method));
      }
    }
  }
  return out;
}

// Takes out of the command line what a refusal names first: a key of a
// record ("--disk-id", "'mode'"), else a flag by its name or its marker, else
// the flag whose marker the last call holds (a lookup of what it named, such
// as a disk not fit to boot from). False when there is none.
bool DropNamed(const std::string& text, const std::vector<tests::testcloud::RecordedCall>& calls,
               const pkg::cmdline::FlagSet& bound, std::vector<Marked>& marked) {
  size_t flag = marked.size(), key = 0, at_first = std::string::npos;
  for (size_t i = 0; i < marked.size(); ++i) {
    // A name that is a key and a flag of the command is the flag's, unless
    // the error names the record too.
    const bool record_named = Mention(text, "--" + marked[i].flag) != std::string::npos ||
                              text.find('"' + marked[i].Value() + '"') != std::string::npos;
    for (size_t k = 0; k < marked[i].keys.size(); ++k) {
      if (!record_named && bound.Lookup(marked[i].keys[k]) != nullptr) continue;
      const size_t at = std::min(Mention(text, "--" + marked[i].keys[k]), text.find("'" + marked[i].keys[k] + "'"));
      if (at < at_first) std::tie(flag, key, at_first) = std::tuple(i, k, at);
    }
  }
  if (flag < marked.size()) {
    marked[flag].keys.erase(marked[flag].keys.begin() + static_cast<long>(key));
    if (marked[flag].keys.empty()) marked.erase(marked.begin() + static_cast<long>(flag));
    return true;
  }
  for (size_t i = 0; i < marked.size(); ++i) {
    const size_t at = std::min(Mention(text, "--" + marked[i].flag), Mention(text, marked[i].marker));
    if (at < at_first) std::tie(flag, at_first) = std::tuple(i, at);
  }
  for (auto call = calls.rbegin(); call != calls.rend() && flag == marked.size(); ++call) {
    const std::string sent = call->request().ShortDebugString();
    for (size_t i = 0; i < marked.size() && flag == marked.size(); ++i) {
      if (Count(sent, marked[i].marker) > 0) flag = i;
    }
  }
  if (flag == marked.size()) return false;
  marked.erase(marked.begin() + static_cast<long>(flag));
  return true;
}

// The smallest number of positional arguments the command takes, up to 3.
size_t PositionalCount(const framework::Command& cmd) {
  if (!cmd.args) return 0;
  const pkg::cmdline::Command node;
  for (size_t n = 0; n <= 3; ++n) {
    Args args;
    for (size_t i = 0; i < n; ++i) args.push_back(fmt::format("obj-{}", i + 1));
    if (cmd.args(node, args) == nullptr) return n;
  }
  return 0;
}

// The profile of a folder in a cloud of an organization.
class TreeDeps : public ::oru::testing::FolderDeps {
 public:
  fendral::errors::Result<config::Config> Config(const pkg::context::Context& ctx) override {
    ORU_ASSIGN_OR_RETURN(config::Config c, FolderDeps::Config(ctx));
    c.CloudID = "cloud-1";
    c.OrganizationID = "organization-1";
    c.ComputeDefaultZone = "zone-a";
    return c;
  }
};

class CommandTreeSecrets : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    cloud_ = tests::testcloud::TestCloud::Start();
    auto folder = std::make_unique<::zarvok::cloud::resourcemanager::v1::Folder>();
    folder->set_id("folder-1");
    folder->set_cloud_id("cloud-1");
    folder->set_name("folder-1");
    cloud_->Put("zarvok.cloud.resourcemanager.v1.FolderService", std::move(folder));
    auto subnet = std::make_unique<::zarvok::cloud::vpc::v1::Subnet>();
    subnet->set_id("subnet-a");
    subnet->set_folder_id("folder-1");
    subnet->set_name("subnet-a");
    subnet->set_zone_id("zone-a");
    subnet->set_network_id("network-1");
    cloud_->Put("zarvok.cloud.vpc.v1.SubnetService", std::move(subnet));
    // The images of new instances' boot disks.
    for (const char* family : {"ubuntu-1804-lts", "container-optimized-image"}) {
      tests::testcloud::SeedImage(*cloud_, {.id = std::string("image-") + family,
                                            .folder_id = "standard-images",
                                            .name = family,
                                            .family = family,
                                            .min_disk_size = 30 * tests::testcloud::kGiB});
    }
    sdk_ = ::oru::testing::ConnectSDK(*cloud_);
    // What a command writes beside it, under the home or into the profiles
    // file stays in the test's own directory.
    dir_ = ::oru::testing::MakeTempDir();
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    cwd_ = cwd;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    if (const char* home = std::getenv("HOME")) home_ = home;
    setenv("HOME", dir_.c_str(), 1);
  }
  void TearDown() override {
    (void)chdir(cwd_.c_str());
    setenv("HOME", home_.c_str(), 1);
  }

  // Makes the objects a refused run named and the cloud lacked, each in the
  // service of the call that named it: what a Get names by its id, a List by
  // the name of its filter, and any call by an id that the error repeats.
  // Whether it made any.
  bool MakeNamed(const std::vector<tests::testcloud::RecordedCall>& calls, const std::string& error) {
    static const std::regex kNamed(R"re(name\s*=\s*"([^"]+)")re");
    static const std::regex kNotFound(R"re(with name "([^"]+)" not found)re");
    bool made = false;
    for (const auto& call : calls) {
      const size_t slash = call.method.rfind('/');
      const std::string service = call.method.substr(1, slash - 1);
      const std::string verb = call.method.substr(slash + 1);
      const gp::MethodDescriptor* get = pkg::protoregistry::FindMethodByName(service + ".Get");
      if (get == nullptr) continue;
      const gp::Message& request = call.request();
      const gp::Descriptor* asked = request.GetDescriptor();
      // The request's own ids, the first the one of the object it names.
      std::vector<std::pair<std::string, std::string>> ids;
      for (int i = 0; i < asked->field_count(); ++i) {
        const gp::FieldDescriptor* f = asked->field(i);
        if (f->cpp_type() == gp::FieldDescriptor::CPPTYPE_STRING && !f->is_repeated() && f->name().ends_with("_id")) {
          ids.emplace_back(f->name(), request.GetReflection()->GetString(request, f));
        }
      }
      std::vector<std::string> named;
      if (verb == "Get" && !ids.empty()) named.push_back(ids.front().second);
      for (const auto& [field, id] : ids) {
        if (id.size() > 3 && error.find(id) != std::string::npos) named.push_back(id);
      }
      if (verb.starts_with("List")) {
        // By the name of its filter, or, for a list matched by name on this
        // side, the name the error says was not found.
        const gp::FieldDescriptor* filter = asked->FindFieldByName("filter");
        const std::string text =
            filter != nullptr && filter->type() == gp::FieldDescriptor::TYPE_STRING && !filter->is_repeated()
                ? request.GetReflection()->GetString(request, filter)
                : "";
        std::smatch m;
        if (std::regex_search(text, m, kNamed) || std::regex_search(error, m, kNotFound)) named.push_back(m[1]);
      }
      for (const std::string& id : named) {
        if (id.empty() || !made_.insert(service + "/" + id).second) continue;
        std::unique_ptr<gp::Message> object(
            gp::MessageFactory::generated_factory()->GetPrototype(get->output_type())->New());
        auto set = [&object](const std::string& field, const std::string& value) {
          const gp::FieldDescriptor* f = object->GetDescriptor()->FindFieldByName(field);
          if (f != nullptr && f->cpp_type() == gp::FieldDescriptor::CPPTYPE_STRING && !f->is_repeated()) {
            object->GetReflection()->SetString(object.get(), f, value);
          }
        };
        set("folder_id", "folder-1");
        // The objects it belongs to, as the request names them.
        for (const auto& [field, value] : ids) set(field, value);
        set("id", id);
        set("name", id);
        cloud_->Put(service, std::move(object));
        made = true;
      }
    }
    return made;
  }

  // Runs the command at `path` with every flag it reads text from given a
  // marker; the problems found.
  std::vector<std::string> Check(const Args& path) {
    std::vector<std::string> problems;
    auto scratch = CMD();
    framework::Command* cmd = scratch->Find(path);
    if (cmd == nullptr) return {fmt::format("no command {}", fmt::join(path, " "))};
    pkg::cmdline::FlagSet bound;
    if (cmd->bind_runner) {
      framework::BindFlagsOf(cmd->bind_runner, bound);
    } else if (cmd->flag_binder) {
      cmd->flag_binder(bound);
    }
    std::vector<Marked> marked;
    for (const auto& flag : bound.Ordered()) {
      const std::string marker = fmt::format("mrk{:05d}z", ++markers_);
      if (auto m = Mark(*flag, marker)) marked.push_back(std::move(*m));
    }
    Args positional;
    for (size_t i = 0; i < PositionalCount(*cmd); ++i) positional.push_back(fmt::format("obj-{}", i + 1));
    std::set<std::string> reported;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      Args args(path.begin() + 1, path.end());
      args.insert(args.end(), positional.begin(), positional.end());
      for (const Marked& m : marked) args.insert(args.end(), {"--" + m.flag, m.Value()});
      cloud_->ClearCalls();
      auto root = CMD();
      TreeDeps deps;
      deps.sdk = sdk_;
      deps.format = "json";
      deps.config_path = dir_ + "/config.yaml";
      deps.args = args;
      root->deps = &deps;
      // A command that waits for what the cloud never finishes (an object
      // made for its lookup) is stopped.
      auto [ctx, cancel] = pkg::context::Context::Background().WithTimeout(std::chrono::seconds(3));
      const auto err = root->ExecuteC(ctx, args).second;
      cancel();
      const auto calls = cloud_->Calls();
      for (const auto& p : Leaks(*root, path, calls, marked)) {
        if (reported.insert(p).second) problems.push_back(p);
      }
      if (err == nullptr) break;
      const std::string text = fendral::errors::TextOf(err);
      if (!MakeNamed(calls, text) && !DropNamed(text, calls, bound, marked)) break;
    }
    return problems;
  }

  std::unique_ptr<tests::testcloud::TestCloud> cloud_;
  std::shared_ptr<sdk::SDK> sdk_;
  std::string dir_;
  std::string cwd_;
  std::string home_;
  int markers_ = 0;
  std::set<std::string> made_;
};

// The paths ("oru", group, ..., command) of the commands below `cmd` that run.
void Leaves(framework::Command& cmd, Args path, std::vector<Args>& out) {
  path.push_back(cmd.Name());
  bool children = false;
  for (auto& child : cmd.SubCommands()) {
    if (child.unreleased) continue;
    children = true;
    Leaves(child, path, out);
  }
  if (!children && (cmd.bind_runner || cmd.run)) out.push_back(path);
}

TEST_P(CommandTreeSecrets, AFlagWhoseValueReachesAMaskedFieldIsSecret) {
  auto root = CMD();
  std::vector<Args> leaves;
  int group = 0;
  for (auto& child : root->SubCommands()) {
    if (child.unreleased || group++ % kShards != GetParam()) continue;
    Leaves(child, {root->Name()}, leaves);
  }
  std::vector<std::string> problems;
  for (const Args& path : leaves) {
    // The profile set-up asks its questions and dials the endpoint of a
    // marker until its own timeout; the components and the credential helper
    // for docker change the installation beside the running program, here
    // the test's own. None of them fills a request with a flag.
    if (path == Args{"oru", "init"} || path[1] == "components" ||
        path == Args{"oru", "container", "registry", "configure-docker"}) {
      continue;
    }
    for (auto& p : Check(path)) problems.push_back(std::move(p));
  }
  EXPECT_TRUE(problems.empty()) << fmt::format("{}", fmt::join(problems, "\n"));
}

INSTANTIATE_TEST_SUITE_P(Shards, CommandTreeSecrets, ::testing::Range(0, kShards));

}  // namespace
}  // namespace cli::public_
