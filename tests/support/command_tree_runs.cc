/*
 * Runs commands of the tree in-process against a seeded test cloud and supplies the objects that
 * refused runs were looking for. TreeLeaves picks the commands, PositionalCount and BindOwnFlags
 * tell what a command line needs, and CommandTreeCloud::Run executes it. A caller hands the run's
 * calls and error to MakeNamed, runs again while that makes something new, and calls ForgetMade
 * before an unrelated command line. The sets `made_`, `called_` and `seeds_` carry what must be
 * removed or kept between those steps. A live CommandTreeCloud also changes the working directory
 * and HOME of the whole process.
 */
#include "tests/support/command_tree_runs.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <regex>

#include <fmt/format.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include "cli/pkg/framework/flag_fields.h"
#include "cli/pkg/public/cmd.h"
#include "pkg/protoregistry/registry.h"
#include "tests/support/cloud_sdk.h"
#include "tests/support/fake_deps.h"
#include "tests/support/run_oru.h"
#include "tests/testcloud/compute_seeds.h"
#include "zarvok/cloud/resourcemanager/v1/folder.pb.h"
#include "zarvok/cloud/vpc/v1/subnet.pb.h"

namespace oru::testing {
namespace {

namespace gp = google::protobuf;

// Walks depth first. `path` is taken by value, so each branch extends a copy of its own and
// siblings do not see each other's words.
void Leaves(cli::framework::Command& cmd, TreePath path, std::vector<TreePath>& out) {
  path.push_back(cmd.Name());
  bool children = false;
  for (auto& child : cmd.SubCommands()) {
    if (child.unreleased) continue;
    children = true;
    Leaves(child, path, out);
  }
  // Unreleased children do not count, so a runnable command with no released child is a leaf. A
  // group with released children is not listed even if it can run itself.
  if (!children && (cmd.bind_runner || cmd.run)) out.push_back(path);
}

// The "id" field of a stored object; empty where it has none.
std::string IdOf(const gp::Message& object) {
  const gp::FieldDescriptor* f = object.GetDescriptor()->FindFieldByName("id");
  // Reflection's GetString is a fatal error on a field that is not a single string, hence the
  // checks before it.
  if (f == nullptr || f->cpp_type() != gp::FieldDescriptor::CPPTYPE_STRING || f->is_repeated()) return "";
  return object.GetReflection()->GetString(object, f);
}

// The service a recorded call went to: "/a.b.Service/Method" gives "a.b.Service".
std::string ServiceOf(const tests::testcloud::RecordedCall& call) {
  // Skips the leading slash and stops before the last one: in "/a.b.Service/Method" that slash is
  // at 12, so 11 characters are taken from position 1.
  return call.method.substr(1, call.method.rfind('/') - 1);
}

// The profile of a folder in a cloud of an organization.
class TreeDeps : public FolderDeps {
 public:
  fendral::errors::Result<cli::config::Config> Config(const pkg::context::Context& ctx) override {
    // An error from the base profile is returned as it is; otherwise the fields below are set over
    // it.
    ORU_ASSIGN_OR_RETURN(cli::config::Config c, FolderDeps::Config(ctx));
    c.CloudID = "cloud-1";
    c.OrganizationID = "organization-1";
    c.ComputeDefaultZone = "zone-a";
    return c;
  }
};

}  // namespace

std::vector<TreePath> TreeLeaves(cli::framework::Command& root, int shards, int shard) {
  std::vector<TreePath> leaves;
  int group = 0;
  for (auto& child : root.SubCommands()) {
    // The unreleased test comes first, so such a group does not advance the counter and the
    // released ones are dealt out evenly. With 3 shards, shard 1 takes groups 1, 4 and 7, counted
    // from 0.
    if (child.unreleased || group++ % shards != shard) continue;
    Leaves(child, {root.Name()}, leaves);
  }
  std::erase_if(leaves, [](const TreePath& path) {
    // `path[1]` exists for all leaves, because Leaves starts from the root's name and adds the
    // group's.
    return path == TreePath{"oru", "init"} || path[1] == "components" ||
           path == TreePath{"oru", "container", "registry", "configure-docker"};
  });
  return leaves;
}

size_t PositionalCount(const cli::framework::Command& cmd) {
  if (!cmd.args) return 0;
  const pkg::cmdline::Command node;
  // Tries the command's own validator with none, then "obj-1", then "obj-1 obj-2" and so on until
  // it reports no error. A command that wants exactly two refuses 0 and 1 and gives 2.
  for (size_t n = 0; n <= 3; ++n) {
    std::vector<std::string> args;
    for (size_t i = 0; i < n; ++i) args.push_back(fmt::format("obj-{}", i + 1));
    if (cmd.args(node, args) == nullptr) return n;
  }
  // A command that refuses all the counts tried gives 0 too, the same as one that needs no
  // arguments.
  return 0;
}

void BindOwnFlags(cli::framework::Command& cmd, pkg::cmdline::FlagSet& bound) {
  // The runner's flags take precedence; `flag_binder` is used only without a runner, and with
  // neither the set is left as it was.
  if (cmd.bind_runner) {
    cli::framework::BindFlagsOf(cmd.bind_runner, bound);
  } else if (cmd.flag_binder) {
    cmd.flag_binder(bound);
  }
}

CommandTreeCloud::CommandTreeCloud(bool one_per_text) : one_per_text_(one_per_text) {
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
  for (const char* service : {"zarvok.cloud.resourcemanager.v1.FolderService", "zarvok.cloud.vpc.v1.SubnetService",
                              "zarvok.cloud.compute.v1.ImageService"}) {
    // Notes what these services hold before any run, so that ForgetMade can spare it. An object
    // put into them above this loop is kept; one put later is removed once a run has called its
    // service.
    for (const auto& seed : cloud_->Stored(service)) seeds_.insert(std::string(service) + "/" + IdOf(*seed));
  }
  sdk_ = ConnectSDK(*cloud_);
  // What a command writes beside it, under the home or into the profiles
  // file stays in the test's own directory.
  dir_ = MakeTempDir();
  char cwd[4096];
  EXPECT_NE(getcwd(cwd, sizeof cwd), nullptr);
  cwd_ = cwd;
  // The working directory and HOME belong to the process, so two of these objects that overlap
  // must be destroyed in reverse order for the first values to come back.
  EXPECT_EQ(chdir(dir_.c_str()), 0);
  if (const char* home = std::getenv("HOME")) {
    // Copied before setenv, which may invalidate the pointer from getenv. `had_home_` tells an
    // unset HOME from an empty one, so the destructor can unset it again.
    home_ = home;
    had_home_ = true;
  }
  setenv("HOME", dir_.c_str(), 1);
}

CommandTreeCloud::~CommandTreeCloud() {
  (void)chdir(cwd_.c_str());
  if (had_home_) {
    setenv("HOME", home_.c_str(), 1);
  } else {
    unsetenv("HOME");
  }
}

TreeRun CommandTreeCloud::Run(const std::vector<std::string>& args) {
  // Without this the result would include calls of earlier runs, and MakeNamed would act on them.
  cloud_->ClearCalls();
  TreeRun run;
  run.root = cli::public_::CMD();
  auto& root = run.root;
  TreeDeps deps;
  deps.sdk = sdk_;
  deps.format = "json";
  deps.config_path = dir_ + "/config.yaml";
  deps.args = args;
  // Points to a local of this function, so the tree returned in the result can be inspected but
  // not executed again without new deps.
  root->deps = &deps;
  auto [ctx, cancel] = pkg::context::Context::Background().WithTimeout(std::chrono::seconds(3));
  run.err = root->ExecuteC(ctx, args).second;
  cancel();
  run.calls = cloud_->Calls();
  // Adds up over the runs until ForgetMade, which looks in these services for objects that creates
  // have stored.
  for (const auto& call : run.calls) called_.insert(ServiceOf(call));
  if (run.err != nullptr) run.error = fendral::errors::TextOf(run.err);
  return run;
}

bool CommandTreeCloud::MakeNamed(const std::vector<tests::testcloud::RecordedCall>& calls, const std::string& error) {
  static const std::regex kNamed(R"re(name\s*=\s*"([^"]+)")re");
  static const std::regex kNotFound(R"re(with name "([^"]+)" not found)re");
  bool made = false;
  for (const auto& call : calls) {
    const std::string service = ServiceOf(call);
    const std::string verb = call.method.substr(call.method.rfind('/') + 1);
    // The service's Get tells which message type its objects have; a service without one is passed
    // over.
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
    // Each text the call named, and whether it named it as a name.
    std::vector<std::pair<std::string, bool>> named;
    // A Get may name its object here and again in the loop below when the error repeats the id;
    // `made_` drops the second.
    if (verb == "Get" && !ids.empty()) named.emplace_back(ids.front().second, false);
    for (const auto& [field, id] : ids) {
      // Ids of up to three characters are passed over, as so short a text can occur in an error by
      // chance.
      if (id.size() > 3 && error.find(id) != std::string::npos) named.emplace_back(id, false);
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
      // The filter is tried first, so `name = "web-1"` gives web-1 whatever the error says; the
      // error is searched only when the filter holds no such name.
      if (std::regex_search(text, m, kNamed) || std::regex_search(error, m, kNotFound)) named.emplace_back(m[1], true);
    }
    for (const auto& [text, as_name] : named) {
      // The insertion is both the test and the record. A text already made for the service is not
      // made again, so a caller that repeats a run until this function returns false comes to an
      // end.
      if (text.empty() || !made_.insert(service + "/" + text).second) continue;
      std::string id = text;
      std::string name = text;
      // Spoils the half that was not looked up. For "obj-1" sought by name the object gets id
      // "obj-1-by-name" and name "obj-1"; sought by id, it gets id "obj-1" and name "obj-1-by-id".
      // Without the option both are "obj-1".
      if (one_per_text_) (as_name ? id : name) += as_name ? "-by-name" : "-by-id";
      std::unique_ptr<gp::Message> object(
          gp::MessageFactory::generated_factory()->GetPrototype(get->output_type())->New());
      // Passes over a field the type lacks or holds as something else, so the same assignments
      // suit all object types. Later ones win: a folder in the request replaces folder-1, and the
      // id and name come last so that no request field overwrites them.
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
      set("name", name);
      cloud_->Put(service, std::move(object));
      made = true;
    }
  }
  return made;
}

void CommandTreeCloud::ForgetMade() {
  for (const std::string& made : made_) {
    // A service name holds no slash, so the first one ends it and the text may contain others.
    const size_t slash = made.find('/');
    const std::string service = made.substr(0, slash), text = made.substr(slash + 1);
    cloud_->Remove(service, text);
    // The key does not say how the text was looked up, so both possible ids are removed. An object
    // with a "-by-id" name has the plain text as its id and goes with the call above.
    cloud_->Remove(service, text + "-by-name");
  }
  made_.clear();
  // What a run's create stored would otherwise be found by the name the
  // next line looks up, beside what MakeNamed makes for it.
  for (const std::string& service : called_) {
    for (const auto& stored : cloud_->Stored(service)) {
      const std::string id = IdOf(*stored);
      // An object without an id cannot be addressed here and stays, as do the seeds.
      if (!id.empty() && !seeds_.contains(service + "/" + id)) cloud_->Remove(service, id);
    }
  }
  // Cleared last, since the loop above reads it; the next run starts the list anew.
  called_.clear();
}

}  // namespace oru::testing
