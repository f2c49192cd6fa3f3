// The SDK object: the one handle through which commands reach the cloud.
// Building it opens nothing; the first call that needs a service lists the
// cloud's endpoints (once per SDK, concurrent callers sharing one listing)
// and dials the service's address (once per address). Its own calls (the
// listing, the IAM token requests) go through the invoker as the service
// clients' do: a request that is not UTF-8 is refused before it is sent.
//
//   ORU_ASSIGN_OR_RETURN(auto sdk, sdk::Build(ctx, {.Credentials = creds, .Endpoint = "api.example:443"}, opts));
//   auto instance = sdk->Compute().Instance().Get(ctx, request);
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sdk/authentication.h"
#include "sdk/credentials.h"
#include "sdk/pkg/grpcclient/conn_context.h"
#include "sdk/pkg/singleflight/singleflight.h"

// The service clients that accessors of SDK hand out directly.
namespace zarvok::cloud::operation {
class OperationServiceClient;
}  // namespace zarvok::cloud::operation
namespace zarvok::cloud::organizationmanager::v1 {
class GroupMappingServiceClient;
class OsLoginServiceClient;
class UserSshKeyServiceClient;
}  // namespace zarvok::cloud::organizationmanager::v1

namespace sdk {

// The client groups of the accessors below (sdk/gen/client_groups.h).
namespace gen {
namespace apiendpoint { class APIEndpoint; }
namespace apploadbalancer { class LoadBalancer; }
namespace audittrails { class AuditTrails; }
namespace backup { class Backup; }
namespace billing { class Billing; }
namespace capsentry { class Capsentry; }
namespace cdn { class CDN; }
namespace certificatemanager { class CertificateManager; }
namespace certificatemanagerdata { class CertificateManagerData; }
namespace clouddesktop { class CloudDesktop; }
namespace compute { class Compute; }
namespace compute::instancegroup { class InstanceGroup; }
namespace containerregistry { class ContainerRegistry; }
namespace dataproc { class Dataproc; }
namespace dns { class DNS; }
namespace iam { class IAM; }
namespace iam::saml { class SAML; }
namespace kms { class KMS; }
namespace kmsasymmetricencryptioncrypto { class KMSAsymmetricEncryptionCrypto; }
namespace kmsasymmetricencryptionkey { class KMSAsymmetricEncryption; }
namespace kmsasymmetricsignaturecrypto { class KMSAsymmetricSignatureCrypto; }
namespace kmsasymmetricsignaturekey { class KMSAsymmetricSignature; }
namespace kmscrypto { class KMSCrypto; }
namespace kubernetes { class Kubernetes; }
namespace loadbalancer { class LoadBalancer; }
namespace loadbalanceralpha { class LoadBalancerAlpha; }
namespace loadtesting { class Loadtesting; }
namespace loadtesting::agentapi { class LoadtestingAgentAPI; }
namespace logging { class Logging; }
namespace logingestion { class LogIngestion; }
namespace logreading { class LogReading; }
namespace logs { class Logs; }
namespace monitoring { class Monitoring; }
namespace organizationmanager { class OrganizationManager; }
namespace organizationmanager::oslogin { class OrganizationManagerOSLogin; }
namespace organizationmanager::saml { class OrganizationManagerSAML; }
namespace resourcemanager { class ResourceManager; }
namespace safebinpayload { class SafebinPayload; }
namespace safebinsecret { class SafebinSecret; }
namespace storageapi { class StorageAPI; }
namespace velora { class Velora; }
namespace vpc { class VPC; }
namespace webwarden { class Webwarden; }
namespace zedoradeduve { class ZedoRadeduve; }
namespace zvdb { class ZVDB; }
}  // namespace gen

// sdk/nested_groups.h
class AI;
class IoT;
class MDB;
class Marketplace;
class Serverless;

// The public API's address, used when no endpoint is configured.
inline constexpr char kDefaultEndpoint[] = "api.zarvok.example:443";

struct TLSConfig {
  // Accept any server certificate (--insecure).
  bool InsecureSkipVerify = false;
  // PEM roots; empty means the system roots (or GRPC_DEFAULT_SSL_ROOTS_FILE_PATH).
  std::string RootCAs;
};

struct Config {
  std::shared_ptr<sdk::Credentials> Credentials;
  // 0 means 20 s; negative: dials neither block nor time out.
  std::chrono::nanoseconds DialContextTimeout{0};
  std::optional<sdk::TLSConfig> TLSConfig;
  // "host:port"; empty means kDefaultEndpoint.
  std::string Endpoint;
  bool Plaintext = false;
};

// One entry of the endpoint list.
struct ApiEndpoint {
  std::string id;
  std::string address;
};

// A service id that the endpoint list does not name.
class ServiceIsNotAvailableError : public fendral::errors::ErrorValue {
 public:
  ServiceIsNotAvailableError(std::string service_id, std::string api_endpoint, std::vector<std::string> available)
      : ServiceID(std::move(service_id)), APIEndpoint(std::move(api_endpoint)), available_(std::move(available)) {}
  std::string Text() const override;
  const std::string ServiceID;
  const std::string APIEndpoint;

