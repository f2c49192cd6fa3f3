// The database subgroup.
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/public/mdb/internal/engine/groups.h"
#include "cli/pkg/public/mdb/names.h"
#include "cli/pkg/public/mdb/postgresql/engine.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"

namespace cli::public_::mdb::postgresql {

namespace {

using encoder::FieldCell;

}  // namespace

// Describes the database subgroup as data and leaves the common leaves to engine::PartGroup; only
// update is put together by hand.
framework::Command DatabaseCMD() {
  const engine::Engine& pg = PostgreSQLEngine();
  // Used twice below, for the group as a whole and for the separate update leaf, so both address
  // the same service and id field.
  const rc::Kind db = engine::PartKind(pg, "DatabaseService", "database_name", "Database");
  // One placeholder for the group and the update leaf. Being a std::string, it also lets "update "
  // + name compile.
  const std::string name = "<DATABASE_NAME>";
  // On create, the positional name goes to database_spec.name and the flags to other fields under
  // database_spec. The paths also cover differing spellings: --lc-type fills lc_ctype, which the
  // LC TYPE column reads back. Update offers only extensions, with no path set, because its row
  // isn't nested in database_spec; owner, locale and template can be given only at creation. It
  // demands exactly one argument, and InOrder is given cluster-id, cluster-name and async as the
  // flag order.
  return engine::PartGroup(
      pg, {.word = "database",
           .placeholder = name,
           .list_short = "List PostgreSQL databases",
           .create_short = "Create PostgreSQL database",
           .kind = db,
           .table = {{"NAME", "name"},
                     {"CLUSTER ID", "cluster_id"},
                     {"OWNER", "owner"},
                     {"LC COLLATE", "lc_collate"},
                     {"LC TYPE", "lc_ctype"},
                     {"EXTENSIONS", "extensions", FieldCell::kPairs},
                     {"TEMPLATE DATABASE", "template_db"}},
           .create = {.fields = {{.flag = "owner",
                                  .usage = "Name of the user assigned as the owner of the database.",
                                  .path = "database_spec.owner"},
                                 {.flag = "lc-collate",
                                  .usage = "Locale property for database to be created.",
                                  .path = "database_spec.lc_collate"},
                                 {.flag = "lc-type",
                                  .usage = "Locale property for database to be created.",
                                  .path = "database_spec.lc_ctype"},
                                 {.flag = "extensions",
                                  .type = ValueType::kSortedPairs,
                                  .usage = "A list of extensions NAME=VERSION pairs to add.",
                                  .path = "database_spec.extensions"},
                                 {.flag = "template-db",
                                  .usage = "Name of the PostgreSQL database template.",
                                  .path = "database_spec.template_db"}},
                      .arg_path = "database_spec.name"},
           .middle = {rc::Leaf(
               "update " + name + kAllFlags, "Update the specified PostgreSQL database", pkg::cmdline::ExactArgs(1),
               rc::InOrder(rc::Update(db, {.fields = {{.flag = "extensions",
                                                       .type = ValueType::kSortedPairs,
                                                       .usage = "A list of extensions NAME=VERSION pairs to update."}},
                                           .any_response = true}),
                           {"cluster-id", "cluster-name", "async"}))}});
}

}  // namespace cli::public_::mdb::postgresql
