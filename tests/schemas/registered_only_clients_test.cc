// The clients of the speech-to-text, translation, vision, velora and billing
// services against the test cloud, reached through the SDK's service groups:
// one call per client, the recognition stream in both directions among them.
#include <gtest/gtest.h>

#include <google/protobuf/empty.pb.h>

#include <string>
#include <string_view>
#include <vector>

#include "fendral/errors/error.h"
#include "sdk/gen/billing/billing.h"
#include "sdk/gen/velora/velora.h"
#include "sdk/nested_groups.h"
#include "tests/support/cloud_sdk.h"
#include "zarvok/cloud/ai/stt/v2/stt_service.oru.pb.h"
#include "zarvok/cloud/ai/translate/v2/translation_service.oru.pb.h"
#include "zarvok/cloud/ai/vision/v1/vision_service.oru.pb.h"
#include "zarvok/cloud/billing/v1/billing_account_service.oru.pb.h"
#include "zarvok/cloud/billing/v1/budget_service.oru.pb.h"
#include "zarvok/cloud/billing/v1/customer_service.oru.pb.h"
#include "zarvok/cloud/billing/v1/service_service.oru.pb.h"
#include "zarvok/cloud/billing/v1/sku_service.oru.pb.h"
#include "zarvok/cloud/velora/v2/community_service.oru.pb.h"
#include "zarvok/cloud/velora/v2/project_service.oru.pb.h"
#include "zarvok/cloud/operation/operation.pb.h"

