// The short names every managed-database group's files use beside those of
// all command groups, declared once for the whole of cli::public_::mdb: the
// schema library and the field rows of resourcecmd with their value types.
#pragma once

#include "cli/pkg/public/names.h"
#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/field.h"
#include "cli/pkg/resourcecmd/leaves.h"

namespace google::protobuf {}

namespace cli::public_::mdb {

namespace gp = google::protobuf;
using rc::Field;
using rc::kAllFlags;
using rc::MethodUse;
using rc::ValueType;

}  // namespace cli::public_::mdb
