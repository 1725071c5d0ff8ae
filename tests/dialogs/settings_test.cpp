/*
 * Tests the stored settings: device settings, skin and folder texts, read and written through the
 * platform registry layer, whose store lives in a folder inside each test's temp dir. The fixture
 * records retry waits instead of sleeping and opens the log so that errors can be checked.
 * Trace_device_settings turns on the config trace through debug.txt. Put_number and Put_text write
 * raw values into the store before the code under test reads them. Log_text closes the log before
 * reading it, so a test calls it only after the logging it checks.
 */
#include "dialogs/settings.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/system/registry.hpp"
#include "support/debug_switches.hpp"
#include "support/log.hpp"
#include "tests/common/settings_store.hpp"
#include "tests/common/temp_dir.hpp"

namespace lirko::settings {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

class Registry_config_test : public testing::Temp_dir_test {
 protected:
  void SetUp() override {
    Temp_dir_test::SetUp();
    ::setenv("LIRKO_REGISTRY_DIR", Path("config").c_str(), 1);
    // The hook records each retry delay in ms instead of waiting, so the tests can compare the
    // waits with what the read needs.
    Set_wait([this](int ms) { waits_.push_back(ms); });
    log::Open();  // trace items are written only to an open log
  }
  void TearDown() override {
    // The hook is cleared before the fixture is destroyed, because the lambda captures this.
    Set_wait(nullptr);
    // The switch file is removed and the switches are read again, so the config trace does not
    // carry into the next test.
    std::filesystem::remove(dir_ / "debug.txt");
    debug_switches::Read_Switches();
    ::unsetenv("LIRKO_REGISTRY_DIR");
    Temp_dir_test::TearDown();
  }
  void Trace_device_settings() {
    // A line "config" in debug.txt turns on the config trace, which logs what Read_device_settings
    // reads and the "Config invalide" line.
    Write_file("debug.txt", "config\n");
    debug_switches::Read_Switches();
  }
  // Writes values straight into the store, as an earlier run or the installation would.
  void Put_number(const char* name, platform::DWORD value) {
    platform::HKEY key = 0;
    // ASSERT_EQ in a void helper returns only from the helper, so a failed write marks the test
    // failed but the test goes on. The length 4 is the size of the DWORD.
    ASSERT_EQ(platform::RegCreateKeyExA(platform::HKEY_LOCAL_MACHINE, "SOFTWARE\\Brevald\\Lirko", 0,
                                        platform::KEY_WRITE, &key, nullptr),
              0);
    ASSERT_EQ(platform::RegSetValueExA(key, name, platform::REG_DWORD,
                                       reinterpret_cast<const platform::BYTE*>(&value), 4),
              0);
  }
  void Put_text(const char* name, const std::string& text) {
    platform::HKEY key = 0;
    ASSERT_EQ(platform::RegCreateKeyExA(platform::HKEY_LOCAL_MACHINE, "SOFTWARE\\Brevald\\Lirko", 0,
                                        platform::KEY_WRITE, &key, nullptr),
              0);
    // The size counts the terminating null of the text.
    ASSERT_EQ(platform::RegSetValueExA(key, name, platform::REG_SZ,
                                       reinterpret_cast<const platform::BYTE*>(text.c_str()),
                                       static_cast<platform::DWORD>(text.size() + 1)),
              0);
  }
  std::string Log_text() {
    log::Close();
    return Read_file("log.txt");
  }
  std::vector<int> waits_;
};

// With no store at all, the read tries three times with a 100 ms wait each time and then fails.
// The config read and the skin read each log error code 2 from RegOpenKeyEx.
TEST_F(Registry_config_test, A_first_run_tries_three_times_and_reads_nothing) {
  Device_settings config;
  EXPECT_FALSE(Read_device_settings(config));
  EXPECT_EQ(waits_, (std::vector<int>{100, 100, 100}));
  EXPECT_EQ(Get_Skin(), "");
  const std::string log = Log_text();
  EXPECT_THAT(log, HasSubstr("\tWindows error: code= 2 in Registre_pkg.Read_config: RegOpenKeyEx\n\r"));
  EXPECT_THAT(
      log,
      HasSubstr("\tWindows error: code= 2 in Registre_pkg.Get_String: RegOpenKeyEx resu= 2 pour 'Skin'\n\r"));
}

TEST_F(Registry_config_test, A_missing_frequency_keeps_the_microphone_and_fails) {
  Trace_device_settings();
  Put_number("MicroNum", 3);
  Put_text("MicroStr", "USB Mic");
  Put_number("MidiNum", 1);
  Device_settings config;
  // Freq is missing, so the read stops after the microphone fields. They are already copied into
  // config, midi_out_number keeps its default 0, and no retry happens because the key exists.
  EXPECT_FALSE(Read_device_settings(config));
  EXPECT_TRUE(waits_.empty());
  EXPECT_EQ(config.microphone_number, 3);
  EXPECT_EQ(config.microphone_name, "USB Mic");
  EXPECT_EQ(config.midi_out_number, 0) << "the read stops at Freq";
  const std::string log = Log_text();
  EXPECT_THAT(log, HasSubstr("Read_config:\t\nMicrophone:\t 3\tUSB Mic\t\n"));
  EXPECT_THAT(log, HasSubstr("Registre_pkg.Read_int: RegQueryValueEx 'Freq'"));
  EXPECT_THAT(log, HasSubstr("\tConfig invalide\n"));
}

TEST_F(Registry_config_test, A_frequency_stored_as_text_is_of_the_wrong_type) {
  // Freq holds REG_SZ text, which Read_int rejects as the wrong type. Without the config trace the
  // error is still logged, but "Config invalide" is not.
  Put_number("MicroNum", 0);
  Put_text("MicroStr", "Mic");
  Put_text("Freq", "44100");
  Device_settings config;
  EXPECT_FALSE(Read_device_settings(config));
  const std::string log = Log_text();
  EXPECT_THAT(log, HasSubstr("\nRegistre_pkg.Read_int: valeur pas du bon type pour 'Freq'\t\n"));
  EXPECT_THAT(log, Not(HasSubstr("Config invalide"))) << "traced only with the config switch";
}

TEST_F(Registry_config_test, A_negative_device_number_fails_its_range_check) {
  struct Case {
    std::int32_t microphone_number;
    std::int32_t midi_out_number;
  };
  // -2147483647 - 1 is the smallest int32, written this way so that the expression stays an int.
  for (const Case& c : {Case{-1, 0}, Case{2, -2147483647 - 1}}) {
    Store_device_settings(Device_settings{c.microphone_number, "Mic", c.midi_out_number, "Synth", 44100});
    // The 7s show which fields the read changed. A valid microphone number is taken before the
    // negative MIDI number throws. A negative microphone number throws before anything is taken.
    Device_settings config{7, "", 7, "", 0};
    EXPECT_THROW(Read_device_settings(config), common_types::CONSTRAINT_ERROR);
    EXPECT_EQ(config.microphone_number, c.microphone_number < 0 ? 7 : c.microphone_number)
        << "a negative number is not taken";
    EXPECT_EQ(config.midi_out_number, 7);
  }
}

TEST_F(Registry_config_test, Stored_values_read_back_the_same) {
  const Device_settings stored{2, "Built-in Microphone", 1, "FluidSynth", 22050};
  Store_device_settings(stored);
  Device_settings read;
  ASSERT_TRUE(Read_device_settings(read));
  EXPECT_EQ(read.microphone_number, 2);
  EXPECT_EQ(read.microphone_name, "Built-in Microphone");
  EXPECT_EQ(read.midi_out_number, 1);
  EXPECT_EQ(read.midi_out_name, "FluidSynth");
  EXPECT_EQ(read.sampling_frequency, 22050);

  // Skin and save folder go into the same key as the device settings. MidiDir was never written,
  // so it reads as empty and logs result 2.
  Set_Skin("amber");
  Set_save_folder("/home/me/recordings");
  EXPECT_EQ(Get_Skin(), "amber");
  EXPECT_EQ(Get_save_folder(), "/home/me/recordings");
  EXPECT_EQ(Get_midi_folder(), "");
  EXPECT_THAT(Log_text(), HasSubstr("RegQueryValueEx resu= 2 pour 'MidiDir'"));
}

TEST_F(Registry_config_test, Texts_of_another_type_or_too_long_read_as_empty) {
  // A DWORD under Skin and a text of 5000 characters under MidiDir both read as empty. The long
  // text fails with result 234 from RegQueryValueEx.
  Put_number("Skin", 5);
  Put_text("MidiDir", std::string(5000, 'x'));
  EXPECT_EQ(Get_Skin(), "");
  EXPECT_EQ(Get_midi_folder(), "");
  const std::string log = Log_text();
  EXPECT_THAT(log, HasSubstr("Registre_pkg.Read_str: valeur pas du bon type pour 'Skin'"));
  EXPECT_THAT(log, HasSubstr("Registre_pkg.Read_str: RegQueryValueEx resu= 234 pour 'MidiDir'"));
}

TEST_F(Registry_config_test, A_store_too_full_for_the_key_is_logged_and_a_failed_value_write_raises) {
  std::filesystem::create_directories(Path("config"));
  // The full store leaves no room for the key. Set_Skin only logs and returns false, while
  // Store_device_settings throws SETTINGS_ERROR after its first value write also fails.
  Write_file("config/registry.txt", testing::Full_settings_store());
  EXPECT_FALSE(Set_Skin("amber"));
  EXPECT_THAT(Log_text(), HasSubstr("in Registre_pkg.Set_String: RegCreateKeyEx 'Skin':'amber'"));
  log::Reset_for_tests();
  EXPECT_THROW(Store_device_settings(Device_settings{0, "Mic", 0, "Synth", 44100}), SETTINGS_ERROR);
  const std::string log = Log_text();
  EXPECT_THAT(log, HasSubstr("in Registre_pkg.Store_config: RegCreateKeyEx"));
  EXPECT_THAT(log, HasSubstr("in Registre_pkg.Write_int: RegSetValueEx 'MicroNum':' 0'"));
}

// The store's folder is a file: the settings live for this run only, and the
// user hears of it once.
TEST_F(Registry_config_test, A_store_that_cannot_be_written_keeps_the_settings_for_this_run_and_tells_once) {
  Write_file("config", "a file where the store folder should be");
  std::vector<std::string> told;
  Set_notice_teller([&](std::string_view notice) { told.emplace_back(notice); });
  Store_device_settings(Device_settings{1, "Mic", 2, "Synth", 22050});
  // False means the value is not kept on disk, yet Get_Skin still returns it below for this run.
  EXPECT_FALSE(Set_Skin("amber")) << "not there at the next start";
  Device_settings config;
  EXPECT_TRUE(Read_device_settings(config));
  EXPECT_EQ(config.midi_out_name, "Synth");
  EXPECT_EQ(config.sampling_frequency, 22050);
  EXPECT_EQ(Get_Skin(), "amber");
  // ElementsAre with a single matcher checks that only one notice came, although both
  // Store_device_settings and Set_Skin failed to write.
  Set_notice_teller({});
  EXPECT_THAT(told,
              ::testing::ElementsAre(AllOf(HasSubstr(Path("config/registry.txt") + " cannot be written ("),
                                           HasSubstr("will not be kept"))));
}

}  // namespace
}  // namespace lirko::settings
