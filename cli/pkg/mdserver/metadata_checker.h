// The probe that tells whether the instance metadata service can be reached:
// one TCP connection attempt bounded by 50 ms, so runs outside a cloud
// virtual machine pay almost nothing for it.
//
//   cli::mdserver::MetadataChecker checker(std::make_shared<cli::mdserver::TcpDialer>());
//   if (!checker.IsMetadataAvailable("169.254.169.254:80")) { ... }
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "cli/pkg/framework/deps.h"
#include "cli/pkg/mdserver/dialer.h"
#include "fendral/errors/error.h"

namespace cli::mdserver {

inline constexpr std::chrono::milliseconds kMetadataDialTimeout{50};

class MetadataChecker : public cli::framework::MetadataChecker {
 public:
  explicit MetadataChecker(std::shared_ptr<Dialer> d);

  // None when a TCP connection to address ("host:port") opens within the
  // time-out (it is closed at once), else the dial error.
  fendral::errors::Error IsMetadataAvailable(const std::string& address) override;

 private:
  std::shared_ptr<Dialer> d_;
};

}  // namespace cli::mdserver
