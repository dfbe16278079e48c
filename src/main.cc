#include "cli/entry.h"

int main(int argc, char** argv) { return vorel::cli::run_entry(argc, argv); }
