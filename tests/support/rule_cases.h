// Tables of validation cases for schema tests: each row builds a message,
// optionally names a mask, and lists the violations expected as
// "path: message", in the order the validator reports them.
//
//   RunRuleCases({{"empty id", MakeMessage<GetThingRequest>([](auto&) {}), {"thing_id: Field is required"}}});
#pragma once

#include <google/protobuf/message.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pkg/genutil/masked_field.h"
#include "pkg/genutil/validate.h"

namespace oru::testing {

// "path: message" for every violation of `m`, in order.
inline std::vector<std::string> Violated(const google::protobuf::Message& m,
                                         std::shared_ptr<const pkg::genutil::Mask> mask = nullptr) {
  pkg::genutil::Violations v;
  pkg::genutil::Validate(m, pkg::genutil::MaskedField::Root(std::move(mask)), v);
  std::vector<std::string> out;
  for (const auto& d : v.Details()) out.push_back(d.field + ": " + d.description);
  return out;
}

struct RuleCase {
  const char* what;
  std::function<std::unique_ptr<google::protobuf::Message>()> make;
  std::vector<std::string> want;
  std::vector<std::string> mask = {};  // update-mask paths; none: every field
};

// A row's factory: a fresh M filled by `fill`.
template <typename M>
std::function<std::unique_ptr<google::protobuf::Message>()> MakeMessage(std::function<void(M&)> fill) {
  return [fill] {
    auto m = std::make_unique<M>();
    fill(*m);
    return m;
  };
}

inline void RunRuleCases(const std::vector<RuleCase>& cases) {
  for (const auto& c : cases) {
    auto m = c.make();
    EXPECT_EQ(Violated(*m, c.mask.empty() ? nullptr : pkg::genutil::Mask::FromPaths(c.mask)), c.want) << c.what;
  }
}

}  // namespace oru::testing
