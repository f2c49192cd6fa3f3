#include "cli/pkg/public/apploadbalancer/alb.h"
namespace cli::public_::apploadbalancer {
framework::Command LoadBalancerCommand() { return framework::Command{.use = "load-balancer"}; }
}
