// The key=value specification of a filesystem attached to an instance:
// filesystem-name or filesystem-id, device-name and the hidden mode.
//
//   filesystem::FilesystemSpec fs_spec;
//   fs_spec.BindFlags(common::SpecFlags(fs));
//   ORU_ASSIGN_OR_RETURN(auto parsed, fs_spec.Parse(folder_id));
#pragma once

#include <memory>
#include <string>

#include "cli/pkg/public/compute/common/spec.h"
#include "fendral/errors/error.h"
#include "zarvok/cloud/compute/v1/instance_service.pb.h"

namespace cli::public_::compute::filesystem {

using AttachedFilesystemSpec = ::zarvok::cloud::compute::v1::AttachedFilesystemSpec;

// Binds its fields by address: keep it in place from BindFlags to Parse.
class FilesystemSpec {
 public:
  void BindFlags(std::shared_ptr<common::SpecFlagSet> fs);

  // The attachment and, for a filesystem named by name, its resolver.
  fendral::errors::Result<common::ParsedSpec<AttachedFilesystemSpec>> Parse(const std::string& folder_id) const;

  std::string FilesystemID;
  std::string FilesystemName;
  std::string Mode;
  std::string DeviceName;

 private:
  std::shared_ptr<common::SpecFlagSet> fs_;
};

}  // namespace cli::public_::compute::filesystem
