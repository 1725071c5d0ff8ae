// The settings store parser: an input is the installation's defaults file,
// read through the calls the program makes at start-up.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/common/input_file.hpp"
#include "platform/base/files.hpp"
#include "platform/system/registry.hpp"

using namespace lirko;
using namespace lirko::platform;

namespace {

std::string defaults_file;

void Query(HKEY key, const char* name) {
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExA(key, name, &type, nullptr, &size) != ERROR_SUCCESS) return;
  std::string bytes(size, '\0');
  RegQueryValueExA(key, name, &type, reinterpret_cast<BYTE*>(bytes.data()), &size);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The user's store stays missing; only the defaults file is read.
  setenv("LIRKO_REGISTRY_DIR", (fuzz::Work_folder() + "/user").c_str(), 1);
  defaults_file = fuzz::Work_folder() + "/registry-defaults.txt";
  setenv("LIRKO_REGISTRY_DEFAULTS", defaults_file.c_str(), 1);
  Set_problem_reporter([](std::string_view) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // To become the store parser's bytes seam once it takes bytes.
  fuzz::Input_file("registry-defaults.txt", data, size);
  HKEY key = 0;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Brevald\\Lirko", 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return 0;
  }
  for (const char* name : {"Exedir", "Freq", "Skin", "Blob"}) Query(key, name);
  RegCloseKey(key);
  return 0;
}
