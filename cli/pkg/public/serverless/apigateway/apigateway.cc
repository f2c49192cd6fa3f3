// The API gateway kind and the parts of its create and update requests that
// rows cannot say: connectivity by name, typed variables and the canary.
#include <cstdlib>

#include <fmt/format.h>

#include "cli/pkg/cmdcommon/descriptions/folder_kind.h"
#include "cli/pkg/flags/string_map.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/public/serverless/apigateway/apigateway_internal.h"
#include "cli/pkg/resolver/combinators.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/extra.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "pkg/protofield/protofield.h"
#include "pkg/strutil/numbers.h"
#include "sdk/nested_groups.h"
#include "sdk/sdk.h"
#include "sdk/sdkresolvers/name_kinds.h"
#include "zarvok/cloud/serverless/apigateway/v1/apigateway_service.oru.pb.h"

namespace cli::public_::serverless::apigateway {

namespace {

namespace gp = google::protobuf;
namespace rc = resourcecmd;
namespace gw = ::zarvok::cloud::serverless::apigateway::v1;
using fendral::errors::Error;

// Supplies the API gateway commands with their resource kind and with extras that write into a
// request what a plain flag-to-field row cannot. An extra with flags binds them first, and its
// Apply later turns the bound values into request fields, by reflection or by merging a message
// built here, so the same object has to serve both calls. The canary extra binds no flags: it
// fetches the gateway and rewrites the whole request from it. AlsoUsesCmd stands apart, wrapping a
// runner to extend the methods it reports or to drop the newline after its text output.
const resolver::Description& APIGatewayDescription() {
  static const resolver::Description* const kDesc =
      new resolver::Description(cmdcommon::descriptions::FolderKindDescription(
          "api-gateway", "Api-gateway name.", "Api-gateway id.", sdk::sdkresolvers::APIGatewayResolver,
          resolver::ApigatewayArgResolver));
  return *kDesc;
}

// The Connectivity message of either request.
class ConnectivityExtra : public rc::Extra {
 public:
  explicit ConnectivityExtra(bool update) : update_(update) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    const std::string prefix = update_ ? "New api-gateway" : "Api-gateway";
    pkg::cmdline::MarkText(*fs.String(&network_name_, "network-name", "", "", prefix + " network name."));
    pkg::cmdline::MarkText(*fs.String(&network_id_, "network-id", "", "", prefix + " network id."));
    pkg::cmdline::MarkText(*fs.StringSlice(&subnet_names_, "subnet-name", "", {}, prefix + " subnet names."));
    pkg::cmdline::MarkText(*fs.StringSlice(&subnet_ids_, "subnet-id", "", {}, prefix + " subnet ids."));
  }

  // A name replaces an id given beside it; the subnets of names follow those
  // of ids. Each name is looked up on its own, one after another.
  Error Apply(const framework::Context& ctx, framework::Deps&, sdk::SDK& sdk, const config::Config& config,
              gp::Message& request) override {
    // With --subnet-id s1 and --subnet-name a, where a resolves to s2, the list becomes s1, s2.
    // Ids are not compared, so a subnet given both ways appears twice.
    gw::Connectivity connectivity;
    connectivity.set_network_id(network_id_);
    for (const auto& id : subnet_ids_) connectivity.add_subnet_id(id);
    if (!network_name_.empty()) {
      std::string id;
      // The resolver writes through the pointer to id, so id is declared before it and read only
      // after Resolve succeeds. A failed lookup returns with the request still untouched.
      auto r = sdk::sdkresolvers::NetworkResolver(network_name_, {sdk::sdkresolvers::FolderID(config.FolderID),
                                                                  sdk::sdkresolvers::Out(&id)});
      ORU_RETURN_IF_ERROR(sdk.Resolve(ctx, {r.get()}));
      connectivity.set_network_id(id);
    }
    for (const auto& name : subnet_names_) {
      std::string id;
      auto r = sdk::sdkresolvers::SubnetResolver(name, {sdk::sdkresolvers::FolderID(config.FolderID),
                                                        sdk::sdkresolvers::Out(&id)});
      ORU_RETURN_IF_ERROR(sdk.Resolve(ctx, {r.get()}));
      connectivity.add_subnet_id(id);
    }
    if (connectivity.network_id().empty() && connectivity.subnet_id().empty()) return {};
    const gp::FieldDescriptor* field = request.GetDescriptor()->FindFieldByName("connectivity");
    gp::Message* target = request.GetReflection()->MutableMessage(&request, field);
    // Cleared so that the flags are the only source of this message and nothing put there earlier
    // mixes with them.
    target->Clear();
    return pkg::protofield::MergeAcross(connectivity, target);
  }

