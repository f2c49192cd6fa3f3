/*
 * Runs a TestCloud against a service that has no compiled classes of its own: ThingSchema builds
 * the descriptors at run time, and the fixture registers them with the cloud, dials it over TLS
 * and sends dynamic messages. Fields are set and read by name through reflection. Call pairs a
 * method name with the name of its reply type, so the tests need no stub. One test takes a
 * resource from creation to deletion, the other calls a method the schema lacks.
 */
#include "tests/testcloud/test_cloud.h"

#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/field_mask.pb.h>
#include <gtest/gtest.h>

#include "sdk/pkg/grpcclient/conn.h"

namespace tests::testcloud {
namespace {

namespace gp = google::protobuf;

// A resource service known only to this test: Get, List, Create, Update, Delete.
struct ThingSchema {
  // Lies over the generated pool, so thing.proto can import field_mask.proto without building a
  // copy of it. Declared before the factory, which keeps a pointer to it and so must be destroyed
  // first.
  gp::DescriptorPool pool{gp::DescriptorPool::generated_pool()};
  mutable gp::DynamicMessageFactory factory{&pool};

  ThingSchema() {
    factory.SetDelegateToGeneratedFactory(true);
    // Refers to FieldMask's code so that its file is linked in and registered; otherwise BuildFile
    // might not resolve the dependency.
    gp::FieldMask::descriptor();
    gp::FileDescriptorProto f;
    f.set_name("test/thing.proto");
    f.set_package("test.thing");
    f.set_syntax("proto3");
    f.add_dependency("google/protobuf/field_mask.proto");
    auto msg = [&](const char* name, std::vector<std::tuple<const char*, int, gp::FieldDescriptorProto::Type, const char*, bool>> fields) {
      auto* m = f.add_message_type();
      m->set_name(name);
      for (auto& [n, num, type, type_name, repeated] : fields) {
        auto* fd = m->add_field();
        fd->set_name(n);
        fd->set_number(num);
        fd->set_type(type);
        fd->set_label(repeated ? gp::FieldDescriptorProto::LABEL_REPEATED : gp::FieldDescriptorProto::LABEL_OPTIONAL);
        // Scalar fields pass nullptr. A message field needs its type's name, and the leading dot
        // in the names below marks them as fully qualified.
        if (type_name) fd->set_type_name(type_name);
      }
    };
    using T = gp::FieldDescriptorProto;
    msg("Thing", {{"id", 1, T::TYPE_STRING, nullptr, false}, {"name", 2, T::TYPE_STRING, nullptr, false},
                  {"size", 3, T::TYPE_INT64, nullptr, false}});
    msg("GetThingRequest", {{"thing_id", 1, T::TYPE_STRING, nullptr, false}});
    msg("ListThingsRequest", {{"page_size", 1, T::TYPE_INT64, nullptr, false},
                              {"page_token", 2, T::TYPE_STRING, nullptr, false},
                              {"filter", 3, T::TYPE_STRING, nullptr, false}});
    msg("ListThingsResponse", {{"things", 1, T::TYPE_MESSAGE, ".test.thing.Thing", true},
                               {"next_page_token", 2, T::TYPE_STRING, nullptr, false}});
    msg("CreateThingRequest", {{"name", 1, T::TYPE_STRING, nullptr, false}, {"size", 2, T::TYPE_INT64, nullptr, false}});
    msg("UpdateThingRequest", {{"thing_id", 1, T::TYPE_STRING, nullptr, false},
                               {"update_mask", 2, T::TYPE_MESSAGE, ".google.protobuf.FieldMask", false},
                               {"name", 3, T::TYPE_STRING, nullptr, false},
                               {"size", 4, T::TYPE_INT64, nullptr, false}});
    msg("DeleteThingRequest", {{"thing_id", 1, T::TYPE_STRING, nullptr, false}});
    msg("DeleteThingResponse", {});
    auto* s = f.add_service();
    s->set_name("ThingService");
    for (auto [m, in, out] : std::vector<std::tuple<const char*, const char*, const char*>>{
             {"Get", "GetThingRequest", "Thing"},
             {"List", "ListThingsRequest", "ListThingsResponse"},
             {"Create", "CreateThingRequest", "Thing"},
             {"Update", "UpdateThingRequest", "Thing"},
             {"Delete", "DeleteThingRequest", "DeleteThingResponse"}}) {
      auto* md = s->add_method();
      md->set_name(m);
      md->set_input_type(std::string(".test.thing.") + in);
      md->set_output_type(std::string(".test.thing.") + out);
    }
    // BuildFile returns null for a schema that does not hold together, such as one with an
    // unresolved type name.
    if (!pool.BuildFile(f)) std::abort();
  }
  // The prototype belongs to the factory, so a message made here must not outlive the schema.
  // `type` is a bare name such as "Thing" and has to be one of the messages built above.
  std::unique_ptr<gp::Message> New(const std::string& type) const {
    return std::unique_ptr<gp::Message>(factory.GetPrototype(pool.FindMessageTypeByName("test.thing." + type))->New());
  }
};

void Set(gp::Message* m, const char* field, const std::string& v) {
  m->GetReflection()->SetString(m, m->GetDescriptor()->FindFieldByName(field), v);
}
void SetInt(gp::Message* m, const char* field, int64_t v) {
  m->GetReflection()->SetInt64(m, m->GetDescriptor()->FindFieldByName(field), v);
}
std::string Get(const gp::Message& m, const char* field) {
  return m.GetReflection()->GetString(m, m.GetDescriptor()->FindFieldByName(field));
}

class TestCloudTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cloud_ = TestCloud::Start();
    cloud_->AddPool(&schema_.pool, &schema_.factory);
    conn_ = *sdk::grpcclient::Dial(pkg::context::Context::Background(), cloud_->address(),
                                   {sdk::grpcclient::WithSecurity(sdk::grpcclient::Security::kTLS, cloud_->ca_pem())});
  }
  // Returns the reply even when the call fails; a test that expects a failure passes `error` to
  // get its text. "Get" becomes the path /test.thing.ThingService/Get.
  std::unique_ptr<gp::Message> Call(const std::string& method, const gp::Message& req, const std::string& out,
                                    std::string* error = nullptr) {
    auto reply = schema_.New(out);
    auto err = conn_->Invoke(sdk::grpcclient::Context::Background(), "/test.thing.ThingService/" + method, req, reply.get(), {});
    if (error) *error = fendral::errors::TextOf(err);
    return reply;
  }
  // Declared first and so destroyed last: the cloud is given pointers to the pool and factory in
  // here.
  ThingSchema schema_;
  std::unique_ptr<TestCloud> cloud_;
  std::shared_ptr<sdk::grpcclient::Conn> conn_;
};

