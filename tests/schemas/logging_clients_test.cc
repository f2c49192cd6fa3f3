// The logging, log events and secret clients against the test cloud: log
// groups with the folder's default group found by ResolveDefaultGroupID,
// entries read page by page forward and backward and written through the
// ingestion client, a group's statistics and resources, sinks and exports,
// the text events of a stream, and secrets listed by token, each kind's
// resolvers by name and by id.
#include <google/protobuf/util/time_util.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/pkg/cmdcommon/logging.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "sdk/sdkresolvers/name_kinds.h"
#include "tests/support/cloud_sdk.h"
#include "tests/testcloud/fields.h"
#include "tests/testcloud/logging_handlers.h"
#include "zarvok/cloud/logging/v1/export_service.oru.pb.h"
#include "zarvok/cloud/logging/v1/log_group_service.oru.pb.h"
#include "zarvok/cloud/logging/v1/log_ingestion_service.oru.pb.h"
#include "zarvok/cloud/logging/v1/log_reading_service.oru.pb.h"
#include "zarvok/cloud/logging/v1/sink_service.oru.pb.h"
#include "zarvok/cloud/logs/v1/log_event_service.oru.pb.h"
#include "zarvok/cloud/resourcemanager/v1/folder.pb.h"
#include "zarvok/cloud/safebin/v1/secret_service.oru.pb.h"

namespace {

namespace lg = zarvok::cloud::logging::v1;
namespace logs = zarvok::cloud::logs::v1;
namespace sb = zarvok::cloud::safebin::v1;
using fendral::errors::TextOf;
using google::protobuf::util::TimeUtil;
using oru::testing::Unpacked;
using sdk::sdkresolvers::FolderID;
using sdk::sdkresolvers::Out;
using tests::testcloud::LoggingHandlers;

// Shared fixture for the tests below. They reach the services through sdk_ with ctx_, while cloud_
// seeds objects, records calls and swaps handlers behind the clients. googletest builds a new
// fixture object for each test, so SetUp runs again every time.
class LoggingClientsTest : public oru::testing::CloudClientsTest {
 protected:
  // The base SetUp has to come first, because the lines after it dereference cloud_. The handlers
  // go in before any test body makes a call.
  void SetUp() override {
    CloudClientsTest::SetUp();
    logging_ = LoggingHandlers::Install(*cloud_);
    // Only folder-1 is seeded. Tests rely on the others being absent: folder-2 has no default
    // group to find, and a write to folder-9 must end in NotFound. Seeding either one here would
    // break those checks.
    auto folder = std::make_unique<zarvok::cloud::resourcemanager::v1::Folder>();
    folder->set_id("folder-1");
    folder->set_cloud_id("cloud-1");
    cloud_->Put("zarvok.cloud.resourcemanager.v1.FolderService", std::move(folder));
  }

  // Entry i of the seeded group: i seconds into the day, its text "line i".
  static lg::LogEntry Entry(int i) {
    lg::LogEntry e;
    *e.mutable_timestamp() = TimeUtil::SecondsToTimestamp(1700000000 + i);
    e.set_message("line " + std::to_string(i));
    e.set_level(i % 2 ? lg::LogLevel::ERROR : lg::LogLevel::INFO);
    e.mutable_resource()->set_type("function");
    e.mutable_resource()->set_id(i < 3 ? "function-1" : "function-2");
    return e;
  }

  // Keeps the order of the response, so comparing the result with a literal vector checks the
  // sorting as well as the content.
  static std::vector<std::string> Lines(const lg::ReadResponse& r) {
    std::vector<std::string> out;
    for (const auto& e : r.entries()) out.push_back(e.message());
    return out;
  }

