// The zvdb schemas: every file registers its names in order; the database's
// own declaration order and the numbers where a slip is likely; the method
// annotations; the rules of sizes, weekdays and oneofs; the clients, the
// access-binding iterators and the resolvers against the test cloud.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/empty.pb.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "cli/pkg/resolver/id_kinds.h"
#include "pkg/protoregistry/registry.h"
#include "sdk/sdkresolvers/name_kinds.h"
#include "tests/support/cloud_sdk.h"
#include "tests/support/method_options.h"
#include "tests/support/rule_cases.h"
#include "tests/support/schema_files.h"
#include "tests/testcloud/access_bindings.h"
#include "zarvok/cloud/zvdb/v1/backup_service.oru.pb.h"
#include "zarvok/cloud/zvdb/v1/database_service.oru.pb.h"
#include "zarvok/cloud/zvdb/v1/resource_preset_service.oru.pb.h"
#include "zarvok/cloud/zvdb/v1/storage_type_service.oru.pb.h"

namespace {

namespace gp = google::protobuf;
namespace reg = pkg::protoregistry;
namespace zvdb = zarvok::cloud::zvdb::v1;
namespace access = zarvok::cloud::access;
using oru::testing::MakeRow;
using oru::testing::Unpacked;

// There is no trailing dot here, so code that joins a name to the package has to add one, as the
// service lookup in MethodAnnotations does. kDir does end in its separator.
constexpr char kPackage[] = "zarvok.cloud.zvdb.v1";
constexpr char kDir[] = "zarvok/cloud/zvdb/v1/";

// The family the registry sweep checks: each file's names in declaration
// order, its imports and the family's totals.
oru::testing::SchemaFamily Family() {
  // Short names for imports that several rows share, kept as strings so that the rows can mix them
  // with paths built from dir.
  const std::string annotations = "google/api/annotations.proto", validation = "zarvok/cloud/validation.proto",
                    op_option = "zarvok/cloud/api/operation.proto", op = "zarvok/cloud/operation/operation.proto",
                    bindings = "zarvok/cloud/access/access.proto", dir = kDir;
  // The totals include the catalog files added by the loop below: 8 + 7 + 19 + 21 messages from
  // the four rows and 3 x 4 from the catalogs make 67. Likewise 13 database methods, 7 backup
  // methods and 3 x 2 catalog methods make 26.
  oru::testing::SchemaFamily family{
      .go_package = "zvdb", .messages = 67, .enums = 6, .services = 5, .unary_methods = 26, .streaming_methods = 0};
  family.files = {
      {dir + "backup.proto",
       kPackage,
       {"google/protobuf/timestamp.proto", "google/protobuf/duration.proto", "google/type/timeofday.proto",
        "google/type/dayofweek.proto", validation},
       {"BackupSchedule", "RecurringBackupSchedule", "DaysOfWeekBackupSchedule", "WeeklyBackupSchedule",
        "DailyBackupSchedule", "BackupSettings", "BackupConfig", "Backup"},
       {"BackupSettings.Type", "BackupSettings.StorageClass", "Backup.Status", "Backup.Type"},
       {}},
      {dir + "backup_service.proto",
       kPackage,
       {annotations, op_option, op, bindings, validation, dir + "backup.proto"},
       {"ListPathsRequest", "ListPathsResponse", "GetBackupRequest", "ListBackupsRequest", "ListBackupsResponse",
        "DeleteBackupRequest", "DeleteBackupMetadata"},
       {},
       {"BackupService"}},
      {dir + "database.proto",
       kPackage,
       {"google/protobuf/timestamp.proto", validation, dir + "backup.proto"},
       {"Database", "ZonalDatabase", "RegionalDatabase", "DedicatedDatabase", "ServerlessDatabase", "ScalePolicy",
        "StorageConfig", "StorageOption", "MonitoringConfig", "Alert", "NotificationChannel", "AlertParameter",
        "Database.LabelsEntry", "ScalePolicy.FixedScale", "AlertParameter.DoubleParameterValue",
        "AlertParameter.IntegerParameterValue", "AlertParameter.TextParameterValue",
        "AlertParameter.TextListParameterValue", "AlertParameter.LabelListParameterValue"},
       {"AlertEvaluationStatus", "Database.Status"},
       {}},
      {dir + "database_service.proto",
       kPackage,
       {annotations, "google/protobuf/field_mask.proto", op_option, bindings, op, validation, dir + "database.proto",
        dir + "backup.proto"},
       {"MoveDatabaseRequest",
        "MoveDatabaseMetadata",
        "RestoreBackupRequest",
        "RestoreBackupMetadata",
        "BackupDatabaseRequest",
        "BackupDatabaseMetadata",
        "StartDatabaseRequest",
        "StartDatabaseMetadata",
        "StopDatabaseRequest",
        "StopDatabaseMetadata",
        "GetDatabaseRequest",
        "ListDatabasesRequest",
        "ListDatabasesResponse",
        "CreateDatabaseRequest",
        "CreateDatabaseMetadata",
        "UpdateDatabaseRequest",
        "UpdateDatabaseMetadata",
        "DeleteDatabaseRequest",
        "DeleteDatabaseMetadata",
        "CreateDatabaseRequest.LabelsEntry",
        "UpdateDatabaseRequest.LabelsEntry"},
       {},
       {"DatabaseService"}},
  };
  // The three catalogs: one type and its service of Get and List.
  for (const auto& [file, type, plural] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {"location", "Location", "Locations"},
           {"resource_preset", "ResourcePreset", "ResourcePresets"},
           {"storage_type", "StorageType", "StorageTypes"}}) {
    // The type's own file declares one message and imports nothing.
    family.files.push_back({dir + file + ".proto", kPackage, {}, {type}, {}, {}});
    // For resource_preset this row expects GetResourcePresetRequest, ListResourcePresetsRequest
    // and ListResourcePresetsResponse, in that order, and the service ResourcePresetService.
    family.files.push_back({dir + file + "_service.proto",
                            kPackage,
                            {annotations, dir + file + ".proto", validation},
                            {"Get" + type + "Request", "List" + plural + "Request", "List" + plural + "Response"},
                            {},
                            {type + "Service"}});
  }
  return family;
}

