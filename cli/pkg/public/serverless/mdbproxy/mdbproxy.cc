// serverless mdbproxy: proxies as resource-command rows, one create and one
// update per target engine.
#include "cli/pkg/public/serverless/mdbproxy/mdbproxy.h"

#include "cli/pkg/cmdcommon/descriptions/folder_kind.h"
#include "cli/pkg/cmdcommon/labels.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/flags/binding.h"
#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/resolver/combinators.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "cli/pkg/resourcecmd/pieces.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "sdk/sdkresolvers/name_kinds.h"
#include "zarvok/cloud/serverless/mdbproxy/v1/proxy.pb.h"

namespace cli::public_::serverless::mdbproxy {

namespace {

namespace gp = google::protobuf;
namespace rc = resourcecmd;
using fendral::errors::Error;
using framework::Command;
using ::zarvok::cloud::serverless::mdbproxy::v1::Proxy;

// The description of a proxy that the commands here share, from get and list to the creates and
// updates. It is built once and never destroyed, since the runners receive it by reference and use
// it long after the command tree is built.
const rc::Kind& ProxyKind() {
  static const rc::Kind* const kKind = new rc::Kind{
      .description = &MdbproxyDescription(),
      .service = "zarvok.cloud.serverless.mdbproxy.v1.ProxyService",
      .id_field = "proxy_id",
      .resource = "zarvok.cloud.serverless.mdbproxy.v1.Proxy",
  };
  return *kKind;
}

// Both engines pass the same kind word, "cluster", so each create offers --cluster-id and
// --cluster-name; only the usage texts and the two resolvers differ. That is why CreateFor can
// list those flag names without asking which engine it has.
resolver::Description ClusterDescription(std::string engine, resolver::NameResolverConstructor by_name,
                                         resolver::IDResolverConstructor by_id) {
  return cmdcommon::descriptions::FolderKindDescription("cluster", "Cluster name for " + engine + ".",
                                                        "Cluster identifier for " + engine + ".", std::move(by_name),
                                                        by_id);
}

// Takes no arguments and returns a reference so that its address fits Engine::cluster. The object
// is never destroyed, which keeps that reference valid for the whole run.
const resolver::Description& postgresClusterDescription() {
  static const resolver::Description* const kDesc = new resolver::Description(ClusterDescription(
      "PostgreSQL", sdk::sdkresolvers::PostgreSQLClusterResolver, resolver::PostgreSQLClusterArgResolver));
  return *kDesc;
}

const resolver::Description& clickhouseClusterDescription() {
  static const resolver::Description* const kDesc = new resolver::Description(ClusterDescription(
      "Clickhouse", sdk::sdkresolvers::ClickhouseClusterResolver, resolver::ClickhouseClusterArgResolver));
  return *kDesc;
}

// One target engine: its words in the usages and its member of the
// target's oneof.
struct Engine {
  // Also the word typed after create or update, and the value CreateFor compares to pick its short
  // help; changing it here alone would switch the postgres help to the clickhouse one.
  std::string use;     // "postgresql"
  std::string word;    // "PostgreSQL"
  // A dotted path that is extended by plain concatenation: with ".user" it becomes
  // "target.postgresql.user". It has to match the field names of the request messages, which the
  // compiler does not check.
  std::string member;  // "target.postgresql"
  // A function and not the description itself, so that the description is built on first use. The
  // engines below are globals, and building it along with them would depend on the order in which
  // globals of different source files are initialized.
  const resolver::Description& (*cluster)();
};

// ClusterTarget keeps a reference to the engine it is given, so these objects must outlive the
// commands; as globals they do.
const Engine kPostgreSQL{"postgresql", "PostgreSQL", "target.postgresql", postgresClusterDescription};
const Engine kClickhouse{"clickhouse", "Clickhouse", "target.clickhouse", clickhouseClusterDescription};

// The cluster a create targets, bound among the rows, and the three flags
// every create must be given, checked before anything else.
class ClusterTarget : public rc::Extra {
 public:
  explicit ClusterTarget(const Engine& engine) : engine_(engine) {}

  // Keeps the flag set for Before and creates cluster_ for Apply, so it has to run ahead of both.
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    flags::CommandLineFlags flags(fs);
    cluster_ = engine_.cluster().BindFlag(flags);
  }

  // Goes through the names in order and stops at the first one missing: with only --user given,
  // the error is about password. The names repeat those of the rows in CreateFor, and renaming a
  // row there means renaming it here.
  Error Before() override {
    for (const char* name : {"user", "password", "database"}) {
      ORU_RETURN_IF_ERROR(flags::FlagMustBeChanged(*fs_, name));
    }
    return nullptr;
  }

