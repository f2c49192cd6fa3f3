// Values the function runtime platform shares with the tool: constants, so
// they cost nothing at start-up. Nothing in the tool reads them.
//
// The namespace is not `pkg`, which would hide the top-level ::pkg from the
// function packages around it.
#pragma once

#include <array>
#include <string_view>

namespace cli::public_::serverless::functions::pkgglobals {

// Environment variables a function's environment may not set for the
// runtime pool.
inline constexpr std::array<std::string_view, 8> kRuntimePoolEnvironmentBlacklist = {
    "X_ORUF_NO_RUNTIME_POOL", "ORUF_NO_RUNTIME_POOL",   "X_ORUF_SUPERUSER",    "X_ORUF_BUILDER", "LD_PRELOAD",
    "LD_LIBRARY_PATH",        "X_ORUF_DISABLE_DNSMASQ", "X_ORUF_OVERRIDE_MTU",
};

}  // namespace cli::public_::serverless::functions::pkgglobals