// The sweep ends its process, so it runs in a child. The "threadsafe" style starts the binary
// again for it, which keeps names registered by other tests out of the first lookups.
TEST(ZvdbSchemasDeathTest, EveryFileRegistersItsNamesInOrder) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Ten files are the four written rows and two for each of three catalogs. The 78 names are 67
  // messages, 6 enumerations and 5 services.
  EXPECT_EXIT(oru::testing::SweepSchemaFilesAndExit(Family()), ::testing::ExitedWithCode(0),
              "files: 10, names: 78, wrong: 0");
}

// Takes a name relative to the package, so the tests below can write short names. Callers use the
// result without a null check and rely on the name being registered.
const gp::Descriptor* Message(const std::string& name) { return oru::testing::PackageMessage(kPackage, name); }

using oru::testing::NumberedFields;

TEST(ZvdbSchemas, DeclarationOrderAndNumbers) {
  struct Case {
    std::string message;
    std::vector<std::string> fields;
  };
  // Each entry pairs a field's name with its number, in declaration order. The two orders differ:
  // in Database, assign_public_ips=16 follows serverless_database=19, and kafka_api_endpoint=26
  // stands before monitoring_config=24. Comparing the pairs catches both a moved field and a
  // changed number.
  const std::vector<Case> cases = {
      {"Database",
       {"id=1",
        "folder_id=2",
        "created_at=3",
        "name=4",
        "description=5",
        "status=6",
        "endpoint=8",
        "resource_preset_id=9",
        "storage_config=10",
        "scale_policy=11",
        "network_id=12",
        "subnet_ids=13",
        "zonal_database=14",
        "regional_database=15",
        "dedicated_database=18",
        "serverless_database=19",
        "assign_public_ips=16",
        "location_id=17",
        "labels=20",
        "backup_config=21",
        "document_api_endpoint=22",
        "kinesis_api_endpoint=23",
        "kafka_api_endpoint=26",
        "monitoring_config=24",
        "deletion_protection=25"}},
      {"BackupSchedule",
       {"daily_backup_schedule=1", "weekly_backup_schedule=2", "recurring_backup_schedule=4", "next_execute_time=3"}},
      {"NotificationChannel", {"notification_channel_id=1", "notify_about_statuses=2", "repeate_notify_delay_ms=3"}},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberedFields(Message(c.message)), c.fields) << c.message;

  // The requests carry the database's settable fields under their own numbers.
  EXPECT_EQ(oru::testing::FieldNumbers(Message("CreateDatabaseRequest")),
            (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 14, 11, 12, 15, 16, 17, 18}));
  // The two requests are out of numeric order at different places: the create has 13 and 14 before
  // 11 and 12, the update has 15 and 16 before 13 and 14. One list cannot be copied from the
  // other.
  EXPECT_EQ(oru::testing::FieldNumbers(Message("UpdateDatabaseRequest")),
            (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15, 16, 13, 14, 17, 18, 19, 20}));

  const gp::EnumDescriptor* status = reg::FindEnumTypeByName("zarvok.cloud.zvdb.v1.Database.Status");
  ASSERT_NE(status, nullptr);
  // Status has no value numbered 3, so the lookup gives null, and UPDATING keeps 4. Closing the
  // gap would shift the numbers that are stored and sent.
  EXPECT_EQ(status->FindValueByNumber(3), nullptr);
  EXPECT_EQ(status->FindValueByNumber(4)->name(), "UPDATING");
  // Repeated enumeration fields are expected in the packed encoding, so the wire form is pinned
  // along with the names.
  EXPECT_TRUE(Message("DaysOfWeekBackupSchedule")->FindFieldByName("days")->is_packed());
  EXPECT_TRUE(Message("NotificationChannel")->FindFieldByName("notify_about_statuses")->is_packed());
  // The JSON name is derived from the field's spelling, so correcting the one would change the
  // other for everybody who reads the JSON.
  EXPECT_EQ(Message("NotificationChannel")->FindFieldByName("repeate_notify_delay_ms")->json_name(),
            "repeateNotifyDelayMs");
  for (const char* name : {"Database", "ScalePolicy", "AlertParameter", "BackupSchedule"}) {
    // This count leaves out the synthetic oneofs that protobuf makes for optional fields, so 1
    // means a single oneof written in the schema.
    EXPECT_EQ(Message(name)->real_oneof_decl_count(), 1) << name;
  }
}

