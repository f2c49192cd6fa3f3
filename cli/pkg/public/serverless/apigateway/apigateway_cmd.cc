// serverless api-gateway: the group's command tree.

#include "cli/pkg/encoder/registry.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/public/serverless/apigateway/apigateway.h"
#include "cli/pkg/public/serverless/apigateway/apigateway_internal.h"
#include "cli/pkg/public/serverless/apigateway/websocket/websocket.h"
#include "cli/pkg/resourcecmd/access_bindings.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "zarvok/cloud/serverless/apigateway/v1/apigateway_service.pb.h"

namespace cli::public_::serverless::apigateway {

namespace {

namespace rc = resourcecmd;
namespace gw = ::zarvok::cloud::serverless::apigateway::v1;

// Run by SubCommands, so the encoders are registered while the group's commands are being built
// and before a command made there can print a result.
void RegisterEncoders() {
  // The four columns are a short view of a gateway. Description, labels, connectivity, variables
  // and canary are left out here, so a reader who needs them must pick another output format.
  encoder::MustRegisterTableEncoder<gw::ApiGateway>({
      {"ID", [](const gw::ApiGateway& g) { return g.id(); }},
      {"NAME", [](const gw::ApiGateway& g) { return g.name(); }},
      {"FOLDER ID", [](const gw::ApiGateway& g) { return g.folder_id(); }},
      {"STATUS", [](const gw::ApiGateway& g) { return g.status(); }},
  });
  // The specification as the service returned it.
  encoder::MustRegisterReceivedDocument("*zarvok.cloud.serverless.apigateway.v1.GetOpenapiSpecResponse",
                                        "openapi_spec");
}

using rc::Leaf;

// Shared by create and update, which both hand it to rc::LogOptions, so the two commands describe
// the flag in the same words.
constexpr char kNoLogging[] = "Disable logging from api-gateway.";

// Builds the group's children as rows over one kind. Three lists are joined in the order written:
// the gateway's own commands, the access binding commands made from the kind, then the domain,
// canary and websocket ones. What a row can't say is added through `extras`, or by wrapping the
// finished runner, as BareText does for get-spec and AlsoUses for the canary commands.
std::vector<framework::Command> SubCommands() {
  RegisterEncoders();
  // The canary lambda below captures this reference by reference, so it may be called only while
  // this function runs, as both of its calls are.
  const rc::Kind& kind = APIGatewayKind();
  const rc::UseWords words = rc::NameOrID("API-GATEWAY");
  const std::string tail = " [Flags...] [Global Flags...]";
  // Used by list and create, so that both take the folder in the same way and put it in the same
  // request field.
  const rc::Scope folder{rc::ScopeSource::kFolder, "folder_id"};
  // create reads the file named, an empty name too; update reads a name
  // that is not empty and leaves the specification unset otherwise.
  auto spec_row = [](std::string usage, bool read_empty) {
    // The path is spelled out because the flag and the request field have different names: --spec
    // fills `openapi_spec`. The usage is taken by value and moved in, so create and update each
    // get a row with a text of its own.
    return rc::Field{.flag = "spec",
                     .type = rc::ValueType::kFileText,
                     .usage = std::move(usage),
                     .path = "openapi_spec",
                     .read_empty = read_empty};
  };
  // Makes the runner of release-canary (true) or rollback-canary (false). Both are an Update of
  // the gateway and differ here only in the flag passed to CanaryUpdate.
  auto canary = [&](bool release) {
    // CanaryUpdate works from the gateway as it is, so the command needs a Get besides the Update
    // that the row declares. AlsoUses adds that Get for the tree's self-check. Keep the reply
    // fields listed here in step with what CanaryUpdate reads from the gateway: a field it starts
    // to use belongs in this list too.
    return AlsoUses(rc::Action(kind, {.method = "Update", .response = kind.resource, .extras = {CanaryUpdate(release)}}),
                    {{.method = kind.service + ".Get",
                      .request_fields = {"api_gateway_id"},
                      .reply_fields = {"id", "name", "description", "labels", "connectivity", "log_options",
                                       "variables", "canary"}}});
  };
  rc::AccessTexts access = rc::UsualAccessTexts("API Gateway");
  // Only the list text departs from the usual ones; the other access texts stay as
  // UsualAccessTexts made them.
  access.list = "List API Gateway access bindings";
  // Create and update share most of their extras but not all: create alone has SpecRequired, as an
  // update may leave the specification untouched, and ConnectivityFlags takes true only for
  // update, to give that command's usages. Update names its row `new-name` with the path `name`,
  // since `name` is already a flag of its own there, as the InOrder list shows. The domain
  // commands set an empty response, while the canary ones answer with the kind's resource.
  return rc::Joined<framework::Command>({
      {
          rc::GetLeaf(words, "Get API Gateway", rc::Get(kind), rc::kAllFlags),
          rc::ListLeaf("List API Gateways",
                       rc::List(kind, {.items_field = "api_gateways", .scope = folder, .paging = rc::Paging::kOnePage}),
                       tail),
          Leaf("get-spec " + words.one + tail, "Get API Gateway openapi specification", 1,
               BareText(rc::Get(kind, "GetOpenapiSpec"))),
          Leaf("create <API-GATEWAY-NAME>" + tail, "Create API Gateway", 1,
               rc::InOrder(
                   rc::Create(kind, {.name_usage = "Api-gateway name.",
                                     .scope = folder,
                                     .fields = {{.flag = "description", .usage = "Api-gateway description."},
                                                {.flag = "labels",
                                                 .type = rc::ValueType::kStringMap,
                                                 .usage = "A list of label KEY=VALUE pairs to add. For example, to add "
                                                          "two labels named 'foo' and 'bar', both with the value "
                                                          "'baz', use '--labels foo=baz,bar=baz'."},
                                                spec_row("Api-gateway specification file name.", true)},
                                     .extras = {SpecRequired(), ConnectivityFlags(false), rc::LogOptions(kNoLogging),
                                                VariableFlags()}}),
                   {"name", "async"})),
          rc::UpdateLeaf(
              words, "Update API Gateway",
              rc::InOrder(
                  rc::Update(kind, {.fields = {{.flag = "new-name", .usage = "New api-gateway name.", .path = "name"},
                                               {.flag = "description", .usage = "New api-gateway description."},
                                               {.flag = "labels",
                                                .type = rc::ValueType::kStringMap,
                                                .usage = "New list of label KEY=VALUE pairs to replace existing list."},
                                               spec_row("New api-gateway specification file name.", false)},
                                    .extras = {ConnectivityFlags(true), rc::LogOptions(kNoLogging), VariableFlags(),
                                               // The weight alone would name the canary in the
                                               // mask and send none, removing the stored one.
                                               rc::NeededWith({"canary-variables"}, {"canary-weight"})},
                                    .object_first = true}),
                  {"id", "name", "async"})),
          rc::DeleteLeaf(words, "Delete API Gateway", rc::Delete(kind), rc::kAllFlags),
          Leaf("list-operations " + words.one + tail, "List API Gateway operations", 1,
               rc::ListOperations(kind, "", rc::Paging::kOnePage)),
      },
      rc::AccessBindingCommands(kind, {.object = words.one, .texts = access, .paging = rc::Paging::kOnePage}),
      {
          Leaf("add-domain " + words.one + " --domain <DOMAIN> --certificate-id <CERTIFICATE-ID>" + tail,
               "Attach domain to the specified API Gateway", 1,
               rc::Action(kind, {.method = "AddDomain", .response = "", .extras = {DomainFlags()}})),
          Leaf("remove-domain " + words.one + " --domain-id <DOMAIN-ID>" + tail,
               "Detach domain from the specified API Gateway", 1,
               rc::Action(kind, {.method = "RemoveDomain",
                                 .fields = {{.flag = "domain-id", .usage = "Id of detaching domain."}},
                                 .response = ""})),
          Leaf("release-canary " + words.one + tail,
               "Set gateway specification variables to canary values and delete canary settings", 1, canary(true)),
          Leaf("rollback-canary " + words.one + tail,
               "Suspend sending requests to canary release(set canary weight to zero)", 1, canary(false)),
          websocket::Command(),
      },
  });
}

}  // namespace

// Hands over SubCommands as a function and does not call it, so making this command neither builds
// the children nor registers the encoders.
framework::Command Command() {
  return framework::Command{
      .use = "api-gateway",
      .aliases = {"gateway", "api-gw", "gw"},
      .short_help = "Manage API Gateways",
      .make_sub_commands = SubCommands,
  };
}

}  // namespace cli::public_::serverless::apigateway
