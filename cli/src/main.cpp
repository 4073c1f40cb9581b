/*
 * Passes the arguments after the program name to runMain and exits with its result.
 */
#include <iostream>
#include <string>
#include <vector>

#include "command.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return kirav::cli::runMain(args, std::cout, std::cerr);
}
