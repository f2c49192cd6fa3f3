// Instance group commands end to end against the test cloud, with the
// requests each command sends.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "pkg/strutil/base64.h"
#include "tests/support/cli_cases.h"
#include "tests/support/cloud_sdk.h"
#include "tests/support/text_encodings.h"
#include "tests/testcloud/access_bindings.h"
#include "tests/testcloud/instance_group_handlers.h"
#include "zarvok/cloud/compute/v1/instancegroup/instance_group.pb.h"
#include "zarvok/cloud/compute/v1/instancegroup/instance_group_service.pb.h"
#include "zarvok/cloud/iam/v1/service_account.pb.h"

namespace oru::testing {
namespace {

namespace ig = zarvok::cloud::compute::v1::instancegroup;
using tests::testcloud::InstanceGroupHandlers;
using tests::testcloud::TestCloud;

constexpr const char* kSpec =
    "name: web-group\n"
    "instance_template:\n"
    "  platform_id: platform-1\n"
    "  metadata:\n"
    "    user-data: \"#cloud-config\\npackages: [web-server]\"\n"
    "scale_policy:\n"
    "  fixed_scale:\n"
    "    size: 3\n";

std::string WriteFile(const std::string& dir, const std::string& name, const std::string& text) {
  std::string path = dir + "/" + name;
  std::ofstream(path) << text;
  return path;
}

std::string Read(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

class ComputeInstanceGroupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    bindings_ = tests::testcloud::AccessBindings::Install(*cloud_);
    groups_ = InstanceGroupHandlers::Install(*cloud_);
    Seed("group-1", "web", ig::InstanceGroup::ACTIVE, 3, 3, 0);
    Seed("group-2", "batch", ig::InstanceGroup::STOPPED, 5, 3, 0);
    Seed("group-3", "api", ig::InstanceGroup::ACTIVE, 3, 3, 1);
    groups_->SeedInstances("group-1", tests::testcloud::ManagedInstances(3, NowSeconds() - 460));
    dir_ = MakeTempDir();
  }

  void Seed(const std::string& id, const std::string& name, ig::InstanceGroup::Status status, int64_t target,
            int64_t running, int64_t outdated) {
    ig::InstanceGroup g;
    g.set_id(id);
    g.set_folder_id("folder-1");
    g.set_name(name);
    g.set_status(status);
    g.mutable_labels()->insert({"env", "prod"});
    g.mutable_instance_template()->set_platform_id("platform-1");
    g.mutable_instance_template()->mutable_metadata()->insert({{"a", "1"}, {"b", "2"}});
    auto* s = g.mutable_managed_instances_state();
    s->set_target_size(target);
    s->set_running_actual_count(running);
    s->set_running_outdated_count(outdated);
    groups_->SeedGroup(g);
  }

