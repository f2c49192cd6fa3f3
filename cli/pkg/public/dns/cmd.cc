// The dns group's command tree.
#include <fmt/format.h>

#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/public/dns/bindfile/bindfile.h"
#include "cli/pkg/public/dns/dns.h"
#include "cli/pkg/resourcecmd/access_bindings.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"

namespace cli::public_::dns {

namespace {

using framework::Command;
namespace rc = resourcecmd;

// A command on one zone: at most one positional argument.
Command OnZone(const std::string& verb, const std::string& after, const char* short_help,
               std::shared_ptr<framework::BindRunner> runner, bool hidden = false) {
  // The format puts no blank between the text of "after" and "[Global Flags...]", so "after" must
  // be empty or end in a blank, as flags in ZoneCMD does. The argument rule also admits no
  // argument at all, which leaves room for naming the zone by --id or --name.
  return Command{
      .use = fmt::format("{} {} {}[Global Flags...]", verb, rc::NameOrID("DNS-ZONE").one, after),
      .short_help = short_help,
      .args = pkg::cmdline::MaximumNArgs(1),
      .bind_runner = std::move(runner),
      .hidden = hidden,
  };
}

}  // namespace

// Only the group's own use and help text are made at once. ZoneCMD, and with it the registration
// of the text tables, runs when the framework asks for the subcommands.
Command CMD() {
  return Command{
      .use = "dns",
      .short_help = fmt::format("Manage {} DNS resources", buildtype::Get(buildtype::kPublic).Organization),
      .make_sub_commands =
          [] {
            return std::vector<Command>{
                ZoneCMD(),
                bindfile::BindCommand(),
            };
          },
  };
}

// Builds the zone group in two stages: the output registration and the shared words come first,
// the commands themselves only when the callback runs. Each run of the callback builds a new set
// of commands.
Command ZoneCMD() {
  // Done before a zone command exists, so the tables are in place by the time a runner has a zone
  // or record set to print.
  RegisterOutput();
  const rc::Kind& kind = ZoneKind();
  const rc::UseWords words = rc::NameOrID("DNS-ZONE");
  // Ends in a blank because OnZone appends the global flags straight after it.
  const std::string flags = "[Flags...] ";
  // The callback outlives this call, so it captures kind, words and flags by value; references to
  // the two locals would dangle once ZoneCMD has returned.
  return Command{
      .use = "zone",
      .aliases = {"zones"},
      .short_help = "Manage dns zones",
      .make_sub_commands =
          [kind, words, flags] {
            // The use lines of get and delete show several zones; the
            // argument rule admits one.
            Command get = OnZone("get", "", "Get information about a dns zone.", rc::Get(kind));
            // Replaces only the use line OnZone made; the runner and the limit of one argument
            // stay.
            get.use = "get " + words.many + rc::kGlobalFlags;
            get.aliases = {"describe", "show"};
            Command del = OnZone("delete", "", "Delete a dns zone.", rc::Delete(kind));
            del.use = "delete " + words.many + rc::kGlobalFlags;
            // Commands on one existing zone go through OnZone, while list and create work on a
            // folder and use leaves of their own. The true that ends the update-records row hides
            // that command. Both label rows share rc::Labels, where true stands for adding and
            // false for removing. In update-private-networks each flag names the request field it
            // fills, so --add-network-ids ends up in private_network_id_additions.
            const std::vector<Command> commands = {
                get,
                rc::ListLeaf("List dns zones in folder.",
                             rc::List(kind, {.items_field = "dns_zones",
                                             .scope = {rc::ScopeSource::kFolder, "folder_id"},
                                             .paging = rc::Paging::kOnePage})),
                rc::CreateLeaf(words, "Create a dns zone in the specified folder.", ZoneCreateRunner()),
                OnZone("update", flags, "Modify configuration or attributes of a dns zone.", ZoneUpdateRunner()),
                OnZone("update-private-networks", flags, "Modify private networks of a dns zone.",
                       rc::InOrder(rc::Action(kind, {.method = "UpdatePrivateNetworks",
                                                     .fields = {{.flag = "add-network-ids",
                                                                 .type = rc::ValueType::kCommaList,
                                                                 .usage = "Networks to add.",
                                                                 .path = "private_network_id_additions"},
                                                                {.flag = "delete-network-ids",
                                                                 .type = rc::ValueType::kCommaList,
                                                                 .usage = "Networks to delete.",
                                                                 .path = "private_network_id_deletions"}}}),
                                   {"id", "name", "async"})),
                del,
                OnZone("list-records", flags, "List dns zone records.", ZoneListRecordSetsRunner()),
                OnZone("update-records", flags, "Update dns zone records.", ZoneRecordsUpdateRunner(), true),
                OnZone("add-records", flags, "Add records to dns zone.", ZoneRecordAddRunner()),
                OnZone("delete-records", flags, "Delete records from dns zone.", ZoneRecordDeleteRunner()),
                OnZone("replace-records", flags,
                       "Replace all records specified by name and type in dns zone with new ones.",
                       ZoneRecordReplaceRunner()),
                OnZone("add-labels", "--labels KEY=VALUE[,KEY=VALUE...] " + flags,
                       "Assign labels to the specified dns zone.", rc::Labels(kind, true)),
                OnZone("remove-labels", "--labels KEY,[KEY...] " + flags, "Remove labels from the specified dns zone",
                       rc::Labels(kind, false)),
                OnZone("list-operations", flags, "List operations of the specified dns zone.",
                       rc::ListOperations(kind, "", rc::Paging::kOnePage)),
            };
            // Made anew in each run of the callback, so moving it into the options below leaves
            // nothing empty for a later run.
            rc::AccessTexts access = {.list = "List access bindings of the specified dns zone.",
                                      .set =
                                          "Set access bindings to the specified dns zone and delete all existing "
                                          "access bindings if there are any.",
                                      .add = "Add access binding to the specified dns zone",
                                      .remove = "Remove access binding from the specified dns zone"};
            // The access binding commands come from the shared builder and join the zone's own in
            // one list; words.one gives them the same placeholder as the use lines above.
            return rc::Joined({commands, rc::AccessBindingCommands(kind, {.object = words.one,
                                                                          .texts = std::move(access),
                                                                          .paging = rc::Paging::kOnePage})});
          },
  };
}

}  // namespace cli::public_::dns