  Error Apply(const framework::Context& ctx, framework::Deps&, sdk::SDK& sdk, const config::Config& config,
              gp::Message& request) override {
    // Must precede ID(): when the cluster is given by name, its id is known only after this
    // lookup. An error leaves the request's cluster id unset.
    ORU_RETURN_IF_ERROR(resolver::ResolveOne(ctx, sdk, cluster_->Resolver(config)));
    // Writes into the same member of the oneof as the user, password and database rows, so the
    // values add up in one message. Setting a different member would clear what those rows had
    // written.
    rc::pieces::SetString(request, engine_.member + ".cluster_id", cluster_->ID());
    return nullptr;
  }

  // Has to name the very field that Apply sets; both build it from engine_.member, so a new engine
  // needs no change here.
  std::vector<std::string> Paths() const override { return {engine_.member + ".cluster_id"}; }

 private:
  // A reference, not a copy: constructing this class with a temporary Engine would leave it
  // dangling.
  const Engine& engine_;
  pkg::cmdline::FlagSet* fs_ = nullptr;
  std::shared_ptr<resolver::Flag> cluster_;
};

// Run from the callback in Command, ahead of building the subcommands, so the table exists before
// any of them prints a proxy.
void RegisterProxyTable() {
  encoder::MustRegisterTableEncoder<Proxy>({
      {"ID", [](const Proxy& p) { return p.id(); }},
      {"NAME", [](const Proxy& p) { return p.name(); }},
      {"FOLDER ID", [](const Proxy& p) { return p.folder_id(); }},
      {"CLUSTER ID",
       [](const Proxy& p) {
         // Asks which member is set before reading it, since reading an unset one yields an empty
         // default message and no error. A proxy with neither target gets an empty cell. All three
         // returns must deduce std::string, hence the explicit std::string() instead of "".
         if (p.target().has_clickhouse()) return p.target().clickhouse().cluster_id();
         if (p.target().has_postgresql()) return p.target().postgresql().cluster_id();
         return std::string();
       }},
  });
}

// Rows carry a path where the value lies inside the engine's member: for postgresql, --database
// goes to target.postgresql.db. The cluster is not a row, because it may need a lookup;
// ClusterTarget binds its two flags, and the order list at the end names them beside the rows'
// flags.
Command CreateFor(const Engine& e) {
  return Command{
      .use = e.use + " <PROXY-NAME> [Flags...] [Global Flags...]",
      .short_help = e.use == "postgresql" ? "Create postgres proxy" : "Create clickhouse proxy",
      .args = pkg::cmdline::MaximumNArgs(1),
      .bind_runner = rc::InOrder(
          rc::Create(
              ProxyKind(),
              {.name_usage = "Proxy name.",
               .scope = {rc::ScopeSource::kFolder, "folder_id"},
               .fields = {{.flag = "description", .usage = "Proxy description."},
                          {.flag = "labels", .type = rc::ValueType::kStringMap, .usage = cmdcommon::kLabelsUsage},
                          {.flag = "user", .usage = e.word + " user.", .path = e.member + ".user"},
                          {.flag = "password",
                           .usage = e.word + " password.",
                           .path = e.member + ".password",
                           .secret = true},
                          {.flag = "database", .usage = e.word + " database name.", .path = e.member + ".db"}},
               .extras = {std::make_shared<ClusterTarget>(e)}}),
          {"name", "description", "labels", "cluster-id", "cluster-name"}),
  };
}

// The target of an update always carries the engine's member, its three
// values empty unless given; the mask says which of them change.
Command UpdateFor(const Engine& e) {
  // Copied because the prepare function below runs only when the command does; capturing the
  // string by value frees it from the lifetime of e.
  const std::string member = e.member;
  return Command{
      .use = e.use + " <PROXY-NAME>|<PROXY-ID> [Flags...] [Global Flags...]",
      .short_help = "Update the specified proxy",
      .args = pkg::cmdline::MaximumNArgs(4),
      .bind_runner = rc::InOrder(
                         rc::Update(
                             ProxyKind(),
                             {.fields =
                                  {{.flag = "new-name", .usage = "New proxy name.", .path = "name"},
                                   {.flag = "description", .usage = "Proxy description."},
                                   {.flag = "labels",
                                    .type = rc::ValueType::kStringMap,
                                    .usage = "A list of label KEY=VALUE pairs."},
                                   {.flag = "new-database", .usage = e.word + " database.", .path = member + ".db"},
                                   {.flag = "new-password",
                                    .usage = e.word + " password.",
                                    .path = member + ".password",
                                    .secret = true},
                                   {.flag = "new-user", .usage = e.word + " user.", .path = member + ".user"}},
                              .prepare =
                                  [member](gp::Message& request, const config::Config&, framework::Deps&) {
                                    // ParentOf is called for its effect of creating the messages
                                    // on the way to the field; the field it reports goes unused.
                                    // With only --description given, the request still holds an
                                    // empty target.postgresql, and with --new-user u the same
                                    // message holds just the user. The returned Error() means
                                    // success.
                                    const gp::FieldDescriptor* field = nullptr;
                                    rc::pieces::ParentOf(request, member + ".db", &field);
                                    return Error();
                                  }}),
                         {"new-name", "description", "labels"}),
  };
}

}  // namespace