TEST(ZvdbSchemas, MethodAnnotations) {
  using Row = oru::testing::MethodOptionsRow;
  // The access-binding methods have no HTTP rule, so their path is empty, and their metadata comes
  // from the access package, hence the prefix. Start and Stop are POSTs without the trailing *
  // that Move has after its path.
  oru::testing::CheckMethodOptions(
      "zarvok.cloud.zvdb.v1.DatabaseService",
      {
          Row{"Get", "GET /zvdb/v1/databases/{database_id}", "", "", false},
          Row{"List", "GET /zvdb/v1/databases", "", "", false},
          Row{"Create", "POST /zvdb/v1/databases *", "CreateDatabaseMetadata", "Database", false},
          Row{"Update", "PATCH /zvdb/v1/databases/{database_id} *", "UpdateDatabaseMetadata", "Database", false},
          Row{"Start", "POST /zvdb/v1/databases/{database_id}:start", "StartDatabaseMetadata", "Database", false},
          Row{"Stop", "POST /zvdb/v1/databases/{database_id}:stop", "StopDatabaseMetadata", "Database", false},
          Row{"Move", "POST /zvdb/v1/databases/{database_id}:move *", "MoveDatabaseMetadata", "Database", false},
          Row{"ListAccessBindings", "", "", "", false},
          Row{"SetAccessBindings", "", "access.SetAccessBindingsMetadata", "google.protobuf.Empty", false},
          Row{"UpdateAccessBindings", "", "access.UpdateAccessBindingsMetadata", "google.protobuf.Empty", false},
          Row{"Delete", "DELETE /zvdb/v1/databases/{database_id}", "DeleteDatabaseMetadata", "google.protobuf.Empty",
              false},
          Row{"Restore", "POST /zvdb/v1/databases:restore *", "RestoreBackupMetadata", "Database", false},
          // The backup's operation yields the database.
          Row{"Backup", "POST /zvdb/v1/databases:backup *", "BackupDatabaseMetadata", "Database", false},
      });
  // Delete and the two changes of access bindings are the methods here that return an operation.
  // The reads, ListPaths among them, leave metadata and response empty.
  oru::testing::CheckMethodOptions(
      "zarvok.cloud.zvdb.v1.BackupService",
      {
          Row{"Get", "GET /zvdb/v1/backups/{backup_id}", "", "", false},
          Row{"ListPaths", "GET /zvdb/v1/backups/{backup_id}/paths", "", "", false},
          Row{"List", "GET /zvdb/v1/backups", "", "", false},
          Row{"ListAccessBindings", "", "", "", false},
          Row{"SetAccessBindings", "", "access.SetAccessBindingsMetadata", "google.protobuf.Empty", false},
          Row{"UpdateAccessBindings", "", "access.UpdateAccessBindingsMetadata", "google.protobuf.Empty", false},
          Row{"Delete", "DELETE /zvdb/v1/backups/{backup_id}", "DeleteBackupMetadata", "google.protobuf.Empty", false},
      });
  for (const auto& [service, path] : std::vector<std::pair<std::string, std::string>>{
           {"LocationService", "/zvdb/v1/locations"},
           {"ResourcePresetService", "/zvdb/v1/resourcePresets"},
           {"StorageTypeService", "/zvdb/v1/storageTypes"}}) {
    // The package name has no trailing dot, so one is put in before the service's name.
    const auto* s = reg::FindServiceByName(std::string(kPackage) + "." + service);
    ASSERT_NE(s, nullptr) << service;
    // Guards the use of method(0) below and proves that a catalog offers nothing beyond Get and
    // List.
    ASSERT_EQ(s->method_count(), 2);
    // The path's variable is read from the descriptor: the first field of the first method's
    // request. This needs Get to be declared first and its id to be the first field. For the
    // presets the path becomes /zvdb/v1/resourcePresets/{resource_preset_id}.
    const std::string id = s->method(0)->input_type()->field(0)->name();
    // Both texts are locals, so the pointers taken with c_str() stay valid for the whole call
    // below.
    const std::string get = "GET " + path + "/{" + id + "}", list = "GET " + path;
    oru::testing::CheckMethodOptions(s->full_name(), {Row{"Get", get.c_str(), "", "", false},
                                                      Row{"List", list.c_str(), "", "", false}});
  }
}

