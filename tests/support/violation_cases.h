// Case tables for schema rules: a message, the mask it is validated under,
// and the violations expected, each as "path: message", in order.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <google/protobuf/message.h>

#include "pkg/genutil/masked_field.h"
#include "pkg/genutil/validate.h"

namespace oru::testing {

// "path: message" for every violation of `m` under the mask of `paths`.
inline std::vector<std::string> Violated(const google::protobuf::Message& m, const std::vector<std::string>& paths = {}) {
  pkg::genutil::Violations v;
  pkg::genutil::Validate(m, pkg::genutil::MaskedField::Root(paths.empty() ? nullptr : pkg::genutil::Mask::FromPaths(paths)),
                         v);
  std::vector<std::string> out;
  for (const auto& d : v.Details()) out.push_back(d.field + ": " + d.description);
  return out;
}

struct ViolationCase {
  const char* what;
  std::shared_ptr<google::protobuf::Message> message;
  std::vector<std::string> want;
  std::vector<std::string> mask = {};
};

// A message of type M as `fill` leaves it.
template <typename M, typename Fill>
std::shared_ptr<google::protobuf::Message> Filled(Fill fill) {
  auto m = std::make_shared<M>();
  fill(*m);
  return m;
}

inline void ExpectViolations(const std::vector<ViolationCase>& cases) {
  for (const auto& c : cases) EXPECT_EQ(Violated(*c.message, c.mask), c.want) << c.what;
}

}  // namespace oru::testing
