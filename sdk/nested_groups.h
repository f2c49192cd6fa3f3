// The SDK's nested groups: each gives one family of client groups (the AI,
// IoT, managed-database, marketplace and serverless services) a common first
// step. A nested group holds only its SDK; each accessor builds a new client
// group on the connection getter of that group's endpoint id.
//
//   auto clusters = sdk->MDB().PostgreSQL().Cluster().List(ctx, request);
#pragma once

#include "sdk/gen/ai/stt/stt.h"
#include "sdk/gen/ai/translate/translate.h"
#include "sdk/gen/ai/vision/vision.h"
#include "sdk/gen/apigateway/apigateway.h"
#include "sdk/gen/apigateway/websocket/websocket.h"
#include "sdk/gen/containers/containers.h"
#include "sdk/gen/functions/functions.h"
#include "sdk/gen/iot/broker/broker.h"
#include "sdk/gen/iot/brokerdata/brokerdata.h"
#include "sdk/gen/iot/data/data.h"
#include "sdk/gen/iot/devices/devices.h"
#include "sdk/gen/marketplace/licensemanager/licensemanager.h"
#include "sdk/gen/marketplace/metering/metering.h"
#include "sdk/gen/mdb/clickhouse/clickhouse.h"
#include "sdk/gen/mdb/elasticsearch/elasticsearch.h"
#include "sdk/gen/mdb/greenplum/greenplum.h"
#include "sdk/gen/mdb/kafka/kafka.h"
#include "sdk/gen/mdb/mongodb/mongodb.h"
#include "sdk/gen/mdb/mysql/mysql.h"
#include "sdk/gen/mdb/opensearch/opensearch.h"
#include "sdk/gen/mdb/postgresql/postgresql.h"
#include "sdk/gen/mdb/redis/redis.h"
#include "sdk/gen/mdb/sqlserver/sqlserver.h"
#include "sdk/gen/mdbproxy/mdbproxy.h"
#include "sdk/gen/triggers/triggers.h"
#include "sdk/sdk.h"

namespace sdk {

class AI {
 public:
  explicit AI(SDK* sdk) : sdk_(sdk) {}
  gen::ai::stt::STT STT() const { return sdk_->ServiceClient<gen::ai::stt::STT>(); }
  gen::ai::translate::Translate Translate() const { return sdk_->ServiceClient<gen::ai::translate::Translate>(); }
  gen::ai::vision::Vision Vision() const { return sdk_->ServiceClient<gen::ai::vision::Vision>(); }

 private:
  SDK* sdk_;
};

class IoT {
 public:
  explicit IoT(SDK* sdk) : sdk_(sdk) {}
  gen::iot::broker::Broker Broker() const { return sdk_->ServiceClient<gen::iot::broker::Broker>(); }
  gen::iot::brokerdata::BrokerData BrokerData() const {
    return sdk_->ServiceClient<gen::iot::brokerdata::BrokerData>();
  }
  gen::iot::data::Data Data() const { return sdk_->ServiceClient<gen::iot::data::Data>(); }
  gen::iot::devices::Devices Devices() const { return sdk_->ServiceClient<gen::iot::devices::Devices>(); }

 private:
  SDK* sdk_;
};

class MDB {
 public:
  explicit MDB(SDK* sdk) : sdk_(sdk) {}
  gen::mdb::clickhouse::Clickhouse Clickhouse() const {
    return sdk_->ServiceClient<gen::mdb::clickhouse::Clickhouse>();
  }
  gen::mdb::elasticsearch::ElasticSearch ElasticSearch() const {
    return sdk_->ServiceClient<gen::mdb::elasticsearch::ElasticSearch>();
  }
  gen::mdb::greenplum::Greenplum Greenplum() const { return sdk_->ServiceClient<gen::mdb::greenplum::Greenplum>(); }
  gen::mdb::kafka::Kafka Kafka() const { return sdk_->ServiceClient<gen::mdb::kafka::Kafka>(); }
  gen::mdb::mongodb::MongoDB MongoDB() const { return sdk_->ServiceClient<gen::mdb::mongodb::MongoDB>(); }
  gen::mdb::mysql::MySQL MySQL() const { return sdk_->ServiceClient<gen::mdb::mysql::MySQL>(); }
  gen::mdb::opensearch::OpenSearch OpenSearch() const {
    return sdk_->ServiceClient<gen::mdb::opensearch::OpenSearch>();
  }
  gen::mdb::postgresql::PostgreSQL PostgreSQL() const {
    return sdk_->ServiceClient<gen::mdb::postgresql::PostgreSQL>();
  }
  gen::mdb::redis::Redis Redis() const { return sdk_->ServiceClient<gen::mdb::redis::Redis>(); }
  gen::mdb::sqlserver::SQLServer SQLServer() const { return sdk_->ServiceClient<gen::mdb::sqlserver::SQLServer>(); }

 private:
  SDK* sdk_;
};

class Marketplace {
 public:
  explicit Marketplace(SDK* sdk) : sdk_(sdk) {}
  gen::marketplace::licensemanager::LicenseManager LicenseManager() const {
    return sdk_->ServiceClient<gen::marketplace::licensemanager::LicenseManager>();
  }
  gen::marketplace::metering::Metering Metering() const {
    return sdk_->ServiceClient<gen::marketplace::metering::Metering>();
  }

 private:
  SDK* sdk_;
};

class Serverless {
 public:
  explicit Serverless(SDK* sdk) : sdk_(sdk) {}
  gen::apigateway::Apigateway APIGateway() const { return sdk_->ServiceClient<gen::apigateway::Apigateway>(); }
  gen::apigateway::websocket::Websocket APIGatewayWebsocket() const {
    return sdk_->ServiceClient<gen::apigateway::websocket::Websocket>();
  }
  gen::containers::Container Containers() const { return sdk_->ServiceClient<gen::containers::Container>(); }
  gen::functions::Function Functions() const { return sdk_->ServiceClient<gen::functions::Function>(); }
  gen::mdbproxy::Proxy MDBProxy() const { return sdk_->ServiceClient<gen::mdbproxy::Proxy>(); }
  gen::triggers::Trigger Triggers() const { return sdk_->ServiceClient<gen::triggers::Trigger>(); }

 private:
  SDK* sdk_;
};

}  // namespace sdk
