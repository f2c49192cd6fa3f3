// The SASL mechanism names of the command line: "scram-sha-256",
// "SCRAM_SHA_256" and "Scram-Sha-256" all name SASL_MECHANISM_SCRAM_SHA_256.
#pragma once

#include <string>

namespace cli::public_::mdb::kafka::enumnames {

// The number of the mechanism the text names; 0 when it names none (the
// unspecified value included).
int FindSaslMechanism(const std::string& text);

// The valid mechanisms for messages: `SCRAM-SHA-256`, `SCRAM-SHA-512`.
std::string AllValidSaslMechanisms();

}  // namespace cli::public_::mdb::kafka::enumnames
