/* Prints the security level that a TLS client context of the linked OpenSSL
   starts with when no configuration file is read, as the tool starts it. */
#include <openssl/crypto.h>
#include <openssl/ssl.h>
#include <stdio.h>

int main(void) {
  OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_NO_ATEXIT, NULL);
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  if (ctx == NULL) return 1;
  printf("%d", SSL_CTX_get_security_level(ctx));
  return 0;
}
