// The key=value specification of a local disk of an instance: its one key,
// the size in bytes ("size=100G").
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cli/pkg/public/compute/common/spec.h"
#include "fendral/errors/error.h"
#include "zarvok/cloud/compute/v1/instance_service.pb.h"

namespace cli::public_::compute::localdisk {

using AttachedLocalDiskSpec = ::zarvok::cloud::compute::v1::AttachedLocalDiskSpec;

// Binds its field by address: keep it in place from BindFlags to Parse.
class LocalDiskSpec {
 public:
  void BindFlags(std::shared_ptr<common::SpecFlagSet> fs);

  // Never any resolvers; the folder is not used.
  fendral::errors::Result<common::ParsedSpec<AttachedLocalDiskSpec>> Parse(const std::string& folder_id) const;

  int64_t Size = 0;

 private:
  std::shared_ptr<common::SpecFlagSet> fs_;
};

}  // namespace cli::public_::compute::localdisk