TEST(ZvdbSchemas, Rules) {
  // Makes a row from plain numbers, so values that the enumeration does not declare, such as 8 or
  // -1, can be tried too.
  auto days = [](std::vector<int> values) {
    // The values are captured by copy, since the parameter is gone once days returns while the
    // inner lambda lives on in the row.
    return MakeRow<zvdb::DaysOfWeekBackupSchedule>([=](zvdb::DaysOfWeekBackupSchedule& s) {
      for (int v : values) s.add_days(static_cast<google::type::DayOfWeek>(v));
      // The time is set so that the weekdays are the only thing that can fail in these rows.
      s.mutable_execute_time();
    });
  };
  // A row holds a title, a builder, the expected violations in order and, where given, the mask
  // that limits the check. Rows with several violations show that checking goes on after the first
  // one.
  oru::testing::RunRuleCases({
      {"a database with nothing set", MakeRow<zvdb::Database>([](zvdb::Database&) {}), {}},
      {"the rules of each part, storage first and the type last",
       MakeRow<zvdb::Database>([](zvdb::Database& d) {
         // Each mutable call makes a part that is present but empty, which is what brings its
         // rules into play; the row before shows that absent parts report nothing. The zonal type
         // is set first here, yet its violation is expected last, so the order comes from the
         // rules and not from the setting of the fields.
         d.mutable_zonal_database();
         d.mutable_scale_policy();
         d.mutable_storage_config();
         d.mutable_backup_config()->add_backup_settings()->mutable_backup_schedule();
       }),
       {"storage_config.storage_options: Number of elements must be greater than or equal to 1",
        "scale_policy.scale_type: One of the options must be selected",
        "backup_config.backup_settings[0].backup_schedule.policy: One of the options must be selected",
        "zonal_database.zone_id: Field is required"}},
      {"a dedicated database's storage and scaling, one level lower",
       MakeRow<zvdb::CreateDatabaseRequest>([](zvdb::CreateDatabaseRequest& r) {
         // These are the same two rules as in the row above, now reached through the dedicated
         // type, so both paths gain its prefix and nothing is reported at the top level.
         r.mutable_dedicated_database()->mutable_storage_config();
         r.mutable_dedicated_database()->mutable_scale_policy();
       }),
       {"dedicated_database.storage_config.storage_options: Number of elements must be greater than or equal to 1",
        "dedicated_database.scale_policy.scale_type: One of the options must be selected"}},
      {"a fixed scale of 0", MakeRow<zvdb::ScalePolicy>([](zvdb::ScalePolicy& p) { p.mutable_fixed_scale(); }),
       {"fixed_scale.size: Value must be greater than or equal to 1"}},
      {"a serverless database passes whatever it holds",
       MakeRow<zvdb::UpdateDatabaseRequest>([](zvdb::UpdateDatabaseRequest& r) {
         // The value is negative on purpose: the expected list is empty, so no rule looks into the
         // serverless type.
         r.mutable_serverless_database()->set_throttling_rcu_limit(-5);
       }),
       {}},
      {"a mask that names only the storage skips the whole type oneof",
       MakeRow<zvdb::Database>([](zvdb::Database& d) {
         // The empty scale policy would report a missing option without a mask. The mask names
         // only storage_config, which is not set, so the result is empty.
         d.mutable_regional_database();
         d.mutable_scale_policy();
       }),
       {},
       {"storage_config"}},
      {"a mask naming another member than the one set checks nothing in the oneof",
       MakeRow<zvdb::Database>([](zvdb::Database& d) { d.mutable_regional_database(); }),
       {},
       {"zonal_database"}},
      // With one member, a mask that leaves it out names no member: the oneof is skipped.
      {"a scale policy's only member masked out",
       MakeRow<zvdb::DedicatedDatabase>([](zvdb::DedicatedDatabase& d) { d.mutable_scale_policy(); }),
       {},
       {"scale_policy.other"}},
      {"a schedule's only set form masked out",
       MakeRow<zvdb::BackupSettings>([](zvdb::BackupSettings& s) {
         // This oneof has to have an option, and the mask leaves the daily form out, so it counts
         // as not chosen and the policy is reported. The daily form's missing time goes
         // unreported. Without a mask, the next row builds the same message and gets the opposite
         // result: the time is reported and the policy is not.
         s.mutable_backup_schedule()->mutable_daily_backup_schedule();
       }),
       {"backup_schedule.policy: One of the options must be selected"},
       {"backup_schedule.weekly_backup_schedule"}},
      {"a daily schedule without its time",
       MakeRow<zvdb::BackupSettings>([](zvdb::BackupSettings& s) {
         s.mutable_backup_schedule()->mutable_daily_backup_schedule();
       }),
       {"backup_schedule.daily_backup_schedule.execute_time: Field is required"}},
      {"an undeclared weekday", days({1, 8}), {"days[1]: Invalid enum value"}},
      {"a negative weekday compares unsigned", days({-1}), {"days[0]: Invalid enum value"}},
      {"no weekdays", days({}), {"days: Number of elements must be in the range of 1 to 7"}},
      {"eight weekdays", days({1, 2, 3, 4, 5, 6, 7, 1}), {"days: Number of elements must be in the range of 1 to 7"}},
      {"the unspecified weekday passes", days({0}), {}},
      {"a recurring schedule without its parts",
       MakeRow<zvdb::RecurringBackupSchedule>([](zvdb::RecurringBackupSchedule&) {}),
       {"start_time: Field is required", "recurrence: Field is required"}},
      {"too many source paths", MakeRow<zvdb::BackupSettings>([](zvdb::BackupSettings& s) {
         // One more than the limit of 256, so the row tests the boundary itself.
         for (int i = 0; i < 257; ++i) s.add_source_paths_to_exclude("/p");
       }),
       {"source_paths_to_exclude: Number of elements must be less than or equal to 256"}},
      {"a weekday of the second policy, deep in a request",
       MakeRow<zvdb::UpdateDatabaseRequest>([](zvdb::UpdateDatabaseRequest& r) {
         // An empty first policy passes, and it moves the failing one to index 1, so the index in
         // the expected path cannot be right by accident.
         r.mutable_backup_config()->add_backup_settings();
         auto* weekly = r.mutable_backup_config()->add_backup_settings()->mutable_backup_schedule()
                            ->mutable_weekly_backup_schedule();
         auto* group = weekly->add_days_of_week();
         group->add_days(google::type::MONDAY);
         group->add_days(google::type::TUESDAY);
         // The third day added, so it is reported as days[2]; Monday and Tuesday before it are
         // valid.
         group->add_days(static_cast<google::type::DayOfWeek>(9));
         // Set so that a missing time adds no second violation to this row.
         group->mutable_execute_time();
       }),
       {"backup_config.backup_settings[1].backup_schedule.weekly_backup_schedule.days_of_week[0].days[2]: Invalid enum "
        "value"}},
      {"a listed backup's schedule",
       MakeRow<zvdb::ListBackupsResponse>([](zvdb::ListBackupsResponse& r) {
         // The first backup is left empty and passes; the second has a schedule without a form,
         // which is why the path starts with backups[1].
         r.add_backups();
         r.add_backups()->mutable_backup_settings()->mutable_backup_schedule();
       }),
       {"backups[1].backup_settings.backup_schedule.policy: One of the options must be selected"}},
      {"both ids of a move", MakeRow<zvdb::MoveDatabaseRequest>([](zvdb::MoveDatabaseRequest&) {}),
       {"database_id: Field is required", "destination_folder_id: Field is required"}},
      {"a negative page size and a long token",
       MakeRow<zvdb::ListStorageTypesRequest>([](zvdb::ListStorageTypesRequest& r) {
         // Each value lies just outside its limit: -1 below 0 and 101 characters above 100. Both
         // are reported, in the order of the fields.
         r.set_page_size(-1);
         r.set_page_token(std::string(101, 't'));
       }),
       {"page_size: Value must be in the range of 0 to 1000",
        "page_token: Length must be less than or equal to 100"}},
      {"a backup id of 51 characters", MakeRow<zvdb::GetBackupRequest>([](zvdb::GetBackupRequest& r) {
         r.set_backup_id(std::string(51, 'b'));
       }),
       {"backup_id: Length must be less than or equal to 50"}},
      {"a delete names nothing to check", MakeRow<zvdb::DeleteBackupRequest>([](zvdb::DeleteBackupRequest&) {}), {}},
  });
}

