// serverless function: the function commands as rows.
#include "cli/pkg/public/serverless/functions/function/function.h"

#include "cli/pkg/encoder/cells.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/public/serverless/functions/function/function_internal.h"
#include "cli/pkg/public/serverless/functions/functiondesc/function_description.h"
#include "cli/pkg/public/serverless/functions/version/version.h"
#include "cli/pkg/public/serverless/runtime/runtime.h"
#include "cli/pkg/resourcecmd/access_bindings.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "zarvok/cloud/serverless/functions/v1/function_service.pb.h"

namespace cli::public_::serverless::functions::function {

namespace {

namespace rc = resourcecmd;
namespace fn = ::zarvok::cloud::serverless::functions::v1;

// Both the allow and the deny command at the end of the tree take this role, so that one acts on
// the same role as the other; a different role in either would break the pair.
constexpr char kInvokerRole[] = "serverless.functions.invoker";

// Ties each of three message types to its columns, a header and a function that turns one message
// into the text of a cell. Cells are text, so counts and times are converted inside their lambdas.
void RegisterTables() {
  encoder::MustRegisterTableEncoder<fn::Function>({
      {"ID", [](const fn::Function& f) { return f.id(); }},
      {"NAME", [](const fn::Function& f) { return f.name(); }},
      {"FOLDER ID", [](const fn::Function& f) { return f.folder_id(); }},
      {"STATUS", [](const fn::Function& f) { return f.status(); }},
  });
  using Record = fn::ListFunctionTagHistoryResponse::FunctionTagHistoryRecord;
  // These are the records that tag-history finds in its items_field. Both ends of the period go
  // through PrintTimestamp, as the fields are not text themselves.
  encoder::MustRegisterTableEncoder<Record>({
      {"TAG", [](const Record& r) { return r.tag(); }},
      {"VERSION ID", [](const Record& r) { return r.function_version_id(); }},
      {"FROM", [](const Record& r) { return encoder::PrintTimestamp(r.effective_from()); }},
      {"TO", [](const Record& r) { return encoder::PrintTimestamp(r.effective_to()); }},
  });
  // These are the rows of list-scaling-policies. The counts go through std::to_string, so a count
  // of 0 gives "0" and not an empty cell.
  encoder::MustRegisterTableEncoder<fn::ScalingPolicy>({
      {"FUNCTION ID", [](const fn::ScalingPolicy& p) { return p.function_id(); }},
      {"TAG", [](const fn::ScalingPolicy& p) { return p.tag(); }},
      {"ZONE INSTANCES LIMIT", [](const fn::ScalingPolicy& p) { return std::to_string(p.zone_instances_limit()); }},
      {"ZONE REQUESTS LIMIT", [](const fn::ScalingPolicy& p) { return std::to_string(p.zone_requests_limit()); }},
      {"PROVISIONED INSTANCES COUNT",
       [](const fn::ScalingPolicy& p) { return std::to_string(p.provisioned_instances_count()); }},
  });
}

using rc::Leaf;

// The --tag field for the commands built from field lists. tag-history passes kLatestTag as the
// default, while the two scaling policy commands pass none, so "$latest" is not filled in for them
// here. The logs and invoke commands bind a --tag of their own.
rc::Field TagRow(std::string usage, std::string def = "") {
  return {.flag = "tag", .usage = std::move(usage), .def = std::move(def)};
}

}  // namespace

// What the generic resource commands need to know to work on functions: how one is named, which
// service to call and which request field takes the id. Command() passes it to the builders, and
// the invoke runner makes its object argument from it, so a change here reaches both.
const rc::Kind& FunctionKind() {
  // Built on the first call and never deleted, so references to it hold until the process ends,
  // and so does the pointer to the description, which is kept the same way. The service, field and
  // message names are plain strings: the compiler does not notice when one no longer matches the
  // proto.
  static const rc::Kind* const kKind = new rc::Kind{
      .description = &functiondesc::FunctionDescription(),
      .service = "zarvok.cloud.serverless.functions.v1.FunctionService",
      .id_field = "function_id",
      .resource = "zarvok.cloud.serverless.functions.v1.Function",
  };
  return *kKind;
}

// Builds the whole function command tree. The number given to Leaf matches the positional
// arguments in its usage line: 0 for list, 1 where only a function is named, 3 for logs with its
// function, SINCE and FILTER. Usage text and number are written separately, so a new argument
// means changing both.
framework::Command Command() {
  // Done while the tree is built, so the tables are in place before a command taken from the tree
  // can run.
  RegisterTables();
  // A reference to the static object, so runners that hold on to it stay valid after this function
  // returns.
  const rc::Kind& kind = FunctionKind();
  // The get, update and delete leaves take these words whole; the usage lines put together by hand
  // below use only words.one, which keeps the placeholder the same in all of them.
  const rc::UseWords words = rc::NameOrID("FUNCTION");
  // Starts with a space, so it is appended directly to a name: "list" + tail gives "list
  // [Flags...] [Global Flags...]". It has to be a std::string, since two string literals cannot be
  // joined with +.
  const std::string tail = " [Flags...] [Global Flags...]";
  // Sets the integer type in one place for the three limits below; TagRow leaves the type at its
  // default. The usage is still empty here and is filled in by the lines that follow.
  auto count = [](const char* name) {
    return rc::Field{.flag = name, .type = rc::ValueType::kInteger};
  };
  // This field and the next two are used by set-scaling-policy alone, listed there after the tag.
  // remove-scaling-policy takes only the tag.
  rc::Field zone_instances = count("zone-instances-limit");
  zone_instances.usage = "Upper limit for instance count in each zone";
  rc::Field zone_requests = count("zone-requests-limit");
  zone_requests.usage = "Upper limit for requests count in each zone";
  rc::Field provisioned = count("provisioned-instances-count");
  provisioned.usage = "Provisioned instances count in each zone";
  // Three lists are joined because the access binding commands come as a list of their own, placed
  // between the two written out here. The update command calls its flag new-name and maps it to
  // the field "name", as --name already picks the function to update. Pairs such as add-labels and
  // remove-labels, or allow and deny, share one builder and differ in its bool. tag-history is
  // read with kWhole paging, while the other lists here ask for kOnePage.
  return framework::Command{
      .use = "function",
      .aliases = {"fn"},
      .short_help = "Manage functions",
      .sub_commands = rc::Joined<framework::Command>({
          {
              rc::GetLeaf(words, "Show information about the specified function", rc::Get(kind), rc::kAllFlags),
              Leaf("list" + tail, "List functions", 0,
                   rc::List(kind, {.items_field = "functions",
                                   .scope = {rc::ScopeSource::kFolder, "folder_id"},
                                   .paging = rc::Paging::kOnePage})),
              Leaf("create <FUNCTION-NAME> [Flags...]" + tail, "Create a function", 1,
                   rc::Create(kind, {.name_usage = "Function name.",
                                     .scope = {rc::ScopeSource::kFolder, "folder_id"},
                                     .fields = {{.flag = "description", .usage = "Function description."},
                                                {.flag = "labels",
                                                 .type = rc::ValueType::kStringMap,
                                                 .usage = "A list of label KEY=VALUE pairs to add. For example, to add "
                                                          "two labels named 'foo' and 'bar', both with the value "
                                                          "'baz', use '--labels foo=baz,bar=baz'."}}})),
              rc::UpdateLeaf(
                  words, "Update the specified function",
                  rc::InOrder(
                      rc::Update(kind, {.fields = {{.flag = "new-name", .usage = "New function name.", .path = "name"},
                                                   {.flag = "description", .usage = "Function description."},
                                                   {.flag = "labels",
                                                    .type = rc::ValueType::kStringMap,
                                                    .usage = "A list of label KEY=VALUE pairs."}}}),
                      {rc::kOtherFlags, "id", "name", "async"})),
              Leaf("add-labels " + words.one + " --labels KEY=VALUE[,KEY=VALUE...]" + tail,
                   "Add labels to specified function", 1, rc::Labels(kind, true)),
              Leaf("remove-labels " + words.one + " --labels KEY,[KEY...]" + tail,
                   "Remove labels from specified function", 1, rc::Labels(kind, false)),
              rc::DeleteLeaf(words, "Delete the specified function", rc::Delete(kind), rc::kAllFlags),
              Leaf("tag-history " + words.one + " --tag <TAG>" + tail,
                   "Show history of the tag for the specified function", 1,
                   rc::ListItems(kind, {.method = "ListTagHistory",
                                        .items_field = "function_tag_history_record",
                                        .paging = rc::Paging::kWhole,
                                        .fields = {TagRow("Tag.", kLatestTag)}})),
              Leaf("list-operations " + words.one + tail, "Show operations for the specified function", 1,
                   rc::ListOperations(kind, "", rc::Paging::kOnePage)),
              Leaf("logs " + words.one + " [SINCE] [FILTER] [--tag <TAG>]" + tail,
                   "Show logs for the specified function", 3, FunctionLogs(kind)),
              Leaf("invoke " + words.one + tail, "Invoke the specified function", 1, FunctionInvokeCmd()),
          },
          rc::AccessBindingCommands(
              kind, {.object = words.one, .texts = rc::UsualAccessTexts("function"), .paging = rc::Paging::kOnePage}),
          {
              Leaf("allow-unauthenticated-invoke " + words.one + tail,
                   "Allow unauthenticated invoke for the specified function", 1,
                   rc::UnauthenticatedInvoke(kind, true, kInvokerRole)),
              Leaf("deny-unauthenticated-invoke " + words.one + tail,
                   "Deny unauthenticated invoke for the specified function", 1,
                   rc::UnauthenticatedInvoke(kind, false, kInvokerRole)),
              Leaf("list-scaling-policies " + words.one + tail, "List existing scaling policies for specified function",
                   1,
                   rc::ListItems(kind, {.method = "ListScalingPolicies",
                                        .items_field = "scaling_policies",
                                        .paging = rc::Paging::kOnePage})),
              Leaf("set-scaling-policy " + words.one + " [--tag <TAG>]" + tail,
                   "Set scaling policy for specified function and tag", 1,
                   rc::Action(kind, {.method = "SetScalingPolicy",
                                     .fields = {TagRow("Version tag"), zone_instances, zone_requests, provisioned},
                                     .response = "",
                                     .every_row = true})),
              Leaf("remove-scaling-policy " + words.one + " [--tag <TAG>]" + tail,
                   "Remove scaling policy for specified function and tag", 1,
                   rc::Action(kind, {.method = "RemoveScalingPolicy",
                                     .fields = {TagRow("Version tag")},
                                     .response = "",
                                     .every_row = true})),
              version::VersionCommand(),
              runtime::RuntimeCommand(),
          },
      }),
  };
}

}  // namespace cli::public_::serverless::functions::function
