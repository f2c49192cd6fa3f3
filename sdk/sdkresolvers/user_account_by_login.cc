/*
 * Resolves a login to an id with one GetByLogin request built at run time from the method's name.
 * Run ends by recording its outcome in BaseResolver, and Err and ID read it from there, so they
 * are meaningful after Run.
 */
#include "sdk/sdkresolvers/user_account_by_login.h"

#include <google/protobuf/message.h>

#include "sdk/sdkresolvers/dynamic_call.h"

namespace sdk::sdkresolvers {

namespace {

constexpr char kGetByLogin[] = "zarvok.cloud.iam.v1.ZarvokPassportUserAccountService.GetByLogin";

class UserAccountByLogin : public sdk::Resolver, public BaseResolver {
 public:
  UserAccountByLogin(std::string login, const ResolveOptionList& opts) : BaseResolver(std::move(login), opts) {}

  // Err and ID forward by hand because members of BaseResolver do not implement the virtual
  // functions of its sibling base sdk::Resolver.
  Error Err() const override { return BaseResolver::Err(); }
  std::string ID() const override { return BaseResolver::ID(); }
  Error Run(const pkg::context::Context& ctx, SDK& sdk, const grpcclient::CallOptions& opts) override {
    auto call = DynamicCall::For(kGetByLogin);
    if (!call.ok()) return SetErr(call.error());
    auto request = call->NewRequest();
    SetStringField(*request, "login", Name);
    auto reply = call->Invoke(ctx, sdk, *request, opts);
    if (!reply.ok()) return Set(nullptr, reply.error());
    return Set(reply->get(), nullptr);
  }
};

}  // namespace

std::unique_ptr<sdk::Resolver> UserAccountByLoginResolver(std::string login, ResolveOptionList opts) {
  return std::make_unique<UserAccountByLogin>(std::move(login), opts);
}

}  // namespace sdk::sdkresolvers
