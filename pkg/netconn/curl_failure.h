// The tool's words for how libcurl ended an HTTP exchange, from what the
// exchange knew when it ended: the code, where it was, the address and the
// system's error. libcurl's own texts never reach a message.
//
//   Error err = CurlFailureCause({.code = CURLE_RECV_ERROR, .phase = CurlPhase::kBody, .remote = "127.0.0.1:80"});
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "fendral/errors/error.h"

namespace pkg::netconn {

// Where the exchange was: connecting (the lookup and the dial), asking the
// proxy for its tunnel, the TLS handshake, sending the request, waiting for
// the answer's head, reading its body.
enum class CurlPhase { kConnecting, kTunnel, kHandshake, kSending, kWaiting, kBody };

struct CurlFailure {
  // The CURLcode the exchange ended with.
  int code = 0;
  CurlPhase phase = CurlPhase::kConnecting;
  // The host and port connected to ("127.0.0.1:8080"), the proxy's before
  // the tunnel is granted, or the one dialed when none was reached.
  std::string remote;
  // The system's error number of the failure; 0 for none.
  long os_errno = 0;
  // The connection is a TLS one (the handshake at least begun).
  bool tls = false;
  // The host the certificate must name, and the check's result (X509_V_OK
  // when the chain itself was trusted).
  std::string host;
  long verify_result = 0;
  // The proxy's whole answer when it refused the tunnel; empty otherwise.
  std::string refusal;
  // The final head: begun (its status line read), ended; then the body's
  // framing, the length the head announced and the bytes taken.
  bool head_begun = false;
  bool head_done = false;
  bool chunked = false;
  std::optional<uint64_t> length;
  uint64_t taken = 0;
};

// The error of a failed exchange, in the words the tool's own connections
// use ("cannot read from 127.0.0.1:80: connection reset by peer"); a code
// the tool has no words of its own for reads "the HTTP exchange failed with
// error code 97".
fendral::errors::Error CurlFailureCause(const CurlFailure& failure);

}  // namespace pkg::netconn
