#include "cli/pkg/framework/flag_fields.h"

#include <gtest/gtest.h>

#include "zarvok/cloud/compute/v1/instance_service.pb.h"
#include "zarvok/cloud/mdb/postgresql/v1/cluster_service.pb.h"

namespace cli::framework {
namespace {

// A command object whose flags fill the fields it names; it counts how often
// it is asked for them.
class Filling : public BindRunner, public FillsFields {
 public:
  explicit Filling(std::vector<FlagField> fields) : fields_(std::move(fields)) {}
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    for (const char* name : {"metadata", "instance-id", "user-password", "name", "token"}) {
      fs.String(&values_[name], name, "", "", "");
    }
    fs.Lookup("token")->secret = true;
    fs.Lookup("name")->secret_when = [](const pkg::cmdline::Flag&) { return true; };
  }
  Result<encoder::Value> Run(const Context&, Deps&, const Args&) override { return encoder::Value(); }
  std::vector<FlagField> FlagFields() const override {
    ++asked;
    return fields_;
  }

  mutable int asked = 0;

 private:
  std::vector<FlagField> fields_;
  std::map<std::string, std::string> values_;
};

constexpr const char* kUpdateMetadata = "zarvok.cloud.compute.v1.InstanceService.UpdateMetadata";
constexpr const char* kCreateCluster = "zarvok.cloud.mdb.postgresql.v1.ClusterService.Create";

// A flag is secret where a field it fills is masked in the logs, one element
// of a repeated message field included; a plain field, a method or a path
// the schemas lack, or no field at all leave it plain. A flag's own secrecy
// stays.
TEST(FlagFields, AFlagFillingAMaskedFieldIsSecret) {
  (void)::zarvok::cloud::compute::v1::UpdateInstanceMetadataRequest::descriptor();
  (void)::zarvok::cloud::mdb::postgresql::v1::CreateClusterRequest::descriptor();
  auto object = std::make_shared<Filling>(std::vector<FlagField>{
      {"metadata", kUpdateMetadata, "upsert"},
      {"instance-id", kUpdateMetadata, "instance_id"},
      {"instance-id", "zarvok.cloud.compute.v1.InstanceService.Nothing", "upsert"},
      {"instance-id", kUpdateMetadata, "upsert.nothing"},
      {"user-password", kCreateCluster, "user_specs[].password"},
  });
  pkg::cmdline::FlagSet fs;
  BindFlagsOf(object, fs);
  EXPECT_EQ(object->asked, 0) << "nothing is asked before a flag's secrecy is wanted";
  for (const auto& [flag, secret] : std::vector<std::pair<std::string, bool>>{
           {"metadata", true}, {"instance-id", false}, {"user-password", true}, {"name", true}, {"token", true}}) {
    SCOPED_TRACE(flag);
    EXPECT_EQ(pkg::cmdline::IsSecret(*fs.Lookup(flag)), secret);
  }
  EXPECT_EQ(pkg::cmdline::IsSecret(*fs.Lookup("metadata")), true);
  EXPECT_EQ(object->asked, 1) << "the object is asked once";
  EXPECT_EQ(fs.MaskArgs({"--metadata", "user-data=pw-1", "--instance-id=i-1"}),
            (std::vector<std::string>{"--metadata", "*** hidden ***", "--instance-id=i-1"}));
}

// A command object that tells no fields keeps its flags as it bound them.
TEST(FlagFields, AnObjectWithoutFieldsBindsAsItIs) {
  class Plain : public BindRunner {
   public:
    void BindFlags(pkg::cmdline::FlagSet& fs) override { fs.String(&metadata_, "metadata", "", "", ""); }
    Result<encoder::Value> Run(const Context&, Deps&, const Args&) override { return encoder::Value(); }

   private:
    std::string metadata_;
  };
  pkg::cmdline::FlagSet fs;
  BindFlagsOf(std::make_shared<Plain>(), fs);
  EXPECT_FALSE(fs.Lookup("metadata")->secret_when);
}

}  // namespace
}  // namespace cli::framework
