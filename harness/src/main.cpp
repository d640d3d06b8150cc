// The suite entry point. The suite's package path and registry were recorded
// during static initialisation by its harness::Suite; the harness does the
// rest, and its status is the process's.
#include "harness/suite.h"

int main(int argc, char** argv) { return harness::Main(argc, argv); }