  std::vector<std::string> Paths() const override { return {"connectivity"}; }

  // The four flags share one path because the message travels whole. An update with only
  // --subnet-id s1 carries a connectivity whose network_id is empty, not the gateway's present
  // network.
  std::vector<std::pair<std::string, std::string>> Masks() const override {
    return {{"network-name", "connectivity"},
            {"network-id", "connectivity"},
            {"subnet-name", "connectivity"},
            {"subnet-id", "connectivity"}};
  }

 private:
  bool update_;
  std::string network_name_;
  std::string network_id_;
  std::vector<std::string> subnet_names_;
  std::vector<std::string> subnet_ids_;
};

template <class Map>
void PutTyped(const flags::StringMap& values, Map* out) {
  for (const auto& [key, text] : values) (*out)[key] = TypedVariable(text);
}

// The variables and the canary, which exists only when --canary-variables
// was given; the weight alone changes the mask and sends no canary.
class VariablesExtra : public rc::Extra {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    // Kept for the Changed calls made when Apply runs, so the flag set must outlive the last
    // Apply.
    fs_ = &fs;
    // The values are text, read by their variables' types.
    flags::StringMapVar(fs, &variables_, "variables", {}, "A list of values for variables in gateway specification.");
    pkg::cmdline::MarkText(*fs.Lookup("variables"));
    fs.Int64(&weight_, "canary-weight", "", 0, "Percentage of requests, which will be processed by canary release.");
    flags::StringMapVar(fs, &canary_variables_, "canary-variables", {},
                        "A list of values for variables in gateway specification of canary release.");
    pkg::cmdline::MarkText(*fs.Lookup("canary-variables"));
  }

  Error Apply(const framework::Context&, framework::Deps&, sdk::SDK&, const config::Config&,
              gp::Message& request) override {
    // Whatever is not the create request is taken for the update request, so this extra fits those
    // two types only.
    if (request.GetDescriptor()->full_name() == gw::CreateApiGatewayRequest::descriptor()->full_name()) {
      return pkg::protofield::MergeAcross(Part<gw::CreateApiGatewayRequest>(), &request);
    }
    return pkg::protofield::MergeAcross(Part<gw::UpdateApiGatewayRequest>(), &request);
  }

  std::vector<std::string> Paths() const override { return {"variables", "canary"}; }

  std::vector<std::pair<std::string, std::string>> Masks() const override {
    return {{"variables", "variables"}, {"canary-weight", "canary"}, {"canary-variables", "canary"}};
  }

 private:
  // Builds a request holding nothing but what these flags set, for Apply to merge into the real
  // one. Both request types work because they share the accessors for variables and canary.
  template <class Request>
  Request Part() const {
    Request r;
    if (fs_->Changed("variables")) PutTyped(variables_, r.mutable_variables());
    // With a set to 1 and --canary-weight 20, the canary gets weight 20 and a as the integer 1;
    // without the weight flag the weight is 0. mutable_canary creates the message, so it must stay
    // inside this test.
    if (fs_->Changed("canary-variables")) {
      r.mutable_canary()->set_weight(weight_);
      PutTyped(canary_variables_, r.mutable_canary()->mutable_variables());
    }
    return r;
  }

  pkg::cmdline::FlagSet* fs_ = nullptr;
  flags::StringMap variables_;
  int64_t weight_ = 0;
  flags::StringMap canary_variables_;
};

class SpecRequiredExtra : public rc::Extra {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override { fs_ = &fs; }

