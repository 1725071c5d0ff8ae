#include "dialogs/settings.hpp"

#include <array>
#include <chrono>
#include <limits>
#include <thread>

#include "platform/base/files.hpp"
#include "platform/system/registry.hpp"
#include "support/debug_switches.hpp"
#include "support/log.hpp"
#include "support/error_report.hpp"

namespace lirko::settings {
namespace {

using namespace platform;

// Written with doubled separators, as the program has always passed it; the store
// reads empty components as nothing.
constexpr const char* key_path = R"(SOFTWARE\\Brevald\\Lirko)";
constexpr int tries = 3;
constexpr int wait_between_tries_ms = 100;
constexpr DWORD text_buffer_size = 4096;

void Real_wait(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

std::function<void(int)> wait = Real_wait;
std::function<void(std::string_view)> teller;

// Gives what the store has to tell the user to the teller, once there is one.
void Pass_on_notice() {
  if (!teller) return;
  const std::string notice = Take_store_notice();
  if (notice.empty()) return;
  const DWORD last_error = GetLastError();
  teller(notice);
  SetLastError(last_error);  // for the caller's report of its own failure
}

std::string Quoted(std::string_view name) { return "'" + std::string(name) + "'"; }

// Closes the key it was given when the operation ends, whichever way it ends.
class Key_closer {
 public:
  explicit Key_closer(const HKEY& key) : key_(key) {}
  Key_closer(const Key_closer&) = delete;
  Key_closer& operator=(const Key_closer&) = delete;
  ~Key_closer() {
    if (key_ != 0) RegCloseKey(key_);
  }

 private:
  const HKEY& key_;
};

// Opens the key for reading: three tries, each failure followed by the wait.
// Returns the last result; the key when it is ERROR_SUCCESS.
LONG Open_for_reading(HKEY& key) {
  LONG result = ERROR_SUCCESS;
  for (int i = 0; i < tries; ++i) {
    result = RegOpenKeyExA(HKEY_LOCAL_MACHINE, key_path, 0, KEY_ALL_ACCESS, &key);
    if (result == ERROR_SUCCESS) break;
    wait(wait_between_tries_ms);
  }
  if (result != ERROR_SUCCESS) SetLastError(static_cast<DWORD>(result));  // the wait may have changed it
  Pass_on_notice();
  return result;
}

LONG Open_for_writing(HKEY& key) {
  const LONG result =
      RegCreateKeyExA(HKEY_LOCAL_MACHINE, key_path, REG_OPTION_NON_VOLATILE, KEY_WRITE, &key, nullptr);
  Pass_on_notice();
  return result;
}

std::int32_t Read_integer(HKEY key, std::string_view name) {
  DWORD type = REG_NONE;
  std::array<BYTE, 4> data{};
  DWORD size = data.size();
  const LONG result = RegQueryValueExA(key, std::string(name).c_str(), &type, data.data(), &size);
  // A longer value of another type (a text "44100") is of the wrong type, not missing.
  const bool wrong_type = (result == ERROR_SUCCESS || result == ERROR_MORE_DATA) && type != REG_DWORD;
  if (result != ERROR_SUCCESS && !wrong_type) {
    error_report::Log_windows_error("Registre_pkg.Read_int: RegQueryValueEx " + Quoted(name));
    throw SETTINGS_ERROR();
  }
  if (wrong_type) {
    log::Put("Registre_pkg.Read_int: valeur pas du bon type pour " + Quoted(name));
    log::New_Line();  // the report is a line of its own
    throw SETTINGS_ERROR();
  }
  return static_cast<std::int32_t>(data[0] | data[1] << 8 | data[2] << 16 | static_cast<DWORD>(data[3]) << 24);
}

std::string Read_text(HKEY key, std::string_view name) {
  DWORD type = REG_NONE;
  std::array<char, text_buffer_size> data{};
  DWORD size = data.size();
  const LONG result =
      RegQueryValueExA(key, std::string(name).c_str(), &type, reinterpret_cast<BYTE*>(data.data()), &size);
  if (result != ERROR_SUCCESS) {
    error_report::Log_windows_error("Registre_pkg.Read_str: RegQueryValueEx resu=" + log::Image(result) +
                                    " pour " + Quoted(name));
    return "";
  }
  if (type != REG_SZ) {
    log::Put("Registre_pkg.Read_str: valeur pas du bon type pour " + Quoted(name));
    log::New_Line();  // the report is a line of its own
    return "";
  }
  // The text without its NUL; an empty value stored without one reads as empty.
  return std::string(data.data(), size > 0 ? size - 1 : 0);
}

void Write_integer(HKEY key, std::string_view name, std::int32_t value) {
  const auto bits = static_cast<DWORD>(value);
  const std::array<BYTE, 4> data{static_cast<BYTE>(bits), static_cast<BYTE>(bits >> 8),
                                 static_cast<BYTE>(bits >> 16), static_cast<BYTE>(bits >> 24)};
  const LONG result = RegSetValueExA(key, std::string(name).c_str(), REG_DWORD, data.data(), data.size());
  Pass_on_notice();
  if (result != ERROR_SUCCESS) {
    error_report::Log_windows_error("Registre_pkg.Write_int: RegSetValueEx " + Quoted(name) + ":" +
                                    Quoted(log::Image(value)));
    throw SETTINGS_ERROR();
  }
}

void Write_text(HKEY key, std::string_view name, std::string_view text) {
  const std::string data(text);  // c_str() brings the terminating NUL
  const LONG result = RegSetValueExA(key, std::string(name).c_str(), REG_SZ,
                                     reinterpret_cast<const BYTE*>(data.c_str()),
                                     static_cast<DWORD>(data.size() + 1));
  Pass_on_notice();
  if (result != ERROR_SUCCESS) {
    error_report::Log_windows_error("Registre_pkg.Write_str: RegSetValueEx " + Quoted(name) + ":" +
                                    Quoted(text));
    throw SETTINGS_ERROR();
  }
}

// The registry holds any 32-bit number; a device number is 0 or more, and a
// negative one fails its range check as any other would.
std::int32_t Device_number(std::int32_t value) {
  return static_cast<std::int32_t>(checked::In_range(value, 0, std::numeric_limits<std::int32_t>::max()));
}

// A trace line of the "config" category: each item followed by a tab.
void Trace_device(std::string_view label, std::int32_t number, std::string_view name) {
  log::Put(label);
  log::Put_integer(number);
  log::Put(name);
  log::New_Line();
}

}  // namespace

bool Read_device_settings(Device_settings& config) {
  HKEY key = 0;
  const Key_closer closer(key);
  if (Open_for_reading(key) != ERROR_SUCCESS) {
    error_report::Log_windows_error("Registre_pkg.Read_config: RegOpenKeyEx");
    return false;
  }
  const bool tracing = debug_switches::Is_On("config");
  try {
    if (tracing) {
      log::Separator();
      log::Put("Read_config:");
      log::New_Line();
    }
    config.microphone_number = Device_number(Read_integer(key, "MicroNum"));
    config.microphone_name = Read_text(key, "MicroStr");
    if (tracing) Trace_device("Microphone:", config.microphone_number, config.microphone_name);
    config.sampling_frequency = Read_integer(key, "Freq");
    if (tracing) {
      log::Put("Fs:");
      log::Put_integer(config.sampling_frequency);
      log::New_Line();
    }
    config.midi_out_number = Device_number(Read_integer(key, "MidiNum"));
    config.midi_out_name = Read_text(key, "MidiStr");
    if (tracing) {
      Trace_device("Midi:", config.midi_out_number, config.midi_out_name);
      log::Separator();
    }
  } catch (const SETTINGS_ERROR&) {
    if (tracing) {
      log::Timed_Line("Config invalide");
      log::Separator();
    }
    return false;
  }
  return true;
}

void Store_device_settings(const Device_settings& config) {
  HKEY key = 0;
  const Key_closer closer(key);
  if (Open_for_writing(key) != ERROR_SUCCESS) {
    error_report::Log_windows_error("Registre_pkg.Store_config: RegCreateKeyEx");
  }
  Write_integer(key, "MicroNum", config.microphone_number);
  Write_text(key, "MicroStr", config.microphone_name);
  Write_integer(key, "MidiNum", config.midi_out_number);
  Write_text(key, "MidiStr", config.midi_out_name);
  Write_integer(key, "Freq", config.sampling_frequency);
  if (debug_switches::Is_On("config")) {
    log::Separator();
    Trace_device("Microphone:", config.microphone_number, config.microphone_name);
    Trace_device("Midi:", config.midi_out_number, config.midi_out_name);
    log::Put("Store_config: OK");
    log::New_Line();
    log::Separator();
  }
}

std::string Get_String(std::string_view name) {
  HKEY key = 0;
  const Key_closer closer(key);
  const LONG result = Open_for_reading(key);
  if (result != ERROR_SUCCESS) {
    error_report::Log_windows_error("Registre_pkg.Get_String: RegOpenKeyEx resu=" + log::Image(result) +
                                    " pour " + Quoted(name));
    return "";
  }
  return Read_text(key, name);
}

bool Set_String(std::string_view name, std::string_view text) {
  HKEY key = 0;
  const Key_closer closer(key);
  if (Open_for_writing(key) != ERROR_SUCCESS) {
    error_report::Log_windows_error("Registre_pkg.Set_String: RegCreateKeyEx " + Quoted(name) + ":" +
                                    Quoted(text));
    return false;
  }
  Write_text(key, name, text);
  return !Store_kept_in_memory();
}

namespace {

// A REG_DWORD switch: 1 is on; never stored, or unreadable, counts as off and logs nothing.
bool Switch_on(const char* name) {
  HKEY key = 0;
  const Key_closer closer(key);
  if (Open_for_reading(key) != ERROR_SUCCESS) return false;
  DWORD type = REG_NONE;
  std::array<BYTE, 4> data{};
  DWORD size = data.size();
  return RegQueryValueExA(key, name, &type, data.data(), &size) == ERROR_SUCCESS && type == REG_DWORD &&
         data[0] == 1;
}

// False when it could not be stored (logged) or is kept for this run only.
bool Store_switch(const char* name, bool on, std::string_view where) {
  HKEY key = 0;
  const Key_closer closer(key);
  if (Open_for_writing(key) != ERROR_SUCCESS) {
    error_report::Log_windows_error(std::string(where) + ": RegCreateKeyEx");
    return false;
  }
  try {
    Write_integer(key, name, on ? 1 : 0);
  } catch (const SETTINGS_ERROR&) {
    return false;  // logged
  }
  return !Store_kept_in_memory();
}

}  // namespace

bool Volume_notice_hidden() { return Switch_on("NoVolumeNotice"); }
// A failure is only logged: the notice simply comes again next time.
bool Hide_volume_notice() { return Store_switch("NoVolumeNotice", true, "Registre_pkg.Hide_volume_notice"); }

bool Classic_analysis() { return Switch_on("ClassicAnalysis"); }
bool Store_classic_analysis(bool classic) {
  return Store_switch("ClassicAnalysis", classic, "Registre_pkg.Store_classic_analysis");
}

bool Scientific_octaves() { return Switch_on("ScientificOctaves"); }
bool Store_scientific_octaves(bool scientific) {
  return Store_switch("ScientificOctaves", scientific, "Registre_pkg.Store_scientific_octaves");
}

std::string Get_install_folder() { return Get_String("Exedir"); }
std::string Get_Skin() { return Get_String("Skin"); }
std::string Get_save_folder() { return Get_String("SaveDir"); }
std::string Get_midi_folder() { return Get_String("MidiDir"); }
bool Set_Skin(std::string_view text) { return Set_String("Skin", text); }
void Set_save_folder(std::string_view text) { Set_String("SaveDir", text); }
void Set_midi_folder(std::string_view text) { Set_String("MidiDir", text); }

void Set_notice_teller(std::function<void(std::string_view notice)> new_teller) {
  teller = std::move(new_teller);
}

void Set_wait(std::function<void(int milliseconds)> new_wait) {
  wait = new_wait ? std::move(new_wait) : Real_wait;
}

}  // namespace lirko::settings
