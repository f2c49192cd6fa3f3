// The listener endpoint specs (--external-ipv4-endpoint,
// --internal-ipv4-endpoint, --external-ipv6-endpoint) and the HTTP/2 options
// spec (--http2-options); the last use of each flag wins.
//
//   auto v4 = std::make_shared<EndpointSpecFlag>(EndpointSpecFlag::Kind::kExternalV4);
//   flags::KeyValueFlagSetVar(fs, v4, "external-ipv4-endpoint", "...");
//   ORU_ASSIGN_OR_RETURN(std::optional<v1::EndpointSpec> spec, v4->Parse());
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/pkg/flags/key_value_flag.h"
#include "fendral/errors/wrapper.h"
#include "zarvok/cloud/apploadbalancer/v1/load_balancer_service.pb.h"

namespace cli::public_::apploadbalancer {

class EndpointSpecFlag : public flags::KeyValueCallback {
 public:
  enum class Kind { kExternalV4, kInternalV4, kExternalV6 };
  explicit EndpointSpecFlag(Kind kind) : kind_(kind) {}

  void BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) override;
  void FlagsParsed() override;
  // Whether the flag was used at least once.
  bool ParsedFlagSet() const { return parsed_.has_value(); }
  // The spec of the last use; none before the first.
  fendral::errors::Result<std::optional<::zarvok::cloud::apploadbalancer::v1::EndpointSpec>> Parse() const;
  // Parse's refusal, told before the command looks anything up.
  fendral::errors::Error Check() const override { return Parse().error(); }

 private:
  struct Elem {
    std::shared_ptr<keyvalue::FlagSet> fs;
    std::vector<std::string> ports;
    std::string address;
    std::string subnet_id;
  };
  Kind kind_;
  Elem elem_;
  std::optional<Elem> parsed_;
};

class HTTP2OptionsFlag : public flags::KeyValueCallback {
 public:
  void BindFlags(const std::shared_ptr<keyvalue::FlagSet>& fs) override;
  void FlagsParsed() override { parsed_ = pending_; }
  fendral::errors::Result<std::optional<::zarvok::cloud::apploadbalancer::v1::Http2Options>> Parse() const;

 private:
  struct Elem {
    std::shared_ptr<keyvalue::FlagSet> fs;
    int64_t max_concurrent_streams = 0;
  };
  Elem pending_;
  std::optional<Elem> parsed_;
};

}  // namespace cli::public_::apploadbalancer
