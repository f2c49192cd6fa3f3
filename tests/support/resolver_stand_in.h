// A name service of the test's own: a hosts file with the test's entries,
// and a name server on 127.0.0.1:53 that takes every query and never
// answers, so that a lookup of any other name runs until its caller gives
// up. It holds for the thread that makes it, the threads that thread starts
// afterwards and the programs it runs (RunOru), in a mount namespace of the
// thread's own over the private network namespace the tests run in.
//
//   ResolverStandIn names({{"gateway.hosts.test", "127.0.0.1"}});
//   ASSERT_TRUE(names.ok());
//   // "gateway.hosts.test" is 127.0.0.1; "gateway.silent.test" is never answered.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

namespace oru::testing {

class ResolverStandIn {
 public:
  // Names of the hosts file and their addresses; "localhost" is there too.
  // A failure to set it up fails the test.
  explicit ResolverStandIn(std::initializer_list<std::pair<std::string, std::string>> hosts = {});
  ~ResolverStandIn();
  ResolverStandIn(const ResolverStandIn&) = delete;
  ResolverStandIn& operator=(const ResolverStandIn&) = delete;

  bool ok() const { return ok_; }
  // The queries the name server has received so far.
  int Queries();

 private:
  bool ok_ = false;
  int socket_ = -1;
  int queries_ = 0;
  int mounted_ = 0;
};

}  // namespace oru::testing
