// The flag that moves image and image-family lookups to another folder:
// "--source-image-folder-id" on disk and image create, "--image-folder-id"
// on instance create.
//
//   imagefolder::ImageFolder folder;
//   folder.BindFlags(fs, "source-image");
//   if (fs.Changed(folder.Flags()[0])) ...
#pragma once

#include <string>
#include <vector>

#include "pkg/cmdline/flag.h"

namespace cli::public_::compute::imagefolder {

class ImageFolder {
 public:
  // Binds "<prefix>-folder-id" onto the folder id, text the lookups send.
  void BindFlags(pkg::cmdline::FlagSet& fs, const std::string& prefix) {
    folder_id_flag_ = prefix + "-folder-id";
    pkg::cmdline::MarkText(
        *fs.String(&folder_id_, folder_id_flag_, "", folder_id_,
                   "The folder ID against which all image and image family references will be resolved."));
  }
  // The flag's name, for callers that count which flags were given.
  std::vector<std::string> Flags() const { return {folder_id_flag_}; }
  const std::string& ID() const { return folder_id_; }

 private:
  std::string folder_id_flag_;
  std::string folder_id_;
};

}  // namespace cli::public_::compute::imagefolder
