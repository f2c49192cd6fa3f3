// The entry encoders under the logger's names (see fendral/log/encoder.h).
//
//   auto enc = api::log::NewConsoleEncoder(cfg);
#pragma once

#include "api/pkg/log/entry.h"
#include "fendral/log/encoder.h"

namespace api::log {

using fendral::log::CallerEncoding;
using fendral::log::DurationEncoder;
using fendral::log::Encoder;
using fendral::log::EncoderConfig;
using fendral::log::EpochTimeEncoder;
using fendral::log::LevelEncoding;
using fendral::log::NanosDurationEncoder;
using fendral::log::NewConsoleEncoder;
using fendral::log::NewJSONEncoder;
using fendral::log::Primitive;
using fendral::log::SecondsDurationEncoder;
using fendral::log::TimeEncoder;
namespace json = fendral::log::json;

}  // namespace api::log