  std::unique_ptr<TestCloud> cloud_;
  std::shared_ptr<tests::testcloud::AccessBindings> bindings_;
  std::shared_ptr<InstanceGroupHandlers> groups_;
  std::string dir_;
};

std::vector<std::string> Groups(std::vector<std::string> args) {
  args.insert(args.begin(), {"compute", "instance-group"});
  args.insert(args.end(), {"--folder-id", "folder-1"});
  return args;
}

// The lookups of a positional value: as an id, and as a name in the folder.
std::vector<ExpectedCall> Resolved(const std::string& value) {
  return {{"InstanceGroupService/Get", R"({"instance_group_id":")" + value + R"("})"},
          {"InstanceGroupService/List",
           R"({"folder_id":"folder-1","page_size":"100","filter":"name = \")" + value + R"(\""})"}};
}

std::vector<ExpectedCall> With(std::vector<ExpectedCall> calls, std::vector<ExpectedCall> more) {
  calls.insert(calls.end(), more.begin(), more.end());
  return calls;
}

TEST_F(ComputeInstanceGroupTest, ReadAndList) {
  RunCases(
      *cloud_,
      {
          {.name = "list is one request of --limit; SIZE shows the target while unsettled",
           .args = Groups({"list", "--limit", "10"}),
           .out = "+---------+-------+---------+--------+\n"
                  "|   ID    | NAME  | STATUS  |  SIZE  |\n"
                  "+---------+-------+---------+--------+\n"
                  "| group-1 | web   | ACTIVE  |      3 |\n"
                  "| group-2 | batch | STOPPED | 3 -> 5 |\n"
                  "| group-3 | api   | ACTIVE  | 3 -> 3 |\n"
                  "+---------+-------+---------+--------+\n\n",
           .calls = {{"InstanceGroupService/List", R"({"folder_id":"folder-1","page_size":"10"})"}}},
          {.name = "get of one prints the group, basic view",
           .args = Groups({"get", "--id", "group-2"}),
           .out_contains = "name: batch\n",
           .calls = {{"InstanceGroupService/Get", R"({"instance_group_id":"group-2"})"}}},
          {.name = "get of several prints the table, each read in order; --full asks for the full view",
           .args = Groups({"get", "group-3", "web", "--full"}),
           .out = "+---------+------+--------+--------+\n"
                  "|   ID    | NAME | STATUS |  SIZE  |\n"
                  "+---------+------+--------+--------+\n"
                  "| group-3 | api  | ACTIVE | 3 -> 3 |\n"
                  "| group-1 | web  | ACTIVE |      3 |\n"
                  "+---------+------+--------+--------+\n\n",
           .check_calls = false},
          {.name = "get stops at the first group that fails",
           .args = Groups({"get", "--id", "nosuch"}),
           .exit_code = 1,
           .out = "",
           .err_contains = "InstanceGroup nosuch not found",
           .check_calls = false},
          {.name = "list-instances is one request; the status shows its age",
           .args = Groups({"list-instances", "web", "--limit", "2"}),
           .out = "+-------------+------+-------------+-------------+---------------------+----------------+\n"
                  "| INSTANCE ID | NAME | EXTERNAL IP | INTERNAL IP |       STATUS        | STATUS MESSAGE |\n"
                  "+-------------+------+-------------+-------------+---------------------+----------------+\n"
                  "| instance-1  | vm-1 |             |             | RUNNING_ACTUAL [8m] |                |\n"
                  "| instance-2  | vm-2 |             |             | RUNNING_ACTUAL [8m] |                |\n"
                  "+-------------+------+-------------+-------------+---------------------+----------------+\n\n",
           .calls = With(Resolved("web"),
                         {{"InstanceGroupService/ListInstances", R"({"instance_group_id":"group-1","page_size":"2"})"}})},
          {.name = "list-operations is one request of --limit",
           .args = Groups({"list-operations", "--id", "group-1", "--limit", "5"}),
           .out_contains = "| ID | CREATED AT |",
           .calls = {{"InstanceGroupService/ListOperations", R"({"instance_group_id":"group-1","page_size":"5"})"}}},
      });
}

TEST_F(ComputeInstanceGroupTest, Logs) {
  ig::LogRecord started, failed;
  started.mutable_timestamp()->set_seconds(1706745598);  // 2024-01-31T23:59:58Z
  started.set_message("instance vm-1 started");
  failed.set_message("health check failed");
  groups_->SeedLogRecords("group-1", {started, failed});
  RunCases(
      *cloud_,
      {
          {.name = "the times and the trimmed filter joined; one record a line, an absent time empty",
           .args = Groups({"list-logs", "--id", "group-1", "--since", "2024-01-31T23:59:58.5Z", "--until",
                           "2024-02-01T03:00:00+03:00", "--filter", "  level = \"ERROR\" ", "--limit", "10"}),
           .out = "2024-01-31 23:59:58\tinstance vm-1 started\n\thealth check failed\n\n",
           .calls = {{"InstanceGroupService/ListLogRecords",
                      R"({"instance_group_id":"group-1","page_size":"10","filter":)"
                      R"("timestamp>=2024-01-31T23:59:58.5Z AND timestamp<=2024-02-01T00:00:00Z AND level = \"ERROR\""})"}}},
          {.name = "no time and no filter send no filter",
           .args = Groups({"logs", "--id", "group-1", "--limit", "1"}),
           .out = "2024-01-31 23:59:58\tinstance vm-1 started\n\n",
           .calls = {{"InstanceGroupService/ListLogRecords", R"({"instance_group_id":"group-1","page_size":"1"})"}}},
      });
  // A bare duration counts back from now.
  cloud_->ClearCalls();
  auto r = RunCase(*cloud_, {.args = Groups({"list-logs", "--id", "group-1", "--since", "2h", "--filter", " x "})});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto calls = cloud_->Calls("/zarvok.cloud.compute.v1.instancegroup.InstanceGroupService/ListLogRecords");
  ASSERT_EQ(calls.size(), 1u);
  ig::ListInstanceGroupLogRecordsRequest sent;
  sent.CopyFrom(calls[0].request());
  EXPECT_EQ(sent.filter().rfind("timestamp>=", 0), 0u) << sent.filter();
  EXPECT_EQ(sent.filter().substr(sent.filter().size() - 7), "Z AND x") << sent.filter();
}

TEST_F(ComputeInstanceGroupTest, CreateAndUpdateFromFile) {
  const std::string spec = WriteFile(dir_, "spec.yaml", kSpec);
  // Only the template's "ssh-keys" entry is read for a private key: a
  // cloud-config may carry the instances' host keys.
  const std::string keyed = WriteFile(dir_, "keyed.yaml",
                                      "name: web-group\n"
                                      "instance_template:\n"
                                      "  metadata:\n"
                                      "    ssh-keys: |\n"
                                      "      u:-----BEGIN OPENSSH PRIVATE KEY-----\n"
                                      "      b3BlbnNzaC1rZXktdjEsecretbody\n"
                                      "      -----END OPENSSH PRIVATE KEY-----\n");
  const std::string host_keys = "name: web-group\n"
                                "instance_template:\n"
                                "  metadata:\n"
                                "    ssh-keys: \"u:ssh-ed25519 AAAAC3Nza u@h\"\n"
                                "    user-data: \"#cloud-config\\nssh_keys:\\n  ed25519_private: |\\n"
                                "    -----BEGIN OPENSSH PRIVATE KEY-----\\n    b3BlbnNzaC1rZXktdjEhostbody\\n"
                                "    -----END OPENSSH PRIVATE KEY-----\\n\"\n";
  const std::string with_host_keys = WriteFile(dir_, "host-keys.yaml", host_keys);
  // The "ssh-keys" entry as a YAML reader resolves it: through merge keys at
  // every level, in every document.
  const std::string private_key =
      R"("u:-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEsecretbody\n-----END OPENSSH PRIVATE KEY-----\n")";
  const std::string public_key = R"("u:ssh-ed25519 AAAAC3Nza u@h")";
  const std::string metadata_merged = WriteFile(dir_, "metadata-merged.yaml",
                                                "keys: &m {ssh-keys: " + private_key + "}\n"
                                                "instance_template:\n"
                                                "  metadata: {<<: *m}\n");
  const std::string template_merged = WriteFile(dir_, "template-merged.yaml",
                                                "base: &t\n"
                                                "  metadata: {ssh-keys: " + private_key + "}\n"
                                                "instance_template:\n"
                                                "  <<: *t\n"
                                                "  platform_id: platform-1\n");
  const std::string top_merged = WriteFile(dir_, "top-merged.yaml",
                                           "base: &b\n"
                                           "  instance_template: {metadata: {ssh-keys: " + private_key + "}}\n"
                                           "<<: *b\n"
                                           "name: web-group\n");
  // Of a list of merged mappings the first that has the key wins.
  const std::string merge_list = WriteFile(dir_, "merge-list.yaml",
                                           "private: &p {ssh-keys: " + private_key + "}\n"
                                           "public: &u {ssh-keys: " + public_key + "}\n"
                                           "instance_template:\n"
                                           "  metadata:\n"
                                           "    <<: [*p, *u]\n");
  const std::string second_document = WriteFile(dir_, "second-document.yaml",
                                                "name: web-group\n"
                                                "---\n"
                                                "instance_template:\n"
                                                "  metadata:\n"
                                                "    ssh-keys: " + private_key + "\n");
  // Each document is checked as soon as it is read: a later one that does
  // not read hides no key found before it.
  const std::string before_unread = WriteFile(dir_, "before-unread.yaml",
                                              "instance_template:\n"
                                              "  metadata:\n"
                                              "    ssh-keys: " + private_key + "\n"
                                              "---\n"
                                              "name: [web-group\n");
  // A quote left open takes in the rest of the text.
  const std::string open_quote = WriteFile(dir_, "open-quote.yaml",
                                           "name: 'web-group\n"
                                           "instance_template:\n"
                                           "  metadata:\n"
                                           "    ssh-keys: " + private_key + "\n");
  // Of a file of 600,000 list items only what the paths to the entry reach
  // is kept, so it is read in little memory.
  std::string items = "name: web-group\nitems:\n";
  for (int i = 0; i < 600000; ++i) items += "- a\n";
  const std::string many_items = WriteFile(
      dir_, "many-items.yaml", items + "instance_template:\n  metadata:\n    ssh-keys: " + private_key + "\n");
  const std::string comma = WriteFile(dir_, "comma.yaml", "{name: web-group},\n");
  const std::string too_deep = WriteFile(dir_, "too-deep.yaml",
                                         "instance_template:\n"
                                         "  metadata:\n"
                                         "    ssh-keys: " + private_key + "\n"
                                         "deep: " + std::string(300, '[') + std::string(300, ']') + "\n");
  // The template's own metadata replaces the merged one, whose key is public.
  const std::string explicit_over_merged = WriteFile(dir_, "explicit-over-merged.yaml",
                                                     "base: &t\n"
                                                     "  metadata: {ssh-keys: " + public_key + "}\n"
                                                     "keys: &m {ssh-keys: " + private_key + "}\n"
                                                     "instance_template:\n"
                                                     "  <<: *t\n"
                                                     "  metadata: {<<: *m}\n");
  // A merged private key that the metadata's own public one replaces is in
  // the text sent all the same, as is merged metadata that the template's
  // own replaces.
  const std::string merged_overridden = WriteFile(dir_, "merged-overridden.yaml",
                                                  "keys: &m {ssh-keys: " + private_key + "}\n"
                                                  "instance_template:\n"
                                                  "  metadata:\n"
                                                  "    <<: *m\n"
                                                  "    ssh-keys: " + public_key + "\n");
  const std::string metadata_overridden = WriteFile(dir_, "metadata-overridden.yaml",
                                                    "base: &t\n"
                                                    "  metadata: {ssh-keys: " + private_key + "}\n"
                                                    "instance_template:\n"
                                                    "  <<: *t\n"
                                                    "  metadata: {ssh-keys: " + public_key + "}\n");
  // A merge key is one whose tag resolves to the merge tag, however written.
  const std::string keys_anchor = "keys: &m {ssh-keys: " + private_key + "}\n";
  const std::string merge_tagged =
      WriteFile(dir_, "merge-tagged.yaml", keys_anchor + "instance_template:\n  metadata:\n    !!merge <<: *m\n");
  const std::string merge_verbatim =
      WriteFile(dir_, "merge-verbatim.yaml",
                keys_anchor + "instance_template:\n  metadata:\n    !<tag:yaml.org,2002:merge> <<: *m\n");
  const std::string merge_handle = WriteFile(dir_, "merge-handle.yaml",
                                             "%TAG !core! tag:yaml.org,2002:\n---\n" + keys_anchor +
                                                 "instance_template:\n  metadata:\n    !core!merge <<: *m\n");
  // A binary value, or key, is read as the bytes it decodes to.
  const std::string key_text =
      "u:-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEsecretbody\n-----END OPENSSH PRIVATE KEY-----\n";
  const std::string binary_value =
      WriteFile(dir_, "binary-value.yaml",
                "instance_template:\n  metadata:\n    ssh-keys: !!binary " + pkg::strutil::Base64(key_text) + "\n");
  const std::string binary_key = WriteFile(
      dir_, "binary-key.yaml",
      "instance_template:\n  metadata:\n    !!binary " + pkg::strutil::Base64("ssh-keys") + ": " + private_key + "\n");
  const std::string binary_unread =
      WriteFile(dir_, "binary-unread.yaml", "instance_template:\n  metadata:\n    ssh-keys: !!binary dTpzc2g\n");
  // Aliases expanding to 600 lists of 1,000 items in each of three
  // documents: the bound holds for the file, crossed at the 436th alias of
  // the third.
  std::string expanding = "a: &a [x";
  for (int i = 0; i < 999; ++i) expanding += ", x";
  expanding += "]\nb: [*a";
  for (int i = 0; i < 599; ++i) expanding += ", *a";
  expanding += "]\n";
  const std::string aliases_over_documents =
      WriteFile(dir_, "aliases-over-documents.yaml", expanding + "---\n" + expanding + "---\n" + expanding);
  // A chain of 300 mappings, each merging the one before: a merge adds keys,
  // not a level, so the key of the first is found through all of them.
  std::string chain = "m0: &m0 {ssh-keys: " + private_key + "}\n";
  for (int i = 1; i < 300; ++i) {
    chain += "m" + std::to_string(i) + ": &m" + std::to_string(i) + " {<<: *m" + std::to_string(i - 1) + ", k" +
             std::to_string(i) + ": 1}\n";
  }
  const std::string merge_chain =
      WriteFile(dir_, "merge-chain.yaml", chain + "instance_template:\n  metadata:\n    <<: *m299\n");
  // 1,200 disks, each merging the one before and overriding what it merges:
  // the document resolves to a list as long as its text.
  std::string disks = "name: web-group\ninstance_template:\n  secondary_disk_specs:\n    - &d0 {name: n0}\n";
  for (int i = 1; i < 1200; ++i) {
    disks += "    - &d" + std::to_string(i) + " {<<: *d" + std::to_string(i - 1) + ", name: n" + std::to_string(i) +
             ", disk_id: x" + std::to_string(i) + "}\n";
  }
  const std::string disk_chain = WriteFile(dir_, "disk-chain.yaml", disks);
  // Metadata that merges a chain of 20,000 mappings 20,000 times, the first
  // holding the key: each mapping of the text is walked once.
  std::string long_chain = "chain:\n  - &c0 {ssh-keys: " + private_key + "}\n";
  for (int i = 1; i < 20000; ++i) {
    long_chain += "  - &c" + std::to_string(i) + " {<<: *c" + std::to_string(i - 1) + ", k: 1}\n";
  }
  long_chain += "instance_template:\n  metadata: {<<: [*c19999";
  for (int i = 1; i < 20000; ++i) long_chain += ", *c19999";
  const std::string merged_often = WriteFile(dir_, "merged-often.yaml", long_chain + "]}\n");
  // A case of a file refused for the private key it resolves to, nothing sent.
  auto refused = [](std::string name, std::vector<std::string> args, const std::string& path) {
    args.insert(args.end(), {"--file", path});
    return CliCase{.name = std::move(name),
                   .args = Groups(std::move(args)),
                   .exit_code = 1,
                   .err_contains = "ERROR: --file entry 'instance_template.metadata.ssh-keys' file '" + path +
                                   "' holds a private key, which would be readable on the group's instances; give "
                                   "its public key instead\n",
                   .calls = {},
                   .secrets = {{"private key", "b3BlbnNzaC1rZXktdjEsecretbody"}}};
  };
  RunCases(
      *cloud_,
      {
          {.name = "create sends the file unchanged with the profile's folder",
           .args = Groups({"create", "--file", spec, "--format", "json"}),
           .out_contains = "\"id\": \"instance-group-1\"",
           .calls =
               {{"InstanceGroupService/CreateFromYaml",
                 R"({"folder_id":"folder-1","instance_group_yaml":"name: web-group\ninstance_template:\n)"
                 R"(  platform_id: platform-1\n  metadata:\n    user-data: \"#cloud-config\\npackages: [web-server]\"\n)"
                 R"(scale_policy:\n  fixed_scale:\n    size: 3\n"})"}}},
          {.name = "create without --file fails reading the empty path",
           .args = Groups({"create"}),
           .exit_code = 1,
           .err_contains = "ERROR: file \"\" read fail\n",
           .calls = {}},
          {.name = "create with a missing file names it",
           .args = Groups({"create", "--file", dir_ + "/none.yaml"}),
           .exit_code = 1,
           .err_contains = "ERROR: file \"" + dir_ + "/none.yaml\" read fail\n",
           .calls = {}},
          {.name = "update from a file sends only UpdateFromYaml for the resolved group",
           .args = Groups({"update", "web", "--file", spec, "--async", "--format", "json"}),
           .out_contains = "\"done\": true",
           .calls = With(
               Resolved("web"),
               {{"InstanceGroupService/UpdateFromYaml",
                 R"({"instance_group_id":"group-1","instance_group_yaml":"name: web-group\ninstance_template:\n)"
                 R"(  platform_id: platform-1\n  metadata:\n    user-data: \"#cloud-config\\npackages: [web-server]\"\n)"
                 R"(scale_policy:\n  fixed_scale:\n    size: 3\n"})"}})},
          {.name = "create refuses a private key under the template's ssh-keys",
           .args = Groups({"create", "--file", keyed}),
           .exit_code = 1,
           .err_contains = "ERROR: --file entry 'instance_template.metadata.ssh-keys' file '" + keyed +
                           "' holds a private key, which would be readable on the group's instances; give its "
                           "public key instead\n",
           .calls = {},
           .secrets = {{"private key", "b3BlbnNzaC1rZXktdjEsecretbody"}}},
          {.name = "update from a file refuses it too",
           .args = Groups({"update", "--id", "group-1", "--file", keyed}),
           .exit_code = 1,
           .err_contains = "holds a private key, which would be readable on the group's instances",
           .calls = {},
           .secrets = {{"private key", "b3BlbnNzaC1rZXktdjEsecretbody"}}},
          {.name = "update from a file refuses it before finding the group by its name",
           .args = Groups({"update", "web", "--file", keyed}),
           .exit_code = 1,
           .err_contains = "holds a private key, which would be readable on the group's instances",
           .calls = {},
           .secrets = {{"private key", "b3BlbnNzaC1rZXktdjEsecretbody"}}},
          refused("a private key merged into the metadata", {"create"}, metadata_merged),
          refused("a private key in metadata merged into the template", {"create"}, template_merged),
          refused("a private key in a template merged into the top level", {"create"}, top_merged),
          refused("a private key first in a list of merges", {"update", "--id", "group-1"}, merge_list),
          refused("a private key at the end of a chain of 300 merges", {"create"}, merge_chain),
          refused("a private key in the second document", {"create"}, second_document),
          refused("a private key in a document before one that does not read", {"create"}, before_unread),
          [&] {
            CliCase c = refused("a private key after 600,000 list items, in 200 MiB", {"create"}, many_items);
            c.memory_mib = 200;
            return c;
          }(),
          {.name = "a quote left open to the end of the file is refused with the place of its end",
           .args = Groups({"create", "--file", open_quote}),
           .exit_code = 1,
           .err_contains = "ERROR: file \"" + open_quote +
                           "\": invalid YAML at line 5, column 1: the text ends inside a quoted value\n",
           .calls = {},
           .secrets = {{"private key", "b3BlbnNzaC1rZXktdjEsecretbody"}}},
          {.name = "a comma after the specification is refused where it stands, in a bounded run",
           .args = Groups({"create", "--file", comma}),
           .exit_code = 1,
           .err_contains = "ERROR: file \"" + comma +
                           "\": invalid YAML at line 1, column 18: text after the end of the document, where only "
                           "'---' may start another\n",
           .calls = {},
           .cpu_seconds = 10},
          {.name = "a file nested deeper than the reader follows is refused with its reason",
           .args = Groups({"create", "--file", too_deep}),
           .exit_code = 1,
           .err_contains = "ERROR: file \"" + too_deep +
                           "\": invalid YAML at line 4, column 262: document nested deeper than 256 levels\n",
           .calls = {},
           .secrets = {{"private key", "b3BlbnNzaC1rZXktdjEsecretbody"}}},
          refused("a merge key tagged so", {"create"}, merge_tagged),
          refused("a merge key tagged verbatim", {"create"}, merge_verbatim),
          refused("a merge key tagged through a %TAG handle", {"update", "--id", "group-1"}, merge_handle),
          refused("a private key as a binary value", {"create"}, binary_value),
          refused("a private key under a binary key", {"create"}, binary_key),
          {.name = "a binary value that is not Base64 is refused with its place",
           .args = Groups({"create", "--file", binary_unread}),
           .exit_code = 1,
           .err_contains = "ERROR: file \"" + binary_unread +
                           "\": invalid YAML at line 3, column 15: a binary value that is not Base64\n",
           .calls = {}},
          {.name = "aliases are bound over all the documents of a file",
           .args = Groups({"create", "--file", aliases_over_documents}),
           .exit_code = 1,
           .err_contains = "ERROR: file \"" + aliases_over_documents +
                           "\": invalid YAML at line 8, column 1745: aliases expand to more than 64 MiB\n",
           .calls = {}},
          {.name = "a chain of 1,200 disks each overriding what it merges is read",
           .args = Groups({"create", "--file", disk_chain, "--async"}),
           .out_contains = "done: true",
           .check_calls = false},
          refused("a chain of 20,000 merged 20,000 times", {"create"}, merged_often),
          refused("explicit metadata holding a merged private key replaces a merged public one", {"create"},
                  explicit_over_merged),
          refused("a merged private key that an explicit public one replaces", {"create"}, merged_overridden),
          refused("merged metadata with a private key that the template's own replaces", {"update", "--id", "group-1"},
                  metadata_overridden),
          // The last case: its request is read below.
          {.name = "host keys in the user data go as written",
           .args = Groups({"create", "--file", with_host_keys, "--async"}),
           .out_contains = "done: true",
           .check_calls = false},
      });
  EXPECT_EQ(SentRequest<ig::CreateInstanceGroupFromYamlRequest>(
                *cloud_, "/zarvok.cloud.compute.v1.instancegroup.InstanceGroupService/CreateFromYaml")
                .instance_group_yaml(),
            host_keys);
  EXPECT_EQ(groups_->Yaml("instance-group-1"), kSpec);
  EXPECT_EQ(groups_->Yaml("group-1"), kSpec);
}

// A specification saved in UTF-16 reaches the service as the same text in
// UTF-8, the one encoding its text field takes; its private key is found as
// in any other.
TEST_F(ComputeInstanceGroupTest, ASpecificationInUTF16IsSentInUTF8) {
  const std::string spec = WriteFile(dir_, "spec16.yaml", Encoded(kSpec, TextEncoding::kUTF16LE));
  auto r = RunCase(*cloud_, {.args = Groups({"create", "--file", spec, "--async"})});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(SentRequest<ig::CreateInstanceGroupFromYamlRequest>(
                *cloud_, "/zarvok.cloud.compute.v1.instancegroup.InstanceGroupService/CreateFromYaml")
                .instance_group_yaml(),
            kSpec);
  const std::string keyed = WriteFile(dir_, "keyed16.yaml",
                                      Encoded("instance_template:\n  metadata:\n    ssh-keys: \"u:-----BEGIN OPENSSH "
                                              "PRIVATE KEY-----\\nb3BlbnNzaC1rZXktdjEsecretbody\\n"
                                              "-----END OPENSSH PRIVATE KEY-----\\n\"\n",
                                              TextEncoding::kUTF16BE));
  auto refused = RunCase(*cloud_, {.args = Groups({"create", "--file", keyed})});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("holds a private key"), std::string::npos) << refused.err;
}

// The YAML holds the template's metadata: the trace log keeps its checksum only.
TEST_F(ComputeInstanceGroupTest, TraceLogHoldsNoSpecification) {
  const std::string spec = WriteFile(dir_, "spec.yaml", kSpec);
  for (std::vector<std::string> args : {Groups({"create", "--file", spec}), Groups({"update", "--id", "group-1", "--file", spec})}) {
    SCOPED_TRACE(args[2]);
    std::string home = MakeTempDir();
    auto r = RunCase(*cloud_, {.args = args,
                               .env = {{"ORU_CLI_DEBUG", "1"}},
                               .home = home,
                               .secrets = {{"specification", "web-group"}, {"specification", "cloud-config"},
                                           {"specification", "packages: [web-server]"}}});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::string dir = home + "/.config/zarvok-cloud/logs";
    auto names = DirEntries(dir);
    ASSERT_EQ(names.size(), 1u);
    const std::string log = Read(dir + "/" + names[0]);
    EXPECT_NE(log.find("CRC-32c"), std::string::npos) << "the request is logged, its YAML hidden\n" << log;
  }
}

TEST_F(ComputeInstanceGroupTest, UpdateFromFlags) {
  const std::string data = WriteFile(dir_, "data.txt", "from-file");
  const std::string private_key =
      WriteFile(dir_, "ssh-keys", "u:-----BEGIN RSA PRIVATE KEY-----\nMIIEsecretbody\n-----END RSA PRIVATE KEY-----\n");
  const std::string spec = WriteFile(dir_, "spec.yaml", kSpec);
  RunCases(
      *cloud_,
      {
          {.name = "no flag at all calls nothing",
           .args = Groups({"update", "nosuch"}),
           .exit_code = 1,
           .err_contains = "ERROR: no fields to update\n",
           .calls = {}},
          {.name = "the file and a field flag together call nothing",
           .args = Groups({"update", "web", "--file", spec, "--new-name", "x"}),
           .exit_code = 1,
           .err_contains = "ERROR: exactly one of the following conditions must be met: '--file' should be set, "
                           "any of '--description', '--labels', '--new-name', ",
           .calls = {}},
          {.name = "the mask names the flags given, sorted and once; every field is sent",
           .args = Groups({"update",
                           "--id",
                           "group-1",
                           "--new-name",
                           "web-2",
                           "--labels",
                           "",
                           "--template-metadata",
                           "a=1,b=2",
                           "--template-metadata-files",
                           "b=" + data,
                           "--scale-policy-fixed-scale-size",
                           "4",
                           "--scale-policy-auto-scale-max-size",
                           "9",
                           "--service-account-id",
                           "sa-1",
                           "--template-placement-group",
                           "spread-group",
                           "--async",
                           "--format",
                           "json"}),
           .out_contains = "\"done\": true",
           .calls = {{"InstanceGroupService/Update",
                      R"({"instance_group_id":"group-1","update_mask":"instanceTemplate.metadata,)"
                      R"(instanceTemplate.placementPolicy.placementGroupId,labels,name,scalePolicy.autoScale.maxSize,)"
                      R"(scalePolicy.fixedScale.size,serviceAccountId","name":"web-2",)"
                      R"("instance_template":{"resources_spec":{},"metadata":{"a":"1","b":"from-file"},)"
                      R"("placement_policy":{"placement_group_id":"spread-group"}},)"
                      R"("scale_policy":{"auto_scale":{"max_size":"9"}},"service_account_id":"sa-1"})"}}},
          {.name = "a service account name is looked up in the profile's folder",
           .args = Groups({"update", "--id", "group-1", "--service-account-name", "robot", "--async"}),
           .out_contains = "done: true",
           .calls = {{"ServiceAccountService/List",
                      R"({"folder_id":"folder-1","page_size":"100","filter":"name = \"robot\""})"},
                     {"InstanceGroupService/Update",
                      R"({"instance_group_id":"group-1","update_mask":"serviceAccountId",)"
                      R"("instance_template":{"resources_spec":{},"placement_policy":{}},"scale_policy":{},)"
                      R"("service_account_id":"sa-robot"})"}},
           .setup =
               [](TestCloud& cloud) {
                 auto sa = std::make_unique<zarvok::cloud::iam::v1::ServiceAccount>();
                 sa->set_id("sa-robot");
                 sa->set_folder_id("folder-1");
                 sa->set_name("robot");
                 cloud.Put("zarvok.cloud.iam.v1.ServiceAccountService", std::move(sa));
               }},
          {.name = "both flags of a service-account pair",
           .args = Groups({"update", "--id", "group-1", "--template-service-account-id", "sa-2",
                           "--template-service-account-name", "robot"}),
           .exit_code = 1,
           .err_contains = "only one of --template-service-account-id or --template-service-account-name should be "
                           "passed",
           .calls = {}},
          {.name = "a metadata file that cannot be read sends nothing",
           .args = Groups({"update", "--id", "group-1", "--template-metadata-files", "k=" + dir_ + "/none"}),
           .exit_code = 1,
           .err_contains = "unable to read file '" + dir_ + "/none'",
           .calls = {}},
          {.name = "a private key under ssh-keys sends nothing",
           .args = Groups({"update", "--id", "group-1", "--template-metadata-files", "ssh-keys=" + private_key}),
           .exit_code = 1,
           .err_contains = "--template-metadata-files entry 'ssh-keys' file '" + private_key +
                           "' holds a private key, which would be readable on the group's instances",
           .calls = {},
           .secrets = {{"private key", "MIIEsecretbody"}}},
          {.name = "by name, a private key under ssh-keys is refused before the group is looked up",
           .args = Groups({"update", "web", "--template-metadata",
                           "ssh-keys=u:-----BEGIN RSA PRIVATE KEY----- MIIEsecretbody -----END RSA PRIVATE KEY-----"}),
           .exit_code = 1,
           .err_contains = "--template-metadata entry 'ssh-keys' holds a private key, which would be readable on "
                           "the group's instances",
           .calls = {},
           .secrets = {{"private key", "MIIEsecretbody"}}},
          {.name = "by name, a private key in a file under ssh-keys is refused before the group is looked up",
           .args = Groups({"update", "web", "--template-metadata-files", "ssh-keys=" + private_key}),
           .exit_code = 1,
           .err_contains = "--template-metadata-files entry 'ssh-keys' file '" + private_key + "' holds a private key",
           .calls = {},
           .secrets = {{"private key", "MIIEsecretbody"}}},
          {.name = "variables become a list; the template's own account is sent by id",
           .args = Groups({"update", "--id", "group-1", "--variables", "k=v", "--template-service-account-id", "sa-2",
                           "--template-cores", "2", "--async"}),
           .out_contains = "done: true",
           .check_calls = false},
      });
  auto update = SentRequest<ig::UpdateInstanceGroupRequest>(
      *cloud_, "/zarvok.cloud.compute.v1.instancegroup.InstanceGroupService/Update");
  ASSERT_EQ(update.variables_size(), 1);
  EXPECT_EQ(update.variables(0).key(), "k");
  EXPECT_EQ(update.instance_template().service_account_id(), "sa-2");
  EXPECT_EQ(update.instance_template().resources_spec().cores(), 2);
  EXPECT_EQ(update.update_mask().paths_size(), 3);
}

