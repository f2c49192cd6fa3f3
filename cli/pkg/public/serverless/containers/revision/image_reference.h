// Whether a text names a container image: a repository path, optionally
// behind a registry host (with a port), then an optional ":tag" and an
// optional "@algorithm:hex" digest ("registry.example/team/app:1.2",
// "app@sha256:<64 hex digits>").
#pragma once

#include <string_view>

#include "fendral/errors/error.h"

namespace cli::public_::serverless::containers::revision {

// Nothing for a reference, else a plain error saying what is wrong.
fendral::errors::Error ParseImageReference(std::string_view text);

}  // namespace cli::public_::serverless::containers::revision