  // Handle to the installed logging handlers. Tests use it to put entries in a group, or look at
  // the stored ones, without going through a client.
  std::shared_ptr<LoggingHandlers> logging_;
};

// The folder's "default" group, found in one resolve call; the errors of a
// missing folder id, a folder without one and a folder with two.
TEST_F(LoggingClientsTest, DefaultGroupOfAFolder) {
  // Compared at compile time, so a changed service id stops the build instead of failing a run.
  static_assert(lg::LogGroupServiceClient::kServiceId == std::string_view("logging"));
  auto found = cli::cmdcommon::ResolveDefaultGroupID(ctx_, *sdk_, "folder-1");
  ASSERT_TRUE(found.ok()) << TextOf(found.error());
  EXPECT_EQ(*found, LoggingHandlers::DefaultGroupID("folder-1"));
  // The lookup by name is an ordinary List call: the name travels in the filter, inside double
  // quotes, and the folder in its own field.
  auto listed = Sent<lg::ListLogGroupsRequest>("/zarvok.cloud.logging.v1.LogGroupService/List");
  EXPECT_EQ(listed.folder_id(), "folder-1");
  EXPECT_EQ(listed.filter(), "name = \"default\"");
  EXPECT_EQ(listed.page_size(), 100);

  auto none = cli::cmdcommon::ResolveDefaultGroupID(ctx_, *sdk_, "folder-2");
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(TextOf(none.error()), "log-group with name \"default\" not found");

  // Drops the calls recorded by the two lookups above. Without this the emptiness check below
  // would fail, and with it the check proves that an empty folder id is refused before any request
  // goes out.
  cloud_->ClearCalls();
  auto empty = cli::cmdcommon::ResolveDefaultGroupID(ctx_, *sdk_, "");
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(TextOf(empty.error()), "can't resolve object by name without folder id");
  EXPECT_TRUE(cloud_->Calls().empty());

  // Put straight into the store beside the group found earlier, with the same folder and name but
  // another id. Two matches must give an error rather than a silent pick of the first one.
  auto second = std::make_unique<lg::LogGroup>();
  second->set_id("group-2");
  second->set_folder_id("folder-1");
  second->set_name("default");
  cloud_->Put("zarvok.cloud.logging.v1.LogGroupService", std::move(second));
  auto two = cli::cmdcommon::ResolveDefaultGroupID(ctx_, *sdk_, "folder-1");
  ASSERT_FALSE(two.ok());
  EXPECT_EQ(TextOf(two.error()), "multiple log-group items with name \"default\" found in the folder \"folder-1\"");
}

// Forward from a start time by the next tokens; otherwise the newest page
// first and older ones by the previous tokens; oldest first within a page.
TEST_F(LoggingClientsTest, ReadPagesForwardAndBackward) {
  static_assert(lg::LogReadingServiceClient::kServiceId == std::string_view("log-reading"));
  const std::string group = LoggingHandlers::DefaultGroupID("folder-1");
  std::vector<lg::LogEntry> entries;
  // Added out of time order on purpose: sorted pages can then only come from the timestamps, not
  // from the order of insertion.
  for (int i : {4, 0, 3, 1, 2}) entries.push_back(Entry(i));
  logging_->AddEntries(group, entries);
  auto reading = sdk_->ServiceClient<lg::LogReadingServiceClient>();

  lg::ReadRequest first;
  first.mutable_criteria()->set_log_group_id(group);
  first.mutable_criteria()->set_page_size(2);
  *first.mutable_criteria()->mutable_since() = TimeUtil::SecondsToTimestamp(1700000000);
  auto page = reading.Read(ctx_, first);
  ASSERT_TRUE(page.ok()) << TextOf(page.error());
  EXPECT_EQ(page->log_group_id(), group);
  std::vector<std::string> forward = Lines(*page);
  // The read began at the oldest entry, so there is nothing earlier to page back to.
  EXPECT_TRUE(page->previous_page_token().empty());
  while (!page->next_page_token().empty()) {
    // A follow-up request carries the token and no criteria, so the token alone has to keep the
    // group, the page size and the start time going.
    lg::ReadRequest next;
    next.set_page_token(page->next_page_token());
    page = reading.Read(ctx_, next);
    // Checked inside the loop because the loop condition dereferences page again; a failed read
    // has to leave the test before that.
    ASSERT_TRUE(page.ok()) << TextOf(page.error());
    for (const auto& l : Lines(*page)) forward.push_back(l);
  }
  EXPECT_EQ(forward, (std::vector<std::string>{"line 0", "line 1", "line 2", "line 3", "line 4"}));

  // The same criteria without a start time begin at the end: the page holds the last two entries,
  // still oldest first within it.
  lg::ReadRequest newest;
  newest.mutable_criteria()->set_log_group_id(group);
  newest.mutable_criteria()->set_page_size(2);
  page = reading.Read(ctx_, newest);
  ASSERT_TRUE(page.ok()) << TextOf(page.error());
  EXPECT_EQ(Lines(*page), (std::vector<std::string>{"line 3", "line 4"}));
  EXPECT_TRUE(page->next_page_token().empty());
  // Kept as a list of pages, not one flat list, so that page borders are compared too. Counting
  // back from the newest, the pages are 3-4, then 1-2, then 0 alone, which puts the short page at
  // the oldest end.
  std::vector<std::vector<std::string>> backward;
  while (!page->previous_page_token().empty()) {
    lg::ReadRequest previous;
    previous.set_page_token(page->previous_page_token());
    page = reading.Read(ctx_, previous);
    ASSERT_TRUE(page.ok()) << TextOf(page.error());
    backward.push_back(Lines(*page));
  }
  EXPECT_EQ(backward, (std::vector<std::vector<std::string>>{{"line 1", "line 2"}, {"line 0"}}));

  // The criteria select: levels and resources.
  lg::ReadRequest errors;
  errors.mutable_criteria()->set_log_group_id(group);
  errors.mutable_criteria()->add_levels(lg::LogLevel::ERROR);
  errors.mutable_criteria()->add_resource_ids("function-1");
  EXPECT_EQ(Lines(*reading.Read(ctx_, errors)), (std::vector<std::string>{"line 1"}));
  lg::ReadRequest unknown;
  unknown.set_page_token("no-such-token");
  EXPECT_NE(TextOf(reading.Read(ctx_, unknown).error()).find("InvalidArgument"), std::string::npos);
}

// Writes land in the group a read then returns; a failed entry is reported
// at its position; a folder's destination is its default group.
TEST_F(LoggingClientsTest, WrittenEntriesStatsAndResources) {
  static_assert(lg::LogIngestionServiceClient::kServiceId == std::string_view("log-ingestion"));
  // The resource and the default stream name are set once on the request. Neither entry has its
  // own, so the stored entry shows whether they were filled in.
  lg::WriteRequest write;
  write.mutable_destination()->set_folder_id("folder-1");
  write.mutable_resource()->set_type("function");
  write.mutable_resource()->set_id("function-1");
  write.mutable_defaults()->set_stream_name("stream-1");
  auto* entry = write.add_entries();
  *entry->mutable_timestamp() = TimeUtil::SecondsToTimestamp(1700000000);
  entry->set_message("hello");
  // This entry has index 1 and no timestamp, which is what makes it fail.
  write.add_entries()->set_message("no time");
  auto written = sdk_->ServiceClient<lg::LogIngestionServiceClient>().Write(ctx_, write);
  ASSERT_TRUE(written.ok()) << TextOf(written.error());
  // The call succeeds as a whole even though one entry was refused. The errors are keyed by the
  // entry's position in the request, hence the lookup of 1.
  ASSERT_EQ(written->errors().size(), 1u);
  EXPECT_EQ(written->errors().at(1).code(), 3);

  const std::string group = LoggingHandlers::DefaultGroupID("folder-1");
  // Looks in the handlers' own store, so what was kept is checked without relying on a read call.
  const auto kept = logging_->Entries(group);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].stream_name(), "stream-1");
  EXPECT_EQ(kept[0].resource().id(), "function-1");

  auto groups = sdk_->ServiceClient<lg::LogGroupServiceClient>();
  // One record out of two written: the refused entry must not count.
  lg::GetLogGroupStatsRequest stats;
  stats.set_log_group_id(group);
  auto counted = groups.Stats(ctx_, stats);
  ASSERT_TRUE(counted.ok()) << TextOf(counted.error());
  EXPECT_EQ(counted->records(), 1);
  // No resource was ever registered; the list comes from what the stored entries carry, so the
  // single accepted entry yields a single resource with function-1.
  lg::ListResourcesRequest resources;
  resources.set_log_group_id(group);
  auto seen = groups.LogGroupResourcesIterator(ctx_, resources).TakeAll();
  ASSERT_TRUE(seen.ok()) << TextOf(seen.error());
  ASSERT_EQ(seen->size(), 1u);
  EXPECT_EQ((*seen)[0].ids(0), "function-1");
  // Reuses the request above with only the folder changed, so the unknown folder is what accounts
  // for the error.
  write.mutable_destination()->set_folder_id("folder-9");
  EXPECT_NE(TextOf(sdk_->ServiceClient<lg::LogIngestionServiceClient>().Write(ctx_, write).error()).find("NotFound"),
            std::string::npos);
}

