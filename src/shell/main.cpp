/*
 * Hands the command line to run_engine, whose result becomes the exit status.
 */
#include "shell/engine.h"

int main(int argc, char* argv[]) { return Tavrek::run_engine(argc, argv); }
