#include "cli/pkg/framework/flag_fields.h"

#include <tuple>

#include <gtest/gtest.h>

#include "zarvok/cloud/cdn/v1/origin_group_service.pb.h"
#include "zarvok/cloud/compute/v1/instance_service.pb.h"
#include "zarvok/cloud/kms/v1/symmetric_crypto_service.pb.h"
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

// A field takes text where it is a string, a list of them, a map of string
// values, or a message of such fields only; bytes, numbers, messages with
// any other field, and paths the schemas lack do not.
TEST(FlagFields, FieldsThatTakeText) {
  (void)::zarvok::cloud::compute::v1::UpdateInstanceMetadataRequest::descriptor();
  (void)::zarvok::cloud::kms::v1::SymmetricEncryptRequest::descriptor();
  (void)::zarvok::cloud::cdn::v1::UpdateOriginGroupRequest::descriptor();
  constexpr const char* kEncrypt = "zarvok.cloud.kms.v1.SymmetricCryptoService.Encrypt";
  constexpr const char* kOriginGroup = "zarvok.cloud.cdn.v1.OriginGroupService.Update";
  for (const auto& [method, path, text] : std::vector<std::tuple<std::string, std::string, bool>>{
           {kUpdateMetadata, "instance_id", true},
           {kUpdateMetadata, "delete", true},
           {kUpdateMetadata, "upsert", true},
           {kOriginGroup, "group_name", true},
           {kEncrypt, "plaintext", false},
           {kCreateCluster, "config_spec.postgresql_config_16.max_connections", false},
           {kCreateCluster, "user_specs", false},
           {kCreateCluster, "user_specs[].name", true},
           {kUpdateMetadata, "nothing", false},
           {"zarvok.cloud.compute.v1.InstanceService.Nothing", "instance_id", false},
       }) {
    SCOPED_TRACE(path);
    EXPECT_EQ(FillsText(method, path), text);
  }
}

// A value that is not UTF-8 is refused as it is parsed where the flag fills
// text, in any form the flag takes it. A flag that fills bytes, or fills
// nothing, takes it. The object is asked once a flag is given (whether its
// value is a secret, and whether it is text), and never for a line that
// gives none.
TEST(FlagFields, AFlagFillingTextRefusesAValueThatIsNotUTF8) {
  (void)::zarvok::cloud::compute::v1::UpdateInstanceMetadataRequest::descriptor();
  (void)::zarvok::cloud::kms::v1::SymmetricEncryptRequest::descriptor();
  class Filling : public BindRunner, public FillsFields {
   public:
    void BindFlags(pkg::cmdline::FlagSet& fs) override {
      fs.String(&text_, "text", "", "", "");
      fs.StringSlice(&list_, "list", "", {}, "");
      fs.StringToString(&map_, "map", "", {}, "");
      fs.String(&bytes_, "bytes", "", "", "");
      fs.String(&other_, "other", "", "", "");
    }
    Result<encoder::Value> Run(const Context&, Deps&, const Args&) override { return encoder::Value(); }
    std::vector<FlagField> FlagFields() const override {
      ++asked;
      return {{"text", kUpdateMetadata, "instance_id"},
              {"list", kUpdateMetadata, "delete"},
              {"map", kUpdateMetadata, "upsert"},
              {"bytes", "zarvok.cloud.kms.v1.SymmetricCryptoService.Encrypt", "plaintext"}};
    }
    mutable int asked = 0;

   private:
    std::string text_, bytes_, other_;
    std::vector<std::string> list_;
    std::map<std::string, std::string> map_;
  };
  const std::string bad = std::string("a\xff") + "b";
  for (const auto& [args, err] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"plain"}, ""},
           {{"--text", "ok", "--list", "a"}, ""},
           {{"--text", bad}, "value of --text is not valid UTF-8"},
           {{"--text=" + bad}, "value of --text is not valid UTF-8"},
           {{"--list", "a," + bad}, "value of --list is not valid UTF-8"},
           {{"--list", "a", "--list", bad}, "value of --list is not valid UTF-8"},
           {{"--map", "k=" + bad}, "value of --map is not valid UTF-8"},
           {{"--bytes", bad}, ""},
           {{"--other", bad}, ""},
       }) {
    SCOPED_TRACE(args.back());
    auto object = std::make_shared<Filling>();
    pkg::cmdline::FlagSet fs;
    BindFlagsOf(object, fs);
    Error got = fs.Parse(args);
    EXPECT_EQ(got ? got->Text() : "", err);
    EXPECT_EQ(object->asked, args.front().starts_with("--") ? 1 : 0);
  }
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
