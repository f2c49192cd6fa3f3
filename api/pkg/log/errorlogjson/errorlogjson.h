// A JSON line format that keeps the entry's own keys at the top and nests all
// other fields under "fields":
//   {"level":"ERROR","timestamp":"...","message":"m","unixtime":1,"fields":{"k":"v"}}
#pragma once

#include <memory>

#include "api/pkg/log/encoder.h"

namespace api::log::errorlogjson {

std::unique_ptr<Encoder> NewErrorLogJSONEncoder();

}  // namespace api::log::errorlogjson