  // Runs once the name is taken and before anything is looked up.
  Error Apply(const framework::Context&, framework::Deps&, sdk::SDK&, const config::Config&, gp::Message&) override {
    // Asks whether the flag was given, not what it holds, so --spec "" passes. This class does not
    // bind the flag; another part of the command must.
    if (!fs_->Changed("spec")) return fendral::errors::Plain("Openapi specification required");
    return {};
  }

  std::vector<std::string> Paths() const override { return {}; }

 private:
  pkg::cmdline::FlagSet* fs_ = nullptr;
};

// Ends a canary in one of two ways. Take a gateway with variable a at 1 and a canary with a at 2
// and weight 20. Release sends a at 2 and no canary; otherwise the request carries a at 1 and a
// canary that keeps a at 2 but has weight 0.
class CanaryExtra : public rc::Extra {
 public:
  explicit CanaryExtra(bool release) : release_(release) {}

  void BindFlags(pkg::cmdline::FlagSet&) override {}

  Error Apply(const framework::Context& ctx, framework::Deps&, sdk::SDK& sdk, const config::Config&,
              gp::Message& request) override {
    // The request must already hold the id, which is copied out because the request is cleared
    // further down.
    const std::string id = request.GetReflection()->GetString(
        request, request.GetDescriptor()->FindFieldByName("api_gateway_id"));
    gw::GetApiGatewayRequest get;
    get.set_api_gateway_id(id);
    ORU_ASSIGN_OR_RETURN(gw::ApiGateway gateway, sdk.Serverless().APIGateway().ApiGateway().Get(ctx, get));
    // Without this test canary() would read as an empty message, and a release would send empty
    // variables under a mask that names them.
    if (!gateway.has_canary()) {
      return framework::clierrors::New(fmt::format("api-gateway '{}' has no canary release", id));
    }
    gw::UpdateApiGatewayRequest update;
    update.set_api_gateway_id(release_ ? gateway.id() : id);
    update.set_name(gateway.name());
    update.set_description(gateway.description());
    *update.mutable_labels() = gateway.labels();
    // The has_ tests matter: assigning through mutable_connectivity would mark the field present
    // even when the gateway has none.
    if (gateway.has_connectivity()) *update.mutable_connectivity() = gateway.connectivity();
    if (gateway.has_log_options()) *update.mutable_log_options() = gateway.log_options();
    // A path named in the mask but absent from the message asks for that field to be cleared,
    // which is how naming canary here removes it.
    if (release_) {
      // The canary's values become the gateway's own, and the canary goes.
      update.mutable_update_mask()->add_paths("canary");
      update.mutable_update_mask()->add_paths("variables");
      *update.mutable_variables() = gateway.canary().variables();
    } else {
      // Only canary is named: the gateway's own variables are copied along but lie outside the
      // mask.
      update.mutable_update_mask()->add_paths("canary");
      *update.mutable_variables() = gateway.variables();
      *update.mutable_canary()->mutable_variables() = gateway.canary().variables();
      update.mutable_canary()->set_weight(0);
    }
    // Drops what earlier steps put in the request, so that update alone decides its content, mask
    // and id included.
    request.Clear();
    return pkg::protofield::MergeAcross(update, &request);
  }

  std::vector<std::string> Paths() const override {
    return {"update_mask", "name", "description", "labels", "connectivity", "log_options", "variables", "canary"};
  }

 private:
  bool release_;
};

class DomainExtra : public rc::Extra {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    pkg::cmdline::MarkText(*fs.String(&domain_, "domain", "d", "", "FQDN of attaching domain."));
    pkg::cmdline::MarkText(*fs.String(&certificate_id_, "certificate-id", "c", "", "Id of domain certificate."));
  }

  Error Apply(const framework::Context&, framework::Deps&, sdk::SDK&, const config::Config&,
              gp::Message& request) override {
    const gp::Reflection* r = request.GetReflection();
    const gp::Descriptor* d = request.GetDescriptor();
    // Found by name, so the request type must have string fields domain_name and certificate_id.
    // Both are written even when a flag was left out, then as empty text.
    r->SetString(&request, d->FindFieldByName("domain_name"), domain_);
    r->SetString(&request, d->FindFieldByName("certificate_id"), certificate_id_);
    return {};
  }

  std::vector<std::string> Paths() const override { return {"domain_name", "certificate_id"}; }

 private:
  std::string domain_;
  std::string certificate_id_;
};

