#include "pkg/netconn/curl_failure.h"

#include <curl/curl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "fendral/errors/wrapper.h"
#include "pkg/fs/path_error.h"
#include "pkg/netconn/http_client.h"
#include "pkg/netconn/peer_text.h"
#include "pkg/strutil/case.h"
#include "pkg/strutil/quote.h"

namespace pkg::netconn {

namespace {

using fendral::errors::Error;

// libcurl refuses a head that names more codings than this, as it reads it.
constexpr size_t kMostCodings = 5;

// "cannot read from 127.0.0.1:80: <the system's reason>", or `otherwise`
// after the colon without a system error.
Error OnTheConnection(std::string_view verb, const CurlFailure& f, std::string_view otherwise) {
  if (f.os_errno != 0) return fendral::errors::Newf("{} {}: {}", verb, f.remote, pkg::fs::ErrnoText(f.os_errno));
  if (otherwise.empty()) return fendral::errors::Newf("{} {}", verb, f.remote);
  return fendral::errors::Newf("{} {}: {}", verb, f.remote, otherwise);
}

// A failure while the proxy is asked for its tunnel, worded as the tool's
// own handshake with a proxy words it.
Error TunnelCause(const CurlFailure& f) {
  switch (f.code) {
    case CURLE_SEND_ERROR:
      return fendral::errors::Newf("failed to write the HTTP request: {}",
                                   fendral::errors::TextOf(OnTheConnection("cannot send to", f, "connection closed")));
    case CURLE_OPERATION_TIMEDOUT:
      return fendral::errors::Plain("reading server HTTP response: timed out waiting for the response headers");
    default:
      if (f.os_errno != 0) {
        return fendral::errors::Newf("reading server HTTP response: {}",
                                     fendral::errors::TextOf(OnTheConnection("cannot read from", f, "")));
      }
      // libcurl reads the proxy's answer a line at a time, each line at most
      // 16 KiB: either it broke off or a line was longer.
      return fendral::errors::Plain(
          "reading server HTTP response: the connection closed before the response headers ended, or a header "
          "line is longer than 16384 bytes");
  }
}

}  // namespace

Error CurlFailureCause(const CurlFailure& f) {
  if (f.code == CURLE_OK) return nullptr;
  if (!f.refusal.empty()) {
    return fendral::errors::Newf("failed to do connect handshake, response: {}", pkg::strutil::Quote(f.refusal));
  }
  // The proxy's own TLS handshake fails as any handshake does.
  const bool handshake = f.code == CURLE_SSL_CONNECT_ERROR || f.code == CURLE_PEER_FAILED_VERIFICATION;
  if (f.phase == CurlPhase::kTunnel && f.code != CURLE_COULDNT_CONNECT && !(f.tls && handshake)) {
    return TunnelCause(f);
  }
  switch (f.code) {
    case CURLE_URL_MALFORMAT:
      return fendral::errors::Plain("the address holds characters that no host name or path can hold");
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
      return fendral::errors::Newf("cannot connect to {}: its address is not known", f.remote);
    case CURLE_COULDNT_CONNECT:
      return OnTheConnection("cannot connect to", f, "");
    case CURLE_OPERATION_TIMEDOUT:
      switch (f.phase) {
        case CurlPhase::kConnecting:
          return fendral::errors::Newf("cannot connect to {}: timed out", f.remote);
        case CurlPhase::kHandshake:
          return fendral::errors::Plain("timed out during the TLS handshake");
        case CurlPhase::kSending:
          return fendral::errors::Plain("timed out sending the request");
        case CurlPhase::kWaiting:
          return fendral::errors::Plain("timed out waiting for the response headers");
        default:
          return fendral::errors::Plain("timed out reading the response body");
      }
    case CURLE_SSL_CONNECT_ERROR:
      if (f.os_errno != 0) return fendral::errors::Newf("TLS handshake failed: {}", pkg::fs::ErrnoText(f.os_errno));
      return fendral::errors::Plain("TLS handshake failed");
    case CURLE_PEER_FAILED_VERIFICATION:
      if (f.verify_result != X509_V_OK) {
        return fendral::errors::Newf("cannot verify the server's TLS certificate: {}",
                                     X509_verify_cert_error_string(f.verify_result));
      }
      return fendral::errors::Newf("cannot verify the server's TLS certificate: it is not for {}",
                                   pkg::strutil::Quote(f.host));
    case CURLE_SEND_ERROR:
      if (f.os_errno == 0 && f.tls) return fendral::errors::Plain("TLS write failed");
      return OnTheConnection("cannot send to", f, "connection closed");
    case CURLE_RECV_ERROR:
      if (f.os_errno != 0) return OnTheConnection("cannot read from", f, "");
      // Nothing failed on the connection: libcurl could not read the chunks.
      if (f.head_done && f.chunked) return fendral::errors::Plain("the chunks of the response body are malformed");
      if (f.tls) return fendral::errors::Plain("TLS read failed");
      return OnTheConnection("cannot read from", f, "");
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
      if (!f.head_done) return fendral::errors::Plain("the connection closed before the response headers ended");
      if (f.length) {
        return fendral::errors::Newf("the connection closed after {} of the {} bytes of the response body", f.taken,
                                     *f.length);
      }
      return fendral::errors::Plain("the connection closed before the last chunk of the response body");
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_WEIRD_SERVER_REPLY:
      // libcurl refuses a head it cannot read before passing on the line.
      if (f.head_begun) return fendral::errors::Plain("the response headers are malformed");
      if (!f.head_done) return fendral::errors::Plain("the response does not start with an HTTP/1.x status line");
      return fendral::errors::Plain("the response is malformed");
    case CURLE_BAD_CONTENT_ENCODING:
      return fendral::errors::Newf("the response names more codings than the {} that are decoded", kMostCodings);
    case CURLE_OUT_OF_MEMORY:
      // libcurl holds a line of a head up to 100 KiB and refuses a longer
      // one as if memory had run out.
      if (!f.head_done && (f.phase == CurlPhase::kSending || f.phase == CurlPhase::kWaiting)) {
        return fendral::errors::Newf("the response headers are longer than {} bytes", kMaxResponseHead);
      }
      return fendral::errors::Plain("the HTTP exchange ran out of memory");
    case CURLE_UNRECOVERABLE_POLL:
      return fendral::errors::Plain("cannot wait on the connection");
    default:
      return fendral::errors::Newf("the HTTP exchange failed with error code {}", f.code);
  }
}

}  // namespace pkg::netconn
