// The captcha and web-security clients against the test cloud: each
// service's calls, the single-call iterators, and the resolvers by name (one
// unfiltered List in the folder) and by id.
#include <gtest/gtest.h>

#include <google/protobuf/empty.pb.h>

#include <memory>
#include <string>

#include "cli/pkg/resolver/id_kinds.h"
#include "fendral/errors/error.h"
#include "sdk/sdkresolvers/base_resolver.h"
#include "sdk/sdkresolvers/name_kinds.h"
#include "tests/support/cloud_sdk.h"
#include "zarvok/cloud/capsentry/v1/captcha_preset_service.oru.pb.h"
#include "zarvok/cloud/capsentry/v1/captcha_service.oru.pb.h"
#include "zarvok/cloud/webwarden/v1/security_profile_service.oru.pb.h"

namespace {

namespace cap = zarvok::cloud::capsentry::v1;
namespace ww = zarvok::cloud::webwarden::v1;
using fendral::errors::TextOf;
using oru::testing::Unpacked;
using sdk::sdkresolvers::FolderID;
using sdk::sdkresolvers::Out;

using CapsentryWebwardenClientsTest = oru::testing::CloudClientsTest;

// The steps build on each other: captcha-a is created, updated, looked up by id and deleted last,
// while captcha-b stays as the second element for the iterator and the target of the lookup by
// name. The counts of List calls run on through the test, so another List added in between would
// shift them.
TEST_F(CapsentryWebwardenClientsTest, Captchas) {
  // Checked while compiling: a client with another service id breaks the build, not the run.
  static_assert(cap::CaptchaServiceClient::kServiceId == std::string_view("capsentry"));
  auto captchas = sdk_->ServiceClient<cap::CaptchaServiceClient>();
  std::string id;
  for (const char* name : {"captcha-a", "captcha-b"}) {
    cap::CreateCaptchaRequest create;
    create.set_folder_id("folder-1");
    create.set_name(name);
    create.set_complexity(cap::HARD);
    auto* rule = create.add_security_rules();
    rule->set_name("rule-1");
    rule->set_priority(10);
    rule->mutable_condition()->mutable_uri()->mutable_path()->set_prefix_match("/login");
    auto created = captchas.Create(ctx_, create);
    // ASSERT_TRUE returns from the test body, so a failed create ends the whole test and not just
    // this pass of the loop; the later steps need both captchas.
    ASSERT_TRUE(created.ok()) << TextOf(created.error());
    const auto captcha = Unpacked<cap::Captcha>(created->response());
    // The operation carries the new id twice, in its metadata and in the captcha it returns, and
    // the two must agree.
    EXPECT_EQ(Unpacked<cap::CreateCaptchaMetadata>(created->metadata()).captcha_id(), captcha.id());
    EXPECT_EQ(captcha.security_rules(0).condition().uri().path().prefix_match(), "/login");
    // Keeps the id of the first captcha made, captcha-a; on the second pass id is no longer empty
    // and stays as it is.
    if (id.empty()) id = captcha.id();
  }

  cap::UpdateCaptchaRequest update;
  update.set_captcha_id(id);
  update.set_complexity(cap::EASY);
  // Sent on purpose without being named in the mask. The reply must still say captcha-a, which
  // shows that the mask, and not the fields that happen to be set, decides what changes.
  update.set_name("ignored");
  update.mutable_update_mask()->add_paths("complexity");
  auto updated = captchas.Update(ctx_, update);
  ASSERT_TRUE(updated.ok()) << TextOf(updated.error());
  EXPECT_EQ(Unpacked<cap::Captcha>(updated->response()).complexity(), cap::EASY);
  EXPECT_EQ(Unpacked<cap::Captcha>(updated->response()).name(), "captcha-a");

  // One call hands out the whole folder.
  cap::ListCaptchasRequest list;
  list.set_folder_id("folder-1");
  auto iterator = captchas.CaptchaIterator(ctx_, list);
  // Takes one of the two captchas and leaves the other to TakeAll, which must go on from there and
  // not start again: it yields captcha-b alone. The List count of 1 after both calls shows that
  // the second element came from the reply already fetched.
  auto first = iterator.Take(1);
  ASSERT_TRUE(first.ok()) << TextOf(first.error());
  ASSERT_EQ(first->size(), 1u);
  auto rest = iterator.TakeAll();
  ASSERT_TRUE(rest.ok());
  ASSERT_EQ(rest->size(), 1u);
  EXPECT_EQ((*rest)[0].name(), "captcha-b");
  EXPECT_EQ(cloud_->Calls("/zarvok.cloud.capsentry.v1.CaptchaService/List").size(), 1u);

  // By name: one List of the folder with nothing but the folder.
  std::string by_name, by_id;
  // Asks for captcha-b because id holds captcha-a: a resolver that took the first captcha of the
  // folder would return id and fail the EXPECT_NE below.
  auto name_resolver = sdk::sdkresolvers::CaptchaResolver("captcha-b", {FolderID("folder-1"), Out(&by_name)});
  // Run returns a null error on success; the id itself arrives through the string given to Out.
  ASSERT_EQ(name_resolver->Run(ctx_, *sdk_, {}), nullptr);
  EXPECT_FALSE(by_name.empty());
  EXPECT_NE(by_name, id);
  const auto lookups = cloud_->Calls("/zarvok.cloud.capsentry.v1.CaptchaService/List");
  // Two calls by now: one from the iterator above and one from the resolver, whose request is the
  // last. The failing lookups further down come after this point and are not counted.
  ASSERT_EQ(lookups.size(), 2u);
  cap::ListCaptchasRequest only_folder;
  only_folder.set_folder_id("folder-1");
  // Compares the serialized bytes, so a filter, page size or other field that the resolver set
  // besides the folder would show up as extra bytes.
  EXPECT_EQ(lookups.back().request().SerializeAsString(), only_folder.SerializeAsString());
  // The lookup by id gets no folder, unlike the one by name.
  ASSERT_EQ(cli::resolver::CaptchaArgResolver(id, {Out(&by_id)})->Run(ctx_, *sdk_, {}), nullptr);
  EXPECT_EQ(by_id, id);
  auto missing = sdk::sdkresolvers::CaptchaResolver("captcha-c", {FolderID("folder-1")});
  EXPECT_EQ(TextOf(missing->Run(ctx_, *sdk_, {})), "captcha with name \"captcha-c\" not found");
  // captcha-a does exist, so the error comes from the missing folder and not from a search that
  // found nothing.
  auto no_folder = sdk::sdkresolvers::CaptchaResolver("captcha-a", {});
  EXPECT_EQ(TextOf(no_folder->Run(ctx_, *sdk_, {})), "can't resolve captcha without folder id specified");

  cap::GetCaptchaRequest get;
  // The same request serves GetSecretKey before the delete and Get after it, so the final failure
  // is down to the delete and not to a wrong id.
  get.set_captcha_id(id);
  ASSERT_TRUE(captchas.GetSecretKey(ctx_, get).ok());
  cap::DeleteCaptchaRequest remove;
  remove.set_captcha_id(id);
  auto removed = captchas.Delete(ctx_, remove);
  ASSERT_TRUE(removed.ok()) << TextOf(removed.error());
  // Is compares the type named in the packed Any: a delete answers with Empty, where create and
  // update answer with the resource.
  EXPECT_TRUE(removed->response().Is<google::protobuf::Empty>());
  EXPECT_FALSE(captchas.Get(ctx_, get).ok());
}

// Follows one preset from create to delete. The list must hold exactly one element, so a second
// preset in folder-1 would break the test.
TEST_F(CapsentryWebwardenClientsTest, CaptchaPresets) {
  auto presets = sdk_->ServiceClient<cap::CaptchaPresetServiceClient>();
  cap::CreateCaptchaPresetRequest create;
  create.set_folder_id("folder-1");
  create.set_name("preset-a");
  (*create.mutable_labels())["env"] = "test";
  create.set_challenge_type(cap::SILHOUETTES);
  auto created = presets.Create(ctx_, create);
  ASSERT_TRUE(created.ok()) << TextOf(created.error());
  const auto preset = Unpacked<cap::CaptchaPreset>(created->response());
  EXPECT_EQ(preset.labels().at("env"), "test");

  cap::ListCaptchaPresetsRequest list;
  list.set_folder_id("folder-1");
  // The iterator is a temporary, drained within this statement; the resolver below does its own
  // lookup and takes nothing from it.
  auto listed = presets.CaptchaPresetIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(listed.ok()) << TextOf(listed.error());
  ASSERT_EQ(listed->size(), 1u);
  std::string by_name, by_id;
  ASSERT_EQ(sdk::sdkresolvers::CaptchaPresetResolver("preset-a", {FolderID("folder-1"), Out(&by_name)})
                ->Run(ctx_, *sdk_, {}),
            nullptr);
  // With a single preset, both resolvers can be held to its exact id, by name here and by id
  // below.
  EXPECT_EQ(by_name, preset.id());
  ASSERT_EQ(cli::resolver::CaptchaPresetArgResolver(preset.id(), {Out(&by_id)})->Run(ctx_, *sdk_, {}), nullptr);
  EXPECT_EQ(by_id, preset.id());

  cap::DeleteCaptchaPresetRequest remove;
  remove.set_captcha_preset_id(preset.id());
  ASSERT_TRUE(presets.Delete(ctx_, remove).ok());
  cap::GetCaptchaPresetRequest get;
  get.set_captcha_preset_id(preset.id());
  EXPECT_FALSE(presets.Get(ctx_, get).ok());
}

// Starts with a DENY profile holding one ALLOW rule, so that the update of the default action can
// be told apart from the rule's own action.
TEST_F(CapsentryWebwardenClientsTest, SecurityProfiles) {
  static_assert(ww::SecurityProfileServiceClient::kServiceId == std::string_view("webwarden"));
  auto profiles = sdk_->ServiceClient<ww::SecurityProfileServiceClient>();
  ww::CreateSecurityProfileRequest create;
  create.set_folder_id("folder-1");
  create.set_name("profile-a");
  create.set_default_action(ww::SecurityProfile::DENY);
  auto* rule = create.add_security_rules();
  rule->set_name("allow-office");
  rule->set_priority(1);
  rule->mutable_rule_condition()->set_action(ww::SecurityRule::RuleCondition::ALLOW);
  // Each mutable_ call creates the nested message if it is not there yet, so the whole path down
  // to the address range exists after this one statement.
  rule->mutable_rule_condition()->mutable_condition()->mutable_source_ip()->mutable_ip_ranges_match()->add_ip_ranges(
      "192.0.2.0/24");
  auto created = profiles.Create(ctx_, create);
  ASSERT_TRUE(created.ok()) << TextOf(created.error());
  const auto profile = Unpacked<ww::SecurityProfile>(created->response());
  EXPECT_EQ(Unpacked<ww::CreateSecurityProfileMetadata>(created->metadata()).security_profile_id(), profile.id());
  EXPECT_EQ(profile.security_rules(0).rule_condition().action(), ww::SecurityRule::RuleCondition::ALLOW);

  ww::UpdateSecurityProfileRequest update;
  update.set_security_profile_id(profile.id());
  update.set_default_action(ww::SecurityProfile::ALLOW);
  // The update carries no name and no rules, and the mask leaves them out. The rule count of 1
  // checked below shows that an absent list outside the mask does not wipe the stored one.
  update.mutable_update_mask()->add_paths("default_action");
  auto updated = profiles.Update(ctx_, update);
  ASSERT_TRUE(updated.ok()) << TextOf(updated.error());
  EXPECT_EQ(Unpacked<ww::SecurityProfile>(updated->response()).default_action(), ww::SecurityProfile::ALLOW);
  EXPECT_EQ(Unpacked<ww::SecurityProfile>(updated->response()).security_rules_size(), 1);

  ww::ListSecurityProfilesRequest list;
  list.set_folder_id("folder-1");
  auto listed = profiles.SecurityProfileIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(listed.ok()) << TextOf(listed.error());
  ASSERT_EQ(listed->size(), 1u);
  std::string by_name, by_id;
  ASSERT_EQ(sdk::sdkresolvers::SecurityProfileResolver("profile-a", {FolderID("folder-1"), Out(&by_name)})
                ->Run(ctx_, *sdk_, {}),
            nullptr);
  EXPECT_EQ(by_name, profile.id());
  ASSERT_EQ(cli::resolver::SecurityProfileArgResolver(profile.id(), {Out(&by_id)})->Run(ctx_, *sdk_, {}), nullptr);
  EXPECT_EQ(by_id, profile.id());

  ww::DeleteSecurityProfileRequest remove;
  remove.set_security_profile_id(profile.id());
  auto removed = profiles.Delete(ctx_, remove);
  ASSERT_TRUE(removed.ok()) << TextOf(removed.error());
  EXPECT_TRUE(removed->response().Is<google::protobuf::Empty>());
  // Looks into the test cloud's own store instead of calling Get, so a profile that was merely
  // hidden from the API would still be noticed.
  EXPECT_TRUE(cloud_->Stored("zarvok.cloud.webwarden.v1.SecurityProfileService").empty());
}

}  // namespace
