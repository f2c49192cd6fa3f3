// Reading local files into text values and joining metadata given inline
// with metadata read from files (with environment variables substituted).
//
//   ORU_ASSIGN_OR_RETURN(auto md, metadata::JoinMetadata(opts.metadata, opts.metadata_from_file));
#pragma once

#include <map>
#include <string>

#include "fendral/errors/error.h"
#include "pkg/fs/input_kind.h"

namespace cli::metadata {

using Metadata = std::map<std::string, std::string>;

// The whole file as text, unchanged, read up to the bound of what it holds
// (`kind`). A failure is the user error "unable to read file '<path>'"
// followed by the cause.
fendral::errors::Result<std::string> LoadFileString(const std::string& path, pkg::fs::InputKind kind);

// The whole data file as text with environment variables substituted (see
// envsubst.h); read and substitution failures as for LoadFileString.
fendral::errors::Result<std::string> LoadFileStringEnvSubs(const std::string& path);

// Every entry of `metadata`, then every key of `metadata_files` mapped to the
// substituted contents of its file (a key in both takes the file's text).
// The first failure ends the call.
fendral::errors::Result<Metadata> JoinMetadata(const Metadata& metadata, const Metadata& metadata_files);

}  // namespace cli::metadata
