#include "programs/convert_command.hpp"
#include "host/host_file.hpp"

int main(int argc, char** argv) { return run_convert_command(host::arguments(argc, argv)); }
