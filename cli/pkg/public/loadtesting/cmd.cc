// The loadtesting group's tree, its tables, and the commands that are rows
// of the shared resource commands.
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <algorithm>

#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/encoder/cells.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/public/loadtesting/commands.h"
#include "cli/pkg/public/loadtesting/internal/report.h"
#include "cli/pkg/resourcecmd/each_cmds.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "cli/pkg/resourcecmd/read_cmds.h"
#include "zarvok/cloud/loadtesting/api/v1/agent/agent.pb.h"
#include "zarvok/cloud/loadtesting/api/v1/config/config.pb.h"
#include "zarvok/cloud/loadtesting/api/v1/report_service.pb.h"
#include "zarvok/cloud/loadtesting/api/v1/test/test.pb.h"

namespace cli::public_::loadtesting {

namespace {

using framework::Command;
namespace lt = ::zarvok::cloud::loadtesting::api::v1;
namespace rc = resourcecmd;

constexpr const char* kLimitUsageTail = " [Flags...] [Global Flags...]";
constexpr const char* kAgentFilterUsage =
    "Filter expression. As example: \n--filter='id IN (\"1\", \"2\", \"3\")' \n--filter='name contains agent and "
    "labels.key=value1 AND labels.another-key=value2'";

const rc::Kind& AgentKind() {
  static const rc::Kind* const kKind = new rc::Kind{
      .description = &LoadtestingAgentDescription(),
      .service = "zarvok.cloud.loadtesting.api.v1.AgentService",
      .id_field = "agent_id",
      .resource = "zarvok.cloud.loadtesting.api.v1.agent.Agent",
      .naming = rc::Naming::kIdOnly,
  };
  return *kKind;
}

const rc::Kind& ConfigKind() {
  static const rc::Kind* const kKind = new rc::Kind{
      .description = &LoadtestingConfigDescription(),
      .service = "zarvok.cloud.loadtesting.api.v1.ConfigService",
      .id_field = "config_id",
      .resource = "zarvok.cloud.loadtesting.api.v1.config.Config",
      .naming = rc::Naming::kIdOnly,
  };
  return *kKind;
}

const rc::Kind& TestKind() {
  static const rc::Kind* const kKind = new rc::Kind{
      .description = &LoadtestingTestDescription(),
      .service = "zarvok.cloud.loadtesting.api.v1.TestService",
      .id_field = "test_id",
      .resource = "zarvok.cloud.loadtesting.api.v1.test.Test",
      .naming = rc::Naming::kIdOnly,
  };
  return *kKind;
}

// The test's tags by key in order of appearance; a key given several times
// shows its values in brackets.
std::string TagsCell(const lt::test::Test& test) {
  std::vector<std::pair<std::string, std::vector<std::string>>> keys;
  if (test.has_details()) {
    for (const auto& tag : test.details().tags()) {
      auto it = std::find_if(keys.begin(), keys.end(), [&](const auto& k) { return k.first == tag.key(); });
      if (it == keys.end()) it = keys.insert(keys.end(), {tag.key(), {}});
      it->second.push_back(tag.value());
    }
  }
  std::string out;
  for (const auto& [key, values] : keys) {
    if (!out.empty()) out += ", ";
    out += key + "=";
    out += values.size() == 1 ? values.front() : "[" + fmt::format("{}", fmt::join(values, ", ")) + "]";
  }
  return out;
}

}  // namespace

void RegisterEncoders() {
  encoder::MustRegisterTableEncoder<lt::agent::Agent>({
      {"ID", [](const lt::agent::Agent& a) { return a.id(); }},
      {"NAME", [](const lt::agent::Agent& a) { return a.name(); }},
      {"STATUS", [](const lt::agent::Agent& a) { return a.status(); }},
      {"LABELS", encoder::KeyVal(&lt::agent::Agent::labels)},
  });
  encoder::MustRegisterTableEncoder<lt::config::Config>({
      {"ID", [](const lt::config::Config& c) { return c.id(); }},
  });
  encoder::MustRegisterTableEncoder<lt::test::Test>({
      {"ID", [](const lt::test::Test& t) { return t.id(); }},
      {"NAME", [](const lt::test::Test& t) { return t.details().name(); }},
      {"LABELS", TagsCell},
      {"CREATED", [](const lt::test::Test& t) { return encoder::PrintTimestamp(t.summary().created_at()); }},
      {"FINISHED", [](const lt::test::Test& t) { return encoder::PrintTimestamp(t.summary().finished_at()); }},
  });
  // By name: building the tree registers no schema.
  encoder::MustRegisterTextEncoderFunc(
      "*zarvok.cloud.loadtesting.api.v1.GetTableReportResponse",
      [](const encoder::Value& v) -> fendral::errors::Result<std::string> {
        return internal::RenderTableReportResponse(static_cast<const lt::GetTableReportResponse&>(*v.message()));
      });
}

Command agentCommand() {
  const rc::Kind& kind = AgentKind();
  return Command{
      .use = "agent",
      .short_help = "Manage load testing agents",
      .sub_commands =
          {
              Command{
                  .use = "get <AGENT-ID> [<AGENT-ID>...] [Global Flags...]",
                  .aliases = {"describe", "show"},
                  .short_help = "Show information about the specified load testing agent",
                  .bind_runner = rc::Get(kind),
              },
              Command{
                  .use = std::string("list") + kLimitUsageTail,
                  .short_help = "List agents",
                  .bind_runner = rc::List(kind, {.items_field = "agents",
                                                 .scope = {rc::ScopeSource::kFolder, "folder_id"},
                                                 .fields = {{.flag = "filter", .usage = kAgentFilterUsage}},
                                                 .paging = rc::Paging::kOnePage}),
              },
              Command{
                  .use = "create <AGENT-NAME> [Flags...] [Global Flags...]",
                  .short_help = "Create a load testing agent",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = NewAgentCreate(),
              },
              Command{
                  .use = "delete <AGENT-ID> [<AGENT-ID>...] [Global Flags...]",
                  .short_help = "Delete the specified load testing agent",
                  .bind_runner = rc::Delete(kind),
              },
          },
  };
}

Command configCommand() {
  const rc::Kind& kind = ConfigKind();
  return Command{
      .use = "test-config",
      .aliases = {"config"},
      .short_help = "Manage load testing test configs",
      .sub_commands =
          {
              Command{
                  .use = "get <LOADTESTING-CONFIG-ID> [<LOADTESTING-CONFIG-ID>...] [Global Flags...]",
                  .aliases = {"describe", "show"},
                  .short_help = "Show information about the specified load testing config",
                  .bind_runner = rc::Get(kind),
              },
              Command{
                  .use = std::string("list") + kLimitUsageTail,
                  .short_help = "List load testing configs",
                  .bind_runner = rc::List(kind, {.items_field = "configs",
                                                 .scope = {rc::ScopeSource::kFolder, "folder_id"},
                                                 .paging = rc::Paging::kOnePage}),
              },
              Command{
                  .use = std::string("create") + kLimitUsageTail,
                  .short_help = "Create a load testing config",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = NewConfigCreate(),
              },
          },
  };
}

Command testCommand() {
  const rc::Kind& kind = TestKind();
  return Command{
      .use = "test",
      .aliases = {"t"},
      .short_help = "Manage load testing test config executions",
      .sub_commands =
          {
              Command{
                  .use = "get <TEST-ID> [<TEST-ID>...] [Global Flags...]",
                  .aliases = {"describe", "show"},
                  .short_help = "Show information about the specified test",
                  .bind_runner = rc::Get(kind),
              },
              Command{
                  .use = std::string("list") + kLimitUsageTail,
                  .short_help = "List tests",
                  .args = pkg::cmdline::NoArgs(),
                  .bind_runner = rc::List(kind, {.items_field = "tests",
                                                 .scope = {rc::ScopeSource::kFolder, "folder_id"},
                                                 .fields = {{.flag = "filter", .usage = "Filter expression."}},
                                                 .paging = rc::Paging::kOnePage}),
              },
              Command{
                  .use = std::string("create") + kLimitUsageTail,
                  .short_help = "Create a test",
                  .args = pkg::cmdline::MaximumNArgs(1),
                  .bind_runner = NewLoadTestCreate(),
              },
              Command{
                  .use = "delete <TEST-ID> [<TEST-ID>...] [Global Flags...]",
                  .short_help = "Delete the specified test",
                  .bind_runner = rc::Delete(kind),
              },
              Command{
                  .use = "stop <TEST-ID> [<TEST-ID>...] [Global Flags...]",
                  .short_help = "Stop running test",
                  // The stopping of several tests is announced in the words of deletion.
                  .bind_runner = rc::ActionEach(kind, {.method = "Stop", .progress = "deleting", .response = kind.resource}),
              },
              Command{
                  .use = "get-report-table <TEST-ID> [Global Flags...]",
                  .short_help = "Get report table for finished test.",
                  .bind_runner = NewLoadTestGetTableReport(),
              },
              Command{
                  .use = "wait <TEST-ID> [Global Flags...]",
                  .short_help = "Wait until test transition to final state.",
                  .bind_runner = NewLoadTestWait(),
              },
          },
  };
}

Command CMD() {
  return Command{
      .use = "loadtesting",
      .short_help = fmt::format("Manage {} Load Testing resources", buildtype::Get("public").Organization),
      .make_sub_commands =
          [] {
            RegisterEncoders();
            return std::vector<Command>{agentCommand(), configCommand(), testCommand()};
          },
  };
}

}  // namespace cli::public_::loadtesting
