/*
 * Builds the root command of the command line tool in two stages. CMD registers the output
 * encoders, fills in the root's texts and attaches the groups that the compiled-in edition lists,
 * filtered from one table. NewCommand then takes that root, ties it to one run's dependencies,
 * global flags and update-check hooks, and converts it into a node that gets the version flag. CMD
 * has to come first, since NewCommand only adds to a root that already has its groups. The
 * completion and command-tree runners point back at the root, so it must outlive them.
 */
#include "cli/pkg/public/cmd.h"

#include <fmt/format.h>

#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/cmdcommon/access_bindings_table.h"
#include "cli/pkg/logging/logging.h"
#include "cli/pkg/cmdtree/cmdtree.h"
#include "cli/pkg/components/update_checker.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/framework/global_params.h"
#include "cli/pkg/public/apploadbalancer/apploadbalancer.h"
#include "cli/pkg/public/audittrails/audittrails.h"
#include "cli/pkg/public/backup/backup.h"
#include "cli/pkg/public/capsentry/capsentry.h"
#include "cli/pkg/public/certificatemanager/certificatemanager.h"
#include "cli/pkg/public/cdn/cdn.h"
#include "cli/pkg/public/completion/completion.h"
#include "cli/pkg/public/components/components.h"
#include "cli/pkg/public/compute/compute.h"
#include "cli/pkg/public/config/config.h"
#include "cli/pkg/public/dataproc/dataproc.h"
#include "cli/pkg/public/config/init.h"
#include "cli/pkg/public/container/container.h"
#include "cli/pkg/public/dns/dns.h"
#include "cli/pkg/public/iam/iam.h"
#include "cli/pkg/public/internal/encoders/encoders.h"
#include "cli/pkg/public/iot/iot.h"
#include "cli/pkg/public/logging/logging.h"
#include "cli/pkg/public/serverless/serverless.h"
#include "cli/pkg/public/k8s/k8s.h"
#include "cli/pkg/public/kms/kms.h"
#include "cli/pkg/public/loadbalancer/loadbalancer.h"
#include "cli/pkg/public/loadtesting/loadtesting.h"
#include "cli/pkg/public/marketplace/marketplace.h"
#include "cli/pkg/public/mdb/clickhouse/clickhouse.h"
#include "cli/pkg/public/mdb/elasticsearch/elasticsearch.h"
#include "cli/pkg/public/mdb/greenplum/greenplum.h"
#include "cli/pkg/public/mdb/kafka/kafka.h"
#include "cli/pkg/public/mdb/mongodb/mongodb.h"
#include "cli/pkg/public/mdb/mysql/mysql.h"
#include "cli/pkg/public/mdb/opensearch/opensearch.h"
#include "cli/pkg/public/mdb/postgresql/postgresql.h"
#include "cli/pkg/public/mdb/redis/redis.h"
#include "cli/pkg/public/mdb/sqlserver/sqlserver.h"
#include "cli/pkg/public/zvdb/database.h"
#include "cli/pkg/public/operation/operation.h"
#include "cli/pkg/public/organizationmanager/organizationmanager.h"
#include "cli/pkg/public/resourcemanager/resourcemanager.h"
#include "cli/pkg/public/safebin/safebin.h"
#include "cli/pkg/public/storage/storage.h"
#include "cli/pkg/public/vdi/vdi.h"
#include "cli/pkg/public/version/version.h"
#include "cli/pkg/public/vpc/vpc.h"
#include "cli/pkg/public/webwarden/webwarden.h"
#include "cli/pkg/public/zedoradeduve/zedoradeduve.h"