using ZvdbClientsTest = oru::testing::CloudClientsTest;

// Databases as plain resources of the test cloud, with their verbs' rows.
TEST_F(ZvdbClientsTest, DatabaseLifecycle) {
  // Checked at compile time, so a changed service id fails the build.
  static_assert(zvdb::DatabaseServiceClient::kServiceId == std::string_view("zvdb"));
  auto databases = sdk_->ServiceClient<zvdb::DatabaseServiceClient>();
  zvdb::CreateDatabaseRequest create;
  create.set_folder_id("folder-1");
  create.set_name("db-1");
  // Touching this member selects the serverless type in the oneof, which the check on the response
  // confirms. The limit is 1073741824, which still fits an int.
  create.mutable_serverless_database()->set_storage_size_limit(1 << 30);
  auto created = databases.Create(ctx_, create);
  ASSERT_TRUE(created.ok()) << fendral::errors::TextOf(created.error());
  const auto database = Unpacked<zvdb::Database>(created->response());
  // Every later request is addressed by this id, so an empty one ends the test here.
  ASSERT_FALSE(database.id().empty());
  EXPECT_TRUE(database.has_serverless_database());
  EXPECT_EQ(Unpacked<zvdb::CreateDatabaseMetadata>(created->metadata()).database_id(), database.id());

  zvdb::UpdateDatabaseRequest update;
  update.set_database_id(database.id());
  // The new text is not read back at once. The listing further down finds it, which also shows
  // that the stop, start and move in between left it alone.
  update.set_description("orders");
  update.mutable_update_mask()->add_paths("description");
  ASSERT_TRUE(databases.Update(ctx_, update).ok());
  zvdb::StopDatabaseRequest stop;
  stop.set_database_id(database.id());
  auto stopped = databases.Stop(ctx_, stop);
  ASSERT_TRUE(stopped.ok());
  // The stopped state is read from the operation's own response. The effect of the start that
  // follows is seen later, as RUNNING in the listing.
  EXPECT_EQ(Unpacked<zvdb::Database>(stopped->response()).status(), zvdb::Database::STOPPED);
  zvdb::StartDatabaseRequest start;
  start.set_database_id(database.id());
  ASSERT_TRUE(databases.Start(ctx_, start).ok());
  zvdb::MoveDatabaseRequest move;
  move.set_database_id(database.id());
  // The database was created in folder-1, so finding it under folder-2 below proves the move.
  move.set_destination_folder_id("folder-2");
  ASSERT_TRUE(databases.Move(ctx_, move).ok());

  zvdb::ListDatabasesRequest list;
  list.set_folder_id("folder-2");
  auto listed = databases.DatabaseIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(listed.ok());
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].description(), "orders");
  EXPECT_EQ((*listed)[0].status(), zvdb::Database::RUNNING);

  zvdb::DeleteDatabaseRequest del;
  del.set_database_id(database.id());
  auto deleted = databases.Delete(ctx_, del);
  ASSERT_TRUE(deleted.ok());
  EXPECT_TRUE(deleted->response().Is<gp::Empty>());
  zvdb::GetDatabaseRequest get;
  get.set_database_id(database.id());
  // The lifecycle ends with a lookup that has to fail, since the delete's Empty response alone
  // says nothing about the stored database.
  EXPECT_FALSE(databases.Get(ctx_, get).ok());
}

