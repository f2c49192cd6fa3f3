// The log core pieces the builders use: the default encoder settings, time
// and duration encoders, the Unix-time encoder wrapper, and the core wrapper
// that turns errors carrying fields into plain entry fields.
#pragma once

#include <memory>
#include <optional>
#include <span>

#include "api/pkg/log/core.h"
#include "api/pkg/log/encoder.h"
#include "api/pkg/log/logger.h"
#include "pkg/ioutil2/writer.h"

namespace api::log::logcore {

// Keys "log_message", "level", "timestamp", "log", "caller", "stacktrace";
// capital level names, ISO8610WithMicroTimeEncoder, MillisecondsDurationEncoder,
// short callers.
EncoderConfig DefaultEncoderConfig();

// Year-month-day, "T", hours:minutes:seconds in local time, up to six
// fraction digits with trailing zeros dropped, then "Z" for a zero offset or
// +hhmm ("2024-03-12T21:04:05.00012+0300").
Primitive ISO8610WithMicroTimeEncoder(TimePoint t);
// Floating-point milliseconds.
Primitive MillisecondsDurationEncoder(std::chrono::nanoseconds d);

// Appends an integer field "unixtime" (whole seconds since the epoch of the
// entry time) after each entry's own fields.
std::unique_ptr<Encoder> AddUnixtime(std::unique_ptr<Encoder> inner);

// A level-filtered core writing through the encoder to the output.
std::shared_ptr<Core> NewCore(Level level, std::shared_ptr<Encoder> encoder, std::shared_ptr<pkg::ioutil2::Writer> out);
// Wraps a core so that every field list reaching it is flattened.
std::shared_ptr<Core> NewFlattenErrFieldsCore(std::shared_ptr<Core> inner);

// Each error field whose error carries fields becomes the error's joined
// message and innermost error under the same key, followed by the gathered
// fields (flattened too). Nothing when no field needed replacing.
std::optional<Fields> FlattenErrFields(std::span<const Field> fields);

// Makes the logger the process-wide default and the gRPC runtime's log.
void ReplaceGlobals(std::shared_ptr<Logger> logger);

// A writer that logs each chunk, trimmed of white space at both ends, as one
// entry at the level; it never fails.
std::shared_ptr<pkg::ioutil2::Writer> NewLoggerWriter(std::shared_ptr<Logger> logger, Level level);

}  // namespace api::log::logcore