 private:
  std::vector<std::string> available_;
};

class SDK;

// A deferred name-to-id lookup that Resolve runs.
class Resolver {
 public:
  virtual ~Resolver() = default;
  virtual fendral::errors::Error Err() const = 0;
  virtual std::string ID() const = 0;
  virtual fendral::errors::Error Run(const pkg::context::Context& ctx, SDK& sdk,
                                     const grpcclient::CallOptions& opts) = 0;
  // What the resolver refuses of what it was given without looking anything
  // up (a name that is not text, a pkg::genutil::InvalidUTF8Error), asked of
  // every resolver of a Resolve before any runs; Run refuses it too. The
  // resolvers of a given text have it from sdkresolvers::BaseResolver.
  virtual fendral::errors::Error Refusal() const = 0;
};

// Shared by every task of a run; all operations are thread-safe.
class SDK : public Authenticator {
 public:
  // "credentials required" without credentials; "unsupported credentials
  // type %T" for a kind that is neither exchangeable nor non-exchangeable.
  static fendral::errors::Result<std::shared_ptr<SDK>> Build(const pkg::context::Context& ctx, Config conf,
                                                             std::vector<grpcclient::DialOption> extra = {});
  // As Build, with a dialer of the caller's (tests count dials with it).
  static fendral::errors::Result<std::shared_ptr<SDK>> BuildWithDialer(Config conf,
                                                                       std::vector<grpcclient::DialOption> extra,
                                                                       grpcclient::Dialer dialer);

  // The connection getter of one service id; cheap, all work happens when
  // called. Valid while this SDK lives.
  grpcclient::ConnGetter GetConn(const std::string& service_id);

  // A generated service client or client group on the connection getter of
  // its endpoint id (its kServiceId).
  template <class Client>
  Client ServiceClient() {
    return Client(GetConn(std::string(Client::kServiceId)));
  }