// Passes flags and arguments to the inner command unchanged. Since the wrapper is itself
// Described, wrappers can be nested and the outermost still reports the methods of all.
class AlsoUsesCmd : public framework::BindRunner, public rc::Described {
 public:
  AlsoUsesCmd(std::shared_ptr<framework::BindRunner> inner, std::vector<rc::MethodUse> more, bool bare_text)
      : inner_(std::move(inner)), more_(std::move(more)), bare_text_(bare_text) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override { inner_->BindFlags(fs); }

  fendral::errors::Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps,
                                             const framework::Args& args) override {
    ORU_ASSIGN_OR_RETURN(encoder::Value value, inner_->Run(ctx, deps, args));
    if (bare_text_) {
      ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
      // Other output formats leave the value as the inner command made it.
      if (config.OutputFormat == "text") value.WithoutNewline();
    }
    return value;
  }

  std::vector<rc::MethodUse> Uses() const override {
    // A runner that does not describe itself contributes an empty list, so the answer is then just
    // more_.
    const auto* described = dynamic_cast<const rc::Described*>(inner_.get());
    std::vector<rc::MethodUse> uses = described == nullptr ? std::vector<rc::MethodUse>{} : described->Uses();
    uses.insert(uses.end(), more_.begin(), more_.end());
    return uses;
  }

 private:
  std::shared_ptr<framework::BindRunner> inner_;
  std::vector<rc::MethodUse> more_;
  bool bare_text_;
};

}  // namespace

// The kind points at the description without owning it; both are built on first use and never
// destroyed, so the pointer stays good for the whole run.
const rc::Kind& APIGatewayKind() {
  static const rc::Kind* const kKind = new rc::Kind{
      .description = &APIGatewayDescription(),
      .service = "zarvok.cloud.serverless.apigateway.v1.ApiGatewayService",
      .id_field = "api_gateway_id",
      .resource = "zarvok.cloud.serverless.apigateway.v1.ApiGateway",
  };
  return *kKind;
}

// The order of the attempts decides the type: "42" becomes an integer, "1.5" a double, "true" a
// boolean and "blue" a string. Integer goes first because "42" would parse as a float too. Nothing
// here marks a value as text, so digits meant as a string are still sent as a number.
gw::VariableInput TypedVariable(const std::string& text) {
  gw::VariableInput out;
  if (auto number = pkg::strutil::ParseInt(text, 10, 64); number.ok()) {
    out.set_int_value(*number);
  } else if (auto real = pkg::strutil::ParseFloat(text); real.ok()) {
    out.set_double_value(*real);
  } else if (auto truth = pkg::strutil::ParseBool(text); truth.ok()) {
    out.set_bool_value(*truth);
  } else {
    out.set_string_value(text);
  }
  return out;
}

std::shared_ptr<rc::Extra> ConnectivityFlags(bool update) { return std::make_shared<ConnectivityExtra>(update); }
std::shared_ptr<rc::Extra> VariableFlags() { return std::make_shared<VariablesExtra>(); }
std::shared_ptr<rc::Extra> SpecRequired() { return std::make_shared<SpecRequiredExtra>(); }
std::shared_ptr<rc::Extra> CanaryUpdate(bool release) { return std::make_shared<CanaryExtra>(release); }
std::shared_ptr<rc::Extra> DomainFlags() { return std::make_shared<DomainExtra>(); }

std::shared_ptr<framework::BindRunner> AlsoUses(std::shared_ptr<framework::BindRunner> inner,
                                                std::vector<rc::MethodUse> more) {
  return std::make_shared<AlsoUsesCmd>(std::move(inner), std::move(more), false);
}

// Adds no methods, so Uses answers just as the inner command does.
std::shared_ptr<framework::BindRunner> BareText(std::shared_ptr<framework::BindRunner> inner) {
  return std::make_shared<AlsoUsesCmd>(std::move(inner), std::vector<rc::MethodUse>{}, true);
}

}  // namespace cli::public_::serverless::apigateway
