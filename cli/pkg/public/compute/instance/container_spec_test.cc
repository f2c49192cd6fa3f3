#include "cli/pkg/public/compute/instance/container_spec.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "api/pkg/yamlutil/lookup.h"
#include "cli/pkg/framework/clierrors/clierrors.h"

namespace cli::public_::compute::instance {
namespace {

std::string Messages(const fendral::errors::Error& err) {
  std::string out;
  for (const auto& m : framework::clierrors::ExtractMessages(err)) out += m + "\n";
  return out;
}

std::string WriteTemp(const std::string& name, const std::string& text) {
  std::string path = ::testing::TempDir() + name;
  std::ofstream(path) << text;
  return path;
}

TEST(ContainerSpecTest, MarshalKeepsKeyOrderAndLeavesEmptyValuesOut) {
  ContainerSpec spec;
  spec.spec.containers.push_back({
      .name = "web",
      .image = "registry-1/web:1",
      .command = {"/bin/web"},
      .args = {"--port=80", "a,b"},
      .volumeMounts = {{.name = "cache", .mountPath = "/cache", .readOnly = true}, {.name = "data", .mountPath = "/d"}},
      .env = {{"A", "1"}, {"EMPTY", ""}},
      .securityContext = {.privileged = true},
      .stdin = true,
      .tty = true,
  });
  spec.spec.volumes.push_back({.name = "cache", .emptyDir = EmptyDirVolume{"Memory"}});
  spec.spec.volumes.push_back({.name = "data", .hostPath = HostPathVolume{"/srv"}});
  spec.spec.restartPolicy = "OnFailure";
  EXPECT_EQ(MarshalContainerSpec(spec),
            "spec:\n"
            "    containers:\n"
            "        - name: web\n"
            "          image: registry-1/web:1\n"
            "          command:\n"
            "            - /bin/web\n"
            "          args:\n"
            "            - --port=80\n"
            "            - a,b\n"
            "          volumeMounts:\n"
            "            - name: cache\n"
            "              mountPath: /cache\n"
            "              readOnly: true\n"
            "            - name: data\n"
            "              mountPath: /d\n"
            "          env:\n"
            "            - name: A\n"
            "              value: \"1\"\n"
            "            - name: EMPTY\n"
            "              value: \"\"\n"
            "          securityContext:\n"
            "            privileged: true\n"
            "          stdin: true\n"
            "          tty: true\n"
            "    volumes:\n"
            "        - name: cache\n"
            "          emptyDir:\n"
            "            medium: Memory\n"
            "        - name: data\n"
            "          hostPath:\n"
            "            path: /srv\n"
            "    restartPolicy: OnFailure\n");

  // Nothing but an image: no securityContext, switches or lists.
  ContainerSpec bare;
  bare.spec.containers.push_back({.image = "web"});
  EXPECT_EQ(MarshalContainerSpec(bare), "spec:\n    containers:\n        - image: web\n");
  EXPECT_EQ(MarshalContainerSpec(ContainerSpec{}), "spec:\n    containers: []\n");
}

TEST(ContainerSpecTest, ParseIsLenientAboutKeysButNotAboutKinds) {
  auto spec = ParseContainerSpec(
      "spec:\n"
      "  unknown: 1\n"
      "  containers:\n"
      "  - image: web\n"
      "    stdin: yes\n"
      "    tty: !!bool true\n"
      "    extra: {a: b}\n"
      "x-oru-disks:\n"
      "- device_name: d1\n"
      "  host_path: /mnt\n"
      "  partition: 2\n"
      "other: [1, 2]\n");
  ASSERT_TRUE(spec.ok()) << fendral::errors::TextOf(spec.error());
  ASSERT_EQ(spec->spec.containers.size(), 1u);
  EXPECT_EQ(spec->spec.containers[0].image, "web");
  EXPECT_TRUE(spec->spec.containers[0].stdin);
  EXPECT_TRUE(spec->spec.containers[0].tty);
  ASSERT_EQ(spec->x_oru_disks.size(), 1u);
  EXPECT_EQ(spec->x_oru_disks[0].partition, 2);
  EXPECT_TRUE(ParseContainerSpec("").ok());

  const std::pair<const char*, const char*> bad[] = {
      {"spec:\n- a\n", "line 2: spec must be a mapping"},
      {"spec:\n  containers: {}\n", "line 2: spec.containers must be a list"},
      {"spec:\n  containers:\n  - tty: sometimes\n", "line 3: tty must be a boolean"},
      {"- a\n", "line 1: the declaration must be a mapping"},
      // A binary value is text only where its bytes are UTF-8, and never a
      // boolean, as in request files.
      {"spec:\n  containers:\n  - image: !!binary /w==\n", "line 3: image must be a text of valid UTF-8"},
      {"spec:\n  containers:\n  - stdin: !!binary dHJ1ZQ==\n", "line 3: stdin must be a boolean"},
      // A switch is a YAML boolean and a number an integer: a quoted or
      // string-tagged text is neither, whatever its words.
      {"spec:\n  containers:\n  - stdin: \"true\"\n", "line 3: stdin must be a boolean"},
      {"spec:\n  containers:\n  - tty: 'yes'\n", "line 3: tty must be a boolean"},
      {"spec:\n  containers:\n  - securityContext: {privileged: !!str true}\n", "line 3: privileged must be a boolean"},
      {"x-oru-disks:\n- device_name: d1\n  partition: \"2\"\n", "line 3: partition must be an integer"},
      {"spec:\n  containers:\n  - <<: [x]\n    image: web\n",
       "invalid YAML at line 3, column 10: a merged value that is not a mapping"},
  };
  for (const auto& [yaml, want] : bad) {
    auto got = ParseContainerSpec(yaml);
    ASSERT_FALSE(got.ok()) << yaml;
    EXPECT_EQ(fendral::errors::TextOf(got.error()), want) << yaml;
  }
  EXPECT_FALSE(ParseContainerSpec("spec: [\n").ok());
}

// A declaration reads as YAML gives it: a merge key lends its mapping's keys
// where the mapping has none of its own, and a binary value gives its bytes.
TEST(ContainerSpecTest, MergeKeysAndBinaryValuesReadAsYAMLGivesThem) {
  auto spec = ParseContainerSpec(
      "base: &base\n"
      "  image: web\n"
      "  tty: true\n"
      "spec:\n"
      "  containers:\n"
      "  - <<: *base\n"
      "    name: c1\n"
      "    tty: false\n"
      "  - name: !!binary YzI=\n");
  ASSERT_TRUE(spec.ok()) << fendral::errors::TextOf(spec.error());
  ASSERT_EQ(spec->spec.containers.size(), 2u);
  EXPECT_EQ(spec->spec.containers[0].name, "c1");
  EXPECT_EQ(spec->spec.containers[0].image, "web");
  EXPECT_FALSE(spec->spec.containers[0].tty);
  EXPECT_EQ(spec->spec.containers[1].name, "c2");
  EXPECT_FALSE(ParseContainerSpec("spec:\n  containers:\n  - name: !!binary c2?\n").ok());
}

// Containers that each merge the end of a long chain of merges cost the
// chain once: each mapping's merges are resolved once for the declaration,
// whatever its readers ask of it.
TEST(ContainerSpecTest, ALongChainMergedByEveryContainerIsResolvedOnce) {
  constexpr int kLinks = 2000;
  std::string yaml = "chain:\n- &c0 {image: web, name: c}\n";
  for (int i = 1; i < kLinks; ++i) {
    yaml += "- &c" + std::to_string(i) + " {<<: *c" + std::to_string(i - 1) + ", name: c" + std::to_string(i) + "}\n";
  }
  yaml += "spec:\n  containers:\n";
  for (int i = 0; i < kLinks; ++i) yaml += "  - {<<: *c" + std::to_string(kLinks - 1) + "}\n";
  const size_t before = api::yamlutil::MergeSteps();
  auto spec = ParseContainerSpec(yaml);
  const size_t steps = api::yamlutil::MergeSteps() - before;
  ASSERT_TRUE(spec.ok()) << fendral::errors::TextOf(spec.error());
  ASSERT_EQ(spec->spec.containers.size(), static_cast<size_t>(kLinks));
  EXPECT_EQ(spec->spec.containers.back().image, "web");
  EXPECT_LE(steps, static_cast<size_t>(10 * kLinks));
}

// A key given twice, or lent by merge keys too, reads as in every other
// reader of YAML in the tool: the later of two that the mapping gives, its
// own over a merged one, the first mapping of a merged list over the next.
TEST(ContainerSpecTest, AKeyGivenTwiceReadsAsEveryReaderReadsIt) {
  const std::pair<const char*, const char*> cases[] = {
      {"spec:\n  containers:\n  - image: first\n    image: second\n", "second"},
      {"b: &b {image: merged}\nspec:\n  containers:\n  - image: own\n    <<: *b\n", "own"},
      {"a: &a {image: a}\nb: &b {image: b}\nspec:\n  containers:\n  - <<: [*a, *b]\n", "a"},
  };
  for (const auto& [yaml, image] : cases) {
    auto spec = ParseContainerSpec(yaml);
    ASSERT_TRUE(spec.ok()) << fendral::errors::TextOf(spec.error());
    ASSERT_EQ(spec->spec.containers.size(), 1u) << yaml;
    EXPECT_EQ(spec->spec.containers[0].image, image) << yaml;
  }
}

// A disk's partition reads as a request file's integer does, in every form
// YAML gives one (digits after a leading 0 octal), plain or tagged as one,
// and a float's form that stands for an integer exactly; a form YAML reads
// as no number, a text, a fraction or a number beyond 64 bits is refused.
TEST(ContainerSpecTest, APartitionReadsAsEveryReaderReadsAnInteger) {
  const std::pair<const char*, int64_t> read[] = {
      {"2", 2},      {"010", 8},   {"0o10", 8},           {"0x1", 1},        {"0x1F", 31},
      {"+1", 1},     {"-3", -3},   {"!!int 0x1", 1},      {"!!int 010", 8},  {"9223372036854775807", INT64_MAX},
      {"1e3", 1000}, {"2.0", 2},   {"!!float 1e1", 10},   {"-2.5e1", -25},
  };
  for (const auto& [value, want] : read) {
    auto spec = ParseContainerSpec(std::string("x-oru-disks:\n- device_name: d1\n  partition: ") + value + "\n");
    ASSERT_TRUE(spec.ok()) << value << ": " << fendral::errors::TextOf(spec.error());
    ASSERT_EQ(spec->x_oru_disks.size(), 1u);
    EXPECT_EQ(spec->x_oru_disks[0].partition, want) << value;
  }
  for (const char* value : {"'1'", "!!str 1", "1.5", "1e-3", ".inf", "1_000", "0b1", "-0x1", "08",
                            "9223372036854775808", "9.3e18", "!!int x"}) {
    auto spec = ParseContainerSpec(std::string("x-oru-disks:\n- device_name: d1\n  partition: ") + value + "\n");
    ASSERT_FALSE(spec.ok()) << value;
    EXPECT_EQ(fendral::errors::TextOf(spec.error()), "line 3: partition must be an integer") << value;
  }
}

TEST(ContainerSpecTest, RestartPolicy) {
  ContainerRestartPolicyHelper helper;
  const std::pair<const char*, const char*> cases[] = {
      {"always", "Always"},        {"NEVER", "Never"},      {"onfailure", "OnFailure"}, {"OnFailure", "OnFailure"},
      {"ON-FAILURE", "OnFailure"}, {"on_failure", nullptr}, {"sometimes", nullptr},     {"", nullptr},
  };
  for (const auto& [value, want] : cases) {
    auto got = helper.Parse(value);
    EXPECT_EQ(got.has_value(), want != nullptr) << value;
    if (want != nullptr && got) EXPECT_EQ(*got, want);
    bool valid = want != nullptr || std::string(value).empty();
    EXPECT_EQ(helper.Validate(value) == nullptr, valid) << value;
  }
  EXPECT_EQ(Messages(helper.Validate("sometimes")), "invalid value, must be one of: Always, Never, OnFailure.\n");
}

TEST(ContainerSpecTest, EnvironmentFileThenFlagsSortedByName) {
  std::string path = WriteTemp("env-ok", "\n# comment\nC=x=y\r\n  B=\nA=1\nA=0\n");
  auto env = ParseContainerEnv({{"A", "2"}, {"9-not-checked", "z"}}, path);
  ASSERT_TRUE(env.ok()) << fendral::errors::TextOf(env.error());
  std::vector<std::pair<std::string, std::string>> got;
  for (const auto& e : *env) got.emplace_back(e.name, e.value);
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                     {"9-not-checked", "z"}, {"A", "2"}, {"B", ""}, {"C", "x=y"}}));

  const std::string prefix = "unable to parse environment variables from file '";
  const std::pair<const char*, const char*> bad[] = {
      {"1A=x\n",
       "' due to an error: wrong key '1A', should contain characters between a-z or A-Z, digits or "
       "underscore.\n"},
      {"A-B=x\n",
       "' due to an error: wrong key 'A-B', should contain characters between a-z or A-Z, digits or "
       "underscore.\n"},
      // A line in the wrong form may be a secret whose "=" is missing.
      {"A=1\n DB_PASSWORD SEKRIT \n",
       "' due to an error: wrong line '*** hidden ***', should be in format KEY=VALUE.\n"},
      // The declaration's texts are UTF-8: a line that is not is refused
      // before its key or its "=" is looked at.
      {"# \xff\n\nA=v\xff\n", "' due to an error: line 3 is not valid UTF-8\n"},
      {"\xff=v\n", "' due to an error: line 1 is not valid UTF-8\n"},
  };
  for (const auto& [text, tail] : bad) {
    std::string file = WriteTemp("env-bad", text);
    auto got = ParseContainerEnv({}, file);
    ASSERT_FALSE(got.ok()) << text;
    EXPECT_EQ(Messages(got.error()), prefix + file + tail);
  }
  auto missing = ParseContainerEnv({}, "/nonexistent/env");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(Messages(missing.error()),
            prefix +
                "/nonexistent/env' due to an error: cannot open /nonexistent/env: no such file or directory\n"
                "cannot open /nonexistent/env: no such file or directory\n");
}

}  // namespace
}  // namespace cli::public_::compute::instance
