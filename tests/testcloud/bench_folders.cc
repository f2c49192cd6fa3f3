/*
 * Fills a cloud with folders whose fields follow from the index alone, so equal counts give equal
 * data.
 */
#include "tests/testcloud/bench_folders.h"

#include <memory>
#include <string>

#include "zarvok/cloud/resourcemanager/v1/folder.pb.h"

namespace tests::testcloud {

void PutBenchFolders(TestCloud& cloud, int count) {
  for (int i = 1; i <= count; ++i) {
    auto folder = std::make_unique<zarvok::cloud::resourcemanager::v1::Folder>();
    folder->set_id("bench-folder-" + std::to_string(i));
    folder->set_cloud_id("bench-cloud");
    folder->set_name("bench-" + std::to_string(i));
    // One second apart keeps creation times distinct and in index order: folder 3 gets 1700000003.
    folder->mutable_created_at()->set_seconds(1700000000 + i);
    folder->set_status(zarvok::cloud::resourcemanager::v1::Folder::ACTIVE);
    cloud.Put("zarvok.cloud.resourcemanager.v1.FolderService", std::move(folder));
  }
}

}  // namespace tests::testcloud