namespace {

namespace stt = zarvok::cloud::ai::stt::v2;
namespace translate = zarvok::cloud::ai::translate::v2;
namespace vision = zarvok::cloud::ai::vision::v1;
namespace velora = zarvok::cloud::velora::v2;
namespace billing = zarvok::cloud::billing::v1;
using fendral::errors::TextOf;
using oru::testing::Unpacked;
using tests::testcloud::RecordedCall;
using tests::testcloud::Reply;

using RegisteredOnlyClientsTest = oru::testing::CloudClientsTest;

// The ids are compared at compile time, so a changed id stops the build instead of failing a test
// at run time. Community and project clients share the one id velora, since an id names a service
// and not a client class. The id ai-stt is also the one quoted in the error text that the test
// without an endpoint looks for.
static_assert(stt::SttServiceClient::kServiceId == std::string_view("ai-stt"));
static_assert(translate::TranslationServiceClient::kServiceId == std::string_view("ai-translate"));
static_assert(vision::VisionServiceClient::kServiceId == std::string_view("ai-vision"));
static_assert(velora::CommunityServiceClient::kServiceId == std::string_view("velora"));
static_assert(velora::ProjectServiceClient::kServiceId == std::string_view("velora"));
static_assert(billing::BudgetServiceClient::kServiceId == std::string_view("billing"));

// Two requests up the stream, one answer per request down it.
TEST_F(RegisteredOnlyClientsTest, SpeechToTextStreamsBothWays) {
  // The same path installs the handler and later finds the recorded call, so both uses must keep
  // the one spelling.
  const std::string method = "/zarvok.cloud.ai.stt.v2.SttService/StreamingRecognize";
  // The handler sees the requests of the call as a list and answers from its length, which is how
  // it knows the last answer.
  cloud_->SetHandler(method, [](const RecordedCall& call, Reply& reply) {
    for (size_t i = 0; i < call.requests.size(); ++i) {
      // The cast is unchecked: the type named here has to be the response type of the method in
      // the path.
      auto* out = static_cast<stt::StreamingRecognitionResponse*>(reply.Add());
      auto* chunk = out->add_chunks();
      chunk->add_alternatives()->set_text("answer " + std::to_string(i));
      // With two requests, i = 0 gives 1 == 2, not final, and i = 1 gives 2 == 2, final.
      chunk->set_final(i + 1 == call.requests.size());
    }
    return grpc::Status::OK;
  });
  // The result holds either a stream or an error, so it is checked before anything is sent through
  // it.
  auto stream = sdk_->AI().STT().Stt().StreamingRecognize(ctx_);
  ASSERT_TRUE(stream.ok()) << TextOf(stream.error());
  // The configuration travels in the first message and the audio in the second; the checks at the
  // end rely on that order.
  stt::StreamingRecognitionRequest first, second;
  first.mutable_config()->set_folder_id("folder-1");
  first.mutable_config()->mutable_specification()->set_audio_encoding(stt::RecognitionSpec::OGG_OPUS);
  // The length is given beside the literal, so the string takes exactly three bytes and does not
  // depend on a terminating zero.
  second.set_audio_content(std::string("\x01\x02\x03", 3));
  // Send and CloseSend report success as a null error, unlike Recv, which returns a result with
  // ok().
  ASSERT_EQ((*stream)->Send(first), nullptr);
  ASSERT_EQ((*stream)->Send(second), nullptr);
  // The sending side is closed before the first Recv, so the request list is complete at two and
  // the final mark can fall on the second answer.
  ASSERT_EQ((*stream)->CloseSend(), nullptr);
  std::vector<std::string> texts;
  // The loop ends at the first Recv that gives no message, whatever the reason; the comparison
  // after it decides whether both answers arrived.
  for (;;) {
    auto got = (*stream)->Recv();
    if (!got.ok()) break;
    // Index 0 is valid because the handler adds exactly one chunk with one alternative to each
    // answer.
    texts.push_back(got->chunks(0).alternatives(0).text() + (got->chunks(0).final() ? " (final)" : ""));
  }
  // Comparing whole vectors checks the number of answers, their order and the final marks at once.
  EXPECT_EQ(texts, (std::vector<std::string>{"answer 0", "answer 1 (final)"}));
  auto calls = cloud_->Calls(method);
  // One recorded call with two requests shows that both messages went up the same stream. The
  // sizes are asserted because the lines below index into the lists.
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_EQ(calls[0].requests.size(), 2u);
  EXPECT_EQ(static_cast<const stt::StreamingRecognitionRequest&>(*calls[0].requests[0]).config().folder_id(),
            "folder-1");
  // The comparison with a literal stops at a zero byte; these three bytes contain none, so all of
  // them are compared.
  EXPECT_EQ(static_cast<const stt::StreamingRecognitionRequest&>(*calls[0].requests[1]).audio_content(), "\x01\x02\x03");
}

// A cloud that lists no speech-to-text endpoint: the getter's error comes
// back unchanged and no stream is opened.
TEST_F(RegisteredOnlyClientsTest, SpeechToTextStreamWithoutItsEndpoint) {
  // The list given here leaves out ai-stt, and it has to be set before the stream is asked for.
  cloud_->SetServiceIds({"endpoint", "iam"});
  auto stream = sdk_->AI().STT().Stt().StreamingRecognize(ctx_);
  // The failure shows up on opening the stream, before any Send.
  ASSERT_FALSE(stream.ok());
  EXPECT_NE(TextOf(stream.error()).find("Service \"ai-stt\" is not available"), std::string::npos)
      << TextOf(stream.error());
  EXPECT_TRUE(cloud_->Calls("/zarvok.cloud.ai.stt.v2.SttService/StreamingRecognize").empty());
}

TEST_F(RegisteredOnlyClientsTest, SpeechToTextRecognisesARecording) {
  // The operation is already done in the first answer and carries its result, so the test needs no
  // polling.
  cloud_->SetHandler("/zarvok.cloud.ai.stt.v2.SttService/LongRunningRecognize", [](const RecordedCall&, Reply& reply) {
    auto* op = static_cast<zarvok::cloud::operation::Operation*>(reply.Add());
    op->set_id("operation-1");
    op->set_done(true);
    stt::LongRunningRecognitionResponse response;
    response.add_chunks()->add_alternatives()->set_text("hello");
    // PackFrom stores the type name beside the bytes, so the unpacking below has to name the same
    // response type.
    op->mutable_response()->PackFrom(response);
    return grpc::Status::OK;
  });
  stt::LongRunningRecognitionRequest request;
  request.mutable_config()->set_folder_id("folder-1");
  request.mutable_audio()->set_uri("https://storage.example/folder-1/audio-1.ogg");
  auto op = sdk_->AI().STT().Stt().LongRunningRecognize(ctx_, request);
  ASSERT_TRUE(op.ok()) << TextOf(op.error());
  EXPECT_TRUE(op->done());
  EXPECT_EQ(Unpacked<stt::LongRunningRecognitionResponse>(op->response()).chunks(0).alternatives(0).text(), "hello");
  // The recorded request is compared with the local one rather than with a second copy of the
  // address.
  EXPECT_EQ(Sent<stt::LongRunningRecognitionRequest>("/zarvok.cloud.ai.stt.v2.SttService/LongRunningRecognize")
                .audio()
                .uri(),
            request.audio().uri());
}

TEST_F(RegisteredOnlyClientsTest, TranslationAndVision) {
  cloud_->SetHandler("/zarvok.cloud.ai.translate.v2.TranslationService/Translate",
                     [](const RecordedCall& call, Reply& reply) {
                       // The answer is built from the request, so a right translation also proves
                       // that the texts arrived: "two" at index 1 comes back as "[two]" at index
                       // 1.
                       const auto& req = static_cast<const translate::TranslateRequest&>(call.request());
                       auto* out = static_cast<translate::TranslateResponse*>(reply.Add());
                       for (const auto& t : req.texts()) out->add_translations()->set_text("[" + t + "]");
                       return grpc::Status::OK;
                     });
  translate::TranslateRequest request;
  request.set_target_language_code("ru");
  request.add_texts("one");
  request.add_texts("two");
  auto translated = sdk_->AI().Translate().Translation().Translate(ctx_, request);
  ASSERT_TRUE(translated.ok()) << TextOf(translated.error());
  ASSERT_EQ(translated->translations_size(), 2);
  EXPECT_EQ(translated->translations(1).text(), "[two]");

  // The language list has no page token: one call, whatever Take asks.
  cloud_->SetHandler("/zarvok.cloud.ai.translate.v2.TranslationService/ListLanguages",
                     [](const RecordedCall&, Reply& reply) {
                       auto* out = static_cast<translate::ListLanguagesResponse*>(reply.Add());
                       // The handler would give these three codes on every call, so a second fetch
                       // would show up as surplus languages as well as in the call count.
                       for (const char* code : {"en", "ru", "kk"}) out->add_languages()->set_code(code);
                       return grpc::Status::OK;
                     });
  // Both reads below must use this one iterator, because it holds what was fetched but not yet
  // handed out.
  auto languages = sdk_->AI().Translate().Translation().TranslationLanguagesIterator(ctx_, {});
  auto two = languages.Take(2);
  ASSERT_TRUE(two.ok()) << TextOf(two.error());
  EXPECT_EQ(two->size(), 2u);
  // Of the three codes Take(2) used two, so TakeAll returns the one left, and the call count stays
  // at 1.
  auto rest = languages.TakeAll();
  ASSERT_TRUE(rest.ok());
  EXPECT_EQ(rest->size(), 1u);
  EXPECT_EQ(cloud_->Calls("/zarvok.cloud.ai.translate.v2.TranslationService/ListLanguages").size(), 1u);

  cloud_->SetHandler("/zarvok.cloud.ai.vision.v1.VisionService/BatchAnalyze", [](const RecordedCall&, Reply& reply) {
    auto* out = static_cast<vision::BatchAnalyzeResponse*>(reply.Add());
    // Each add_ call returns the new element, so the chain builds one result inside one result;
    // the check below walks the same path with index 0.
    out->add_results()->add_results()->mutable_classification()->add_properties()->set_name("cat");
    return grpc::Status::OK;
  });
  vision::BatchAnalyzeRequest analyze;
  analyze.set_folder_id("folder-1");
  auto* spec = analyze.add_analyze_specs();
  // The hex escape ends at P, which is no hex digit, so the content is four bytes: 0x89, P, N and
  // G.
  spec->set_content("\x89PNG");
  spec->add_features()->set_type(vision::Feature::CLASSIFICATION);
  auto analysed = sdk_->AI().Vision().VisionService().BatchAnalyze(ctx_, analyze);
  ASSERT_TRUE(analysed.ok()) << TextOf(analysed.error());
  EXPECT_EQ(analysed->results(0).results(0).classification().properties(0).name(), "cat");
}

// No handler is set in this test: Create, Get and List are answered by the test cloud itself, from
// what the earlier calls created.
TEST_F(RegisteredOnlyClientsTest, VeloraCommunitiesAndProjects) {
  velora::CreateCommunityRequest community;
  community.set_name("community-1");
  community.set_organization_id("organization-1");
  auto created = sdk_->Velora().Community().Create(ctx_, community);
  ASSERT_TRUE(created.ok()) << TextOf(created.error());
  // Create answers with an operation, and the id of the new community is read from the response
  // packed in it.
  const std::string id = Unpacked<velora::Community>(created->response()).id();
  // Every later request uses this id, so the test stops here if it is empty.
  ASSERT_FALSE(id.empty());
  velora::GetCommunityRequest get;
  get.set_community_id(id);
  auto got = sdk_->Velora().Community().Get(ctx_, get);
  ASSERT_TRUE(got.ok()) << TextOf(got.error());
  EXPECT_EQ(got->name(), "community-1");

  for (const char* name : {"project-1", "project-2", "project-3"}) {
    velora::CreateProjectRequest project;
    project.set_community_id(id);
    project.set_name(name);
    ASSERT_TRUE(sdk_->Velora().Project().Create(ctx_, project).ok());
  }
  velora::ListProjectsRequest list;
  list.set_community_id(id);
  // Three projects at two per page make a page of 2 and a page of 1, hence the two List calls
  // expected below.
  list.set_page_size(2);
  auto projects = sdk_->Velora().Project().ProjectIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(projects.ok()) << TextOf(projects.error());
  EXPECT_EQ(projects->size(), 3u);
  EXPECT_EQ(cloud_->Calls("/zarvok.cloud.velora.v2.ProjectService/List").size(), 2u);
}

TEST_F(RegisteredOnlyClientsTest, BillingClients) {
  auto group = sdk_->Billing();
  billing::BillingAccount account;
  account.set_id("billing-account-1");
  account.set_balance("12.50");
  // The cloud receives its own copy through the unique_ptr, filed under the service name without a
  // method; the local account stays usable.
  cloud_->Put("zarvok.cloud.billing.v1.BillingAccountService", std::make_unique<billing::BillingAccount>(account));
  auto accounts = group.BillingAccount().BillingAccountIterator(ctx_, {}).TakeAll();
  ASSERT_TRUE(accounts.ok()) << TextOf(accounts.error());
  ASSERT_EQ(accounts->size(), 1u);
  // The balance is a string, so the trailing zero of "12.50" has to survive too.
  EXPECT_EQ((*accounts)[0].balance(), "12.50");

  // Unlike the account, the budget is made through the client's Create and then listed under the
  // same billing account id.
  billing::CreateBudgetRequest budget;
  budget.set_billing_account_id("billing-account-1");
  budget.set_name("budget-1");
  budget.mutable_balance_budget_spec()->set_amount("100");
  auto created = group.Budget().Create(ctx_, budget);
  ASSERT_TRUE(created.ok()) << TextOf(created.error());
  EXPECT_EQ(Unpacked<billing::Budget>(created->response()).name(), "budget-1");
  billing::ListBudgetsRequest budgets;
  budgets.set_billing_account_id("billing-account-1");
  auto listed = group.Budget().BudgetIterator(ctx_, budgets).TakeAll();
  ASSERT_TRUE(listed.ok()) << TextOf(listed.error());
  EXPECT_EQ(listed->size(), 1u);

  billing::Customer customer;
  // Only the id is filled in on the stored customer; the reseller id goes into the list request
  // alone.
  customer.set_id("customer-1");
  cloud_->Put("zarvok.cloud.billing.v1.CustomerService", std::make_unique<billing::Customer>(customer));
  billing::ListCustomersRequest customers;
  customers.set_reseller_id("reseller-1");
  auto customer_list = group.Customer().CustomerIterator(ctx_, customers).TakeAll();
  ASSERT_TRUE(customer_list.ok()) << TextOf(customer_list.error());
  EXPECT_EQ(customer_list->size(), 1u);

  billing::Service service;
  service.set_id("service-1");
  cloud_->Put("zarvok.cloud.billing.v1.ServiceService", std::make_unique<billing::Service>(service));
  auto services = group.Service().ServiceIterator(ctx_, {}).TakeAll();
  ASSERT_TRUE(services.ok()) << TextOf(services.error());
  EXPECT_EQ(services->size(), 1u);

  billing::Sku sku;
  sku.set_id("sku-1");
  // One chain creates a version, an expression and a rate, one of each, so index 0 is valid at
  // every level when the price is read back.
  sku.add_pricing_versions()->add_pricing_expressions()->add_rates()->set_unit_price("0.01");
  cloud_->Put("zarvok.cloud.billing.v1.SkuService", std::make_unique<billing::Sku>(sku));
  billing::ListSkusRequest skus;
  skus.set_currency("XXX");
  auto sku_list = group.Sku().SkuIterator(ctx_, skus).TakeAll();
  ASSERT_TRUE(sku_list.ok()) << TextOf(sku_list.error());
  // The size is asserted, not merely expected, because the next line reads element 0.
  ASSERT_EQ(sku_list->size(), 1u);
  EXPECT_EQ((*sku_list)[0].pricing_versions(0).pricing_expressions(0).rates(0).unit_price(), "0.01");
}

}  // namespace
