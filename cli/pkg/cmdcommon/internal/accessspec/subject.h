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

// What the input alone decides of the subject, told before any account is
// looked up: nothing when the flags name an account (by its id, or by a name
// its lookup turns into one) or all authenticated users; else the raw text
// is the subject, refused as ParseSubject refuses it (so an account flag or
// property given empty, or the switch given false, fails with no call).
fendral::errors::Error CheckSubjectBeforeLookups(bool names_account, bool all_authenticated_users,
                                                 const std::string& subject);

}  // namespace cli::cmdcommon::accessspec
