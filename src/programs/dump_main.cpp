#include <iostream>

#include "dump/value_dump.hpp"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);  // a dump is megabytes of text
  return run_dump(argc, argv, std::cout, std::cerr);
}
