// The update mask of a managed-database host update: the paths of the flags
// the user set, with no check against the request and no error when none was.
#pragma once

#include <map>
#include <string>

#include <google/protobuf/field_mask.pb.h>

#include "cli/pkg/flags/mask_flag_set.h"

namespace cli::public_::mdb::mask {

// Flag name to field path; a flag the command does not define is skipped,
// an empty path stays empty. The paths come sorted byte-wise.
google::protobuf::FieldMask UpdateMaskFromFlags(const flags::MaskFlagSet& fs,
                                                const std::map<std::string, std::string>& table);

}  // namespace cli::public_::mdb::mask
