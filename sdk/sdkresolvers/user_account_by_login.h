// The lookup of a user account by the login of its passport account: one
// GetByLogin call, no scope. The command line builds it only in editions that
// offer the service (cli::resolver::UserAccountByLoginResolver).
//
//   std::string id;
//   auto r = UserAccountByLoginResolver("jane", {Out(&id)});
#pragma once

#include <memory>
#include <string>

#include "sdk/sdk.h"
#include "sdk/sdkresolvers/base_resolver.h"

namespace sdk::sdkresolvers {

// A failed call is recorded and returned as the service gave it.
std::unique_ptr<sdk::Resolver> UserAccountByLoginResolver(std::string login, ResolveOptionList opts = {});

}  // namespace sdk::sdkresolvers
