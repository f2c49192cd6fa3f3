#include "cli/pkg/cmdcommon/internal/accessspec/subject.h"

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "pkg/strutil/quote.h"

namespace cli::cmdcommon::accessspec {

fendral::errors::Result<::zarvok::cloud::access::Subject> ParseSubject(const std::string& text) {
  auto colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) {
    return framework::clierrors::New("expect subject in TYPE:ID format, but got " + pkg::strutil::Quote(text));
  }
  ::zarvok::cloud::access::Subject subject;
  subject.set_type(text.substr(0, colon));
  subject.set_id(text.substr(colon + 1));
  return subject;
}

std::string SubjectText(const std::string& service_account_id, const std::string& user_account_id,
                        bool all_authenticated_users, const std::string& subject) {
  if (!service_account_id.empty()) return "serviceAccount:" + service_account_id;
  if (!user_account_id.empty()) return "userAccount:" + user_account_id;
  if (all_authenticated_users) return kAllAuthenticatedUsers;
  return subject;
}

fendral::errors::Error CheckSubjectBeforeLookups(bool names_account, bool all_authenticated_users,
                                                 const std::string& subject) {
  if (names_account || all_authenticated_users) return nullptr;
  return fendral::errors::ErrorOf(ParseSubject(subject));
}

}  // namespace cli::cmdcommon::accessspec