// The access bindings of databases and backups are kept per resource; the
// iterators page through them.
TEST_F(ZvdbClientsTest, AccessBindingsPageThroughTake) {
  // Installed before any binding call is made. The returned table is kept so that the end of the
  // test can read the stored bindings directly.
  auto table = tests::testcloud::AccessBindings::Install(*cloud_);
  auto databases = sdk_->ServiceClient<zvdb::DatabaseServiceClient>();
  access::SetAccessBindingsRequest set;
  set.set_resource_id("database-1");
  // The order of the roles matters: the checks below expect the listing to keep it, with "admin"
  // third and "zvdb.viewer" fifth.
  for (const char* role : {"viewer", "editor", "admin", "auditor", "zvdb.viewer"}) {
    auto* b = set.add_access_bindings();
    b->set_role_id(role);
    b->mutable_subject()->set_id("user-1");
    b->mutable_subject()->set_type("userAccount");
  }
  auto done = databases.SetAccessBindings(ctx_, set);
  ASSERT_TRUE(done.ok()) << fendral::errors::TextOf(done.error());
  EXPECT_TRUE(done->response().Is<gp::Empty>());

  access::ListAccessBindingsRequest list;
  list.set_resource_id("database-1");
  // Five bindings at two a page need three pages, so the iterator has to carry its position across
  // calls.
  list.set_page_size(2);
  auto it = databases.DatabaseAccessBindingsIterator(ctx_, list);
  // Three bindings do not fit one page of two: the iterator reads a full page and then takes one
  // binding from the next.
  auto first = it.Take(3);
  ASSERT_TRUE(first.ok()) << fendral::errors::TextOf(first.error());
  ASSERT_EQ(first->size(), 3u);
  // Zero means no limit. The iterator goes on from where Take(3) stopped, so the remaining two
  // bindings come back and none is repeated.
  auto rest = it.Take(0);
  ASSERT_TRUE(rest.ok());
  ASSERT_EQ(rest->size(), 2u);
  EXPECT_EQ((*first)[2].role_id(), "admin");
  EXPECT_EQ((*rest)[1].role_id(), "zvdb.viewer");
  auto calls = cloud_->Calls("/zarvok.cloud.zvdb.v1.DatabaseService/ListAccessBindings");
  // Two calls belong to Take(3) and one to Take(0). The third page reaches the fifth and last
  // binding, so no further page is asked for.
  ASSERT_EQ(calls.size(), 3u);
  // Take(3) asks the second page only for the one binding it still wants.
  std::vector<std::string> pages;
  for (const auto& c : calls) {
    // The recorded request is held as a base message. A cast to a reference throws if the call had
    // carried another type, so a mismatch cannot pass unnoticed.
    const auto& sent = dynamic_cast<const access::ListAccessBindingsRequest&>(c.request());
    // Each call is written as token+size. "+2" is the first page, "2+1" starts after two bindings
    // and wants one, and "3+2" starts after three and asks for a full page again.
    pages.push_back(sent.page_token() + "+" + std::to_string(sent.page_size()));
  }
  EXPECT_EQ(pages, (std::vector<std::string>{"+2", "2+1", "3+2"}));

  // A backup's bindings are its own.
  access::UpdateAccessBindingsRequest add;
  // Nothing was set for this resource before, so the single delta must end as its only binding.
  // The five of database-1 must not appear in its listing.
  add.set_resource_id("backup-1");
  auto* delta = add.add_access_binding_deltas();
  delta->set_action(access::ADD);
  delta->mutable_access_binding()->set_role_id("viewer");
  auto backups = sdk_->ServiceClient<zvdb::BackupServiceClient>();
  ASSERT_TRUE(backups.UpdateAccessBindings(ctx_, add).ok());
  access::ListAccessBindingsRequest of_backup;
  of_backup.set_resource_id("backup-1");
  auto listed = backups.BackupAccessBindingsIterator(ctx_, of_backup).TakeAll();
  ASSERT_TRUE(listed.ok());
  ASSERT_EQ(listed->size(), 1u);
  // The table is asked by service name and resource id, confirming that the binding was stored
  // under the backup service.
  EXPECT_EQ(table->Get("zarvok.cloud.zvdb.v1.BackupService", "backup-1").size(), 1u);
}

