/*
 * Holds back a request that would debit the account until the user has passed the confirmation
 * flag. BindFlags ties the flag to confirmed_; Apply decides from the request whether the question
 * arises at all and hands over to Ensure, which prints Notice and returns the error.
 */
#include "cli/pkg/public/mdb/internal/payment/payment.h"

#include <unistd.h>

#include <regex>

#include <fmt/format.h>
#include <google/protobuf/descriptor.h>

#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/resourcecmd/pieces.h"
#include "fendral/errors/wrapper.h"

namespace cli::public_::mdb::payment {

namespace gp = google::protobuf;

void Confirmation::BindFlags(pkg::cmdline::FlagSet& fs) {
  fs.Bool(&confirmed_, "confirm-payment", "", false,
          "Confirm immediate payment for cluster creation/modification/restoring");
}

// Walks trigger_ one name at a time: for `a.b` it steps into message `a`, then reads string `b`.
// An unset message on the way counts as an empty trigger, so nothing is asked. The names must
// exist in the request's type and the last must be a string.
fendral::errors::Error Confirmation::Apply(const framework::Context&, framework::Deps&, sdk::SDK&,
                                           const config::Config&, gp::Message& request) {
  if (!trigger_.empty()) {
    const gp::Message* m = &request;
    std::string path = trigger_;
    for (size_t dot; (dot = path.find('.')) != std::string::npos; path = path.substr(dot + 1)) {
      const gp::FieldDescriptor* f = m->GetDescriptor()->FindFieldByName(path.substr(0, dot));
      if (!m->GetReflection()->HasField(*m, f)) return {};
      m = &m->GetReflection()->GetMessage(*m, f);
    }
    if (m->GetReflection()->GetString(*m, m->GetDescriptor()->FindFieldByName(path)).empty()) return {};
  }
  return Ensure();
}

std::string Notice() {
  const std::string text = fmt::format(
      "When creating, modifying, starting or restoring Microsoft SQL Server cluster, funds for the current month are "
      "debited when the cluster is created.\n             Additional information: {}/managed-sqlserver/pricing\n"
      "\t\t\t To confirm the action, specify the --confirm-payment flag",
      buildtype::Get(buildtype::kPublic).DocsBaseURL);
  // Every run of white space that begins a line goes.
  static const std::regex kIndent(R"((^|\n)\s+)");
  // `$1` puts back the line break that the match swallowed: "pricing\n\t\t\t To" becomes
  // "pricing\nTo".
  return std::regex_replace(text, kIndent, "$1");
}

fendral::errors::Error Confirmation::Ensure() const {
  if (confirmed_) return {};
  // Straight to the process's standard output: the notice is for the person
  // at the terminal whatever the output format, and no result of the run.
  const std::string line = Notice() + "\n";
  // write may take only part of the text, so the loop resumes at done. A failed write merely cuts
  // the notice short; the error is returned all the same.
  for (size_t done = 0; done < line.size();) {
    const ssize_t n = ::write(STDOUT_FILENO, line.data() + done, line.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return fendral::errors::New("confirm-payment flag was not passed");
}

}  // namespace cli::public_::mdb::payment
