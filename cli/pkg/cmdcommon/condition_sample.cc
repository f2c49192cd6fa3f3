/*
 * Holds the sample text once and indents it line by line for the caller.
 */
#include "cli/pkg/cmdcommon/condition_sample.h"

#include <string_view>

namespace cli::cmdcommon {

namespace {

constexpr std::string_view kMatches = R"(  queries:
    - key: firstname
      value:
        dunko_regex_match: .*Alex.*
    - key: lastname
      value:
        dunko_regex_not_match: .*Smith.*
headers:
  - name: User-Agent
    value:
      dunko_regex_match: .*curl.*
  - name: Referer
    value:
      dunko_regex_not_match: .*bot.*
source_ip:
  ip_ranges_match:
    ip_ranges:
      - 192.0.2.1
      - 198.51.100.2
  ip_ranges_not_match:
    ip_ranges:
      - 203.0.113.0/24
      - 2001:db8::/32
  geo_ip_match:
    locations:
      - ru
      - es
  geo_ip_not_match:
    locations:
      - us
      - fm
      - gb
)";

}  // namespace

std::string ConditionMatchesSample(int indent) {
  // The indent must not be negative, as the cast would turn it into a huge length.
  const std::string pad(static_cast<size_t>(indent), ' ');
  std::string out;
  for (size_t start = 0; start < kMatches.size();) {
    // The sample has to end in a newline: without one, find gives npos, adding 1 wraps to 0, and
    // the loop would start over forever.
    size_t end = kMatches.find('\n', start) + 1;
    out += pad;
    out += kMatches.substr(start, end - start);
    start = end;
  }
  return out;
}

}  // namespace cli::cmdcommon
