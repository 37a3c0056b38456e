#include <iostream>

#include "table/table_check.hpp"

int main(int argc, char** argv) { return run_check(argc, argv, std::cout, std::cerr, true); }
