// Process-wide start of OpenSSL for the tool's TLS and crypto. The library
// comes up without reading the system's OpenSSL configuration file: the tool
// configures every TLS context it makes itself and needs nothing from it.
//
//   pkg::crypto::InitOpenSSL();  // before the first TLS context or channel
#pragma once

namespace pkg::crypto {

// Safe to call from any thread, any number of times; only the first call in
// the process does work. It must run before anything else starts OpenSSL,
// since a later start would read the configuration file after all.
void InitOpenSSL();

}  // namespace pkg::crypto