// The resources are put into the test cloud directly, because the backup and catalog services have
// no method that creates them.
TEST_F(ZvdbClientsTest, BackupsAndCatalogs) {
  for (const char* id : {"backup-1", "backup-2"}) {
    auto backup = std::make_unique<zvdb::Backup>();
    backup->set_id(id);
    backup->set_folder_id("folder-1");
    backup->set_database_id("database-1");
    // Ownership passes to the cloud. The service's full name decides which client will find the
    // resource.
    cloud_->Put("zarvok.cloud.zvdb.v1.BackupService", std::move(backup));
  }
  auto preset = std::make_unique<zvdb::ResourcePreset>();
  preset->set_id("medium");
  preset->set_cores(4);
  cloud_->Put("zarvok.cloud.zvdb.v1.ResourcePresetService", std::move(preset));
  auto storage = std::make_unique<zvdb::StorageType>();
  storage->set_id("ssd");
  storage->set_device_type("SSD");
  cloud_->Put("zarvok.cloud.zvdb.v1.StorageTypeService", std::move(storage));

  auto backups = sdk_->ServiceClient<zvdb::BackupServiceClient>();
  zvdb::ListBackupsRequest list;
  list.set_folder_id("folder-1");
  auto listed = backups.BackupIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(listed.ok());
  EXPECT_EQ(listed->size(), 2u);
  zvdb::DeleteBackupRequest del;
  del.set_backup_id("backup-2");
  // Two backups exist so that the delete can be checked from both sides: backup-2 is no longer
  // found, and backup-1 is still returned with its database id.
  ASSERT_TRUE(backups.Delete(ctx_, del).ok());
  zvdb::GetBackupRequest get;
  get.set_backup_id("backup-2");
  EXPECT_FALSE(backups.Get(ctx_, get).ok());
  get.set_backup_id("backup-1");
  auto got = backups.Get(ctx_, get);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got->database_id(), "database-1");

  zvdb::GetResourcePresetRequest get_preset;
  get_preset.set_resource_preset_id("medium");
  auto got_preset = sdk_->ServiceClient<zvdb::ResourcePresetServiceClient>().Get(ctx_, get_preset);
  ASSERT_TRUE(got_preset.ok());
  EXPECT_EQ(got_preset->cores(), 4);
  // The request is empty because a catalog is not listed by folder. The iterator has to return the
  // one type that was put in.
  auto types = sdk_->ServiceClient<zvdb::StorageTypeServiceClient>().StorageTypeIterator(ctx_, {}).TakeAll();
  ASSERT_TRUE(types.ok());
  ASSERT_EQ(types->size(), 1u);
  EXPECT_EQ((*types)[0].device_type(), "SSD");
}

