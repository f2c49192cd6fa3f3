// The object-storage buckets of the test cloud, kept by their bucket name
// (the resource store keys by id): Get, List by folder, Create (a taken name
// is ALREADY_EXISTS), Update by the request's mask, Delete, statistics that a
// test may seed, and an HTTPS configuration per bucket. Every change answers
// with a done operation shaped by the method's operation option.
//
//   auto storage = tests::testcloud::BucketHandlers::Install(*cloud);
//   storage->SetStats(stats);
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/storage/v1/bucket.pb.h"

namespace tests::testcloud {

class BucketHandlers {
 public:
  // Installs the handlers on `cloud`; the handlers hold the returned state.
  static std::shared_ptr<BucketHandlers> Install(TestCloud& cloud);

  // Stores a bucket as it is, replacing one of the same name.
  void Put(const zarvok::cloud::storage::v1::Bucket& bucket);
  std::optional<zarvok::cloud::storage::v1::Bucket> Find(const std::string& name) const;
  // What GetStats answers for the stats' bucket, while that bucket exists;
  // without a seed it answers the bucket's name, class, switches and age.
  void SetStats(const zarvok::cloud::storage::v1::BucketStats& stats);
  std::optional<zarvok::cloud::storage::v1::HTTPSConfig> HTTPS(const std::string& name) const;

 private:
  BucketHandlers() = default;
  std::string NextOperation() { return "storage-op-" + std::to_string(next_operation_++); }

  mutable std::mutex mu_;
  std::vector<zarvok::cloud::storage::v1::Bucket> buckets_;  // in the order made
  std::map<std::string, zarvok::cloud::storage::v1::BucketStats> stats_;
  std::map<std::string, zarvok::cloud::storage::v1::HTTPSConfig> https_;
  int next_bucket_ = 1;
  int next_operation_ = 1;
};

}  // namespace tests::testcloud
