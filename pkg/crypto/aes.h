// Sealing of small secrets kept on disk: AES-256-GCM with a random 12-byte
// nonce in front of the ciphertext, under a key derived from the machine id.
//
//   ORU_ASSIGN_OR_RETURN(std::string key, pkg::crypto::AesKey256FromMachineID());
//   ORU_ASSIGN_OR_RETURN(std::string sealed, pkg::crypto::AesEncrypt(token, key));
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fendral/errors/error.h"

namespace pkg::crypto {

// The files the machine id is read from, first readable one wins.
const std::vector<std::string>& DefaultMachineIDPaths();

// The SHA-256 of the machine id text (line ends trimmed from both ends, then
// white space): 32 bytes. When no path can be read, the last read failure.
fendral::errors::Result<std::string> AesKey256FromMachineID();
fendral::errors::Result<std::string> AesKey256FromMachineIDAt(const std::vector<std::string>& paths);

// The 12-byte nonce followed by the ciphertext and its 16-byte tag; no
// additional authenticated data. The key must be 16, 24 or 32 bytes.
fendral::errors::Result<std::string> AesEncrypt(std::string_view plain, std::string_view key);
// The plain bytes of AesEncrypt's output; an authentication failure (wrong
// key or damaged bytes) is an error.
fendral::errors::Result<std::string> AesDecrypt(std::string_view sealed, std::string_view key);

}  // namespace pkg::crypto
