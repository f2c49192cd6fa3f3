/*
 * Checks the kubeconfig update in memory, with no disk access and no kubectl. Most tests parse a
 * YAML text, run UpdateKubeConfig on the tree and compare either the emitted text or what a second
 * parse reads back from it. The tests cover entries that must survive, lists and names that arrive
 * through YAML merges, aliases that must stay shared, context naming and refusals, and values full
 * of YAML syntax. The last one covers the parsing of version parts on its own.
 */
#include "cli/pkg/public/k8s/k8scommon/get_credentials.h"

#include <gtest/gtest.h>

#include "api/pkg/yamlutil/lookup.h"
#include "api/pkg/yamlutil/parse.h"
#include "pkg/strutil/quote.h"

namespace cli::public_::k8s::k8scommon {
namespace {

// The kubeconfig text after the update of `text`, or the error.
std::string Updated(const std::string& text, UpdateKubeConfigOpts opts) {
  // The tree lives in this function and opts is a copy, so a case can be run again from the same
  // text. The fields set below override whatever the case gave; cases choose only the cluster, the
  // endpoint switches, the context name and force. On success the first line is the context's name
  // and the rest is YAML; a failure is one text that starts with "parse: " or "error: ".
  auto doc = api::yamlutil::ParseYAML(text);
  if (!doc.ok()) return "parse: " + fendral::errors::TextOf(doc.error());
  opts.config = &*doc;
  opts.binName = "oru";
  opts.profile = "p1";
  opts.path = "/k";
  opts.executable = "/opt/oru";
  auto context = UpdateKubeConfig(opts);
  if (!context.ok()) return "error: " + fendral::errors::TextOf(context.error());
  return *context + "\n" + api::yamlutil::EmitYAML(*doc, {.indent = 2});
}

// There is no internal endpoint here, which the empty endpoint case relies on. The certificate
// "CA" appears in the output in base64, as Q0E=.
const Cluster kCluster{.ID = "c1", .Name = "alpha", .ExternalV4Endpoint = "https://e", .ClusterCaCertificate = "CA"};

// The old user has the name the update uses, so its entry is replaced where it stands and its
// token gives way to exec. The lists that were missing are appended after the existing keys, and
// apiVersion is not added to a kubeconfig that already has content.
TEST(UpdateKubeConfigTest, KeepsWhatItDoesNotTouch) {
  // JSON is read too; plain scalars stay plain, quoted ones strings (the key
  // "n" stays quoted: bare, it would read back as a switch).
  EXPECT_EQ(Updated(R"({"kind": "Config", "x": {"n": 1, "s": "1", "b": true, "q": "yes", "z": null}, )"
                    R"("users": [{"name": "oru-managed-k8s-c1", "user": {"token": "old"}}]})",
                    {.cluster = kCluster, .external = true}),
            "oru-alpha\n"
            "kind: Config\n"
            "x:\n  \"n\": 1\n  s: \"1\"\n  b: true\n  q: \"yes\"\n  z: null\n"
            "users:\n  - name: oru-managed-k8s-c1\n    user:\n      exec:\n"
            "        apiVersion: client.authentication.k8s.io/v1beta1\n        command: /opt/oru\n"
            "        args:\n          - k8s\n          - create-token\n          - --profile=p1\n"
            "clusters:\n  - name: oru-managed-k8s-c1\n    cluster:\n      server: https://e\n"
            "      certificate-authority-data: Q0E=\n"
            "contexts:\n  - name: oru-alpha\n    context:\n      cluster: oru-managed-k8s-c1\n"
            "      user: oru-managed-k8s-c1\n"
            "current-context: oru-alpha\n");
}

// A list a merge key lends the kubeconfig keeps its entries beside the one
// added, read back as every reader of YAML reads the file; an entry named
// through a merge is the one replaced.
TEST(UpdateKubeConfigTest, WhatAMergeBroughtIsKept) {
  // In the second row both b and c offer clusters; the earlier mapping in a merge list wins, so c1
  // must not appear. In the third a null list counts as an empty one. In the last the existing
  // entry gets its name only through the merge, and a single name in the result shows that it was
  // replaced and not joined by a twin.
  struct Row {
    const char* name;
    std::string text;
    std::vector<std::string> clusters;  // the names the clusters read back with
  } rows[] = {
      {"a mapping merged", "<<: {clusters: [{name: other, cluster: {server: s}}]}\n", {"other", "oru-managed-k8s-c1"}},
      {"a list of mappings merged, the first lending",
       "b: &b {clusters: [{name: b1}]}\nc: &c {clusters: [{name: c1}]}\n<<: [*b, *c]\n",
       {"b1", "oru-managed-k8s-c1"}},
      {"a null list merged", "<<: {clusters: ~}\n", {"oru-managed-k8s-c1"}},
      {"an entry's name merged",
       "n: &n {name: oru-managed-k8s-c1}\nclusters: [{<<: *n, cluster: {server: old}}]\n",
       {"oru-managed-k8s-c1"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string out = Updated(row.text, {.cluster = kCluster, .external = true});
    // Drops the context name line before parsing. If the text has no newline, npos + 1 wraps to 0
    // and the whole text is parsed; the comparison below then fails and prints it.
    auto back = api::yamlutil::ParseYAML(out.substr(out.find('\n') + 1));
    ASSERT_TRUE(back.ok()) << out;
    std::vector<std::string> names;
    // Collects every value found under the key, so a second list or a second name left behind
    // would show up as an extra element.
    for (const api::yamlutil::Node* clusters : api::yamlutil::ValuesOf(*back, "clusters")) {
      for (const api::yamlutil::Node& entry : clusters->content()) {
        for (const api::yamlutil::Node* name : api::yamlutil::ValuesOf(entry, "name")) names.push_back(name->value());
      }
    }
    EXPECT_EQ(names, row.clusters) << out;
  }
}

// The entries of a list are read for their names as they are: an alias
// among them still shares the node its anchor names after the update.
TEST(UpdateKubeConfigTest, ReadsEntriesWithoutCopyingThem) {
  auto doc = api::yamlutil::ParseYAML("shared: &u {name: u1, user: {token: t}}\nusers: [*u, *u]\n");
  ASSERT_TRUE(doc.ok());
  ASSERT_TRUE(UpdateKubeConfig({.config = &*doc,
                                .cluster = kCluster,
                                .external = true,
                                .profile = "p1",
                                .path = "/k",
                                .binName = "oru",
                                .executable = "/opt/oru"})
                  .ok());
  // Two aliases of u1 plus the added user make three; entries that share a name with each other
  // but not with the update are left alone. The size is asserted first because the lines below
  // index into the list.
  const std::vector<api::yamlutil::Node>& users = doc->Find("users")->content();
  ASSERT_EQ(users.size(), 3u);
  // Addresses are compared, not values: a copied entry would have equal content at another
  // address.
  EXPECT_EQ(&users[0].content(), &doc->Find("shared")->content());
  EXPECT_EQ(&users[1].content(), &doc->Find("shared")->content());
}

TEST(UpdateKubeConfigTest, NamesAndErrors) {
  // The namespace follows the cluster key, so if a forced update kept it in place it would come
  // before user and break the prefix that the last case expects.
  const std::string with_context = "contexts:\n- name: oru-alpha\n  context: {cluster: x, namespace: ns}\n";
  // An endpoint that was asked for but is empty is an error even when the other one is set. A
  // cluster without a name, like c2, gets a context named after its ID, and a requested context
  // name wins over both.
  struct Case {
    std::string text;
    UpdateKubeConfigOpts opts;
    std::string want_prefix;
  } cases[] = {
      {"", {.cluster = kCluster, .internal = true}, "error: cluster has empty endpoint"},
      {"", {.cluster = {.ID = "c1", .InternalV4Endpoint = "https://i"}, .internal = true},
       "error: cluster doesn't have certificate"},
      {"", {.cluster = {.ID = "c2", .ExternalV4Endpoint = "https://e", .ClusterCaCertificate = "CA"}, .external = true},
       "oru-managed-k8s-c2\napiVersion: v1\nkind: Config\n"},
      {"", {.cluster = kCluster, .external = true, .contextName = "mine"}, "mine\n"},
      {with_context, {.cluster = kCluster, .external = true},
       "error: Context with name 'oru-alpha' already exists in kubeconfig '/k'. You may call this command with "
       "'--force' flag to overwrite existing context or remove manually it using 'kubectl config unset "
       "contexts.oru-alpha'"},
      // The hint names the context as it is.
      {"contexts:\n- name: it's mine\n  context: {cluster: x}\n",
       {.cluster = kCluster, .external = true, .contextName = "it's mine"},
       "error: Context with name 'it's mine' already exists in kubeconfig '/k'. You may call this command with "
       "'--force' flag to overwrite existing context or remove manually it using 'kubectl config unset "
       "contexts.it's mine'"},
      {with_context, {.cluster = kCluster, .external = true, .force = true},
       "oru-alpha\ncontexts:\n  - name: oru-alpha\n    context:\n      cluster: oru-managed-k8s-c1\n"
       "      user: oru-managed-k8s-c1\n"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.want_prefix);
    EXPECT_TRUE(Updated(c.text, c.opts).starts_with(c.want_prefix)) << Updated(c.text, c.opts);
  }
}

// What the cloud and the profile name go into the kubeconfig through its
// YAML writer: each value reads back as it was, and none adds or changes an
// entry of its own.
TEST(UpdateKubeConfigTest, HostileValuesReadBackUnchanged) {
  using api::yamlutil::Node;
  // Covers a newline that would start a new key, YAML indicators, words and numbers that would
  // read back as another type, outer spaces, control characters and document markers.
  const std::vector<std::string> hostile = {
      "x\ncurrent-context: other", "a: b", "- item", "#c", "&anchor", "*alias", "!tag", "{a: 1}", "[1]",
      "'q'", "\"q\"", "yes", "null", "~", "0x10", " lead", "trail ", "%dir", "@at", "`tick", "x #y", "\t\x1b[31m",
      "--- ", "... ", "\xc3\xa9\xe2\x80\xa8",
  };
  // Gives a placeholder for a missing key, so that chained lookups fail an expectation instead of
  // dereferencing null. It is static because a reference to it is returned.
  auto at = [](const Node& n, std::string_view key) -> const Node& {
    static const Node missing = Node::String("<missing>");
    const Node* found = n.Find(key);
    return found ? *found : missing;
  };
  for (const std::string& v : hostile) {
    SCOPED_TRACE(pkg::strutil::Quote(v));
    // A null tree is treated as an empty kubeconfig, hence apiVersion and kind at the head of the
    // expected keys.
    Node doc = Node::Null();
    auto context = UpdateKubeConfig({.config = &doc,
                                     .cluster = {.ID = v, .Name = v, .ExternalV4Endpoint = v, .ClusterCaCertificate = v},
                                     .external = true,
                                     .profile = v,
                                     .path = "/k",
                                     .binName = "oru",
                                     .executable = v});
    ASSERT_TRUE(context.ok());
    auto back = api::yamlutil::ParseYAML(api::yamlutil::EmitYAML(doc, {.indent = 2}));
    ASSERT_TRUE(back.ok()) << api::yamlutil::EmitYAML(doc, {.indent = 2});
    std::vector<std::string> keys;
    // A mapping's content alternates key and value, so a step of two visits the keys alone. A
    // value that broke out of its scalar would add a key here.
    for (size_t i = 0; i < back->content().size(); i += 2) keys.push_back(back->content()[i].value());
    EXPECT_EQ(keys, (std::vector<std::string>{"apiVersion", "kind", "clusters", "users", "contexts", "current-context"}));
    const Node& cluster = at(*back, "clusters").content().at(0);
    EXPECT_EQ(at(cluster, "name").value(), "oru-managed-k8s-" + v);
    EXPECT_EQ(at(at(cluster, "cluster"), "server").value(), v);
    const Node& exec = at(at(at(*back, "users").content().at(0), "user"), "exec");
    EXPECT_EQ(at(exec, "command").value(), v);
    // Index 2 is the profile argument, after k8s and create-token.
    EXPECT_EQ(at(exec, "args").content().at(2).value(), "--profile=" + v);
    EXPECT_EQ(at(at(*back, "contexts").content().at(0), "name").value(), "oru-" + v);
    EXPECT_EQ(at(*back, "current-context").value(), "oru-" + v);
  }
}

TEST(KubectlVersionTest, PlainDecimalsOnly) {
  // A leading zero does not mean octal: "011" is 11, not 9. Signs and trailing spaces make the
  // text not wholly digits, and the last value does not fit an int.
  for (auto [text, want] : {std::pair{"11", 11}, {"011", 11}, {"32+", 0}, {"+1", 0}, {"-1", 0}, {"", 0},
                            {"1 ", 0}, {"99999999999", 0}}) {
    EXPECT_EQ(VersionNumber(text), want) << text;
  }
}

}  // namespace
}  // namespace cli::public_::k8s::k8scommon