TEST_F(TestCloudTest, KeepsResourcesByReflection) {
  for (const char* name : {"a", "b", "c"}) {
    auto create = schema_.New("CreateThingRequest");
    Set(create.get(), "name", name);
    SetInt(create.get(), "size", 7);
    auto thing = Call("Create", *create, "Thing");
    EXPECT_FALSE(Get(*thing, "id").empty());
  }
  auto list = schema_.New("ListThingsRequest");
  SetInt(list.get(), "page_size", 2);
  auto page = Call("List", *list, "ListThingsResponse");
  EXPECT_EQ(page->GetReflection()->FieldSize(*page, page->GetDescriptor()->FindFieldByName("things")), 2);
  EXPECT_EQ(Get(*page, "next_page_token"), "2");

  // The request is reused. Its page token was never set, since the next token sits in the reply,
  // so this list starts from the beginning.
  Set(list.get(), "filter", "name = \"b\"");
  SetInt(list.get(), "page_size", 0);
  page = Call("List", *list, "ListThingsResponse");
  const auto& b = page->GetReflection()->GetRepeatedMessage(*page, page->GetDescriptor()->FindFieldByName("things"), 0);
  std::string id = Get(b, "id");

  auto update = schema_.New("UpdateThingRequest");
  Set(update.get(), "thing_id", id);
  Set(update.get(), "name", "renamed");
  auto* mask = update->GetReflection()->MutableMessage(update.get(), update->GetDescriptor()->FindFieldByName("update_mask"));
  // The mask holds just name. The request's size stays 0, and the check for 7 below shows that an
  // unmasked field keeps its stored value.
  mask->GetReflection()->AddString(mask, mask->GetDescriptor()->FindFieldByName("paths"), "name");
  auto updated = Call("Update", *update, "Thing");
  EXPECT_EQ(Get(*updated, "name"), "renamed");
  EXPECT_EQ(updated->GetReflection()->GetInt64(*updated, updated->GetDescriptor()->FindFieldByName("size")), 7);

  auto del = schema_.New("DeleteThingRequest");
  Set(del.get(), "thing_id", id);
  Call("Delete", *del, "DeleteThingResponse");
  auto get = schema_.New("GetThingRequest");
  Set(get.get(), "thing_id", id);
  std::string error;
  Call("Get", *get, "Thing", &error);
  EXPECT_EQ(error, "rpc error: code = NotFound desc = Thing " + id + " not found");
  // Three creates, two lists, an update, a delete and the failed get make 3 + 2 + 1 + 1 + 1 = 8,
  // so a call that ends in an error is recorded too.
  EXPECT_EQ(cloud_->Calls().size(), 8u);
}

TEST_F(TestCloudTest, UnknownMethodIsUnimplemented) {
  auto req = schema_.New("GetThingRequest");
  auto reply = schema_.New("Thing");
  auto err = conn_->Invoke(sdk::grpcclient::Context::Background(), "/no.Such/Method", *req, reply.get(), {});
  EXPECT_EQ(fendral::errors::TextOf(err), "rpc error: code = Unimplemented desc = unknown method /no.Such/Method");
}

}  // namespace
}  // namespace tests::testcloud