  // The service accessors: each call builds a new client group (or client)
  // on the connection getter of its endpoint id, and nothing else. A caller
  // includes the group's header (sdk/gen/...) and the header of the client
  // that it calls; the nested groups are in sdk/nested_groups.h.
  gen::apiendpoint::APIEndpoint ApiEndpoint();
  gen::apploadbalancer::LoadBalancer ApplicationLoadBalancer();
  gen::audittrails::AuditTrails AuditTrails();
  gen::backup::Backup Backup();
  gen::billing::Billing Billing();
  gen::cdn::CDN CDN();
  gen::capsentry::Capsentry Capsentry();
  gen::certificatemanager::CertificateManager Certificates();
  gen::certificatemanagerdata::CertificateManagerData CertificatesData();
  gen::compute::Compute Compute();
  gen::containerregistry::ContainerRegistry ContainerRegistry();
  gen::dns::DNS DNS();
  gen::zedoradeduve::ZedoRadeduve ZedoRadeduve();
  gen::dataproc::Dataproc Dataproc();
  ::zarvok::cloud::organizationmanager::v1::GroupMappingServiceClient GroupMappingServiceClient();
  gen::iam::IAM IAM();
  gen::compute::instancegroup::InstanceGroup InstanceGroup();
  gen::kms::KMS KMS();
  gen::kmsasymmetricencryptionkey::KMSAsymmetricEncryption KMSAsymmetricEncryption();
  gen::kmsasymmetricencryptioncrypto::KMSAsymmetricEncryptionCrypto KMSAsymmetricEncryptionCrypto();
  gen::kmsasymmetricsignaturekey::KMSAsymmetricSignature KMSAsymmetricSignature();
  gen::kmsasymmetricsignaturecrypto::KMSAsymmetricSignatureCrypto KMSAsymmetricSignatureCrypto();
  gen::kmscrypto::KMSCrypto KMSCrypto();
  gen::kubernetes::Kubernetes Kubernetes();
  gen::loadbalancer::LoadBalancer LoadBalancer();
  gen::loadbalanceralpha::LoadBalancerAlpha LoadBalancerAlpha();
  gen::loadtesting::Loadtesting Loadtesting();
  gen::loadtesting::agentapi::LoadtestingAgentAPI LoadtestingAgent();
  gen::logingestion::LogIngestion LogIngestion();
  gen::logreading::LogReading LogReading();
  gen::logging::Logging Logging();
  gen::logs::Logs Logs();
  gen::monitoring::Monitoring Monitoring();
  ::zarvok::cloud::organizationmanager::v1::OsLoginServiceClient OSLoginServiceClient();
  ::zarvok::cloud::operation::OperationServiceClient Operation();
  gen::organizationmanager::OrganizationManager OrganizationManager();
  gen::organizationmanager::oslogin::OrganizationManagerOSLogin OrganizationManagerOSLogin();
  gen::organizationmanager::saml::OrganizationManagerSAML OrganizationManagerSAML();
  gen::resourcemanager::ResourceManager ResourceManager();
  gen::iam::saml::SAML SAML();
  gen::safebinpayload::SafebinPayload SafebinPayload();
  gen::safebinsecret::SafebinSecret SafebinSecret();
  gen::storageapi::StorageAPI StorageAPI();
  ::zarvok::cloud::organizationmanager::v1::UserSshKeyServiceClient UserSSHKeyServiceClient();
  gen::clouddesktop::CloudDesktop VDI();
  gen::vpc::VPC VPC();
  gen::velora::Velora Velora();
  gen::webwarden::Webwarden Webwarden();
  gen::zvdb::ZVDB ZVDB();
  ::sdk::AI AI();
  ::sdk::IoT IoT();
  ::sdk::MDB MDB();
  ::sdk::Marketplace Marketplace();
  ::sdk::Serverless Serverless();

  std::optional<::sdk::ApiEndpoint> Endpoint(const std::string& service_id) const;
  std::vector<std::string> KnownServices() const;
  fendral::errors::Error InitErr() const;
  fendral::errors::Error CheckEndpointConnection(const pkg::context::Context& ctx, const std::string& service_id);
  fendral::errors::Error Shutdown(const pkg::context::Context& ctx);
  // Runs every resolver in a task of its own; the errors gathered. Every
  // resolver's Refusal comes first: where one refuses, none runs and the
  // refusals are the error, so that no name of a call is looked up beside
  // one that cannot be.
  fendral::errors::Error Resolve(const pkg::context::Context& ctx, const std::vector<Resolver*>& resolvers);

  // Every token these give is a secret of the run; an empty one is refused
  // as "<TokenSource()> gave an empty IAM token", a service account's as
  // "the IAM token service gave an empty IAM token".
  fendral::errors::Result<CreateIamTokenResponse> CreateIAMToken(const pkg::context::Context& ctx) override;
  std::string TokenSource() const override;
  fendral::errors::Result<CreateIamTokenResponse> CreateIAMTokenForServiceAccount(
      const pkg::context::Context& ctx, const std::string& service_account_id) override;

  const Config& conf() const { return conf_; }

 private:
  SDK() = default;
  fendral::errors::Error InitConns(const pkg::context::Context& ctx);
  bool InitDone() const;

  Config conf_;
  std::unique_ptr<IamTokenMiddleware> middleware_;
  std::unique_ptr<grpcclient::ConnContext> cc_;
  mutable std::mutex endpoints_mu_;
  bool init_done_ = false;
  std::map<std::string, ::sdk::ApiEndpoint> ep_;
  mutable std::mutex mu_err_;
  fendral::errors::Error init_err_;
  singleflight::Call<fendral::errors::Error> init_call_;
};

}  // namespace sdk
