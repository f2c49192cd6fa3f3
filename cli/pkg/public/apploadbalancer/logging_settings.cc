/*
 * Turns the typed discard rules into API messages: the percent is checked first, then each code is
 * sorted by its spelling into HTTP codes, HTTP classes or gRPC codes, and the first refusal drops
 * the whole result.
 */
#include "cli/pkg/public/apploadbalancer/logging_settings.h"

#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/public/apploadbalancer/names.h"
#include "google/rpc/code.pb.h"
#include "pkg/strutil/numbers.h"

namespace cli::public_::apploadbalancer {

namespace {

Error InvalidCode(const std::string& code) { return clierrors::Newf("discard rule property error: invalid code {}", code); }

Error AddCode(const std::string& text, v1::LogDiscardRule& rule) {
  if (auto n = pkg::strutil::ParseInt(text, 10, 64); n.ok()) {
    // A number outside the range is refused here and not tried as a name: 600 ends with an error.
    if (*n < 100 || *n > 599) return InvalidCode(text);
    rule.add_http_codes(*n);
    return {};
  }
  v1::HttpCodeInterval interval;
  // "3XX" is looked up as HTTP_3XX.
  if (v1::HttpCodeInterval_Parse("HTTP_" + text, &interval)) {
    rule.add_http_code_intervals(interval);
    return {};
  }
  google::rpc::Code code;
  // GRPC_NOT_FOUND is looked up as NOT_FOUND. Case counts, and a bare GRPC_ leaves an empty name,
  // which is refused.
  if (text.size() >= 5 && text.starts_with("GRPC_") && google::rpc::Code_Parse(text.substr(5), &code)) {
    rule.add_grpc_codes(code);
    return {};
  }
  return InvalidCode(text);
}

}  // namespace

Result<std::vector<v1::LogDiscardRule>> DiscardRulesToAPI(const std::vector<DiscardRule>& rules) {
  std::vector<v1::LogDiscardRule> out;
  for (const auto& r : rules) {
    // 0 and 100 are both accepted.
    if (r.percent < 0 || r.percent > 100) {
      return clierrors::Newf("discard rule property error: invalid percent {}", r.percent);
    }
    v1::LogDiscardRule rule;
    rule.mutable_discard_percent()->set_value(r.percent);
    for (const auto& code : r.codes) ORU_RETURN_IF_ERROR(AddCode(code, rule));
    out.push_back(std::move(rule));
  }
  return out;
}

}  // namespace cli::public_::apploadbalancer
