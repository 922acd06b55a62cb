#include "app/driver.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv) {
  // A library exception must not abort the process: report it and fail.
  try {
    return lod::run_building_lod(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "Error: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "Error: unknown exception\n";
  }
  return 1;
}
