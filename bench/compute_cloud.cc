// The test cloud with one instance per argument NAME=FILE in "bench-folder":
// the instance NAME (its id and name) whose metadata "user-data" holds the
// text of FILE, for the output benchmarks of values too large to send in a
// create request; an argument --instances=N adds N instances (vm-0 ...) to
// "list-folder", each with two metadata values of its own, for the cost of
// a list that masks them. Prints the settings a client needs, then serves
// until its standard input closes.
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/testcloud/serve.h"
#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/compute/v1/instance.pb.h"

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  auto cloud = tests::testcloud::TestCloud::Start();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.starts_with("--instances=")) {
      const int count = std::stoi(arg.substr(arg.find('=') + 1));
      for (int n = 0; n < count; ++n) {
        auto instance = std::make_unique<zarvok::cloud::compute::v1::Instance>();
        const std::string id = "vm-" + std::to_string(n);
        instance->set_id(id);
        instance->set_folder_id("list-folder");
        instance->set_name(id);
        instance->set_zone_id("zone-a");
        instance->set_status(zarvok::cloud::compute::v1::Instance::RUNNING);
        instance->mutable_created_at()->set_seconds(1700000000);
        (*instance->mutable_metadata())["user-data"] = "user-data-of-" + id;
        (*instance->mutable_metadata())["ssh-keys"] = "user-1:ssh-ed25519 key-of-" + id;
        cloud->Put("zarvok.cloud.compute.v1.InstanceService", std::move(instance));
      }
      continue;
    }
    const size_t eq = arg.find('=');
    if (eq == std::string::npos) {
      std::fprintf(stderr, "instance argument %s is not NAME=FILE\n", argv[i]);
      return 2;
    }
    std::ifstream in(arg.substr(eq + 1), std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cannot read %s\n", arg.substr(eq + 1).c_str());
      return 2;
    }
    std::stringstream text;
    text << in.rdbuf();
    auto instance = std::make_unique<zarvok::cloud::compute::v1::Instance>();
    instance->set_id(arg.substr(0, eq));
    instance->set_folder_id("bench-folder");
    instance->set_name(arg.substr(0, eq));
    instance->set_zone_id("zone-a");
    instance->set_status(zarvok::cloud::compute::v1::Instance::RUNNING);
    instance->mutable_created_at()->set_seconds(1700000000);
    (*instance->mutable_metadata())["user-data"] = text.str();
    cloud->Put("zarvok.cloud.compute.v1.InstanceService", std::move(instance));
  }
  tests::testcloud::ServeUntilInputCloses(*cloud);
  return 0;
}