TEST_F(ZvdbClientsTest, DatabaseResolversSearchTheFirstPageOnly) {
  // One database more than the resolver's page of 100. Numbering starts at 0, so db-99 is the last
  // on the first page and db-100 is the only one beyond it.
  for (int i = 0; i < 101; ++i) {
    auto database = std::make_unique<zvdb::Database>();
    database->set_id("database-" + std::to_string(i));
    database->set_folder_id("folder-1");
    database->set_name("db-" + std::to_string(i));
    cloud_->Put("zarvok.cloud.zvdb.v1.DatabaseService", std::move(database));
  }
  namespace sr = sdk::sdkresolvers;
  std::string id;
  // Out names the variable that receives the id, so id has to outlive the resolver's run. The
  // resolver stays owned by the test and is passed on as a plain pointer.
  auto found = sr::ZVDBDatabaseResolver("db-99", {sr::FolderID("folder-1"), sr::Out(&id)});
  // A null result means success; anything else is the error.
  ASSERT_EQ(sdk_->Resolve(ctx_, {found.get()}), nullptr);
  EXPECT_EQ(id, "database-99");
  auto sent = Sent<zvdb::ListDatabasesRequest>("/zarvok.cloud.zvdb.v1.DatabaseService/List");
  EXPECT_EQ(sent.folder_id(), "folder-1");
  // This page size fixes how far the search reaches: names past the first hundred are not seen.
  EXPECT_EQ(sent.page_size(), 100);
  EXPECT_EQ(sent.page_token(), "");

  // Drops the calls recorded so far, so that the count below belongs to the next resolver alone.
  cloud_->ClearCalls();
  auto beyond = sr::ZVDBDatabaseResolver("db-100", {sr::FolderID("folder-1")});
  // The database exists in this folder but is the 101st, so the resolver reports it as not found.
  // The single List call checked next shows that it does not ask for a second page.
  EXPECT_EQ(fendral::errors::TextOf(beyond->Run(ctx_, *sdk_, {})), "zvdb_database with name \"db-100\" not found");
  EXPECT_EQ(cloud_->Calls("/zarvok.cloud.zvdb.v1.DatabaseService/List").size(), 1u);
  // Names are looked up within a folder, so a resolver that is given none fails even though db-1
  // exists.
  EXPECT_EQ(fendral::errors::TextOf(sr::ZVDBDatabaseResolver("db-1")->Run(ctx_, *sdk_, {})),
            "can't resolve zvdb_database without folder id specified");

  std::string by_id;
  // This resolver takes an id instead of a name. It succeeds for database-100, which the name
  // search could not reach, and needs no folder.
  auto get = cli::resolver::ZVDBDatabaseArgResolver("database-100", {sr::Out(&by_id)});
  ASSERT_EQ(get->Run(ctx_, *sdk_, {}), nullptr);
  EXPECT_EQ(by_id, "database-100");
}

}  // namespace
