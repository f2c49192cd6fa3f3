// The part of a security rules file sample that the rule conditions of the
// captcha and the security profile commands write alike: the query and header
// matches of a request, then the matches of its source address.
//
//   std::string sample = std::string(head) + ConditionMatchesSample(4) + tail;
#pragma once

#include <string>

namespace cli::cmdcommon {

// The matches with the header and source-address keys indented by `indent`
// spaces (the query matches two more, under the request path that comes
// before them), each line ending in a newline.
std::string ConditionMatchesSample(int indent);

}  // namespace cli::cmdcommon
