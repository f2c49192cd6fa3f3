// The short names every managed-database group's files use, declared once
// for the whole of cli::public_::mdb: the result and error types, the command
// and the field rows of resourcecmd with their value types.
#pragma once

#include "cli/pkg/framework/command.h"
#include "cli/pkg/resourcecmd/resourcecmd.h"
#include "fendral/errors/error.h"

namespace google::protobuf {}

namespace cli::public_::mdb {

namespace gp = google::protobuf;
namespace rc = resourcecmd;
using fendral::errors::Error;
using fendral::errors::Result;
using framework::Command;
using rc::Field;
using rc::kAllFlags;
using rc::MethodUse;
using rc::ValueType;

}  // namespace cli::public_::mdb