// Creates a group, a sink and an export through the clients, in that order because the export
// refers to the other two by id. The name and id lookups then run on all three, and the listing is
// made to fail only at the end, since the group lookup needs it working.
TEST_F(LoggingClientsTest, GroupsSinksAndExportsWithTheirResolvers) {
  auto groups = sdk_->ServiceClient<lg::LogGroupServiceClient>();
  lg::CreateLogGroupRequest create;
  create.set_folder_id("folder-1");
  create.set_name("group-a");
  auto created = groups.Create(ctx_, create);
  ASSERT_TRUE(created.ok()) << TextOf(created.error());
  // Create answers with an operation; the finished object is packed in its response, and the id
  // assigned to it is only known from there.
  const auto group = Unpacked<lg::LogGroup>(created->response());
  EXPECT_EQ(group.status(), lg::LogGroup::ACTIVE);

  lg::CreateSinkRequest sink;
  sink.set_folder_id("folder-1");
  sink.set_name("sink-a");
  sink.mutable_s3()->set_bucket("bucket-1");
  auto sunk = sdk_->ServiceClient<lg::SinkServiceClient>().Create(ctx_, sink);
  ASSERT_TRUE(sunk.ok()) << TextOf(sunk.error());
  const auto made_sink = Unpacked<lg::Sink>(sunk->response());
  EXPECT_EQ(made_sink.s3().bucket(), "bucket-1");

  lg::CreateExportRequest exp;
  exp.set_folder_id("folder-1");
  exp.set_name("export-a");
  exp.set_group_id(group.id());
  exp.set_sink_id(made_sink.id());
  exp.mutable_params()->add_levels(lg::LogLevel::WARN);
  auto exported = sdk_->ServiceClient<lg::ExportServiceClient>().Create(ctx_, exp);
  ASSERT_TRUE(exported.ok()) << TextOf(exported.error());
  const auto made_export = Unpacked<lg::Export>(exported->response());
  EXPECT_EQ(made_export.params().levels(0), lg::LogLevel::WARN);

  ExpectResolved("group-a", group.id(), "folder-1", sdk::sdkresolvers::LogGroupResolver,
                 cli::resolver::LogGroupResolver);
  ExpectResolved("sink-a", made_sink.id(), "folder-1", sdk::sdkresolvers::SinkResolver, cli::resolver::SinkResolver);
  ExpectResolved("export-a", made_export.id(), "folder-1", sdk::sdkresolvers::ExportResolver,
                 cli::resolver::ExportResolver);
  // A failed listing comes back as the service gave it, without the name
  // lookup's wording.
  cloud_->SetHandler("/zarvok.cloud.logging.v1.LogGroupService/List",
                     tests::testcloud::FailWith(grpc::StatusCode::PERMISSION_DENIED, "no access"));
  // The test owns the resolver and Resolve gets a raw pointer, so the resolver has to stay alive
  // until the call returns.
  auto denied = sdk::sdkresolvers::LogGroupResolver("group-a", {FolderID("folder-1")});
  auto err = sdk_->Resolve(ctx_, {denied.get()});
  // Resolve returns an error value that tests true on failure, the reverse of the ok() results
  // used elsewhere.
  ASSERT_TRUE(err);
  EXPECT_EQ(TextOf(err).find("failed to find"), std::string::npos) << TextOf(err);
  EXPECT_NE(TextOf(err).find("no access"), std::string::npos) << TextOf(err);
}

