// The pieces the command shapes are built from, for a group that writes a
// run of its own: calls by method name (method_call.h), request fields set by
// dotted path (request_fields.h), the object a command names
// (object_args.h), the run's start (run_start.h), the values of field-flag
// rows (field_values.h), references (reference_values.h), scopes
// (scope_value.h) and --full and --file (request_flags.h). This header
// includes them all; a file that needs one of them includes that one.
//
//   pieces::Call call(pieces::MethodName(kind, "Get"));
//   pieces::SetString(call.request(), kind.id_field, object.ID());
//   ORU_ASSIGN_OR_RETURN(auto reply, call.Send(ctx, *sdk));
#pragma once

#include "cli/pkg/resourcecmd/field_values.h"
#include "cli/pkg/resourcecmd/method_call.h"
#include "cli/pkg/resourcecmd/object_args.h"
#include "cli/pkg/resourcecmd/reference_values.h"
#include "cli/pkg/resourcecmd/request_fields.h"
#include "cli/pkg/resourcecmd/request_flags.h"
#include "cli/pkg/resourcecmd/run_start.h"
#include "cli/pkg/resourcecmd/scope_value.h"
