// The billing service group: the clients of billing accounts, budgets,
// customers, services and SKUs on the connection getter of the "billing"
// endpoint.
//
//   auto budgets = sdk->Billing().Budget().BudgetIterator(ctx, request).TakeAll();
#pragma once

#include <utility>

#include "sdk/pkg/grpcclient/call.h"
#include "zarvok/cloud/billing/v1/billing_account_service.oru.pb.h"
#include "zarvok/cloud/billing/v1/budget_service.oru.pb.h"
#include "zarvok/cloud/billing/v1/customer_service.oru.pb.h"
#include "zarvok/cloud/billing/v1/service_service.oru.pb.h"
#include "zarvok/cloud/billing/v1/sku_service.oru.pb.h"

namespace sdk::gen::billing {

namespace v1 = zarvok::cloud::billing::v1;

class Billing {
 public:
  explicit Billing(grpcclient::ConnGetter get_conn) : get_conn_(std::move(get_conn)) {}
  v1::BillingAccountServiceClient BillingAccount() const { return v1::BillingAccountServiceClient(get_conn_); }
  v1::BudgetServiceClient Budget() const { return v1::BudgetServiceClient(get_conn_); }
  v1::CustomerServiceClient Customer() const { return v1::CustomerServiceClient(get_conn_); }
  v1::ServiceServiceClient Service() const { return v1::ServiceServiceClient(get_conn_); }
  v1::SkuServiceClient Sku() const { return v1::SkuServiceClient(get_conn_); }

 private:
  grpcclient::ConnGetter get_conn_;
};

}  // namespace sdk::gen::billing
