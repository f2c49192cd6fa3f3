// The monitoring dashboard schemas: every name registered on first use with
// the files' declaration orders and imports, the unit formats, the oneofs of
// widgets, charts, downsampling and parameters, reserved and unused numbers,
// the dashboard requests' rules (the folder oneof checked last and only when
// set), the masked operation list, and the client against the test cloud.
#include <gtest/gtest.h>

#include <google/protobuf/empty.pb.h>

#include <string>
#include <vector>

#include "pkg/logutil/hide_message.h"
#include "tests/support/cloud_sdk.h"
#include "tests/support/rule_cases.h"
#include "tests/support/schema_files.h"
#include "zarvok/cloud/clouddesktop/v1/desktop_service.pb.h"
#include "zarvok/cloud/monitoring/v3/dashboard_service.oru.pb.h"

namespace {

namespace gp = google::protobuf;
namespace mon = zarvok::cloud::monitoring::v3;
using fendral::errors::TextOf;
using oru::testing::FieldNumbers;
using oru::testing::MakeRow;
using oru::testing::Unpacked;
using Chart = mon::ChartWidget;
using Settings = mon::ChartWidget::VisualizationSettings;

// This is the package expected for each file in Family(). It has no trailing dot, unlike a prefix
// made to be joined straight to a type name.
constexpr char kPackage[] = "zarvok.cloud.monitoring.v3";

// Turns a bare file name into its registered path. Family() uses it both for a row's own file and
// for imports within the family, so the two spellings of one file can't drift apart.
std::string File(const std::string& name) { return "zarvok/cloud/monitoring/v3/" + name; }

// The schemas name no code-generator packages.
oru::testing::SchemaFamily Family() {
  // A row holds path, package, imports, messages, enumerations and services. Messages go top level
  // first; then the direct children of a message stand together before their own children, and map
  // entries such as Dashboard.LabelsEntry count as messages. The totals below must follow any
  // change to the lists: 1+1+1+14+2+8+2+13 messages make 42, and 1+2+1+7 enumerations make 11.
  return {
      .files =
          {
              {File("text_widget.proto"), kPackage, {}, {"TextWidget"}, {}, {}},
              {File("title_widget.proto"), kPackage, {}, {"TitleWidget"}, {"TitleWidget.TitleSize"}, {}},
              {File("downsampling.proto"), kPackage, {}, {"Downsampling"},
               {"Downsampling.GridAggregation", "Downsampling.GapFilling"}, {}},
              {File("unit_format.proto"), kPackage, {}, {}, {"UnitFormat"}, {}},
              {File("chart_widget.proto"),
               kPackage,
               {"google/protobuf/wrappers.proto", File("downsampling.proto"), File("unit_format.proto")},
               {"ChartWidget", "ChartWidget.Queries", "ChartWidget.VisualizationSettings",
                "ChartWidget.SeriesOverrides", "ChartWidget.NameHidingSettings", "ChartWidget.Queries.Target",
                "ChartWidget.VisualizationSettings.ColorSchemeSettings",
                "ChartWidget.VisualizationSettings.HeatmapSettings", "ChartWidget.VisualizationSettings.Yaxis",
                "ChartWidget.VisualizationSettings.YaxisSettings",
                "ChartWidget.VisualizationSettings.ColorSchemeSettings.AutomaticColorScheme",
                "ChartWidget.VisualizationSettings.ColorSchemeSettings.StandardColorScheme",
                "ChartWidget.VisualizationSettings.ColorSchemeSettings.GradientColorScheme",
                "ChartWidget.SeriesOverrides.SeriesOverrideSettings"},
               {"ChartWidget.FreezeDuration", "ChartWidget.VisualizationSettings.VisualizationType",
                "ChartWidget.VisualizationSettings.Interpolate", "ChartWidget.VisualizationSettings.YaxisType",
                "ChartWidget.VisualizationSettings.SeriesAggregation", "ChartWidget.SeriesOverrides.YaxisPosition",
                "ChartWidget.SeriesOverrides.SeriesVisualizationType"},
               {}},
              {File("widget.proto"),
               kPackage,
               {File("text_widget.proto"), File("title_widget.proto"), File("chart_widget.proto")},
               {"Widget", "Widget.LayoutPosition"},
               {},
               {}},
              {File("parametrization.proto"),
               kPackage,
               {File("unit_format.proto")},
               {"LabelValuesParameter", "CustomParameter", "TextParameter", "DoubleParameter", "IntegerParameter",
                "TextValuesParameter", "Parameter", "Parametrization"},
               {},
               {}},
              {File("dashboard.proto"),
               kPackage,
               {"google/protobuf/timestamp.proto", File("parametrization.proto"), File("widget.proto")},
               {"Dashboard", "Dashboard.LabelsEntry"},
               {},
               {}},
              {File("dashboard_service.proto"),
               kPackage,
               {"google/api/annotations.proto", "zarvok/cloud/api/operation.proto",
                "zarvok/cloud/operation/operation.proto", "zarvok/cloud/validation.proto", File("dashboard.proto"),
                File("parametrization.proto"), File("widget.proto")},
               {"GetDashboardRequest", "ListDashboardsRequest", "ListDashboardsResponse", "CreateDashboardRequest",
                "CreateDashboardMetadata", "UpdateDashboardRequest", "UpdateDashboardMetadata",
                "DeleteDashboardRequest", "DeleteDashboardMetadata", "ListDashboardOperationsRequest",
                "ListDashboardOperationsResponse", "CreateDashboardRequest.LabelsEntry",
                "UpdateDashboardRequest.LabelsEntry"},
               {},
               {"DashboardService"}},
          },
      .go_package = "",
      .java_package = "",
      .messages = 42,
      .enums = 11,
      .services = 1,
      .unary_methods = 6,
      .streaming_methods = 0,
  };
}

// Nothing in the program uses these schemas: every name is found by name.
TEST(MonitoringSchemasDeathTest, EveryNameRegistersOnFirstLookup) {
  // The threadsafe style runs the test binary again for the child instead of going on from a fork.
  // The sweep therefore doesn't inherit registrations made by tests that ran earlier in this
  // process, and a first lookup really is the first.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The sweep ends its process, so it has to run in a child. Exit code 0 isn't enough: the child's
  // stderr must also match the text, where 54 names are 42 messages, 11 enumerations and 1
  // service.
  EXPECT_EXIT(oru::testing::SweepSchemaFilesAndExit(Family()), ::testing::ExitedWithCode(0),
              "files: 9, names: 54, wrong: 0");
}

TEST(MonitoringSchemas, UnitFormatsAndAggregations) {
  const gp::EnumDescriptor* units = mon::UnitFormat_descriptor();
  ASSERT_EQ(units->value_count(), 91);
  // With 91 values, position and number agree from 0 to 90. A gap, or two names sharing one
  // number, would shift a later position and fail here.
  for (int i = 0; i < units->value_count(); ++i) EXPECT_EQ(units->value(i)->number(), i) << units->value(i)->name();
  // The loop above would still pass if two names swapped places along with their numbers. These
  // samples tie names to numbers, up to the last one, 90, which is the count of 91 less one.
  for (const auto& [name, number] : std::vector<std::pair<std::string, int>>{{"UNIT_GIGAFLOP_PER_SECOND", 74},
                                                                               {"UNIT_PETAFLOP_PER_SECOND", 75},
                                                                               {"UNIT_EXBIBYTES", 27},
                                                                               {"UNIT_PEBIBYTES_PER_SECOND", 58},
                                                                               {"UNIT_METER", 82},
                                                                               {"UNIT_MESSAGES_PER_SECOND", 90}}) {
    // Stops the test on an unknown name, because the next line dereferences the result of the same
    // lookup.
    ASSERT_NE(units->FindValueByName(name), nullptr) << name;
    EXPECT_EQ(units->FindValueByName(name)->number(), number) << name;
  }
  // Two aggregations, not interchangeable by number.
  EXPECT_EQ(mon::Downsampling::GRID_AGGREGATION_MAX, 1);
  EXPECT_EQ(mon::Downsampling::GRID_AGGREGATION_AVG, 4);
  // Number 1 is the maximum in the grid aggregation but the average here, and the average there is
  // 4. A cast from one enumeration to the other would compile and silently choose another
  // function.
  EXPECT_EQ(Settings::SERIES_AGGREGATION_AVG, 1);
  EXPECT_EQ(Settings::SERIES_AGGREGATION_MAX, 3);
  EXPECT_EQ(Settings::SeriesAggregation_descriptor()->FindValueByName("SERIES_AGGREGATION_COUNT"), nullptr);
  EXPECT_EQ(mon::ChartWidget::SeriesOverrides::SeriesVisualizationType_descriptor()->value_count(), 5);
}

TEST(MonitoringSchemas, NumbersAndOneofs) {
  EXPECT_EQ(FieldNumbers(mon::Dashboard::descriptor()),
            (std::vector<int>{1, 3, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 32, 33}));
  // The fields go from 30 to 32. The number 31 is reserved by declaration, so the protobuf
  // compiler refuses a new field that tries to take it and old data can't be read as something
  // else.
  EXPECT_TRUE(mon::Dashboard::descriptor()->IsReservedNumber(31));
  EXPECT_TRUE(mon::CreateDashboardRequest::descriptor()->IsReservedNumber(25));
  // Seventeen numbers, 9 to 25 with both ends included, are tested one by one, so a reserved range
  // that was shortened or split would show the exact number that fell out.
  for (int n = 9; n <= 25; ++n) EXPECT_TRUE(mon::UpdateDashboardRequest::descriptor()->IsReservedNumber(n)) << n;
  EXPECT_EQ(FieldNumbers(mon::Widget::descriptor()), (std::vector<int>{1, 2, 3, 5}));
  // Number 4 is skipped between 3 and 5 but not declared reserved, unlike 31 in the dashboard. The
  // descriptor alone wouldn't stop a new field from using it.
  EXPECT_FALSE(mon::Widget::descriptor()->IsReservedNumber(4));
  // FieldNumbers follows the order of declaration, which is why 6 stands after 9. The vectors are
  // compared in order, so sorting this list would break the test.
  EXPECT_EQ(FieldNumbers(mon::Parameter::descriptor()), (std::vector<int>{1, 2, 3, 4, 5, 7, 8, 9, 6, 10}));
  for (const gp::Descriptor* d : {Settings::ColorSchemeSettings::GradientColorScheme::descriptor(),
                                  Settings::HeatmapSettings::descriptor()}) {
    EXPECT_EQ(FieldNumbers(d), (std::vector<int>{2, 3, 4, 5})) << d->full_name();
  }
  // Being a wrapper message and not a plain integer, the precision can be absent, which differs
  // from a precision of 0.
  EXPECT_EQ(Settings::Yaxis::descriptor()->FindFieldByName("precision")->message_type()->full_name(),
            "google.protobuf.Int64Value");

  using Members = std::vector<std::string>;
  using oru::testing::OneofMembers;
  EXPECT_EQ(OneofMembers(mon::Widget::descriptor(), "widget"), (Members{"text", "title", "chart"}));
  EXPECT_EQ(OneofMembers(mon::Downsampling::descriptor(), "mode"), (Members{"max_points", "grid_interval", "disabled"}));
  EXPECT_EQ(OneofMembers(mon::ChartWidget::SeriesOverrides::descriptor(), "type"), (Members{"name", "target_index"}));
  EXPECT_EQ(OneofMembers(Settings::ColorSchemeSettings::descriptor(), "scheme"),
            (Members{"automatic", "standard", "gradient"}));
  EXPECT_EQ(OneofMembers(mon::Parameter::descriptor(), "data"),
            (Members{"label_values", "custom", "text", "integer_parameter", "double_parameter", "text_values"}));
  for (const gp::Descriptor* d : {mon::Dashboard::descriptor(), mon::LabelValuesParameter::descriptor(),
                                  mon::ListDashboardsRequest::descriptor(), mon::CreateDashboardRequest::descriptor()}) {
    // A oneof with a single member gives folder_id presence: a folder set to the empty string can
    // be told from one never set. The folder cases in DashboardRequestRules depend on that
    // difference.
    EXPECT_EQ(OneofMembers(d, "container"), Members{"folder_id"}) << d->full_name();
  }

  // A chosen member is sent even when it holds its zero value.
  mon::Downsampling off;
  off.set_disabled(false);
  // Byte 0x18 is 3<<3|0, field 3 as a varint, followed by the value 0. The explicit length 2 is
  // needed because a string built from the bare literal would end before its zero byte.
  EXPECT_EQ(off.SerializeAsString(), std::string("\x18\x00", 2));
  mon::Dashboard empty_folder;
  empty_folder.set_folder_id("");
  // Byte 0x1a is 3<<3|2, field 3 with a length, and the length is 0. Outside a oneof a plain
  // proto3 string holding its empty default wouldn't be written.
  EXPECT_EQ(empty_folder.SerializeAsString(), std::string("\x1a\x00", 2));
  mon::ChartWidget::SeriesOverrides series;
  series.set_name("errors");
  // Setting the second member of the oneof clears the first, so name reads as empty below and no
  // bytes of "errors" are sent.
  series.set_target_index("1");
  EXPECT_EQ(series.name(), "");
  // Field 2 with a length is 2<<3|2 = 0x12, then length 1 and the character 1. The literal is
  // split because a hexadecimal escape takes in all hexadecimal digits that follow, so an unsplit
  // "\x011" would be a single escape.
  EXPECT_EQ(series.SerializeAsString(), std::string("\x12\x01" "1", 3));
}

TEST(MonitoringSchemas, DashboardRequestRules) {
  // The empty alternative before the bar lets an empty name pass. Otherwise a name has 1 to 63
  // characters (1 + up to 61 + 1), begins with a letter and ends with a letter or digit. The whole
  // text must match, which is why "board-" fails.
  const std::string name_pattern = "name: Field does not match the pattern /|[a-z]([-a-z0-9]{0,61}[a-z0-9])?/";
  // Fills the folder first, so that a row built with it reports just what its own change violates.
  // The change is captured by copy, since the parameter ends when this lambda returns.
  auto create = [](std::function<void(mon::CreateDashboardRequest&)> change) {
    return MakeRow<mon::CreateDashboardRequest>([change](auto& r) {
      r.set_folder_id("folder-1");
      change(r);
    });
  };
  // Each row gives a title, a request, the violations expected and, where wanted, a mask of the
  // fields to check. An empty list means that the request passes.
  oru::testing::RunRuleCases({
      {"no folder is no violation", MakeRow<mon::ListDashboardsRequest>([](auto&) {}), {}},
      {"a folder set empty is required, and checked last", MakeRow<mon::ListDashboardsRequest>([](auto& r) {
         // The folder is set before the page size but reported after it: the order of the
         // violations doesn't follow the order of the calls.
         r.set_folder_id("");
         r.set_page_size(1001);
       }),
       {"page_size: Value must be less than or equal to 1000", "folder_id: Field is required"}},
      {"a mask naming only the page size skips the folder", MakeRow<mon::ListDashboardsRequest>([](auto& r) {
         // Under the mask the folder's 60 characters aren't looked at. The page size is checked
         // and passes, because its rule has just an upper bound and -5 is below 1000.
         r.set_folder_id(std::string(60, 'f'));
         r.set_page_size(-5);
       }),
       {},
       {"page_size"}},
      {"one letter is a name, and dots and at signs pass in labels", create([](auto& r) {
         // A single letter matches the pattern's first part alone, with the optional group left
         // out.
         r.set_name("a");
         (*r.mutable_labels())["team.a@b"] = "a.b@c";
       }),
       {}},
      {"a name ending in a hyphen", create([](auto& r) { r.set_name("board-"); }), {name_pattern}},
      {"labels: the key's rule at its path, the value's at the map", create([](auto& r) {
         (*r.mutable_labels())["Team"] = "Core";
       }),
       {"labels[Team]: Field does not match the pattern /[a-z][-_./\\@0-9a-z]*/",
        "labels: Field does not match the pattern /[-_./\\@0-9a-z]*/"}},
      {"65 labels", create([](auto& r) {
         // The keys k0 to k64 are distinct and well formed, so the map has 65 entries and breaks
         // its size rule without breaking the rules for keys and values.
         for (int i = 0; i < 65; ++i) (*r.mutable_labels())["k" + std::to_string(i)] = "v";
       }),
       {"labels: Number of elements must be less than or equal to 64"}},
      {"malformed widgets are not looked into", create([](auto& r) {
         r.add_widgets()->mutable_chart()->mutable_queries()->add_targets();
         r.mutable_parametrization()->add_parameters()->mutable_custom();
       }),
       {}},
      {"an update names its dashboard", MakeRow<mon::UpdateDashboardRequest>([](auto& r) {
         // The description is one character over its bound and the dashboard id is left unset.
         // Both are reported, so the check doesn't stop at its first violation.
         r.set_description(std::string(257, 'd'));
       }),
       {"dashboard_id: Field is required", "description: Length must be less than or equal to 256"}},
      {"a dashboard id of 51 characters", MakeRow<mon::DeleteDashboardRequest>([](auto& r) {
         r.set_dashboard_id(std::string(51, 'd'));
       }),
       {"dashboard_id: Length must be less than or equal to 50"}},
      {"operations of a dashboard page by at most 1000", MakeRow<mon::ListDashboardOperationsRequest>([](auto& r) {
         r.set_dashboard_id("dashboard-1");
         r.set_page_size(1001);
         r.set_page_token(std::string(101, 't'));
       }),
       {"page_size: Value must be less than or equal to 1000", "page_token: Length must be less than or equal to 100"}},
  });
}

// The listed operations are masked through their packed types.
TEST(MonitoringSchemas, OperationListMasked) {
  mon::ListDashboardOperationsResponse reply;
  // The password belongs to a type of another API. The operation list has no field for it, so the
  // masking has to find it through the type named in the packed response.
  zarvok::cloud::clouddesktop::v1::api::ResetPasswordResponse inner;
  inner.set_password("Secret-password-3");
  reply.add_operations()->mutable_response()->PackFrom(inner);
  reply.add_operations()->set_id("op-2");
  ASSERT_TRUE(pkg::logutil::HideSensitive(&reply));
  EXPECT_EQ(Unpacked<zarvok::cloud::clouddesktop::v1::api::ResetPasswordResponse>(reply.operations(0).response())
                .password(),
            "");
  // The second operation has no packed response, and its id must come through the masking
  // unchanged.
  EXPECT_EQ(reply.operations(1).id(), "op-2");
  // HasSensitive is asked about a type, not a message, so the answer is the same whatever values a
  // dashboard holds.
  for (const gp::Descriptor* d : {mon::Dashboard::descriptor(), mon::Widget::descriptor(),
                                  mon::CreateDashboardRequest::descriptor(), mon::Parametrization::descriptor()}) {
    EXPECT_FALSE(pkg::logutil::HasSensitive(d)) << d->full_name();
  }
}

using MonitoringClientsTest = oru::testing::CloudClientsTest;

// The comparison is made on characters and at compile time, so a changed service id stops the
// build before a test runs.
static_assert(mon::DashboardServiceClient::kServiceId == std::string_view("monitoring"));

TEST_F(MonitoringClientsTest, DashboardsThroughTheirClient) {
  auto dashboards = sdk_->ServiceClient<mon::DashboardServiceClient>();
  std::string id;
  // Two dashboards are made so that the listing below has more than one entry. Their requests
  // differ just in the name.
  for (const char* name : {"overview", "latency"}) {
    mon::CreateDashboardRequest create;
    create.set_folder_id("folder-1");
    create.set_name(name);
    auto* widget = create.add_widgets();
    widget->mutable_position()->set_w(6);
    // Zero is the default of the number, yet as a chosen member of the oneof it is sent. The
    // mode_case check below proves that the choice itself survived the round trip.
    widget->mutable_chart()->mutable_queries()->mutable_downsampling()->set_max_points(0);
    auto* param = create.mutable_parametrization()->add_parameters();
    param->set_name("host");
    param->mutable_label_values()->set_label_key("host");
    auto created = dashboards.Create(ctx_, create);
    ASSERT_TRUE(created.ok()) << TextOf(created.error());
    // The operation returned by Create already carries its packed response, so the test reads it
    // without waiting or polling.
    const auto dashboard = Unpacked<mon::Dashboard>(created->response());
    EXPECT_EQ(dashboard.folder_id(), "folder-1");
    EXPECT_EQ(dashboard.widgets(0).chart().queries().downsampling().mode_case(), mon::Downsampling::kMaxPoints);
    EXPECT_EQ(dashboard.parametrization().parameters(0).label_values().label_key(), "host");
    EXPECT_EQ(Unpacked<mon::CreateDashboardMetadata>(created->metadata()).dashboard_id(), dashboard.id());
    // Keeps the id of the first dashboard. The update, the delete and the operation list below all
    // work on "overview", while "latency" stays untouched.
    if (id.empty()) id = dashboard.id();
  }

  mon::ListDashboardsRequest list;
  list.set_folder_id("folder-1");
  auto listed = dashboards.DashboardIterator(ctx_, list).Take(3);
  ASSERT_TRUE(listed.ok()) << TextOf(listed.error());
  EXPECT_EQ(listed->size(), 2u);
  // The request above leaves the page size unset. The iterator fills it from the limit given to
  // Take, so 3 goes out although just two dashboards exist.
  EXPECT_EQ(Sent<mon::ListDashboardsRequest>("/zarvok.cloud.monitoring.v3.DashboardService/List").page_size(), 3);

  mon::UpdateDashboardRequest update;
  update.set_dashboard_id(id);
  update.set_title("Service overview");
  update.set_etag("1");
  auto updated = dashboards.Update(ctx_, update);
  ASSERT_TRUE(updated.ok()) << TextOf(updated.error());
  EXPECT_EQ(Unpacked<mon::Dashboard>(updated->response()).title(), "Service overview");
  mon::GetDashboardRequest get;
  get.set_dashboard_id(id);
  // Reading the dashboard again shows that the new title was stored and not merely echoed in the
  // response of the update.
  auto got = dashboards.Get(ctx_, get);
  ASSERT_TRUE(got.ok()) << TextOf(got.error());
  EXPECT_EQ(got->title(), "Service overview");

  mon::DeleteDashboardRequest del;
  del.set_dashboard_id(id);
  auto deleted = dashboards.Delete(ctx_, del);
  ASSERT_TRUE(deleted.ok()) << TextOf(deleted.error());
  EXPECT_TRUE(deleted->response().Is<google::protobuf::Empty>());
  mon::ListDashboardOperationsRequest ops;
  ops.set_dashboard_id(id);
  // The history of a dashboard can still be listed after its deletion. The create operation of the
  // second dashboard isn't among the three, since the list is bound to this id.
  auto made = dashboards.DashboardOperationsIterator(ctx_, ops).TakeAll();
  ASSERT_TRUE(made.ok()) << TextOf(made.error());
  EXPECT_EQ(made->size(), 3u);  // create, update, delete
}

}  // namespace