namespace cli::public_ {

namespace {

using framework::Command;

// One slot of the root's list: a group's constructor and the editions that
// list it.
struct Group {
  // A std::function, so that the table can hold plain constructors beside lambdas that capture a
  // ready-made command.
  std::function<Command()> make;
  bool quenby;
  bool tarlen;
};

// Takes the root only to hand its address to two runners. The root's own list is still empty at
// this point, because the caller assigns it from the result, so the tree is complete only after
// this returns.
std::vector<Command> AvailableCommandList(Command* root) {
  Command completion{
      .use = "completion <SHELL> [--without-desc]",
      .short_help = "Output shell completion code",
      .args = pkg::cmdline::ExactArgs(1),
      .bind_runner = std::make_shared<completion::Completion>(root),
      .hidden = true,
  };
  // Built once as a local, then captured by value in the table below; copies of the command share
  // the one runner through its shared_ptr.
  Command command_tree{
      .use = "command-tree",
      .short_help = "Prints command tree.",
      .args = pkg::cmdline::NoArgs(),
      .bind_runner = std::make_shared<cmdtree::CmdTree>(root),
      .hidden = true,
  };
  // The groups in the order of the root's listing.
  const std::vector<Group> groups = {
      {iam::CMD, true, true},
      {resourcemanager::CMD, true, true},
      {compute::CMD, true, true},
      {vpc::CMD, true, true},
      {dns::CMD, true, false},
      {k8s::CMD, true, true},
      {zvdb::CMD, false, false},
      {kms::CMD, true, false},
      {cdn::CMD, false, false},
      {certificatemanager::CMD, true, false},
      {mdb::clickhouse::CMD, true, true},
      {mdb::mongodb::CMD, false, false},
      {mdb::mysql::CMD, true, true},
      {mdb::sqlserver::CMD, false, false},
      {mdb::postgresql::CMD, true, true},
      {mdb::greenplum::CMD, false, false},
      {mdb::redis::CMD, true, true},
      {mdb::elasticsearch::CMD, false, false},
      {mdb::opensearch::CMD, false, true},
      {mdb::kafka::CMD, true, false},
      {container::CMD, true, true},
      {loadbalancer::CMD, true, true},
      {zedoradeduve::CMD, true, false},
      {operation::CMD, true, true},
      {config::CMD, true, true},
      {config::InitCommand, true, true},
      {version::CMD, true, true},
      {components::CMD, true, true},
      {serverless::CMD, false, false},
      {iot::CMD, false, false},
      {dataproc::CMD, false, false},
      {apploadbalancer::CMD, true, true},
      {logging::CMD, true, false},
      {safebin::CMD, true, false},
      {organizationmanager::CMD, true, true},
      {[completion] { return completion; }, true, true},
      {[command_tree] { return command_tree; }, true, true},
      {vdi::CMD, false, false},
      {storage::CMD, true, true},
      {backup::CMD, true, false},
      {marketplace::CMD, true, true},
      {loadtesting::CMD, false, false},
      {audittrails::CMD, false, false},
      {capsentry::CMD, false, false},
      {webwarden::CMD, false, false},
  };
  const std::string edition = buildtype::kCompiledIn;
  // Two editions share one column of the table. With any edition other than these two and the one
  // below, both switches stay false and nothing is filtered out.
  bool quenby = edition == buildtype::kQuenby || edition == buildtype::kQuenbyPlk;
  bool tarlen = edition == buildtype::kTarlenAI;
  std::vector<Command> list;
  for (const auto& g : groups) {
    // A group is dropped only when the active edition's own column is false. For example, dns
    // {true, false} passes when quenby is set and is skipped when tarlen is set, while zvdb
    // {false, false} appears only when neither is set.
    if ((quenby && !g.quenby) || (tarlen && !g.tarlen)) continue;
    // The constructor runs after the filter, so a group left out is never built, and the table's
    // order is kept.
    list.push_back(g.make());
  }
  return list;
}

}  // namespace

// Each call builds a separate tree and repeats the registrations, so these must bear being run
// more than once in a process, as the sweep test does.
std::unique_ptr<Command> CMD() {
  internal::encoders::Register();
  cmdcommon::RegisterAccessBindingsTableEncoder();
  cli::logging::RegisterLogEntryTextEncoder();
  auto root = std::make_unique<Command>();
  const auto& params = buildtype::GetParams();
  root->use = params.BinName;
  root->short_help = fmt::format("{} Rudud CLI", params.Organization);
  root->long_help = fmt::format("Command line interface helps you interact with {} Rudud services", params.Organization);
  // The root lives on the heap, so the address given to the runners stays valid when the
  // unique_ptr is returned or moved.
  root->sub_commands = AvailableCommandList(root.get());
  root->version = version::Version();
  // Bash's type -t fails for a name the shell does not know, so this snippet returns early where
  // the helper _get_comp_words_by_ref is not loaded.
  root->bash_completion_function =
      "\nif ! type -t _get_comp_words_by_ref >/dev/null 2>/dev/null ; then\n    return\nfi\n";
  return root;
}

// Keeps the address of deps, not a copy, so deps must outlive the returned command. Ownership of
// the root passes in and back out unchanged.
std::unique_ptr<Command> NewCommand(const framework::Context& ctx, framework::Deps& deps,
                                    std::unique_ptr<Command> root) {
  root->deps = &deps;
  root->flag_binder = framework::BindGlobalFlags;
  root->register_flag_completion = framework::RegisterFlagCompletion;
  if (cli::components::UpdateCheckEnabled(deps.Interactive())) {
    // Both hooks capture the same shared checker, so PreRun and PostRun work on one object, which
    // lives as long as either hook does. With the check disabled, neither hook is set.
    auto checker = std::make_shared<cli::components::UpdateChecker>();
    root->persistent_pre_run = [checker](const framework::Context& c, Command* cmd, const framework::Args& args) {
      return checker->PreRun(c, cmd, args);
    };
    root->persistent_post_run = [checker](const framework::Context& c, Command* cmd, const framework::Args& args) {
      return checker->PostRun(c, cmd, args);
    };
  }
  // The conversion comes after the fields above are set, so that the node is made from a fully
  // prepared root.
  pkg::cmdline::Command* node = root->Node(ctx);
  // Static because the flag is bound to its address, which must stay valid after this function
  // returns; every root set up in the process shares it.
  static bool version_flag = false;
  // A version command is built here just to borrow its short help, which keeps the flag's
  // description the same as the command's.
  node->Flags().Bool(&version_flag, "version", "v", false, version::CMD().short_help);
  return root;
}

}  // namespace cli::public_
