/*
 * Builds the SDK object, finds service addresses and obtains IAM tokens. BuildWithDialer checks
 * the configuration and sets up the connection context with the token middleware in its
 * interceptor chain. A getter from GetConn loads the endpoint table when it is not yet there, then
 * maps a service id to an address and asks the connection context for a connection. Token creation
 * uses the same getters for "iam", and its results pass through Held. The table and its done flag
 * share one lock, and the last listing error has another.
 */
#include "sdk/sdk.h"

#include <algorithm>
#include <cxxabi.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/timestamp.pb.h>

#include "fendral/errors/wrapper.h"
#include "pkg/clock/clock.h"
#include "pkg/grpcstatus/status.h"
#include "pkg/logutil/hider.h"
#include "pkg/protofield/protofield.h"
#include "sdk/core_schemas.h"
#include "sdk/credentials_kinds.h"
#include "sdk/pkg/grpcclient/invoker.h"
#include "sdk/pkg/sdkerrors/sdkerrors.h"

namespace sdk {

using fendral::errors::Error;
using fendral::errors::Result;
using pkg::context::Context;
namespace gp = google::protobuf;

namespace {

// The %T text of a credentials value: its type's name.
std::string TypeName(const Credentials* c) {
  if (c == nullptr) return "<nil>";
  int status = 0;
  // The demangler returns a malloc'ed buffer, or null on failure, so it is released with free,
  // which accepts null. On failure the mangled name is used.
  char* name = abi::__cxa_demangle(typeid(*c).name(), nullptr, nullptr, &status);
  std::string out = status == 0 && name ? std::string(name) : typeid(*c).name();
  std::free(name);
  return out;
}

std::unique_ptr<gp::Message> NewMessage(const CoreMethod& m, bool input) {
  return std::unique_ptr<gp::Message>(
      m.factory->GetPrototype(input ? m.method->input_type() : m.method->output_type())->New());
}

// The field must exist in m and be a singular string, as the descriptor goes to reflection without
// a check.
std::string GetString(const gp::Message& m, const char* field) {
  return m.GetReflection()->GetString(m, m.GetDescriptor()->FindFieldByName(field));
}

CreateIamTokenResponse TokenFromReply(const gp::Message& reply) {
  CreateIamTokenResponse out{GetString(reply, "iam_token"), std::nullopt};
  const auto* f = reply.GetDescriptor()->FindFieldByName("expires_at");
  // An absent expires_at stays nullopt, so callers can tell it from a timestamp of zero.
  if (reply.GetReflection()->HasField(reply, f)) {
    gp::Timestamp ts;
    // The reply is built by a factory, so its nested message need not be of the generated
    // Timestamp class. Going through the serialized bytes works for either, where a cast would
    // not.
    ts.ParseFromString(reply.GetReflection()->GetMessage(reply, f).SerializeAsString());
    out.expires_at = ts;
  }
  return out;
}

// Every token the run holds passes here, whatever its source (the token
// exchange, the credentials, the instance metadata service, a service
// account), for the commands that send it and those that print or hand it
// on alike. It is one of the run's secrets: no message or log line shows
// it, a peer's text that repeats it included. An empty one, or one that no
// header may carry (CheckIAMTokenHeader), is refused, naming `source`: no
// call can carry it, and no command prints it.
Result<CreateIamTokenResponse> Held(Result<CreateIamTokenResponse> token, const std::string& source) {
  if (!token.ok()) return token;
  // The order matters: an empty token is turned away before registration, and a non-empty one is
  // registered before the header check, so that an error from that check is already covered by the
  // hiding.
  if (token->iam_token.empty()) return fendral::errors::Plain(source + " gave an empty IAM token");
  pkg::logutil::RegisterSecret(token->iam_token);
  ORU_RETURN_IF_ERROR(CheckIAMTokenHeader(token->iam_token, source));
  return token;
}

// Two ids "iam" and "vpc" give "[iam vpc]"; an empty list gives "[]".
std::string Join(const std::vector<std::string>& ids) {
  std::string out = "[";
  for (size_t i = 0; i < ids.size(); ++i) out += (i ? " " : "") + ids[i];
  return out + "]";
}

}  // namespace

std::string ServiceIsNotAvailableError::Text() const {
  return "Service \"" + ServiceID + "\" is not available at Rudud API endpoint \"" + APIEndpoint +
         "\". Available services: " + Join(available_);
}

// The context is not used: building depends on the configuration alone, with the standard dialer
// filled in.
Result<std::shared_ptr<SDK>> SDK::Build(const Context&, Config conf, std::vector<grpcclient::DialOption> extra) {
  return BuildWithDialer(std::move(conf), std::move(extra), grpcclient::Dial);
}

Result<std::shared_ptr<SDK>> SDK::BuildWithDialer(Config conf, std::vector<grpcclient::DialOption> extra,
                                                  grpcclient::Dialer dialer) {
  if (!conf.Credentials) return fendral::errors::Plain("credentials required");
  // Zero means the default of 20 seconds. A negative value is kept, and then WithBlock is left out
  // further down.
  if (conf.DialContextTimeout.count() == 0) conf.DialContextTimeout = std::chrono::seconds(20);
  // CreateIAMToken chooses its path with the same two casts, so a kind that neither matches is
  // refused here and not at the first call.
  if (!dynamic_cast<ExchangeableCredentials*>(conf.Credentials.get()) &&
      !dynamic_cast<NonExchangeableCredentials*>(conf.Credentials.get())) {
    return fendral::errors::Plain("unsupported credentials type " + TypeName(conf.Credentials.get()));
  }
  std::shared_ptr<SDK> sdk(new SDK());
  if (conf.Endpoint.empty()) conf.Endpoint = kDefaultEndpoint;
  sdk->conf_ = conf;
  // The middleware gets a plain pointer because the SDK owns it; a shared_ptr back to the SDK
  // would form a cycle and keep both alive.
  sdk->middleware_ = std::make_unique<IamTokenMiddleware>(sdk.get(), [] { return pkg::clock::SystemNow(); });

  std::vector<grpcclient::DialOption> options = {
      grpcclient::WithProxyDialer(),
      grpcclient::WithChainUnaryInterceptor(sdk->middleware_->UnaryInterceptor()),
      grpcclient::WithChainStreamInterceptor(sdk->middleware_->StreamInterceptor()),
  };
  if (conf.DialContextTimeout.count() > 0) options.push_back(grpcclient::WithBlock(conf.DialContextTimeout));
  if (conf.Plaintext) {
    options.push_back(grpcclient::WithSecurity(grpcclient::Security::kPlaintext));
  } else {
    // TLS settings are read only on this branch; with Plaintext set, a given TLSConfig has no
    // effect.
    sdk::TLSConfig tls = conf.TLSConfig.value_or(sdk::TLSConfig{});
    options.push_back(grpcclient::WithSecurity(
        tls.InsecureSkipVerify ? grpcclient::Security::kTLSSkipVerify : grpcclient::Security::kTLS, tls.RootCAs));
  }
  options.insert(options.end(), extra.begin(), extra.end());
  sdk->cc_ = grpcclient::NewLazyConnContext({grpcclient::WithDialOptions(std::move(options))}, std::move(dialer));
  return sdk;
}

bool SDK::InitDone() const {
  // The flag is guarded by the table's lock and set together with the table, so whoever sees true
  // also finds the table filled.
  std::lock_guard lock(endpoints_mu_);
  return init_done_;
}

Error SDK::InitErr() const {
  // GetConn holds this lock through a whole InitConns, so the call waits for a listing in progress
  // and then returns its outcome.
  std::lock_guard lock(mu_err_);
  return init_err_;
}

Error SDK::InitConns(const Context& ctx) {
  CoreMethod list = FindCoreMethod(kEndpointListMethod);
  auto request = NewMessage(list, true);
  request->GetReflection()->SetInt64(request.get(), request->GetDescriptor()->FindFieldByName("page_size"), 100);
  auto reply = NewMessage(list, false);
  // The listing goes straight to the configured endpoint. It cannot use GetConn, which needs the
  // table that is being loaded here.
  auto endpoint_conn = [this](const Context& c) { return cc_->GetConn(c, conf_.Endpoint); };
  ORU_RETURN_IF_ERROR(
      grpcclient::InvokeUnary(endpoint_conn, ctx, std::string(kEndpointListMethod), *request, reply.get(), {}));
  const auto* field = reply->GetDescriptor()->FindFieldByName("endpoints");
  const auto* r = reply->GetReflection();
  std::map<std::string, ::sdk::ApiEndpoint> ep;
  for (int i = 0; i < r->FieldSize(*reply, field); ++i) {
    const auto& e = r->GetRepeatedMessage(*reply, field, i);
    ::sdk::ApiEndpoint entry{GetString(e, "id"), GetString(e, "address")};
    // If an id appears twice, the later entry replaces the earlier one.
    ep[entry.id] = entry;
  }
  // The table is built aside and put in place only after the call succeeded. A failure leaves ep_
  // and init_done_ as they were, so a later GetConn tries the listing again.
  std::lock_guard lock(endpoints_mu_);
  ep_ = std::move(ep);
  init_done_ = true;
  return nullptr;
}

grpcclient::ConnGetter SDK::GetConn(const std::string& service_id) {
  // Nothing is looked up until the getter is called. It holds the id by value but the SDK by plain
  // pointer, so it must not outlive the SDK.
  return [this, service_id](const Context& ctx) -> Result<std::shared_ptr<grpcclient::Conn>> {
    if (!InitDone()) {
      // Callers that arrive during a listing wait for that one instead of starting their own. The
      // result of Do is dropped, as the error is read back through InitErr.
      init_call_.Do([&] {
        std::lock_guard lock(mu_err_);
        init_err_ = InitConns(ctx);
        return init_err_;
      });
      if (Error err = InitErr()) return err;
    }
    if (auto ep = Endpoint(service_id)) return cc_->GetConn(ctx, ep->address);
    return Error(std::make_shared<ServiceIsNotAvailableError>(service_id, conf_.Endpoint, KnownServices()));
  };
}

std::optional<ApiEndpoint> SDK::Endpoint(const std::string& service_id) const {
  // The entry is returned by value, so the caller holds no reference into ep_ once the lock is
  // released.
  std::lock_guard lock(endpoints_mu_);
  auto it = ep_.find(service_id);
  if (it == ep_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> SDK::KnownServices() const {
  std::lock_guard lock(endpoints_mu_);
  std::vector<std::string> ids;
  for (const auto& [id, _] : ep_) ids.push_back(id);
  std::sort(ids.begin(), ids.end());
  return ids;
}

Error SDK::CheckEndpointConnection(const Context& ctx, const std::string& service_id) {
  // Gets a connection and drops it, keeping only the error. No method of the service is called,
  // though the endpoint listing may run first.
  return GetConn(service_id)(ctx).error();
}

Error SDK::Shutdown(const Context& ctx) { return cc_->Shutdown(ctx); }

Error SDK::Resolve(const Context& ctx, const std::vector<Resolver*>& resolvers) {
  Error refused;
  // Refusals are gathered from all resolvers before one of them runs, so a single refusal stops
  // the whole set and the caller sees every refusal at once.
  for (Resolver* r : resolvers) refused = sdkerrors::Append(std::move(refused), r->Refusal());
  if (refused) return refused;
  std::vector<std::function<Error()>> fns;
  for (Resolver* r : resolvers) {
    // The resolvers run in parallel and are held by plain pointer, so they must stay alive until
    // Resolve returns.
    fns.push_back([this, r, ctx] { return r->Run(ctx, *this, {}); });
  }
  return sdkerrors::CombineGoroutines(std::move(fns));
}

Result<CreateIamTokenResponse> SDK::CreateIAMToken(const Context& ctx) {
  if (auto* ex = dynamic_cast<ExchangeableCredentials*>(conf_.Credentials.get())) {
    auto identity = ex->IAMTokenRequest(ctx);
    if (!identity.ok()) return sdkerrors::WithMessage(identity.error(), "IAM token request build failed");
    CoreMethod create = FindCoreMethod(kIamTokenCreateMethod);
    auto request = NewMessage(create, true);
    // Exactly one identity field is set: the JWT when there is one, otherwise the OAuth token.
    if (!identity->jwt.empty()) {
      pkg::protofield::SetString(*request, "jwt", identity->jwt);
    } else {
      pkg::protofield::SetString(*request, "zarvok_passport_oauth_token", identity->zarvok_passport_oauth_token);
    }
    auto reply = NewMessage(create, false);
    ORU_RETURN_IF_ERROR(
        grpcclient::InvokeUnary(GetConn("iam"), ctx, std::string(kIamTokenCreateMethod), *request, reply.get(), {}));
    return Held(TokenFromReply(*reply), TokenSource());
  }
  if (auto* non = dynamic_cast<NonExchangeableCredentials*>(conf_.Credentials.get())) {
    // These credentials deliver a token themselves, so no exchange call is made; the result still
    // passes the checks in Held.
    return Held(non->IAMToken(ctx), non->TokenSource());
  }
  return fendral::errors::Plain("credentials type " + TypeName(conf_.Credentials.get()) + " is not supported yet");
}

std::string SDK::TokenSource() const {
  if (auto* non = dynamic_cast<NonExchangeableCredentials*>(conf_.Credentials.get())) return non->TokenSource();
  // The text starts the errors made in Held, as in "the IAM token service gave an empty IAM
  // token".
  return "the IAM token service";
}

Result<CreateIamTokenResponse> SDK::CreateIAMTokenForServiceAccount(const Context& ctx,
                                                                    const std::string& service_account_id) {
  CoreMethod create = FindCoreMethod(kIamTokenCreateForServiceAccountMethod);
  auto request = NewMessage(create, true);
  pkg::protofield::SetString(*request, "service_account_id", service_account_id);
  auto reply = NewMessage(create, false);
  ORU_RETURN_IF_ERROR(grpcclient::InvokeUnary(GetConn("iam"), ctx, std::string(kIamTokenCreateForServiceAccountMethod),
                                              *request, reply.get(), {}));
  // The source is fixed and not taken from TokenSource(), because this token comes from the
  // service whatever kind of credentials the SDK itself holds.
  return Held(TokenFromReply(*reply), "the IAM token service");
}

}  // namespace sdk
