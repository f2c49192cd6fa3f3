#include "sdk/dial/target.h"

#include <gtest/gtest.h>

namespace sdk::dial {
namespace {

// A reading in one line: the kind, what is dialled, the authority, and
// whether a name is looked up (and by whom); or the error's text.
std::string Shown(const fendral::errors::Result<Target>& read) {
  if (!read.ok()) return "error: " + fendral::errors::TextOf(read.error());
  const Target& t = read.value();
  std::string out;
  switch (t.kind) {
    case Target::Kind::kHost:
      out = "host";
      break;
    case Target::Kind::kAddresses:
      out = "addresses";
      break;
    case Target::Kind::kUnixPath:
      return "unix " + t.socket;
    case Target::Kind::kUnixAbstract:
      return "abstract " + t.socket;
  }
  for (const auto& a : t.addresses) out += " " + a.HostPort();
  out += " authority=" + t.authority;
  if (t.LooksUpName()) out += " lookup";
  if (!t.name_server.empty()) out += " server=" + t.name_server;
  return out;
}

// Each form as the runtime reads it (found by trying each against it).
TEST(ReadTargetTest, ReadsTheTargetAsTheChannelDoes) {
  const std::string long_path = "unix:/" + std::string(107, 's');
  struct Row {
    std::string target;
    std::string want;
  } rows[] = {
      {"127.0.0.1:443", "host 127.0.0.1:443 authority=127.0.0.1:443"},
      {"api.example:8443", "host api.example:8443 authority=api.example:8443 lookup"},
      // A name without a port is dialled at 443; its authority stays as written.
      {"api.example", "host api.example:443 authority=api.example lookup"},
      {"api.example:", "host api.example:443 authority=api.example: lookup"},
      {"api.example:https", "host api.example:443 authority=api.example:https lookup"},
      {"api.example:http", "host api.example:80 authority=api.example:http lookup"},
      {"[::1]:443", "host [::1]:443 authority=[::1]:443"},
      {"dns:///api.example:443", "host api.example:443 authority=api.example:443 lookup"},
      {"dns:api.example:443", "host api.example:443 authority=api.example:443 lookup"},
      {"dns://127.0.0.53:53/api.example:443",
       "host api.example:443 authority=api.example:443 lookup server=127.0.0.53:53"},
      {"dns://[::1]/api.example:443", "host api.example:443 authority=api.example:443 lookup server=[::1]"},
      // An address is dialled as it is: its name server is never asked.
      {"dns://name-server-1/127.0.0.1:443", "host 127.0.0.1:443 authority=127.0.0.1:443 server=name-server-1"},
      // Percent-escapes are decoded; a query and a fragment are left out.
      {"dns:///127.0.0.1%3A443", "host 127.0.0.1:443 authority=127.0.0.1:443"},
      {"localhost:443?x#y", "host localhost:443 authority=localhost:443 lookup"},
      // The runtime takes the number a port starts with.
      {"127.0.0.1:0443", "host 127.0.0.1:443 authority=127.0.0.1:0443"},
      {"127.0.0.1:443/", "host 127.0.0.1:443 authority=127.0.0.1:443/"},
      {"ipv4:127.0.0.1:1,127.0.0.2:2", "addresses 127.0.0.1:1 127.0.0.2:2 authority=127.0.0.1:1,127.0.0.2:2"},
      {"ipv4:///127.0.0.1:1", "addresses 127.0.0.1:1 authority=127.0.0.1:1"},
      {"ipv6:[::1]:443", "addresses [::1]:443 authority=[::1]:443"},
      {"unix:/run/oru.sock", "unix /run/oru.sock"},
      {"unix:///run/oru.sock", "unix /run/oru.sock"},
      {"unix:oru.sock", "unix oru.sock"},
      {"unix-abstract:oru-1", "abstract oru-1"},

      // A scheme before "//" that the runtime has no reader for: it would
      // look the whole up as a name.
      {"https://127.0.0.1:443",
       "error: the scheme \"https\" is not one the connection can use: give the endpoint as \"127.0.0.1:443\""},
      // No form takes a user or password: refused, named without them.
      {"https://alice:S3cretPassw0rd99@127.0.0.1:1",
       "error: the address \"https://127.0.0.1:1\" holds a user name, which is not supported"},
      {"https://user@api.example/path",
       "error: the address \"https://api.example/path\" holds a user name, which is not supported"},
      {"dns://alice:S3cret#Pass/w0rd@127.0.0.1:53/api.example:443",
       "error: the address \"dns://127.0.0.1:53/api.example:443\" holds a user name, which is not supported"},
      {"dns:///alice:S3cretPassw0rd99@127.0.0.1:1",
       "error: the address \"dns:///127.0.0.1:1\" holds a user name, which is not supported"},
      {"dns:alice:S3cretPassw0rd99@127.0.0.1:1",
       "error: the address \"dns:127.0.0.1:1\" holds a user name, which is not supported"},
      {"unix://alice:S3cretPassw0rd99@127.0.0.1:1",
       "error: the address \"unix://127.0.0.1:1\" holds a user name, which is not supported"},
      {"unix://alice@/run/oru.sock",
       "error: the address \"unix:///run/oru.sock\" holds a user name, which is not supported"},
      {"alice:S3cretPassw0rd99@127.0.0.1:1",
       "error: the address \"127.0.0.1:1\" holds a user name, which is not supported"},
      {"ipv4:alice:S3cretPassw0rd99@127.0.0.1:1",
       "error: the address \"ipv4:127.0.0.1:1\" holds a user name, which is not supported"},
      {"ipv4:127.0.0.1:1,alice@127.0.0.2:2",
       "error: the address \"ipv4:127.0.0.1:1,127.0.0.2:2\" holds a user name, which is not supported"},
      {"ipv4:///alice:S3cretPassw0rd99@127.0.0.1:1",
       "error: the address \"ipv4:///127.0.0.1:1\" holds a user name, which is not supported"},
      {"ipv6:[alice:S3cretPassw0rd99@::1]:1",
       "error: the address \"ipv6:[::1]:1\" holds a user name, which is not supported"},
      // The host's user information after the name server's "/".
      {"dns://127.0.0.1:53/alice:S3cretPassw0rd99@api.test:1",
       "error: the address \"dns://127.0.0.1:53/api.test:1\" holds a user name, which is not supported"},
      {"dns://bob:Pw-1@127.0.0.1:53/alice:S3cretPassw0rd99@api.test:1",
       "error: the address \"dns://127.0.0.1:53/api.test:1\" holds a user name, which is not supported"},
      // A socket's path is no authority, whatever it holds.
      {"unix:///run/a@b.sock", "unix /run/a@b.sock"},
      {"unix:a@b.sock", "unix a@b.sock"},
      {"xds:///service-1",
       "error: the scheme \"xds\" is not one the connection can use: give the endpoint as host:port"},
      {"IPV4:127.0.0.1:443",
       "error: the scheme \"IPV4\" is not one the connection can use: give the endpoint as host:port"},
      // An address without a port: the runtime would dial port 0.
      {"127.0.0.1", "error: an IP address needs a port: give the endpoint as \"127.0.0.1:443\""},
      {"[::1]", "error: an IP address needs a port: give the endpoint as \"[::1]:443\""},
      {"::1", "error: an IP address needs a port: give the endpoint as \"[::1]:443\""},
      {"dns:///127.0.0.1:", "error: an IP address needs a port: give the endpoint as \"127.0.0.1:443\""},
      // Ports the runtime would take as 0 or modulo 65536.
      {"127.0.0.1:https",
       "error: the port \"https\" of the address \"127.0.0.1:https\" is not a number from 1 to 65535"},
      {"127.0.0.1:65979",
       "error: the port \"65979\" of the address \"127.0.0.1:65979\" is not a number from 1 to 65535"},
      {"api.example:0", "error: the port \"0\" of the address \"api.example:0\" is not a number from 1 to 65535"},
      {"api.example:-1", "error: the port \"-1\" of the address \"api.example:-1\" is not a number from 1 to 65535"},
      {"api.example:x", "error: the port \"x\" of the address \"api.example:x\" is not a number from 1 to 65535"},
      {"", "error: the endpoint names no host"},
      {"dns:///", "error: the endpoint names no host"},
      {":443", "error: the endpoint names no host"},
      {"[127.0.0.1]:443", "error: the endpoint is none of \"host:port\", \"[IPv6 address]:port\" and \"host\""},
      {"[::1", "error: the endpoint is none of \"host:port\", \"[IPv6 address]:port\" and \"host\""},
      {"ipv4:127.0.0.1", "error: the address \"127.0.0.1\" of the endpoint names no port"},
      {"ipv4:127.0.0.1:1,api.example:2", "error: the address \"api.example:2\" of the endpoint is no IPv4 address"},
      {"ipv6:127.0.0.1:1", "error: the address \"127.0.0.1:1\" of the endpoint is no IPv6 address"},
      {"ipv4:127.0.0.1:70000",
       "error: the port \"70000\" of the address \"ipv4:127.0.0.1:70000\" is not a number from 1 to 65535"},
      {"ipv4:", "error: the endpoint names no address"},
      {"ipv4://host-1/127.0.0.1:1", "error: the scheme \"ipv4\" takes no host after \"//\""},
      {"unix:", "error: the endpoint names no socket"},
      {"unix://host-1/run/oru.sock", "error: the scheme \"unix\" takes no host after \"//\""},
      {long_path, "error: the endpoint's socket name is longer than 107 bytes"},
      // A name server the runtime cannot ask for a name.
      {"dns://name-server-1/api.example:443", "error: the endpoint's name server \"name-server-1\" is no IP address"},
      {"dns://127.0.0.1:99999/api.example:443",
       "error: the port \"99999\" of the address \"127.0.0.1:99999\" is not a number from 1 to 65535"},
      {"dns://127.0.0.1:0/api.example:443",
       "error: the port \"0\" of the address \"127.0.0.1:0\" is not a number from 1 to 65535"},
      {"dns://[::1]:70000/api.example:443",
       "error: the port \"70000\" of the address \"[::1]:70000\" is not a number from 1 to 65535"},
  };
  for (const Row& row : rows) EXPECT_EQ(Shown(ReadTarget(row.target)), row.want) << row.target;
}

}  // namespace
}  // namespace sdk::dial
