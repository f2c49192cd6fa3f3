// Table checks of what a service's schema states per method: the HTTP rule,
// the operation option's metadata and response, and the lint-skip of the
// HTTP verb.
//   CheckMethodOptions("pkg.v1.ThingService", {{"Get", "GET /things/{thing_id}", "", "", false}});
#pragma once

#include <string>
#include <vector>

namespace oru::testing {

struct MethodOptionsRow {
  const char* method;
  // "VERB path", with " *" for a body of everything.
  const char* http;
  const char* metadata;  // empty: no operation option
  const char* response;
  bool lint_skip_http_verb;
};

// Checks every row against the method of that name in `service` (full name).
void CheckMethodOptions(const std::string& service, const std::vector<MethodOptionsRow>& rows);

}  // namespace oru::testing
