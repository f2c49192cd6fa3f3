// Reading local files into text values and joining metadata given inline
// with metadata read from files (with environment variables substituted).
//
//   ORU_ASSIGN_OR_RETURN(auto md, metadata::JoinMetadata(opts.metadata, opts.metadata_from_file));
#pragma once

#include <map>
#include <string>

#include "cli/pkg/cmdcommon/flag_file.h"
#include "fendral/errors/error.h"
#include "pkg/fs/input_kind.h"

namespace cli::metadata {

using Metadata = std::map<std::string, std::string>;

// The whole file as text, unchanged, read up to the bound of what it holds
// (`kind`). A failure is the user error "unable to read file '<path>'"
// followed by the cause.
fendral::errors::Result<std::string> LoadFileString(const std::string& path, pkg::fs::InputKind kind);

// LoadFileString of the file that a flag names, whose text fills a request
// field: a text that is not UTF-8, or that its field does not take, is
// refused naming the flag and the file (cmdcommon::CheckFlagFileText).
fendral::errors::Result<std::string> LoadFlagFileText(const cmdcommon::FlagFile& file, pkg::fs::InputKind kind);

// LoadFlagFileText of a data file, with environment variables substituted
// (see envsubst.h); substitution failures as read failures, but a value put
// in that is not UTF-8, which is named with the flag and the file.
fendral::errors::Result<std::string> LoadFileStringEnvSubs(const cmdcommon::FlagFile& file);

// Every entry of `metadata`, then every key of `metadata_files` mapped to the
// substituted contents of its file (a key in both takes the file's text).
// The files are those of the flag `files` names, each read as its entry.
// The first failure ends the call.
fendral::errors::Result<Metadata> JoinMetadata(const Metadata& metadata, const Metadata& metadata_files,
                                               const cmdcommon::FlagFile& files);

}  // namespace cli::metadata