// Three events written out of time order must come back oldest first, two on the first page and
// one on the second, with an empty token marking the end.
TEST_F(LoggingClientsTest, EventsOfAStream) {
  static_assert(logs::LogEventServiceClient::kServiceId == std::string_view("logs"));
  auto events = sdk_->ServiceClient<logs::LogEventServiceClient>();
  const std::string group = LoggingHandlers::DefaultGroupID("folder-1");
  auto groups = sdk_->ServiceClient<lg::LogGroupServiceClient>();
  lg::GetLogGroupRequest get;
  get.set_log_group_id(group);
  ASSERT_TRUE(groups.Get(ctx_, get).ok());
  logs::WriteLogEventsRequest write;
  write.set_log_group_id(group);
  write.set_stream_name("stream-1");
  for (int i : {2, 1, 3}) {
    auto* e = write.add_events();
    *e->mutable_created_at() = TimeUtil::SecondsToTimestamp(1700000000 + i);
    e->set_message("event " + std::to_string(i));
  }
  ASSERT_TRUE(events.Write(ctx_, write).ok());
  logs::ReadLogEventsRequest read;
  read.set_log_group_id(group);
  read.set_stream_name("stream-1");
  read.set_page_size(2);
  // Calling the mutable accessor without assigning marks the field as present with a zero
  // timestamp, which is the Unix epoch. The read therefore has a start time that is earlier than
  // every event.
  read.mutable_criteria()->mutable_since();
  auto first = events.Read(ctx_, read);
  ASSERT_TRUE(first.ok()) << TextOf(first.error());
  ASSERT_EQ(first->log_events_size(), 2);
  EXPECT_EQ(first->log_events(0).message(), "event 1");
  // Unlike the follow-up reads of log entries, this request names the group and the stream again
  // beside the token.
  logs::ReadLogEventsRequest next;
  next.set_log_group_id(group);
  next.set_stream_name("stream-1");
  next.set_page_token(first->next_page_token());
  auto second = events.Read(ctx_, next);
  ASSERT_TRUE(second.ok()) << TextOf(second.error());
  ASSERT_EQ(second->log_events_size(), 1);
  EXPECT_EQ(second->log_events(0).message(), "event 3");
  EXPECT_TRUE(second->next_page_token().empty());
}

