// The log fields under the logger's names: the field type lives in
// fendral/log, where the error library that carries fields can use it.
//
//   log->Debug("Starting CLI", {api::log::String("version", v), api::log::Err(err)});
#pragma once

#include "fendral/log/field.h"

namespace api::log {

using fendral::log::Bool;
using fendral::log::Duration;
using fendral::log::Err;
using fendral::log::Field;
using fendral::log::Fields;
using fendral::log::FieldType;
using fendral::log::Float64;
using fendral::log::Int;
using fendral::log::Int64;
using fendral::log::Json;
using fendral::log::NamedError;
using fendral::log::RawJson;
using fendral::log::Skip;
using fendral::log::String;
using fendral::log::Strings;
using fendral::log::Time;
using fendral::log::TimePoint;
using fendral::log::Uint64;

}  // namespace api::log
