// Runs of the whole command tree in-process against the test cloud, for
// sweeps that give every command of the tree a command line of their own:
// the commands that run, the arguments they need at least, a cloud holding
// what most commands look for, and the objects a refused run names.
//
//   CommandTreeCloud tree;                       // a folder, a subnet, images
//   for (const Args& path : TreeLeaves(*CMD(), kShards, shard)) { ...
//     TreeRun run = tree.Run(path, args);       // the error and the calls
//     if (tree.MakeNamed(run.calls, run.error)) ...  // runs again with them made
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cli/pkg/framework/command.h"
#include "sdk/sdk.h"
#include "tests/testcloud/test_cloud.h"

namespace oru::testing {

using TreePath = std::vector<std::string>;

// The paths ("oru", group, ..., command) of the commands of `root` that run,
// in the groups of shard `shard` of `shards` (by the groups' order), the
// released ones only. Left out: the profile set-up, which asks its questions
// and dials the endpoint it is given until its own timeout, and the
// components and docker's credential helper, which change the installation
// beside the running program (here the test's own); none of them fills a
// request with a flag.
std::vector<TreePath> TreeLeaves(cli::framework::Command& root, int shards, int shard);

// The smallest number of positional arguments the command takes, up to 3.
size_t PositionalCount(const cli::framework::Command& cmd);

// The flags the command binds of its own (not those of its parents).
void BindOwnFlags(cli::framework::Command& cmd, pkg::cmdline::FlagSet& bound);

// What one run of a command line ended with.
struct TreeRun {
  fendral::errors::Error err;
  std::string error;  // its text, empty on success
  std::vector<tests::testcloud::RecordedCall> calls;
  // The tree it ran in, converted; its run's deps are gone.
  std::unique_ptr<cli::framework::Command> root;
};

// A test cloud holding a folder (folder-1 of cloud-1 of organization-1), a
// subnet and the images new instances boot from; runs are made with a
// profile of that folder, in a directory of their own that is also their
// home, from the test's set-up until it ends.
class CommandTreeCloud {
 public:
  // With `one_per_text`, MakeNamed makes one object for a text that a run
  // looks up both by id and by name (a positional argument), found by one of
  // them only, so that the lookup is not ambiguous.
  explicit CommandTreeCloud(bool one_per_text = false);
  ~CommandTreeCloud();
  CommandTreeCloud(const CommandTreeCloud&) = delete;
  CommandTreeCloud& operator=(const CommandTreeCloud&) = delete;

  // Runs `args` (the command's words first) in a fresh tree, stopped after
  // three seconds (a command that waits for what the cloud never finishes).
  TreeRun Run(const std::vector<std::string>& args);

  // Makes the objects a refused run named and the cloud lacked, each in the
  // service of the call that named it: what a Get names by its id, a List by
  // the name of its filter, and any call by an id that the error repeats.
  // Whether it made any.
  bool MakeNamed(const std::vector<tests::testcloud::RecordedCall>& calls, const std::string& error);
  // Removes what MakeNamed made and what the runs stored (the objects their
  // creates made), for a command line of its own; the seeded objects stay.
  void ForgetMade();

  tests::testcloud::TestCloud& cloud() { return *cloud_; }

 private:
  std::unique_ptr<tests::testcloud::TestCloud> cloud_;
  std::shared_ptr<sdk::SDK> sdk_;
  std::string dir_;
  std::string cwd_;
  std::string home_;
  bool had_home_ = false;
  bool one_per_text_ = false;
  std::set<std::string> made_;
  // The services the runs called, and the seeded objects ("service/id").
  std::set<std::string> called_;
  std::set<std::string> seeds_;
};

}  // namespace oru::testing
