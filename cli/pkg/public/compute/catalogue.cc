#include <fmt/format.h>

#include "cli/pkg/encoder/table.h"
#include "cli/pkg/public/compute/compute.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "cli/pkg/resourcecmd/read_cmds.h"
#include "zarvok/cloud/compute/v1/disk_type.pb.h"
#include "zarvok/cloud/compute/v1/zone.pb.h"

namespace cli::public_::compute {

namespace {

using framework::Command;
using ::zarvok::cloud::compute::v1::DiskType;
using ::zarvok::cloud::compute::v1::Zone;
namespace rc = resourcecmd;

void RegisterCatalogueTables() {
  encoder::MustRegisterTableEncoder<DiskType>({
      {"ID", [](const DiskType& t) { return t.id(); }},
      {"DESCRIPTION", [](const DiskType& t) { return t.description(); }},
  });
  encoder::MustRegisterTableEncoder<Zone>({
      {"ID", [](const Zone& z) { return z.id(); }},
      {"STATUS", [](const Zone& z) { return z.status(); }},
  });
}

// A catalogue the compute service offers everywhere: objects by id, one
// after another, and one page of the list. Neither reads the profile.
struct Catalogue {
  const char* use;
  const char* alias;
  const char* short_help;
  const char* id_word;  // "DISK-TYPE-ID"
  const char* get_help;
  const char* list_help;
  const char* items;
  rc::Kind kind;
};

Command CatalogueCMD(const Catalogue& c) {
  RegisterCatalogueTables();
  const std::string id = fmt::format("<{}>", c.id_word);
  return Command{
      .use = c.use,
      .aliases = {c.alias},
      .short_help = c.short_help,
      .sub_commands =
          {
              Command{
                  .use = fmt::format("get {} [{}...] [Global Flags...]", id, id),
                  .aliases = {"describe", "show"},
                  .short_help = c.get_help,
                  .args = pkg::cmdline::MinimumNArgs(1),
                  .bind_runner = rc::Get(c.kind),
              },
              Command{
                  .use = "list [Flags...] [Global Flags...]",
                  .short_help = c.list_help,
                  .args = pkg::cmdline::NoArgs(),
                  .bind_runner = rc::List(c.kind, {.items_field = c.items, .paging = rc::Paging::kOnePage}),
              },
          },
  };
}

}  // namespace

Command DiskTypeCMD() {
  return CatalogueCMD({
      .use = "disk-type",
      .alias = "disk-types",
      .short_help = "Show available disk types",
      .id_word = "DISK-TYPE-ID",
      .get_help = "Show information about the specified disk type",
      .list_help = "List disk types",
      .items = "disk_types",
      .kind = {.service = "zarvok.cloud.compute.v1.DiskTypeService",
               .id_field = "disk_type_id",
               .naming = rc::Naming::kPlain,
               .global = true},
  });
}

Command ZoneCMD() {
  return CatalogueCMD({
      .use = "zone",
      .alias = "zones",
      .short_help = "Show availability zones",
      .id_word = "ZONE-ID",
      .get_help = "Show information about the specified availability zone.",
      .list_help = "List availability zones",
      .items = "zones",
      .kind = {.service = "zarvok.cloud.compute.v1.ZoneService",
               .id_field = "zone_id",
               .naming = rc::Naming::kPlain,
               .global = true},
  });
}

}  // namespace cli::public_::compute
