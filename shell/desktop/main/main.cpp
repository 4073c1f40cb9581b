/*
 * Hands the arguments to the shell and returns its exit status.
 */
#include "kirav/shell/desktop.hpp"

int main(int argc, char** argv) { return kirav::shell::run(argc, argv); }
