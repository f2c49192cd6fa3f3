#include "cli/pkg/public/iot/request_parts.h"

#include <gtest/gtest.h>

#include <fstream>

#include "fendral/errors/error.h"
#include "pkg/cmdline/flag.h"
#include "tests/support/run_oru.h"

namespace cli::public_::iot {
namespace {

// The certificate's fields are found by their mark: a request that marks
// none is refused by its name, before the file is read and before anything
// is filled, whatever its fields are called.
TEST(IotRequestPartsTest, ARequestThatMarksNoCertificateIsNamed) {
  const std::string path = oru::testing::MakeTempDir() + "/c.pem";
  std::ofstream(path) << "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n";
  struct Row {
    std::string name;
    std::shared_ptr<resourcecmd::Extra> extra;
    std::string error;
  };
  const std::vector<Row> rows = {
      {"a certificate file of a create", CertificateFile("u"),
       "no list field of zarvok.cloud.resourcemanager.v1.CreateFolderRequest holds a field marked as a certificate"},
      {"a certificate's data", CertificateData("u"),
       "no field of zarvok.cloud.resourcemanager.v1.CreateFolderRequest is marked as a certificate"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    row.extra->BindMethod("zarvok.cloud.resourcemanager.v1.FolderService.Create");
    pkg::cmdline::FlagSet fs("create");
    row.extra->BindFlags(fs);
    ASSERT_EQ(fs.Set("certificate-file", path), nullptr);
    fendral::errors::Error err = row.extra->Before();
    if (!err) err = row.extra->AfterSDK();
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(fendral::errors::TextOf(err), row.error);
  }
}

}  // namespace
}  // namespace cli::public_::iot
