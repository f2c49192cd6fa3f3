// Subjects of access bindings written as TYPE:ID ("serviceAccount:<id>",
// "userAccount:<id>", "system:allAuthenticatedUsers"), and the rule that picks
// a command's subject from its account flags.
#pragma once

#include <string>

#include "fendral/errors/error.h"
#include "zarvok/cloud/access/access.pb.h"

namespace cli::cmdcommon::accessspec {

inline constexpr const char* kAllAuthenticatedUsers = "system:allAuthenticatedUsers";

// Splits TYPE:ID at the first colon; both sides must be non-empty.
fendral::errors::Result<::zarvok::cloud::access::Subject> ParseSubject(const std::string& text);

// The subject text: a resolved service account, else a resolved user
// account, else all authenticated users, else the raw text unchanged.
std::string SubjectText(const std::string& service_account_id, const std::string& user_account_id,
                        bool all_authenticated_users, const std::string& subject);

}  // namespace cli::cmdcommon::accessspec
