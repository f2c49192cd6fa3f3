#include "cli/pkg/mdserver/metadata_checker.h"

#include <utility>

namespace cli::mdserver {

MetadataChecker::MetadataChecker(std::shared_ptr<Dialer> d) : d_(std::move(d)) {}

fendral::errors::Error MetadataChecker::IsMetadataAvailable(const std::string& address) {
  // A fresh context on purpose: the caller's deadline must not stretch the probe.
  auto [ctx, cancel] = pkg::context::Context::Background().WithTimeout(kMetadataDialTimeout);
  auto conn = d_->DialContext(ctx, "tcp", address);
  cancel();
  if (!conn.ok()) return conn.error();
  (*conn)->Close();
  return nullptr;
}

}  // namespace cli::mdserver
