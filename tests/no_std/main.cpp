// Runs the no_std crate's check, linked from its static library.
#include <cstdio>

extern "C" int varlo_no_std_check();

int main() {
  int failed = varlo_no_std_check();
  if (failed != 0) {
    std::printf("varlo_no_std_check: check %d failed\n", failed);
    return 1;
  }
  return 0;
}
