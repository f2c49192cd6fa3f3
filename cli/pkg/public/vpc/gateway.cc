// The `gateway` subgroup: shared egress gateways, which route tables name as
// a next hop.

#include "cli/pkg/encoder/table.h"
#include "cli/pkg/public/names.h"
#include "cli/pkg/public/vpc/verbs.h"
#include "cli/pkg/public/vpc/vpc.h"
#include "zarvok/cloud/vpc/v1/gateway.pb.h"
#include "zarvok/cloud/vpc/v1/gateway_service.pb.h"

namespace cli::public_::vpc {

namespace {

namespace v1 = ::zarvok::cloud::vpc::v1;

void RegisterGatewayTable() {
  // These columns are read straight from the message's own accessors, with no formatting or lookup
  // in between.
  encoder::MustRegisterTableEncoder<v1::Gateway>({
      {"ID", [](const v1::Gateway& g) { return g.id(); }},
      {"NAME", [](const v1::Gateway& g) { return g.name(); }},
      {"DESCRIPTION", [](const v1::Gateway& g) { return g.description(); }},
  });
}

// Every gateway made here is a shared egress one, which has no settings.
fendral::errors::Error SharedEgress(google::protobuf::Message& request, const config::Config&, framework::Deps&) {
  // Calling the mutable accessor is enough to mark the submessage present, though nothing is set
  // in it; without the call the request would carry no shared egress spec. The cast is to a
  // reference, so a request of another type throws std::bad_cast instead of yielding null.
  dynamic_cast<v1::CreateGatewayRequest&>(request).mutable_shared_egress_gateway_spec();
  return {};
}

}  // namespace

Command GatewayCMD() {
  // Runs while the command tree is built, so the columns are registered before a verb of this
  // group can print a gateway.
  RegisterGatewayTable();
  const Verbs v{GatewayKind(), "GATEWAY", "gateways"};
  // Create gets both SharedEgress and the name of the field it sets, shared_egress_gateway_spec.
  // The compiler does not check that string, so change the two together.
  return Command{
      .use = "gateway",
      .aliases = {"gateways", "gw"},
      .short_help = "Manage gateways.",
      .sub_commands =
          {
              v.Get("Get information about a gateway."),
              v.List("List gateways in a folder."),
              v.Create("Create a gateway.", "Name of the gateway.", "Description of the gateway.",
                       "A list of gateway labels as key-value pairs.", SharedEgress, {"shared_egress_gateway_spec"}),
              v.Update("Modify configuration or attributes of a gateway.", "New name for the gateway.",
                       "New description for the gateway.",
                       "New set of labels for the gateway as key-value pairs. Existing set of labels will be "
                       "completely overwritten."),
              v.AddLabels("Assign labels to a gateway."),
              v.RemoveLabels("Remove labels from a gateway."),
              v.Delete("Delete a gateway."),
              v.ListOperations("List operations for a gateway."),
              v.Move("Move a gateway to another folder."),
          },
  };
}

}  // namespace cli::public_::vpc
