#include "cli/pkg/encoder/table.h"
#include "cli/pkg/public/compute/hosttype/hosttype.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "cli/pkg/resourcecmd/read_cmds.h"
#include "zarvok/cloud/compute/v1/host_type.pb.h"

namespace cli::public_::compute::hosttype {

namespace {

namespace rc = resourcecmd;
using framework::Command;
using ::zarvok::cloud::compute::v1::HostType;

// A catalogue: types are named by their ids as given, and no folder is read.
const rc::Kind& Kind() {
  static const rc::Kind* const kKind = new rc::Kind{
      .service = "zarvok.cloud.compute.v1.HostTypeService",
      .id_field = "host_type_id",
      .naming = rc::Naming::kPlain,
      .global = true,
  };
  return *kKind;
}

void RegisterTable() {
  encoder::MustRegisterTableEncoder<HostType>({
      {"ID", [](const HostType& t) { return t.id(); }},
      {"CORES", [](const HostType& t) { return std::to_string(t.cores()); }},
      {"MEMORY", [](const HostType& t) { return std::to_string(t.memory()); }},
      {"DISKS", [](const HostType& t) { return std::to_string(t.disks()); }},
      {"DISK SIZE", [](const HostType& t) { return std::to_string(t.disk_size()); }},
  });
}

}  // namespace

Command CMD() {
  RegisterTable();
  return Command{
      .use = "host-type",
      .aliases = {"host-types"},
      .short_help = "Show available host types",
      .sub_commands =
          {
              Command{
                  .use = "get <HOST-TYPE-ID> [<HOST-TYPE-ID>...] [Global Flags...]",
                  .aliases = {"describe", "show"},
                  .short_help = "Show information about the specified host type",
                  .args = pkg::cmdline::MinimumNArgs(1),
                  .bind_runner = rc::Get(Kind()),
              },
              Command{
                  .use = "list [Flags...] [Global Flags...]",
                  .short_help = "List host types",
                  .args = pkg::cmdline::NoArgs(),
                  .bind_runner = rc::List(Kind(), {.items_field = "host_types", .paging = rc::Paging::kOnePage}),
              },
          },
  };
}

}  // namespace cli::public_::compute::hosttype
