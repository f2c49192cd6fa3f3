// Access bindings kept per resource by the test cloud: every service with
// ListAccessBindings, SetAccessBindings and UpdateAccessBindings shares one
// table keyed by service and resource id; a listing pages by page_size and an
// offset in page_token.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "zarvok/cloud/access/access.pb.h"

namespace tests::testcloud {

class TestCloud;

// Installs the three handlers on every service of the compiled-in schemas
// that has them; returns the table for tests to seed or read.
class AccessBindings {
 public:
  static std::shared_ptr<AccessBindings> Install(TestCloud& cloud);

  void Set(const std::string& service, const std::string& resource_id,
           std::vector<::zarvok::cloud::access::AccessBinding> bindings);
  std::vector<::zarvok::cloud::access::AccessBinding> Get(const std::string& service,
                                                          const std::string& resource_id) const;

 private:
  mutable std::mutex mu_;
  std::map<std::pair<std::string, std::string>, std::vector<::zarvok::cloud::access::AccessBinding>> bindings_;
};

}  // namespace tests::testcloud