TEST_F(ComputeInstanceGroupTest, Lifecycle) {
  RunCases(
      *cloud_,
      {
          {.name = "stop waits and prints the group",
           .args = Groups({"stop", "web"}),
           .out_contains = "id: group-1\n",
           .calls = With(Resolved("web"),
                         {{"InstanceGroupService/Stop", R"({"instance_group_id":"group-1"})"}})},
          {.name = "start",
           .args = Groups({"start", "--id", "group-2", "--async", "--format", "json"}),
           .out_contains = "\"done\": true",
           .calls = {{"InstanceGroupService/Start", R"({"instance_group_id":"group-2"})"}}},
          {.name = "delete of one: no announcement, nothing printed",
           .args = Groups({"delete", "--id", "group-3"}),
           .out = "",
           .calls = {{"InstanceGroupService/Delete", R"({"instance_group_id":"group-3"})"}}},
          {.name = "delete of several: each announced as typed",
           .args = Groups({"delete", "batch", "group-1"}),
           .out = "",
           .err_contains = "'batch' is deleting\n'group-1' is deleting\n",
           .check_calls = false},
      });
}

TEST_F(ComputeInstanceGroupTest, ManagedInstances) {
  RunCases(
      *cloud_,
      {
          {.name = "stop-instances takes a compute instance id or a managed one",
           .args = Groups({"stop-instances", "--id", "group-1", "--instance-ids", "instance-2,mi-3", "--async",
                           "--format", "json"}),
           .out_contains = "\"done\": true",
           .calls = {{"InstanceGroupService/ListInstances",
                      R"({"instance_group_id":"group-1","page_size":"1000"})"},
                     {"InstanceGroupService/StopInstances",
                      R"({"instance_group_id":"group-1","managed_instance_ids":["mi-2","mi-3"]})"}}},
          {.name = "an id that matches no instance sends nothing",
           .args = Groups({"delete-instances", "--id", "group-1", "--instance-ids", "vm-1"}),
           .exit_code = 1,
           .err_contains = "ERROR: instance with id 'vm-1' is not found\n",
           .calls = {{"InstanceGroupService/ListInstances",
                      R"({"instance_group_id":"group-1","page_size":"1000"})"}}},
          {.name = "delete-instances with another one in its place",
           .args = Groups({"delete-instances", "--id", "group-1", "--instance-ids", "instance-1", "--create-another"}),
           .out_contains = "id: group-1\n",
           .calls = {{"InstanceGroupService/ListInstances", ""},
                     {"InstanceGroupService/DeleteInstances",
                      R"({"instance_group_id":"group-1","managed_instance_ids":["mi-1"],"create_another":true})"}}},
          {.name = "rolling-restart needs --instance-ids or --all",
           .args = Groups({"rolling-restart", "--id", "group-1"}),
           .exit_code = 1,
           .err_contains = "ERROR: exactly one of '--instance-ids' or '--all' should be set, but nothing is set\n",
           .calls = {}},
          // --all given as false counts in the rule and chooses no instance.
          {.name = "rolling-restart: --all=false passes the rule and sends no instance",
           .args = Groups({"rolling-restart", "--id", "group-1", "--all=false"}),
           .out_contains = "id: group-1\n",
           .calls = {{"InstanceGroupService/ListInstances", ""},
                     {"InstanceGroupService/RollingRestart", R"({"instance_group_id":"group-1"})"}}},
          {.name = "rolling-restart: --all=false beside instance ids counts in the rule",
           .args = Groups({"rolling-restart", "--id", "group-1", "--all=false", "--instance-ids", "mi-1"}),
           .exit_code = 1,
           .err_contains = "ERROR: exactly one of '--instance-ids' or '--all' should be set, but '--instance-ids' and "
                           "'--all' are set\n",
           .calls = {}},
          {.name = "rolling-recreate with both",
           .args = Groups({"rolling-recreate", "--id", "group-1", "--all", "--instance-ids", "mi-1"}),
           .exit_code = 1,
           .err_contains = "ERROR: exactly one of '--instance-ids' or '--all' should be set, but '--instance-ids' and "
                           "'--all' are set\n",
           .calls = {}},
          {.name = "rolling-restart of chosen instances, a value given twice sent twice",
           .args = Groups({"rolling-restart", "--id", "group-1", "--instance-ids", "mi-3,instance-3"}),
           .out_contains = "id: group-1\n",
           .calls = {{"InstanceGroupService/ListInstances", ""},
                     {"InstanceGroupService/RollingRestart",
                      R"({"instance_group_id":"group-1","managed_instance_ids":["mi-3","mi-3"]})"}}},
      });
  EXPECT_EQ(groups_->Instances("group-1")[0].id(), "mi-1-new");
}

