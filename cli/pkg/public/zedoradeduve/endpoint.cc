// The endpoint subgroup: get, list and delete by id, and the create and
// update groups of the kind commands.
#include "cli/pkg/public/zedoradeduve/zedoradeduve_cmd.h"
#include "sdk/gen/zedoradeduve/zedoradeduve.h"
#include "zarvok/cloud/zedoradeduve/v1/endpoint_service.oru.pb.h"

namespace cli::public_::zedoradeduve {

namespace {

namespace v1 = ::zarvok::cloud::zedoradeduve::v1;
using fendral::errors::Result;
using framework::Command;

v1::EndpointServiceClient Client(sdk::SDK& sdk) { return sdk.ZedoRadeduve().Endpoint(); }

}  // namespace

Command EndpointCMD() {
  return Command{
      .use = "endpoint",
      .short_help = "Manage endpoints",
      .sub_commands =
          {
              Command{.use = "create <TYPE> [<ENDPOINT-NAME>] [Flags...] [Global Flags...]",
                      .short_help = "Create endpoint",
                      .make_sub_commands = CreateEndpointSubcommands},
              Command{.use = "get <ENDPOINT-ID> [Global Flags...]",
                      .short_help = "Get endpoint",
                      .args = pkg::cmdline::ExactArgs(1),
                      .bind_runner = ById({.method = DT "EndpointService.Get", .request_fields = {"endpoint_id"}},
                                          [](const framework::Context& ctx, sdk::SDK& sdk,
                                             const std::string& id) -> Result<encoder::Value> {
                                            v1::GetEndpointRequest request;
                                            request.set_endpoint_id(id);
                                            ORU_ASSIGN_OR_RETURN(auto e, Client(sdk).Get(ctx, request));
                                            return encoder::Value::Of(e);
                                          })},
              Command{.use = "update <ENDPOINT-ID> [Global Flags...]",
                      .short_help = "Update endpoint",
                      .args = pkg::cmdline::ExactArgs(1),
                      .make_sub_commands = UpdateEndpointSubcommands},
              Command{.use = "delete <ENDPOINT-ID> [Global Flags...]",
                      .short_help = "Delete endpoint",
                      .args = pkg::cmdline::ExactArgs(1),
                      .bind_runner = ById({.method = DT "EndpointService.Delete", .request_fields = {"endpoint_id"}},
                                          [](const framework::Context& ctx, sdk::SDK& sdk,
                                             const std::string& id) -> Result<encoder::Value> {
                                            v1::DeleteEndpointRequest request;
                                            request.set_endpoint_id(id);
                                            ORU_ASSIGN_OR_RETURN(auto op, Client(sdk).Delete(ctx, request));
                                            return encoder::Value::Of(op);
                                          })},
              Command{.use = "list [Flags...] [Global Flags...]",
                      .short_help = "List endpoints in folder",
                      .args = pkg::cmdline::NoArgs(),
                      .bind_runner = InFolder(
                          {.method = DT "EndpointService.List",
                           .request_fields = {"folder_id", "page_size", "page_token"}},
                          [](const framework::Context& ctx, sdk::SDK& sdk, const std::string& folder,
                             int64_t limit) -> Result<encoder::Value> {
                            v1::ListEndpointsRequest request;
                            request.set_folder_id(folder);
                            request.set_page_size(100);
                            ORU_ASSIGN_OR_RETURN(auto items, Client(sdk).EndpointIterator(ctx, request).Take(limit));
                            return encoder::Value::List(items);
                          })},
          },
  };
}

}  // namespace cli::public_::zedoradeduve
