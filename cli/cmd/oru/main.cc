#include "cli/cmd/oru/run.h"

int main(int argc, char** argv) {
  auto env = cli::cmd::oru::RealParams(argc, argv);
  return cli::cmd::oru::MainRetCode(env);
}