// The instance ids are looked for among all managed instances, past the
// first page of a thousand.
TEST_F(ComputeInstanceGroupTest, ManagedInstancesPastTheFirstPage) {
  groups_->SeedInstances("group-1", tests::testcloud::ManagedInstances(1002));
  const std::vector<ExpectedCall> pages = {
      {"InstanceGroupService/ListInstances", R"({"instance_group_id":"group-1","page_size":"1000"})"},
      {"InstanceGroupService/ListInstances",
       R"({"instance_group_id":"group-1","page_size":"1000","page_token":"1000"})"}};
  auto stopped = RunCase(*cloud_, {.args = Groups({"stop-instances", "--id", "group-1", "--instance-ids",
                                                   "instance-1001", "--async"})});
  ASSERT_EQ(stopped.exit_code, 0) << stopped.err;
  auto stop = SentRequest<ig::StopInstancesRequest>(
      *cloud_, "/zarvok.cloud.compute.v1.instancegroup.InstanceGroupService/StopInstances");
  EXPECT_EQ(std::vector<std::string>(stop.managed_instance_ids().begin(), stop.managed_instance_ids().end()),
            std::vector<std::string>{"mi-1001"});
  RunCases(*cloud_,
           {
               {.name = "delete-instances of the last instance",
                .args = Groups({"delete-instances", "--id", "group-1", "--instance-ids", "mi-1002", "--async"}),
                .out_contains = "done: true",
                .calls = With(pages, {{"InstanceGroupService/DeleteInstances",
                                       R"({"instance_group_id":"group-1","managed_instance_ids":["mi-1002"]})"}})},
           });
  cloud_->ClearCalls();
  auto r = RunCase(*cloud_, {.args = Groups({"rolling-recreate", "web", "--all", "--async"})});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto recreate = SentRequest<ig::RollingRecreateRequest>(
      *cloud_, "/zarvok.cloud.compute.v1.instancegroup.InstanceGroupService/RollingRecreate");
  ASSERT_EQ(recreate.managed_instance_ids_size(), 1001) << "every instance of both pages, the deleted one gone";
  EXPECT_EQ(recreate.managed_instance_ids(0), "mi-1");
  EXPECT_EQ(recreate.managed_instance_ids(1000), "mi-1001");
}

