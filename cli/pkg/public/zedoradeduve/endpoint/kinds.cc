// The flag tables of the ten endpoint kinds that have commands, one row per
// flag in table order.
#include "cli/pkg/public/zedoradeduve/endpoint/table.h"

namespace cli::public_::zedoradeduve::endpoint {

namespace {

// Numeric values of the transfer-stage enum. StageRows puts them in the stage field of its two
// rows, and StageFlag writes them as they are into the object-transfer message, so they must stay
// equal to the numbers of that enum.
constexpr int kBeforeData = 1;  // ObjectTransferStage
constexpr int kAfterData = 2;

constexpr char kRawPasswordUsage[] = "Raw password value (unsafe, consider --password-file)";
constexpr char kPasswordFileUsage[] = "Path to the file containing password";
constexpr char kSecurityGroupUsage[] = "Zarvok Virtual Private Rudud security group ID to associate with the endpoint";
// Two non-empty names with a dot between them, each with an optional double quote at either end.
// So a.b, "a"."b" and public.* match, while orders alone does not, as it has no dot. The star is
// accepted only in the second name.
constexpr char kTablePattern[] = R"(^"?[-_a-zA-Z0-9.]+"?\."?[$-_a-zA-Z0-9.*]+"?$)";
// The {} is a fmt placeholder: StageFlag replaces it with the comma-separated object types of the
// kind. Keep exactly one here and in kAfterUsage, and no other bare braces. The usages of the
// other flag kinds are not formatted, which is why they can hold literal text such as
// {shard_name}.
constexpr char kBeforeUsage[] = "Schema objects to transfer before transferring data, one of [{}]";
constexpr char kAfterUsage[] = "Schema objects to transfer after transferring data, one of [{}]";

// Shared by every port row of the SQL, MongoDB and ClickHouse tables. The range is that of TCP
// port numbers without 0.
const Bounds kPort{.min_value = 1, .max_value = 65535};

// Appends b to a and keeps both orders, so the nesting of the Join calls below decides the row
// order of a table. The left side is taken by value because it is extended and returned; the right
// side is copied, which lets callers pass a braced list.
std::vector<Row> Join(std::vector<Row> a, const std::vector<Row>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The password pair: exactly one of the two at create.
std::vector<Row> PasswordRows(const std::string& path) {
  // Both rows carry the same list, so whichever check runs with neither flag set reports the same
  // text: one of --raw-password, --password-file. Both rows also fill the same field at the path
  // given, and their mutual excludes keep one value from replacing the other.
  const Omitted one = OneOf({"raw-password", "password-file"});
  return {
      {.name = "raw-password", .usage = kRawPasswordUsage, .bounds = {.max_length = 200}, .omitted = one,
       .excludes = {"password-file"}, .path = path},
      {.name = "password-file", .kind = FlagKind::kFile, .usage = kPasswordFileUsage,
       .bounds = {.max_length = 200}, .omitted = one, .excludes = {"raw-password"}, .path = path},
  };
}

// A managed cluster by --cluster-id, or an on-premise server by the other
// four; then the database, the user and the password (PostgreSQL, MySQL).
struct SqlTexts {
  // These five are usage texts only. The names, bounds, rules and paths of their flags are fixed
  // in SqlConnectionRows and are the same for PostgreSQL and MySQL.
  std::string cluster, host, port, ca, subnet;
  // A whole row rather than a text, because the rules differ by kind: PostgreSQL requires the
  // database, while MySQL lets it be left out and checks it against a pattern.
  Row database;
};
// The port row ties the on-premise flags together: with --host given and no --port, its
// RequiredWith check finds host set and reports --port as missing. With --cluster-id alone, none
// of the flags it lists is set, so the port may stay out. With none of the five connection flags,
// the OneOf rule on cluster-id fails.
std::vector<Row> SqlConnectionRows(const SqlTexts& t) {
  // The exclusion is declared from both sides: cluster-id excludes these four, and each of them
  // excludes cluster-id. A conflict is thus found from whichever flag is checked. A flag added to
  // the on-premise group belongs in this list and in the OneOf list of cluster-id too.
  const std::vector<std::string> premise = {"host", "port", "ca-certificate", "subnet-id"};
  const std::vector<std::string> cluster = {"cluster-id"};
  // The host row is kRepeated because the fill for that kind appends to a repeated field, here
  // on_premise.hosts; max_items of 1 still limits it to a single host. Designated initializers
  // have to follow the declaration order of the Row fields, so a new one can't simply go at the
  // end.
  return Join(
      {
          {.name = "cluster-id", .usage = t.cluster, .bounds = {.max_length = 50},
           .omitted = OneOf({"cluster-id", "host", "port", "ca-certificate", "subnet-id"}), .excludes = premise,
           .path = "connection.mdb_cluster_id"},
          {.name = "host", .kind = FlagKind::kRepeated, .usage = t.host, .bounds = {.max_items = 1},
           .excludes = cluster, .path = "connection.on_premise.hosts"},
          {.name = "port", .kind = FlagKind::kInt64, .usage = t.port, .bounds = kPort,
           .omitted = RequiredWith({"ca-certificate", "host", "subnet-id"}), .excludes = cluster,
           .path = "connection.on_premise.port"},
          {.name = "ca-certificate", .kind = FlagKind::kFile, .usage = t.ca, .bounds = {.max_length = 500000},
           .excludes = cluster, .path = "connection.on_premise.tls_mode.enabled.ca_certificate"},
          {.name = "subnet-id", .usage = t.subnet, .bounds = {.max_length = 50}, .excludes = cluster,
           .path = "connection.on_premise.subnet_id"},
          t.database,
          {.name = "user", .usage = "User name", .bounds = {.max_length = 100}, .omitted = Required(),
           .path = "user"},
      },
      PasswordRows("password.raw"));
}

// Each row names the other one, so that StageFlag can look up its sibling and refuse an object
// type given to both stages. Append these rows only to a kind whose settings have an
// object_transfer_settings field: building the flag aborts the process otherwise. Neither row has
// a path, since the fill derives it from the object types.
std::vector<Row> StageRows() {
  return {
      {.name = "transfer-before-data", .kind = FlagKind::kStage, .short_name = "b", .usage = kBeforeUsage,
       .stage = kBeforeData, .other = "transfer-after-data"},
      {.name = "transfer-after-data", .kind = FlagKind::kStage, .short_name = "a", .usage = kAfterUsage,
       .stage = kAfterData, .other = "transfer-before-data"},
  };
}

// The cluster text is a parameter because the source and target tables word it differently; the
// rest is common to both.
SqlTexts PostgresTexts(std::string cluster) {
  return {.cluster = std::move(cluster),
          .host = "PostgreSQL server host name or IP address",
          .port = "PostgreSQL server port",
          .ca = "Path to the CA certificate of the PostgreSQL server. Implies enabled TLS",
          .subnet = "Zarvok Virtual Private Rudud subnet ID to access the PostgreSQL server through",
          .database = {.name = "database", .usage = "Database name", .bounds = {.max_length = 100},
                       .omitted = Required(), .path = "database"}};
}

// The database pattern ends in a star, so an empty name passes it, and the row has no omission
// rule: a MySQL endpoint can be made without naming a database.
SqlTexts MysqlTexts() {
  return {.cluster = "Zarvok Managed MySQL cluster ID",
          .host = "MySQL server host name or IP address",
          .port = "MySQL server port",
          .ca = "Path to the CA certificate of the MySQL server. Implies enabled TLS",
          .subnet = "Zarvok Virtual Private Rudud subnet ID to access the MySQL server through",
          .database = {.name = "database", .usage = "Database name", .bounds = {.max_length = 100},
                       .pattern = "^[-_a-zA-Z0-9.]*$", .path = "database"}};
}

// MongoDB and ClickHouse: the connection options of the kind's connection,
// an on-premise address or a managed cluster.
constexpr char kOptions[] = "connection.connection_options.";
// Starts with the value of kOptions, so a change to that prefix has to be made in both. They are
// char arrays, hence the std::string around them below: an array and a literal can't be joined
// with a plus sign.
constexpr char kPremise[] = "connection.connection_options.on_premise.";

// Here the user and password belong to the connection options, not to the top level of the kind as
// in the SQL tables. The flag names are the same, but the paths are longer, for example
// connection.connection_options.user.
std::vector<Row> MongoConnectionRows() {
  const std::vector<std::string> cluster = {"cluster-id"};
  // The lists of user and auth-source name each other as well as the other connection flags, so
  // setting any one connection flag demands both of them. This can't loop, as a check only asks
  // whether a sibling is set and never runs the sibling's own check. Adding a connection flag
  // means extending both lists, and the cluster-id lists if it is on-premise only.
  return Join(
      {
          {.name = "host", .kind = FlagKind::kRepeated, .usage = "MongoDB server host name or IP address",
           .bounds = {.min_items = 1, .max_items = 20, .min_item_length = 1, .max_item_length = 500},
           .excludes = cluster, .path = std::string(kPremise) + "hosts"},
          {.name = "port", .kind = FlagKind::kInt64, .usage = "MongoDB server port", .bounds = kPort,
           .omitted = RequiredWith({"ca-certificate", "host", "replica-set"}), .excludes = cluster,
           .path = std::string(kPremise) + "port"},
          {.name = "ca-certificate", .usage = "Path to the CA certificate of the MongoDB server. Implies enabled TLS",
           .bounds = {.max_length = 500000}, .excludes = cluster,
           .path = std::string(kPremise) + "tls_mode.enabled.ca_certificate"},
          {.name = "replica-set", .usage = "Replica set", .bounds = {.max_length = 100}, .excludes = cluster,
           .path = std::string(kPremise) + "replica_set"},
          {.name = "cluster-id", .usage = "Zarvok Managed MongoDB cluster ID", .bounds = {.max_length = 50},
           .omitted = OneOf({"host", "port", "ca-certificate", "replica-set", "cluster-id"}),
           .excludes = {"host", "port", "ca-certificate", "replica-set"},
           .path = std::string(kOptions) + "mdb_cluster_id"},
          {.name = "user", .usage = "User name", .bounds = {.max_length = 100},
           .omitted = RequiredWith({"auth-source", "ca-certificate", "cluster-id", "host", "password-file", "port",
                                    "raw-password", "replica-set"}),
           .path = std::string(kOptions) + "user"},
      },
      Join(PasswordRows(std::string(kOptions) + "password.raw"),
           {{.name = "auth-source", .usage = "Database name associated with the credentials",
             .bounds = {.max_length = 100},
             .omitted = RequiredWith({"ca-certificate", "cluster-id", "host", "password-file", "port", "raw-password",
                                      "replica-set", "user"}),
             .path = std::string(kOptions) + "auth_source"}}));
}

// These fields sit at the top level of the kind, next to the connection. In the SQL tables
// subnet-id is part of the on-premise server and excludes --cluster-id; here it has no such rule
// and can be combined with a managed cluster. The server argument only completes the usage text.
std::vector<Row> NetworkRows(const std::string& server) {
  return {
      {.name = "subnet-id", .usage = "Zarvok Virtual Private Rudud subnet ID to access the " + server + " through",
       .bounds = {.max_length = 50}, .path = "subnet_id"},
      {.name = "security-group", .kind = FlagKind::kRepeated, .usage = kSecurityGroupUsage,
       .bounds = {.max_items = 20, .max_item_length = 50}, .path = "security_groups"},
  };
}

// host, http-port and native-port each require the other two. Given --host s1:ch1 and --http-port
// 8123, the check of native-port finds host set and reports --native-port as missing. A lone
// --ca-certificate demands all three, while --cluster-id needs none of them and excludes all four.
std::vector<Row> ClickhouseConnectionRows() {
  const std::vector<std::string> cluster = {"cluster-id"};
  // The host row has no bounds because ShardsFlag does not read them; it has its own limits on
  // names and on the number of shards, so bounds put here would have no effect. The database
  // pattern ends in a plus sign, so unlike the MySQL one it refuses an empty name.
  return Join(
      {
          {.name = "host", .kind = FlagKind::kShards,
           .usage = "Clickhouse server host name or IP address. The format is {shard_name}:{hostname_or_ip_address}, "
                    "where {shard_name} is an arbitrary shard name this host belongs to. The colon itself is "
                    "specified as \\:, and the backslash is specified as \\\\.",
           .omitted = RequiredWith({"http-port", "native-port", "ca-certificate"}), .excludes = cluster,
           .path = std::string(kPremise) + "shards"},
          {.name = "http-port", .kind = FlagKind::kInt64, .usage = "ClickHouse server HTTP interface port",
           .bounds = kPort, .omitted = RequiredWith({"host", "native-port", "ca-certificate"}), .excludes = cluster,
           .path = std::string(kPremise) + "http_port"},
          {.name = "native-port", .kind = FlagKind::kInt64, .usage = "ClickHouse server native interface port",
           .bounds = kPort, .omitted = RequiredWith({"host", "http-port", "ca-certificate"}), .excludes = cluster,
           .path = std::string(kPremise) + "native_port"},
          {.name = "ca-certificate",
           .usage = "Path to the CA certificate of the ClickHouse server. Implies enabled TLS",
           .bounds = {.max_length = 500000}, .excludes = cluster,
           .path = std::string(kPremise) + "tls_mode.enabled.ca_certificate"},
          {.name = "cluster-id", .usage = "Zarvok Managed ClickHouse cluster ID",
           .omitted = OneOf({"host", "http-port", "native-port", "ca-certificate", "cluster-id"}),
           .excludes = {"host", "http-port", "native-port", "ca-certificate"},
           .path = std::string(kOptions) + "mdb_cluster_id"},
          {.name = "database", .usage = "Database name", .pattern = "^[-_a-zA-Z0-9]+$",
           .omitted = RequiredWith({"ca-certificate", "cluster-id", "host", "http-port", "native-port",
                                    "password-file", "raw-password", "user"}),
           .path = std::string(kOptions) + "database"},
          {.name = "user", .usage = "User name", .bounds = {.max_length = 100},
           .omitted = RequiredWith({"ca-certificate", "cluster-id", "database", "host", "http-port", "native-port",
                                    "password-file", "raw-password"}),
           .path = std::string(kOptions) + "user"},
      },
      Join(PasswordRows(std::string(kOptions) + "password.raw"), NetworkRows("ClickHouse server")));
}

}  // namespace

// The first argument of each Table is the name of the kind's field in the settings message. It is
// put before every path when a flag is filled, so the path user is written at
// postgres_source.user. It must match the field name exactly.
std::unique_ptr<Table> NewPostgresSourceFlags() {
  // The lower limit of three fits kTablePattern, whose shortest match is three characters long,
  // such as a.b.
  const Bounds tables{.max_items = 1000, .min_item_length = 3, .max_item_length = 131};
  // The include and exclude rows have no excludes, so both lists may be given together. Within one
  // table the short names must differ: this one uses i and p here, and b and a from StageRows.
  return std::make_unique<Table>(
      "postgres_source",
      Join(Join(SqlConnectionRows(PostgresTexts("Zarvok Managed Service for PostgreSQL cluster ID")),
                {
                    {.name = "include-table", .kind = FlagKind::kRepeated, .short_name = "i",
                     .usage = "Do not transfer tables other than these", .bounds = tables, .pattern = kTablePattern,
                     .path = "include_tables"},
                    {.name = "exclude-table", .kind = FlagKind::kRepeated, .short_name = "p",
                     .usage = "Do not transfer these tables", .bounds = tables, .pattern = kTablePattern,
                     .path = "exclude_tables"},
                    {.name = "slot-lag-limit", .kind = FlagKind::kInt64,
                     .usage = "Terminate replication once the WAL lag on the slot exceeds the specified limit, in "
                              "bytes. Unlimited by default",
                     .path = "slot_byte_lag_limit"},
                    {.name = "service-schema", .usage = "Schema to create auxiliary tables in",
                     .bounds = {.max_length = 100}, .pattern = "^[-_a-zA-Z0-9]*$", .path = "service_schema"},
                }),
           StageRows()));
}

// The target has only the connection rows. Table filters, the slot limit, the service schema and
// the stage flags are choices about reading and exist on the source alone.
std::unique_ptr<Table> NewPostgresTargetFlags() {
  return std::make_unique<Table>("postgres_target",
                                 SqlConnectionRows(PostgresTexts("Zarvok Managed PostgreSQL cluster ID")));
}

// The filters here are regular expressions and fill other fields than the PostgreSQL ones. The
// rows have no pattern, so an expression is checked for its length and for the number of items but
// not for its syntax.
std::unique_ptr<Table> NewMysqlSourceFlags() {
  const Bounds regexes{.max_items = 1000, .max_item_length = 100};
  return std::make_unique<Table>(
      "mysql_source",
      Join(Join(SqlConnectionRows(MysqlTexts()),
                {
                    {.name = "include-table-regex", .kind = FlagKind::kRepeated, .short_name = "i",
                     .usage = "Do not transfer the tables which do not match the specified regular expression",
                     .bounds = regexes, .path = "include_tables_regex"},
                    {.name = "exclude-table-regex", .kind = FlagKind::kRepeated, .short_name = "p",
                     .usage = "Do not transfer the tables which match the specified regular expression",
                     .bounds = regexes, .path = "exclude_tables_regex"},
                    {.name = "timezone",
                     .usage = "Used for parsing timestamps for saving source timezones. Accepts values from IANA "
                              "timezone database. Defaults to the local timezone",
                     .bounds = {.max_length = 20}, .pattern = "^[-+_a-zA-Z0-9/:]*$", .path = "timezone"},
                }),
           StageRows()));
}

// The defaults named in these usages are text for the user. The rows hold no default value, so
// changing such a text does not change what is sent.
std::unique_ptr<Table> NewMysqlTargetFlags() {
  return std::make_unique<Table>(
      "mysql_target",
      Join(SqlConnectionRows(MysqlTexts()),
           {
               {.name = "sql-mode", .usage = "Default: NO_AUTO_VALUE_ON_ZERO,NO_DIR_IN_CREATE,NO_ENGINE_SUBSTITUTION",
                .bounds = {.max_length = 500}, .pattern = "^[-_a-zA-Z0-9 ,;.]*$", .path = "sql_mode"},
               {.name = "skip-constraint-checks", .kind = FlagKind::kBool,
                .usage = "This option sets FOREIGN_KEY_CHECKS=0 and UNIQUE_CHECKS=0. Disable for replication speed, "
                         "but not if the schema contains cascading operations",
                .path = "skip_constraint_checks"},
               {.name = "timezone",
                .usage = "For parsing timestamps for saving source timezones. Accepts values from IANA timezone "
                         "database. Default: local timezone",
                .bounds = {.max_length = 50}, .pattern = "^[-+_a-zA-Z0-9/:]*$", .path = "timezone"},
           }));
}

std::unique_ptr<Table> NewMongoSourceFlags() {
  // Exactly one dot, with something on both sides: shop.orders matches, while shop and
  // shop.orders.old do not. The two groups supply the database and the collection.
  constexpr char kCollection[] = R"(^([^.]+)\.([^.]+)$)";
  // In the order of the groups in kCollection, because the fill pairs them by position:
  // shop.orders gives an element with database_name shop and collection_name orders. Swapping the
  // names here would swap the values without any error.
  const std::vector<std::string> parts = {"database_name", "collection_name"};
  return std::make_unique<Table>(
      "mongo_source",
      Join(Join(MongoConnectionRows(), NetworkRows("MongoDB server")),
           {
               {.name = "include-collection", .kind = FlagKind::kRepeated,
                .usage = "Do not transfer collections other than these. A collection is specified as "
                         "{database_name}.{collection_name}",
                .bounds = {.max_items = 1000}, .pattern = kCollection, .path = "collections", .parts = parts},
               {.name = "exclude-collection", .kind = FlagKind::kRepeated,
                .usage = "Do not transfer these collections. A collection is specified as "
                         "{database_name}.{collection_name}",
                .bounds = {.max_items = 1000}, .pattern = kCollection, .path = "excluded_collections",
                .parts = parts},
               {.name = "prefer-secondary", .kind = FlagKind::kBool,
                .usage = "Prefer secondary hosts in MongoDB cluster for reading data",
                .path = "secondary_preferred_mode"},
           }));
}

// The flag is named target-database but fills the field database of the kind. It is separate from
// --auth-source, which names the database the credentials belong to. The row stands before the
// network rows, while the source table puts its own rows after them.
std::unique_ptr<Table> NewMongoTargetFlags() {
  return std::make_unique<Table>(
      "mongo_target",
      Join(Join(MongoConnectionRows(),
                {{.name = "target-database",
                  .usage = "Name of the database where user collections will be created. If not specified, the "
                           "original database name will be used",
                  .bounds = {.max_length = 100}, .path = "database"}}),
           NetworkRows("MongoDB server")));
}

// Table names are limited by length only, from 1 to 100; without a pattern, no schema prefix is
// demanded as it is for PostgreSQL.
std::unique_ptr<Table> NewClickhouseSourceFlags() {
  const Bounds tables{.max_items = 1000, .min_item_length = 1, .max_item_length = 100};
  return std::make_unique<Table>(
      "clickhouse_source",
      Join(ClickhouseConnectionRows(),
           {
               {.name = "include-table", .kind = FlagKind::kRepeated, .usage = "Do not transfer tables other than these",
                .bounds = tables, .path = "include_tables"},
               {.name = "exclude-table", .kind = FlagKind::kRepeated, .usage = "Do not transfer these tables",
                .bounds = tables, .path = "exclude_tables"},
           }));
}

// There are three ways to shard: by a column hash, by a custom mapping, or by the transfer ID. The
// excludes let just one of them through, and the OneOf rule on shard-by-transfer-id demands that
// at least one of the four flags is given. The custom mapping takes two flags, each required with
// the other.
std::unique_ptr<Table> NewClickhouseTargetFlags() {
  // The two alternatives to the custom mapping, excluded by both of its flags. The other two
  // sharding flags list their own rivals, so a further way to shard must be added to all of these
  // lists.
  const std::vector<std::string> hash = {"shard-by-column-hash", "shard-by-transfer-id"};
  // For rows with components and parts, both must have the same count and order. The mapping value
  // eu:s1 is split in two and fills column_value.string_value with eu and shard_name with s1. The
  // presence mark on shard-by-transfer-id says that its field is a message which counts by being
  // there, so the flag creates it empty instead of storing a bool.
  return std::make_unique<Table>(
      "clickhouse_target",
      Join(ClickhouseConnectionRows(),
           {
               {.name = "cluster-name",
                .usage = "Name of the ClickHouse cluster. For Managed ClickHouse this defaults to the cluster ID",
                .pattern = "^[-_a-zA-Z0-9]*$", .path = "clickhouse_cluster_name"},
               {.name = "alt-name", .kind = FlagKind::kRepeated,
                .usage = "Alternative table names in target; the format is {source_table_name}:{target_table_name}. "
                         "The colon itself is specified as \\:, and the backslash is specified as \\\\",
                .bounds = {.max_items = 1000}, .components = 2, .path = "alt_names", .parts = {"from_name", "to_name"}},
               {.name = "shard-by-column-hash",
                .usage = "Calculate ClickHouse destination shard name using hash of the specified column",
                .bounds = {.max_length = 100},
                .excludes = {"custom-sharding-column-name", "custom-sharding-mapping-string", "shard-by-transfer-id"},
                .path = "sharding.column_value_hash.column_name"},
               {.name = "custom-sharding-column-name",
                .usage = "Look the destination shard name up by the value of this column in the mapping given with "
                         "--custom-sharding-mapping-string",
                .bounds = {.max_length = 100}, .omitted = RequiredWith({"custom-sharding-mapping-string"}),
                .excludes = hash, .path = "sharding.custom_mapping.column_name"},
               {.name = "custom-sharding-mapping-string", .kind = FlagKind::kRepeated,
                .usage = "Put all the rows where the string value of sharding column is {column_value} into the shard "
                         "{shard_name}. The format is {column_value}:{shard_name}. The colon itself is specified as "
                         "\\:, and the backslash is specified as \\\\. Sharding column is specified using option "
                         "--custom-sharding-column-name",
                .bounds = {.min_items = 1, .max_items = 100}, .components = 2,
                .omitted = RequiredWith({"custom-sharding-column-name"}), .excludes = hash,
                .path = "sharding.custom_mapping.mapping", .parts = {"column_value.string_value", "shard_name"}},
               {.name = "shard-by-transfer-id", .kind = FlagKind::kBool,
                .usage = "Select ClickHouse destination shard name using transfer ID",
                .omitted = OneOf({"shard-by-column-hash", "custom-sharding-column-name",
                                  "custom-sharding-mapping-string", "shard-by-transfer-id"}),
                .excludes = {"shard-by-column-hash", "custom-sharding-column-name", "custom-sharding-mapping-string"},
                .path = "sharding.transfer_id", .presence = true},
           }));
}

// No row excludes another and nothing is bounded, so the only rule checked from this table is that
// database, stream and service-account-id are present. The network rows are written out because
// NetworkRows would add its length and count limits.
std::unique_ptr<Table> NewZvdsSourceFlags() {
  // The vector type has to be spelled out: make_unique can't deduce a type from a bare braced
  // list. The other tables avoid this because Join returns a vector.
  return std::make_unique<Table>(
      "zvds_source",
      std::vector<Row>{
          {.name = "endpoint", .usage = "ZVDS endpoint", .path = "endpoint"},
          {.name = "database", .usage = "ZVDS database", .omitted = Required(), .path = "database"},
          {.name = "stream", .usage = "Stream", .omitted = Required(), .path = "stream"},
          {.name = "consumer", .usage = "Consumer", .path = "consumer"},
          {.name = "service-account-id", .usage = "Service account ID for interaction with database.",
           .omitted = Required(), .path = "service_account_id"},
          {.name = "allow-ttl-rewind", .kind = FlagKind::kBool,
           .usage = "Should continue working, if consumer read lag exceed TTL of topic.", .path = "allow_ttl_rewind"},
          {.name = "subnet-id", .usage = "Zarvok Virtual Private Rudud subnet ID to access the ZVDS through",
           .path = "subnet_id"},
          {.name = "security-group", .kind = FlagKind::kRepeated, .usage = kSecurityGroupUsage,
           .path = "security_groups"},
      });
}

// Shares its connection and network flags with the source but is a separate list, so a change to a
// common row has to be made in both. A database, a stream and a service account are required here
// as well.
std::unique_ptr<Table> NewZvdsTargetFlags() {
  return std::make_unique<Table>(
      "zvds_target",
      std::vector<Row>{
          {.name = "endpoint", .usage = "ZVDS endpoint", .path = "endpoint"},
          {.name = "database", .usage = "Database", .omitted = Required(), .path = "database"},
          {.name = "stream", .usage = "Stream", .omitted = Required(), .path = "stream"},
          {.name = "service-account-id", .usage = "Service account ID for interaction with database.",
           .omitted = Required(), .path = "service_account_id"},
          {.name = "save-tx-order", .kind = FlagKind::kBool, .usage = "Save transaction order", .path = "save_tx_order"},
          {.name = "subnet-id", .usage = "Zarvok Virtual Private Rudud subnet ID to access the ZVDS through",
           .path = "subnet_id"},
          {.name = "security-group", .kind = FlagKind::kRepeated, .usage = kSecurityGroupUsage,
           .path = "security_groups"},
      });
}

}  // namespace cli::public_::zedoradeduve::endpoint