// Outside the unnamed namespace because the header declares it, while ProxyKind above already uses
// it. Built on first use and never destroyed, so ProxyKind can keep its address.
const resolver::Description& MdbproxyDescription() {
  static const resolver::Description* const kDesc =
      new resolver::Description(cmdcommon::descriptions::FolderKindDescription(
          "mdbproxy", "Proxy name.", "Proxy id.", sdk::sdkresolvers::MDBProxyResolver, resolver::MDBProxyArgResolver));
  return *kDesc;
}

// Only the name and help text are set here; everything below mdbproxy is built when
// make_sub_commands is called. The type is written in full because Command at this point also
// names this very function.
framework::Command Command() {
  return framework::Command{
      .use = "mdbproxy",
      .short_help = "Manage proxies",
      .make_sub_commands =
          [] {
            RegisterProxyTable();
            const rc::Kind& kind = ProxyKind();
            // words.many goes to get and delete, which set no argument limit of their own here,
            // and words.one to the commands that take at most one proxy: the two label commands
            // and list-operations.
            const rc::UseWords words = rc::NameOrID("PROXY");
            const std::string many = words.many + " [Flags...] [Global Flags...]";
            // update and create run nothing themselves: they are groups with one subcommand per
            // engine, as in "create postgresql". A new engine needs an Engine object and an entry
            // in both groups. The two label commands share one runner, where true adds and false
            // removes.
            return std::vector<framework::Command>{
                framework::Command{
                    .use = "get " + many,
                    .aliases = {"describe", "show"},
                    .short_help = "Show information about the specified proxy",
                    .bind_runner = rc::Get(kind),
                },
                rc::ListLeaf("List proxies",
                             rc::List(kind, {.items_field = "proxies", .scope = {rc::ScopeSource::kFolder, "folder_id"}}),
                             rc::kAllFlags, pkg::cmdline::MaximumNArgs(0)),
                framework::Command{
                    .use = "update",
                    .short_help = "Update the specified proxy",
                    .sub_commands = {UpdateFor(kPostgreSQL), UpdateFor(kClickhouse)},
                },
                framework::Command{
                    .use = "add-labels " + words.one +
                           " --labels KEY=VALUE[,KEY=VALUE...] [Flags...] [Global Flags...]",
                    .short_help = "Add labels to specified proxy",
                    .args = pkg::cmdline::MaximumNArgs(1),
                    .bind_runner = rc::Labels(kind, true),
                },
                framework::Command{
                    .use = "remove-labels " + words.one + " --labels KEY,[KEY...] [Flags...] [Global Flags...]",
                    .short_help = "Remove labels from specified proxy",
                    .args = pkg::cmdline::MaximumNArgs(1),
                    .bind_runner = rc::Labels(kind, false),
                },
                framework::Command{
                    .use = "delete " + many,
                    .short_help = "Delete the specified proxy",
                    .bind_runner = rc::Delete(kind),
                },
                framework::Command{
                    .use = "list-operations " + words.one + " [Flags...] [Global Flags...]",
                    .short_help = "Show history of the tag for the specified proxy",
                    .args = pkg::cmdline::MaximumNArgs(1),
                    .bind_runner = rc::ListOperations(kind, "", rc::Paging::kOnePage),
                },
                framework::Command{
                    .use = "create",
                    .short_help = "Create proxies",
                    .sub_commands = {CreateFor(kPostgreSQL), CreateFor(kClickhouse)},
                },
            };
          },
  };
}

}  // namespace cli::public_::serverless::mdbproxy