// Secrets with and without a current version; the listing paged by token,
// the name lookup over every page of the folder.
TEST_F(LoggingClientsTest, SecretsListedByToken) {
  static_assert(sb::SecretServiceClient::kServiceId == std::string_view("safebin"));
  // The count is chosen for its page borders: 105 secrets make 50, 50 and 5 at fifty per page, and
  // 100 and 5 at a hundred per page.
  for (int i = 1; i <= 105; ++i) {
    auto s = std::make_unique<sb::Secret>();
    s->set_id("secret-" + std::to_string(i));
    s->set_folder_id("folder-1");
    s->set_name("name-" + std::to_string(i));
    // Odd numbers get a current version and even ones get none, which is why secret-3 and secret-2
    // are the two fetched below.
    if (i % 2) {
      s->mutable_current_version()->set_id("version-" + std::to_string(i));
      s->mutable_current_version()->add_payload_entry_keys("key-1");
    }
    cloud_->Put("zarvok.cloud.safebin.v1.SecretService", std::move(s));
  }
  auto secrets = sdk_->ServiceClient<sb::SecretServiceClient>();
  sb::GetSecretRequest get;
  get.set_secret_id("secret-3");
  EXPECT_EQ(secrets.Get(ctx_, get)->current_version().id(), "version-3");
  get.set_secret_id("secret-2");
  // Asks for presence, because reading an unset message field would give an empty default and hide
  // the difference.
  EXPECT_FALSE(secrets.Get(ctx_, get)->has_current_version());

  sb::ListSecretsRequest list;
  list.set_folder_id("folder-1");
  list.set_page_size(50);
  auto all = secrets.SecretIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(all.ok()) << TextOf(all.error());
  EXPECT_EQ(all->size(), 105u);
  EXPECT_EQ(cloud_->Calls("/zarvok.cloud.safebin.v1.SecretService/List").size(), 3u);

  // Leaves out the three pages just listed, so that the count below covers the resolvers alone.
  cloud_->ClearCalls();
  // Out stores each resolved id through these pointers, so both strings have to outlive the
  // Resolve call.
  std::string named, identified;
  auto by_name = sdk::sdkresolvers::SecretResolver("name-105", {FolderID("folder-1"), Out(&named)});
  // Needs no folder, since it is given an id. It adds no List call either: the two pages counted
  // below are both accounted for by the name lookup.
  auto by_id = cli::resolver::SecretArgResolver("secret-4", {Out(&identified)});
  ASSERT_FALSE(sdk_->Resolve(ctx_, {by_name.get(), by_id.get()}));
  EXPECT_EQ(named, "secret-105");
  EXPECT_EQ(identified, "secret-4");
  // The name is on the second page of 100: no filter, every page asked for.
  const auto pages = cloud_->Calls("/zarvok.cloud.safebin.v1.SecretService/List");
  ASSERT_EQ(pages.size(), 2u);
  const auto second = tests::testcloud::RequestAs<sb::ListSecretsRequest>(pages[1].request());
  EXPECT_EQ(second.page_size(), 100);
  // The token handed out after the first hundred secrets, passed back unchanged to get the
  // remaining five.
  EXPECT_EQ(second.page_token(), "100");
  EXPECT_TRUE(tests::testcloud::RequestAs<sb::ListSecretsRequest>(pages[0].request()).page_token().empty());

  // A secret made with payload entries has them as its current version.
  sb::CreateSecretRequest create;
  create.set_folder_id("folder-1");
  create.set_name("name-6");
  // Adds the entry with its key; the next line then sets the text on that same entry, at index 0.
  create.add_version_payload_entries()->set_key("password");
  create.mutable_version_payload_entries(0)->set_text_value("value-1");
  auto created = secrets.Create(ctx_, create);
  ASSERT_TRUE(created.ok()) << TextOf(created.error());
  const auto secret = Unpacked<sb::Secret>(created->response());
  EXPECT_EQ(secret.status(), sb::Secret::ACTIVE);
  EXPECT_EQ(secret.current_version().payload_entry_keys(0), "password");
}

}  // namespace
