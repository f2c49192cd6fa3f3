// Table rows for commands whose own rules decide what they send: each row's
// arguments, and either the one request of the method it must send, or the
// user error it must fail with before sending anything.
//
//   RunRequestRows(cloud, {"compute", "gpu-cluster", "create"}, {"--folder-id", "folder-1"},
//                  "GpuClusterService/Create",
//                  {{{"c1", "--interconnect-type", "infiniband"}, R"({"folder_id":"folder-1",...})"},
//                   {{"c1"}, "", "interconnect type must be specified."}});
#pragma once

#include <string>
#include <vector>

#include "tests/testcloud/test_cloud.h"

namespace oru::testing {

struct RequestRow {
  std::vector<std::string> args;
  // The JSON of the method's one request; "" when the row must fail.
  std::string request;
  // A text standard error must hold when the row fails.
  std::string err;
};

// Runs `prefix` + each row's arguments + `suffix`: a row with a request must
// exit 0 having sent exactly that request to `method` (a suffix of
// "/package.Service/Method"); a row without one must exit 1 with `err` in
// standard error and no call of `method`.
void RunRequestRows(tests::testcloud::TestCloud& cloud, const std::vector<std::string>& prefix,
                    const std::vector<std::string>& suffix, const std::string& method,
                    const std::vector<RequestRow>& rows);

}  // namespace oru::testing
