#include "conversion.hpp"

// Arguments are deliberately ignored: the converter always works on its two
// fixed files.
int main() { return run_conversion(); }