TEST_F(ComputeInstanceGroupTest, LabelsMetadataAndAccessBindings) {
  RunCases(
      *cloud_,
      {
          {.name = "add-labels merges into the group's labels",
           .args = Groups({"add-labels", "--id", "group-1", "--labels", "tier=front", "--async"}),
           .out_contains = "done: true",
           .calls = {{"InstanceGroupService/Get", R"({"instance_group_id":"group-1"})"},
                     {"InstanceGroupService/Update", R"({"instance_group_id":"group-1","update_mask":"labels",)"
                                                     R"("labels":{"env":"prod","tier":"front"}})"}}},
          {.name = "remove-labels from what add-labels left",
           .args = Groups({"remove-labels", "--id", "group-1", "--labels", "env", "--async"}),
           .out_contains = "done: true",
           .calls = {{"InstanceGroupService/Get", ""},
                     {"InstanceGroupService/Update",
                      R"({"instance_group_id":"group-1","update_mask":"labels","labels":{"tier":"front"}})"}}},
          {.name = "add-metadata reads the full view and sends the template's whole metadata",
           .args = Groups({"add-metadata", "--id", "group-2", "--metadata", "c=3,a=0", "--async"}),
           .out_contains = "done: true",
           .calls = {{"InstanceGroupService/Get", R"({"instance_group_id":"group-2","view":"FULL"})"},
                     {"InstanceGroupService/Update",
                      R"({"instance_group_id":"group-2","update_mask":"instanceTemplate.metadata",)"
                      R"("instance_template":{"metadata":{"a":"0","b":"2","c":"3"}}})"}}},
          {.name = "add-metadata refuses a private key under ssh-keys before any call",
           .args = Groups({"add-metadata", "--id", "group-2", "--metadata",
                           "ssh-keys=u:-----BEGIN RSA PRIVATE KEY----- MIIEsecretbody -----END RSA PRIVATE KEY-----"}),
           .exit_code = 1,
           .err_contains = "--metadata entry 'ssh-keys' holds a private key, which would be readable on the group's "
                           "instances; give its public key instead\n",
           .calls = {},
           .secrets = {{"private key", "MIIEsecretbody"}}},
          {.name = "remove-metadata of keys from what add-metadata left",
           .args = Groups({"remove-metadata", "--id", "group-2", "--keys", "a", "--async"}),
           .out_contains = "done: true",
           .calls = {{"InstanceGroupService/Get", R"({"instance_group_id":"group-2","view":"FULL"})"},
                     {"InstanceGroupService/Update",
                      R"({"instance_group_id":"group-2","update_mask":"instanceTemplate.metadata",)"
                      R"("instance_template":{"metadata":{"b":"2","c":"3"}}})"}}},
          {.name = "remove-metadata --all reads nothing and clears it",
           .args = Groups({"remove-metadata", "--id", "group-2", "--all", "--async"}),
           .out_contains = "done: true",
           .calls = {{"InstanceGroupService/Update",
                      R"({"instance_group_id":"group-2","update_mask":"instanceTemplate.metadata",)"
                      R"("instance_template":{}})"}}},
          {.name = "set-access-bindings: the empty response prints nothing",
           .args = Groups({"set-access-bindings", "--id", "group-1", "--access-binding",
                           "role=viewer,subject=userAccount:user-1", "--yes"}),
           .out = "",
           .calls = {{"InstanceGroupService/SetAccessBindings",
                      R"({"resource_id":"group-1","access_bindings":[{"role_id":"viewer",)"
                      R"("subject":{"id":"user-1","type":"userAccount"}}]})"}}},
          {.name = "add-access-binding: nothing printed either",
           .args = Groups(
               {"add-access-binding", "--id", "group-1", "--role", "editor", "--subject", "serviceAccount:sa-1"}),
           .out = "",
           .check_calls = false},
          {.name = "list-access-bindings: one page of --limit",
           .args = Groups({"list-access-bindings", "--id", "group-1", "--limit", "5"}),
           .out = "+---------+----------------+------------+\n"
                  "| ROLE ID |  SUBJECT TYPE  | SUBJECT ID |\n"
                  "+---------+----------------+------------+\n"
                  "| viewer  | userAccount    | user-1     |\n"
                  "| editor  | serviceAccount | sa-1       |\n"
                  "+---------+----------------+------------+\n\n",
           .calls = {{"InstanceGroupService/ListAccessBindings", R"({"resource_id":"group-1","page_size":"5"})"}}},
      });
}

TEST(ComputeInstanceGroupHelpTest, Group) { ExpectHelp({{{"compute", "ig"}, "compute_instance-group"}}); }

}  // namespace
}  // namespace oru::testing
