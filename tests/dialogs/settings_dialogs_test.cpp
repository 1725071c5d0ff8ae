// The parameters, options and microphone-volume dialogs, driven headlessly.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "dialogs/dialogs.hpp"
#include "dialogs/dialogs_internal.hpp"
#include "dialogs/settings.hpp"
#include "platform/base/error_texts.hpp"
#include "platform/system/shell.hpp"
#include "skin/skin_file.hpp"
#include "song/instruments.hpp"
#include "song/player.hpp"
#include "support/common_types.hpp"
#include "support/debug_switches.hpp"
#include "tests/dialogs/dialogs_fixture.hpp"
#include "voice/pitch_analysis.hpp"

namespace lirko::dialogs {
namespace {

using namespace platform;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using Strings = std::vector<std::string>;

// The three 16-bit mono formats; with all three the frequency list shows 44100, 22050 and 11025,
// highest first.
constexpr DWORD all_rates = WAVE_FORMAT_4M16 | WAVE_FORMAT_2M16 | WAVE_FORMAT_1M16;
constexpr DWORD eight_bit_only = 0x1 | 0x2;  // 11025 Hz mono and stereo, 8 bits

// One fake wave-in device: the capabilities query fills in its name and formats and then returns
// answer, so a device with an error answer such as MMSYSERR_BADDEVICEID still has its fields
// filled but is left out of the lists.
struct Fake_wave {
  std::string name;
  DWORD formats;
  MMRESULT answer = MMSYSERR_NOERROR;
};
// One fake MIDI output; the tests show a device left out when its technology is MOD_MIDIPORT or
// when it is a synth with zero voices.
struct Fake_midi {
  std::string name;
  WORD technology;
  WORD voices;
};

template <typename Caps>
void Put_name(Caps& caps, const std::string& name) {
  // Copies at most the array size minus one, so this copy never writes the last byte of szPname; a
  // longer name is cut short.
  std::strncpy(caps.szPname, name.c_str(), sizeof caps.szPname - 1);
}

// Gives the entries, selection, text and enabled state of the child control with this id; the
// result of Describe_control is dereferenced directly, so it is used only for ids the box holds.
Control_state Control(HWND box, int id) { return *Describe_control(GetDlgItem(box, id)); }

// Each test starts with automatic volume off and no melody replacement (program 0). Each ends with
// the device services emptied and the debug switches cleared, so no fake devices or switches carry
// over into the next test.
class Settings_dialogs : public Dialogs_test {
 protected:
  void SetUp() override {
    Dialogs_test::SetUp();
    pitch_analysis::Set_Automatic_volume(false);
    player::Set_Melody_Instrument(false, 0);
  }
  void TearDown() override {
    Set_device_services({});
    debug_switches::Read_switches_from("");
    Dialogs_test::TearDown();
  }
  // The devices the dialogs see; `failing_query` (counted from 1 over every
  // wave-in capabilities query) answers an error.
  void Devices(std::vector<Fake_wave> wave, std::vector<Fake_midi> midi, int failing_query = 0) {
    // The counter restarts at each call, so failing_query counts from the first query made after
    // it; with failing_query 0 no query fails, because the counter is at least 1 once incremented.
    wave_queries_ = 0;
    // The four callables are the wave-in count, wave-in capabilities, MIDI-out count and MIDI-out
    // capabilities; the lists are captured by value so the callables keep their own copies after
    // Devices returns, while the counter is reached through the captured this.
    Set_device_services(Device_services{[wave] { return static_cast<UINT>(wave.size()); },
                                        [this, wave, failing_query](UINT id, WAVEINCAPSA& caps) -> MMRESULT {
                                          // The counter is bumped before anything else, so the
                                          // failing query returns MMSYSERR_NODRIVER with caps left
                                          // as the caller passed them, whichever device it asks
                                          // about.
                                          if (++wave_queries_ == failing_query) return MMSYSERR_NODRIVER;
                                          // at() throws std::out_of_range for an id past the list
                                          // instead of reading outside it.
                                          Put_name(caps, wave.at(id).name);
                                          caps.dwFormats = wave.at(id).formats;
                                          return wave.at(id).answer;
                                        },
                                        [midi] { return static_cast<UINT>(midi.size()); },
                                        [midi](UINT id, MIDIOUTCAPSA& caps) -> MMRESULT {
                                          Put_name(caps, midi.at(id).name);
                                          caps.wTechnology = midi.at(id).technology;
                                          caps.wVoices = midi.at(id).voices;
                                          return MMSYSERR_NOERROR;
                                        }});
  }
  // Shared between the fixture and the wave-in capabilities callable; with one microphone, query 1
  // is the scan and query 4 the one made on OK, as the failure test below lists.
  int wave_queries_ = 0;
};

// A single software synth with 256 voices, for tests that need exactly one usable MIDI device and
// look only at the microphones.
const std::vector<Fake_midi> one_synth = {{"Synth", MOD_SWSYNTH, 256}};

// --- Parameters --------------------------------------------------------------

TEST(Parameters_template, Lists_are_as_tall_as_their_devices_and_no_midi_device_shows_a_text) {
  // Three microphones and two MIDI devices; each combo box is 18 units tall per device, so the
  // microphone list gets 3 x 18 = 54 and the MIDI list 2 x 18 = 36, while the other items keep
  // fixed places.
  const Device_lists with_midi{{2, 1, 0}, {3, 0}};
  EXPECT_EQ(Items_of(Model_of(*Parameters_template(with_midi))),
            (std::vector<Item>{
                {ATOM_BUTTON, 73, 80, 71, 16, 1, u"OK"},
                {ATOM_STATIC, 12, 15, 43, 12, 200, u"Microphone"},
                {ATOM_COMBOBOX, 67, 15, 135, 54, 300, u""},
                {ATOM_STATIC, 12, 35, 43, 12, 202, u"Frequency"},
                {ATOM_COMBOBOX, 67, 35, 135, 54, 302, u""},
                {ATOM_STATIC, 12, 55, 43, 12, 203, u"MIDI device"},
                {ATOM_COMBOBOX, 67, 55, 135, 36, 303, u""},
            }));
  const auto model = Model_of(*Parameters_template({{0}, {}}));
  EXPECT_EQ(model.title, u"Parameters selection");
  EXPECT_EQ(model.cx, 230);
  EXPECT_EQ(model.cy, 107);
  // Item 2 is the microphone combo box: one device gives 1 x 18 = 18.
  EXPECT_EQ(Items_of(model)[2].cy, 18);
  // With no MIDI device the last item is static text 204 at x 67, y 55, the place the MIDI combo
  // box 303 takes otherwise.
  EXPECT_EQ(Items_of(model).back(),
            (Item{ATOM_STATIC, 67, 55, 43, 12, 204, u"No MIDI device on the computer"}));
}

TEST_F(Settings_dialogs, Lists_run_from_the_highest_device_down_and_leave_out_what_cannot_serve) {
  // With the "mixer" switch on, the device counts and lists are expected in log.txt below.
  debug_switches::Read_switches_from("mixer");
  Devices({{"Mic A", all_rates},
           {"Mic B", all_rates},
           {"Line 8 bits", eight_bit_only},
           {"Mic C", WAVE_FORMAT_2M16},
           {"Gone", all_rates, MMSYSERR_BADDEVICEID}},
          {{"Synth", MOD_SWSYNTH, 256},
           {"External port", MOD_MIDIPORT, 16},
           {"Silent synth", MOD_SYNTH, 0},
           {"Wavetable", MOD_SYNTH, 32}});
  // Stored choice: microphone 1 "Mic B", MIDI device 0 "Synth", 44100 Hz; pressing Enter without
  // changing anything must hand back the same values.
  settings::Device_settings config{1, "Mic B", 0, "Synth", 44100};
  // Starts true, so the check below proves Select_devices clears it when a MIDI device is listed.
  bool no_midi = true;
  Control_state microphones{}, midis{};
  RECT placed{};
  // The callback runs while the box is open: it reads both lists and the box's screen rectangle,
  // then presses Enter to confirm.
  dialog_answers::Next_dialog([&](HWND box) {
    microphones = Control(box, 300);
    midis = Control(box, 303);
    GetWindowRect(box, &placed);
    dialog_input::Press_enter(box);
  });
  ASSERT_TRUE(Select_devices(config, no_midi));
  // Lists run from the highest device number down, so "Mic B" (device 1) sits at index 1 between
  // devices 3 and 0, and "Synth" (device 0) at index 1 after "Wavetable".
  EXPECT_EQ(microphones.entries, (Strings{"Mic C", "Mic B", "Mic A"}));
  EXPECT_EQ(microphones.selection, 1);
  EXPECT_EQ(midis.entries, (Strings{"Wavetable", "Synth"}));
  EXPECT_EQ(midis.selection, 1);
  Expect_centred(placed);
  EXPECT_EQ(config.microphone_number, 1);
  EXPECT_EQ(config.microphone_name, "Mic B");
  EXPECT_EQ(config.midi_out_number, 0);
  EXPECT_EQ(config.midi_out_name, "Synth");
  EXPECT_EQ(config.sampling_frequency, 44100);
  EXPECT_FALSE(no_midi);
  // No message box comes up when both kinds of device are present.
  EXPECT_TRUE(Take_recorded_boxes().empty());
  log::Close();
  const std::string log_text = Read_file("log.txt");
  // Log lines end in a tab before the newline; each microphone line is a space, the device number,
  // a tab and the name, again highest number first.
  EXPECT_THAT(log_text, HasSubstr("Nombre de micros: 3\t\n"));
  EXPECT_THAT(log_text, HasSubstr(" 3\tMic C\t\n 1\tMic B\t\n 0\tMic A\t\n"));
  EXPECT_THAT(log_text, HasSubstr("Nombre de MidiOut: 2\t\n"));
}

// A stored rate the device offers is selected where it stands (22050 at index 1); a rate it does
// not offer (8000, or 44100 without 4M16) falls back to index 0; the 8-bit formats add no entry.
TEST_F(Settings_dialogs, Frequencies_follow_the_formats_and_select_the_stored_rate_or_the_first) {
  const struct {
    DWORD formats;
    std::int32_t stored;
    Strings shown;
    int selection;
  } cases[] = {
      {all_rates, 22050, {"44100", "22050", "11025"}, 1},
      {all_rates, 8000, {"44100", "22050", "11025"}, 0},
      {WAVE_FORMAT_2M16 | WAVE_FORMAT_1M16, 44100, {"22050", "11025"}, 0},
      {WAVE_FORMAT_1M16 | eight_bit_only, 11025, {"11025"}, 0},
  };
  for (const auto& c : cases) {
    // Each case installs its own single microphone, replacing the services of the case before.
    Devices({{"Mic", c.formats}}, one_synth);
    settings::Device_settings config{0, "Mic", 0, "Synth", c.stored};
    bool no_midi = false;
    Control_state rates{};
    dialog_answers::Next_dialog([&](HWND box) {
      rates = Control(box, 302);
      dialog_input::Press_enter(box);
    });
    ASSERT_TRUE(Select_devices(config, no_midi));
    EXPECT_EQ(rates.entries, c.shown) << c.formats;
    EXPECT_EQ(rates.selection, c.selection) << c.formats;
    // On Enter the stored rate becomes the selected one, so a stored 8000 turns into 44100.
    EXPECT_EQ(config.sampling_frequency, std::stoi(c.shown[c.selection])) << c.formats;
  }
}

TEST_F(Settings_dialogs, Choosing_another_microphone_refills_the_frequencies_for_it) {
  // "Low" is device 1 and listed first, "Full" is device 0 and second; with only 1M16, "Low"
  // offers a single rate.
  Devices({{"Full", all_rates}, {"Low", WAVE_FORMAT_1M16}}, one_synth);
  settings::Device_settings config{1, "Low", 0, "Synth", 11025};
  bool no_midi = false;
  Strings before, after;
  int selected = -1;
  dialog_answers::Next_dialog([&](HWND box) {
    before = Control(box, 302).entries;
    dialog_input::Select(GetDlgItem(box, 300), 1);  // "Full", device 0
    // Selecting a microphone refills the frequency list from that device's formats at once, before
    // OK.
    after = Control(box, 302).entries;
    selected = Control(box, 302).selection;
    dialog_input::Press_enter(box);
  });
  ASSERT_TRUE(Select_devices(config, no_midi));
  EXPECT_EQ(before, Strings{"11025"});
  EXPECT_EQ(after, (Strings{"44100", "22050", "11025"}));
  // 11025 stays selected after the refill, now at index 2 of the longer list, and OK stores device
  // 0 with its name.
  EXPECT_EQ(selected, 2);
  EXPECT_EQ(config.microphone_number, 0);
  EXPECT_EQ(config.microphone_name, "Full");
  EXPECT_EQ(config.sampling_frequency, 11025);
}

TEST_F(Settings_dialogs, A_stored_microphone_that_is_gone_or_unusable_gives_way_to_the_first_listed) {
  for (const std::int32_t stored : {7, 0}) {  // unplugged; still there but 8 bits only
    // Only "Other" (1) and "USB" (2) can serve; neither stored number 7 nor 0 matches a listed
    // device, so the top entry, "USB", is selected.
    Devices({{"8 bits", eight_bit_only}, {"Other", WAVE_FORMAT_2M16}, {"USB", all_rates}}, one_synth);
    settings::Device_settings config{stored, "Old mic", 0, "Synth", 22050};
    bool no_midi = false;
    Control_state microphones{}, rates{};
    dialog_answers::Next_dialog([&](HWND box) {
      microphones = Control(box, 300);
      rates = Control(box, 302);
      dialog_input::Press_enter(box);
    });
    ASSERT_TRUE(Select_devices(config, no_midi));
    EXPECT_EQ(microphones.entries, (Strings{"USB", "Other"}));
    EXPECT_EQ(microphones.selection, 0);
    EXPECT_EQ(rates.entries, (Strings{"44100", "22050", "11025"}));
    // The stored 22050 is kept because the new microphone offers it.
    EXPECT_EQ(rates.selection, 1);
    // The fallback is written back on OK with its device number and name, without any message box.
    EXPECT_EQ(config.microphone_number, 2);
    EXPECT_EQ(config.microphone_name, "USB");
    EXPECT_TRUE(Take_recorded_boxes().empty());
  }
}

// A kind of device with nothing usable: a notice stands in place of its list,
// and OK keeps what was stored for it (the microphone with its rate).
TEST_F(Settings_dialogs, Without_a_device_of_a_kind_the_box_says_so_and_ok_keeps_the_stored_one) {
  // Text of the message box expected when the MIDI list is empty.
  const std::string midi_box = "No MIDI device could be found on this computer";
  // notice_id is the static text shown where the list missing_list would be; confirmed is what the
  // settings must hold after OK, and boxes the message-box texts expected, in order.
  struct Case {
    const char* what;
    std::vector<Fake_wave> wave;
    std::vector<Fake_midi> midi;
    settings::Device_settings stored, confirmed;
    int notice_id, missing_list;
    const char* notice;
    bool no_midi;
    std::vector<std::string> boxes;
  };
  // In the first case the only MIDI device is a port, so MIDI 4 "Old synth" stays stored and a box
  // is shown; in the second neither wave device can serve, so microphone 1 "Gone" and 22050 stay,
  // while MIDI moves to device 0 "Synth" with no box.
  const Case cases[] = {
      {"no MIDI device",
       {{"Mic", all_rates}},
       {{"External port", MOD_MIDIPORT, 16}},
       {0, "Mic", 4, "Old synth", 44100},
       {0, "Mic", 4, "Old synth", 44100},
       204,
       303,
       "No MIDI device on the computer",
       true,
       {midi_box}},
      {"no usable microphone",
       {{"8 bits", eight_bit_only}, {"Gone", all_rates, MMSYSERR_BADDEVICEID}},
       one_synth,
       {1, "Gone", 3, "Old synth", 22050},
       {1, "Gone", 0, "Synth", 22050},
       201,
       300,
       "No microphone on the computer",
       false,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Devices(c.wave, c.midi);
    settings::Device_settings config = c.stored;
    // Starts opposite to the expected value, so the check below proves Select_devices wrote it.
    bool no_midi = !c.no_midi;
    std::string shown;
    dialog_answers::Next_dialog([&](HWND box) {
      shown = Control(box, c.notice_id).text;
      // The missing list is not created at all, rather than left empty.
      EXPECT_EQ(GetDlgItem(box, c.missing_list), nullptr);
      dialog_input::Press_enter(box);
    });
    ASSERT_TRUE(Select_devices(config, no_midi));
    EXPECT_EQ(shown, c.notice);
    EXPECT_EQ(no_midi, c.no_midi);
    // std::tie compares the five stored fields in one check.
    EXPECT_EQ(std::tie(config.microphone_number, config.microphone_name, config.midi_out_number,
                       config.midi_out_name, config.sampling_frequency),
              std::tie(c.confirmed.microphone_number, c.confirmed.microphone_name, c.confirmed.midi_out_number,
                       c.confirmed.midi_out_name, c.confirmed.sampling_frequency));
    std::vector<std::string> boxes;
    // Only the texts of the recorded message boxes are compared.
    for (const auto& box : Take_recorded_boxes()) boxes.push_back(box.text);
    EXPECT_EQ(boxes, c.boxes);
  }
}

TEST_F(Settings_dialogs, A_failure_inside_the_box_quits_and_nothing_is_taken_even_after_ok) {
  // Queries: 1 the scan, 2 the microphone list, 3 the frequencies, 4 OK.
  const struct {
    // The 1-based wave-in query that fails; where is the place the first box must name, and
    // user_acted whether the box came up before the failure.
    int failing_query;
    const char* where;
    bool user_acted;
  } cases[] = {
      {2, "Dialog_Proc_All.INITDIALOG: waveInGetDevCaps-1", false},
      {3, "Dialog_proc_all.INITDIALOG: waveInGetDevCaps-2", false},
      {4, "Dialog_proc_all.WMCOMMAND: waveInGetDevCaps", true},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh, open log, so log.txt holds only that case's output.
    log::Reset_for_tests();
    log::Open();
    Devices({{"Mic", all_rates}}, one_synth, c.failing_query);
    // The "Before" values show that nothing is written back after the failure.
    settings::Device_settings config{0, "Before", 0, "Before", 11025};
    bool no_midi = true;
    // Stays false in the first two cases, where the failure comes during WM_INITDIALOG, before the
    // callback runs.
    bool user_acted = false;
    dialog_answers::Next_dialog([&](HWND box) {
      user_acted = true;
      dialog_input::Press_enter(box);
    });
    // False is returned even in the case where Enter was pressed, and no_midi keeps its true
    // value.
    EXPECT_FALSE(Select_devices(config, no_midi)) << c.where;
    EXPECT_EQ(user_acted, c.user_acted) << c.where;
    EXPECT_EQ(config.microphone_name, "Before");
    EXPECT_EQ(config.sampling_frequency, 11025);
    EXPECT_TRUE(no_midi);
    MSG quit;
    // A WM_QUIT has been posted; PM_REMOVE takes it off the queue so it is not left for the next
    // case.
    EXPECT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << c.where;
    const auto boxes = Take_recorded_boxes();
    // Two boxes: the first names the failing place, the second is the fatal-error notice pointing
    // to log.txt.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_THAT(boxes[0].text, HasSubstr(c.where));
    EXPECT_THAT(boxes[1].text, ::testing::StartsWith("Fatal error ! Please read the file 'log.txt'."));
    const std::string log_text = Read_file("log.txt");
    EXPECT_THAT(log_text, HasSubstr("COMMON_TYPES.FATAL_ERROR"));
    EXPECT_THAT(log_text, HasSubstr("Log closed at"));  // before the fatal box
    // The notice's own text is therefore absent from the log.
    EXPECT_THAT(log_text, Not(HasSubstr("Fatal error !")));
  }
}

// --- Options -----------------------------------------------------------------

TEST(Options_template, Items_as_the_options_box_shows_them) {
  // The argument times 18 gives the skin list's height: 3 x 18 = 54. The family list is 16 x 18 =
  // 288, the melody list 8 x 18 = 144 and each two-entry list 2 x 18 = 36.
  const auto model = Model_of(*Options_template(3));
  EXPECT_EQ(model.title, u"Options");
  EXPECT_EQ(model.cx, 230);
  EXPECT_EQ(model.cy, 190);
  EXPECT_EQ(Items_of(model), (std::vector<Item>{
                                 {ATOM_BUTTON, 30, 165, 40, 16, 1, u"OK"},
                                 {ATOM_BUTTON, 120, 165, 40, 16, 2, u"Cancel"},
                                 {ATOM_STATIC, 12, 15, 80, 12, 200, u"Automatic volume"},
                                 {ATOM_COMBOBOX, 100, 15, 40, 36, 300, u""},
                                 {ATOM_STATIC, 12, 35, 80, 12, 201, u"Change instrument"},
                                 {ATOM_COMBOBOX, 100, 35, 40, 36, 301, u""},
                                 {ATOM_STATIC, 52, 55, 80, 12, 202, u"Instrument families"},
                                 {ATOM_COMBOBOX, 140, 55, 80, 288, 303, u""},
                                 {ATOM_STATIC, 52, 75, 80, 12, 203, u"Melody instruments"},
                                 {ATOM_COMBOBOX, 140, 75, 80, 144, 302, u""},
                                 {ATOM_STATIC, 12, 95, 80, 12, 203, u"Interface (skin)"},
                                 {ATOM_COMBOBOX, 100, 95, 80, 54, 304, u""},
                                 {ATOM_STATIC, 12, 115, 80, 12, 204, u"Pitch analysis"},
                                 {ATOM_COMBOBOX, 100, 115, 60, 36, 305, u""},
                                 {ATOM_STATIC, 12, 135, 80, 12, 205, u"Octave numbers"},
                                 {ATOM_COMBOBOX, 100, 135, 80, 36, 306, u""},
                             }));
  EXPECT_THROW(Options_template(2000), common_types::CONSTRAINT_ERROR);  // 18 x 2000 > 32767
}

// Gives the skin list one file to find: an empty Red.skn under install/skins, with Exedir pointing
// at install; the dialog lists it as "red" after "default".
class Options_dialog : public Settings_dialogs {
 protected:
  void SetUp() override {
    Settings_dialogs::SetUp();
    ::mkdir(Path("install").c_str(), 0755);
    ::mkdir(Path("install/skins").c_str(), 0755);
    Write_file("install/skins/Red.skn", "");
    settings::Set_String("Exedir", Path("install"));
  }
};

// The 16 family names in order, as the family list must show them.
std::vector<std::string> Family_names() {
  Strings names;
  for (int f = 0; f < 16; ++f) names.emplace_back(instruments::Family_name(f));
  return names;
}

// The eight programs of one family, 8 x family up to 8 x family + 7; family 4 gives programs 32 to
// 39.
Strings Instrument_names(int family) {
  Strings names;
  for (int p = 8 * family; p < 8 * family + 8; ++p) {
    names.emplace_back(instruments::Instrument_name(p));
  }
  return names;
}

TEST_F(Options_dialog, Opens_on_the_current_choices_with_the_instrument_lists_off_unless_replacing) {
  const struct {
    bool automatic;
    bool replace;
    std::uint8_t program;
    std::string skin;
    pitch_analysis::Method method;
    note_names::Numbering numbering;
  } cases[] = {
      {false, false, 0, "", pitch_analysis::Method::precise, note_names::Numbering::program},
      // Flute: family 9, place 1
      {true, true, 73, "red", pitch_analysis::Method::classic, note_names::Numbering::scientific},
  };
  for (const auto& c : cases) {
    // The current choices are set before each opening so the box must show them.
    pitch_analysis::Set_Automatic_volume(c.automatic);
    player::Set_Melody_Instrument(c.replace, c.program);
    settings::Set_Skin(c.skin);
    std::vector<Control_state> shown;
    dialog_answers::Next_dialog([&](HWND box) {
      // Read in this order, so shown[2] is the family list (303) and shown[3] the instrument list
      // (302).
      for (const int id : {300, 301, 303, 302, 304, 305, 306}) shown.push_back(Control(box, id));
      // Escape cancels, so Options returns false and leaves skin, method and numbering as given.
      dialog_input::Press_escape(box);
    });
    // A marker showing new_skin is left alone on cancel.
    std::string new_skin = "unchanged";
    pitch_analysis::Method method = c.method;
    note_names::Numbering numbering = c.numbering;
    EXPECT_FALSE(Options(new_skin, method, numbering));
    EXPECT_EQ(new_skin, "unchanged");
    EXPECT_EQ(method, c.method);
    EXPECT_EQ(numbering, c.numbering);
    ASSERT_EQ(shown.size(), 7u);
    EXPECT_EQ(shown[0].entries, (Strings{"No", "Yes"}));
    EXPECT_EQ(shown[0].selection, c.automatic ? 1 : 0);
    EXPECT_EQ(shown[1].entries, (Strings{"No", "Yes"}));
    EXPECT_EQ(shown[1].selection, c.replace ? 1 : 0);
    EXPECT_EQ(shown[2].entries, Family_names());
    // The family is the program divided by 8 and the place its remainder; both lists hold these
    // selections even while disabled.
    EXPECT_EQ(shown[2].selection, c.program / 8);
    EXPECT_EQ(shown[3].entries, Instrument_names(c.program / 8));
    EXPECT_EQ(shown[3].selection, c.program % 8);
    EXPECT_EQ(shown[2].enabled, c.replace);
    EXPECT_EQ(shown[3].enabled, c.replace);
    EXPECT_EQ(shown[4].entries, (Strings{"default", "red"}));
    EXPECT_EQ(shown[4].selection, c.skin == "red" ? 1 : 0);
    EXPECT_EQ(shown[5].entries, (Strings{"Precise", "Classic"}));
    EXPECT_EQ(shown[5].selection, c.method == pitch_analysis::Method::classic ? 1 : 0);
    EXPECT_EQ(shown[6].entries, (Strings{"A 440 Hz = A3", "Middle C = C4"}));
    EXPECT_EQ(shown[6].selection, c.numbering == note_names::Numbering::scientific ? 1 : 0);
  }
}

TEST_F(Options_dialog, Change_instrument_switches_the_lists_and_a_family_refills_the_instruments) {
  // Both start opposite to what is expected, so the checks prove each value was written.
  bool enabled_after_yes = false, enabled_after_no = true;
  Strings refilled;
  int refilled_selection = -1;
  dialog_answers::Next_dialog([&](HWND box) {
    // "Yes" on Change instrument enables both lists.
    dialog_input::Select(GetDlgItem(box, 301), 1);
    enabled_after_yes = Control(box, 303).enabled && Control(box, 302).enabled;
    dialog_input::Select(GetDlgItem(box, 303), 4);  // Bass
    // Choosing a family refills the instrument list with that family's programs and selects the
    // first.
    refilled = Control(box, 302).entries;
    refilled_selection = Control(box, 302).selection;
    dialog_input::Select(GetDlgItem(box, 302), 2);
    // "No" disables both lists again; "Yes" then re-enables them before Enter, so family 4, place
    // 2 is kept.
    dialog_input::Select(GetDlgItem(box, 301), 0);
    enabled_after_no = Control(box, 303).enabled || Control(box, 302).enabled;
    dialog_input::Select(GetDlgItem(box, 301), 1);
    dialog_input::Press_enter(box);
  });
  std::string new_skin;
  pitch_analysis::Method method = pitch_analysis::Method::precise;
  note_names::Numbering numbering = note_names::Numbering::program;
  EXPECT_FALSE(Options(new_skin, method, numbering));  // the skin stays
  EXPECT_TRUE(enabled_after_yes);
  EXPECT_FALSE(enabled_after_no);
  EXPECT_EQ(refilled, Instrument_names(4));
  EXPECT_EQ(refilled_selection, 0);
  EXPECT_TRUE(player::Melody_Instrument_Flag());
  // Family 4, place 2: 8 x 4 + 2 = 34 becomes the melody instrument.
  EXPECT_EQ(player::Melody_Instrument(), 8 * 4 + 2);
}

TEST_F(Options_dialog, Ok_keeps_the_choices_and_tells_a_new_skin_cancel_changes_nothing) {
  // Only picking a skin other than the current one makes Options return true and name it in
  // new_skin; picking "default" again counts as unchanged.
  const struct {
    const char* name;
    int skin_entry;  // -1: leave it
    bool cancel;
    bool result;
    std::string new_skin;
    bool automatic;
  } cases[] = {
      {"OK, same skin", -1, false, false, "", true},
      {"OK, another skin", 1, false, true, "red", true},
      {"OK, the current skin chosen again", 0, false, false, "", true},
      {"Cancel", 1, true, false, "", false},
  };
  for (const auto& c : cases) {
    // Reset on every case, since each OK case turns automatic volume on.
    pitch_analysis::Set_Automatic_volume(false);
    settings::Set_Skin("default");
    dialog_answers::Next_dialog([&](HWND box) {
      // Each case turns on automatic volume, Classic analysis and scientific numbering before
      // leaving by OK or Cancel.
      dialog_input::Select(GetDlgItem(box, 300), 1);
      dialog_input::Select(GetDlgItem(box, 305), 1);
      dialog_input::Select(GetDlgItem(box, 306), 1);
      if (c.skin_entry >= 0) dialog_input::Select(GetDlgItem(box, 304), c.skin_entry);
      if (c.cancel) {
        // The buttons are clicked here, where earlier tests used Enter and Escape.
        dialog_input::Click(GetDlgItem(box, IDCANCEL));
      } else {
        dialog_input::Click(GetDlgItem(box, IDOK));
      }
    });
    std::string new_skin;
    pitch_analysis::Method method = pitch_analysis::Method::precise;
    note_names::Numbering numbering = note_names::Numbering::program;
    EXPECT_EQ(Options(new_skin, method, numbering), c.result) << c.name;
    EXPECT_EQ(new_skin, c.new_skin) << c.name;
    EXPECT_EQ(pitch_analysis::Automatic_volume(), c.automatic) << c.name;
    // Like the automatic volume, the analysis (Classic) and numbering (scientific) chosen hold on OK only.
    EXPECT_EQ(method == pitch_analysis::Method::classic, c.automatic) << c.name;
    EXPECT_EQ(numbering == note_names::Numbering::scientific, c.automatic) << c.name;
    EXPECT_EQ(settings::Get_Skin(), "default") << c.name;  // stored by the caller
  }
}

// --- Microphone-volume notice ---------------------------------------------------

TEST(Volume_control_template, Offers_the_desktops_volume_control) {
  const auto model = Model_of(*Volume_control_template());
  EXPECT_EQ(model.title, u"Microphone volume control");
  EXPECT_EQ(model.cx, 230);
  EXPECT_EQ(model.cy, 140);
  // Button 600 launches the desktop's volume control and 601 hides the notice for good, as the
  // tests below show.
  EXPECT_EQ(Items_of(model),
            (std::vector<Item>{
                {ATOM_BUTTON, 90, 120, 45, 16, 1, u"OK"},
                {ATOM_STATIC, 12, 5, 200, 75, 200,
                 u"The software was not able to automaticaly identify a control for the microphone "
                 u"volume.\n\r\n\rHowever it is possible that this control could be done by the "
                 u"application \"Volume Control\" which is part of the desktop.\n\r\n\rIf you want to "
                 u"launch this application just click on the button below:"},
                {ATOM_BUTTON, 40, 80, 150, 16, 600, u"Launch \"Volume Control\""},
                {ATOM_BUTTON, 142, 120, 80, 16, 601, u"Do not show this again"},
            }));
}

TEST_F(Settings_dialogs, The_launch_button_starts_the_volume_control_and_ok_just_closes) {
  ::mkdir(Path("bin").c_str(), 0755);
  // A script named pavucontrol that writes "started" and its argument count into the file started.
  Write_file("bin/pavucontrol", "#!/bin/sh\necho \"started $#\" > '" + Path("started") + "'\n");
  ::chmod(Path("bin/pavucontrol").c_str(), 0755);
  // Kept to restore PATH at the end; an unset PATH comes back as an empty one.
  const std::string path = ::getenv("PATH") != nullptr ? ::getenv("PATH") : "";
  ::setenv("PATH", Path("bin").c_str(), 1);
  const struct {
    int button;
    bool started;
  } cases[] = {{IDOK, false}, {600, true}};
  for (const auto& c : cases) {
    RECT placed{};
    dialog_answers::Next_dialog([&](HWND box) {
      GetWindowRect(box, &placed);
      dialog_input::Click(GetDlgItem(box, c.button));
    });
    Offer_volume_control();
    // Waits for the started program so its file is written before it is read.
    Wait_for_started_programs();
    EXPECT_EQ(Read_file("started"), c.started ? "started 0\n" : "") << c.button;
    Expect_centred(placed);
  }
  ::setenv("PATH", path.c_str(), 1);
}

// No volume control program installed: the launch button says so. "Do not show
// this again" is stored; nothing else stores it.
TEST_F(Settings_dialogs, The_volume_notice_tells_of_a_missing_program_and_can_be_hidden_for_good) {
  // PATH then points at a directory holding no program, so the launch finds nothing.
  const std::string path = ::getenv("PATH") != nullptr ? ::getenv("PATH") : "";
  ::setenv("PATH", Path("empty").c_str(), 1);
  const struct {
    int button;
    bool told;
    bool hidden;
  } cases[] = {{IDOK, false, false}, {600, true, false}, {601, false, true}};
  for (const auto& c : cases) {
    // Empties the recorded boxes before each case.
    platform::Take_recorded_boxes();
    dialog_answers::Next_dialog([&](HWND box) { dialog_input::Click(GetDlgItem(box, c.button)); });
    Offer_volume_control();
    const auto boxes = platform::Take_recorded_boxes();
    // Only the launch button shows a box, because the program is missing; OK and 601 show none.
    EXPECT_EQ(boxes.size(), c.told ? 1u : 0u) << c.button;
    if (c.told && !boxes.empty()) {
      EXPECT_THAT(boxes[0].text, ::testing::StartsWith("No volume control program was found"));
    }
    // Only button 601 stores the hidden flag; its case comes last, after the cases that expect it
    // unset.
    EXPECT_EQ(settings::Volume_notice_hidden(), c.hidden) << c.button;
  }
  ::setenv("PATH", path.c_str(), 1);
}

TEST_F(Options_dialog, A_box_that_cannot_be_created_is_logged_and_counts_as_cancelled) {
  Devices({{"Mic", all_rates}}, one_synth);
  DestroyWindow(main_);  // the owner is gone
  settings::Device_settings config{0, "Before", 0, "Before", 11025};
  bool no_midi = true;
  // With the owner window destroyed DialogBoxIndirect fails, and each entry point returns as if
  // cancelled, leaving the caller's values as given.
  EXPECT_FALSE(Select_devices(config, no_midi));
  EXPECT_EQ(config.microphone_name, "Before");
  std::string new_skin;
  pitch_analysis::Method method = pitch_analysis::Method::classic;
  note_names::Numbering numbering = note_names::Numbering::scientific;
  EXPECT_FALSE(Options(new_skin, method, numbering));
  EXPECT_EQ(method, pitch_analysis::Method::classic);
  EXPECT_EQ(numbering, note_names::Numbering::scientific);
  Offer_volume_control();
  log::Close();
  const std::string log_text = Read_file("log.txt");
  // Each of the three calls logs its failure with code 1400 under one of these names.
  for (const char* name : {"Select_all", "Options", "Launch_sndvol"}) {
    EXPECT_THAT(log_text, HasSubstr("code= 1400 in Dialog_pkg." + std::string(name) + ": DialogBoxIndirect"));
  }
}

// Throws on any message, to drive the error path of Guarded.
INT_PTR Failing_proc(HWND, UINT, WPARAM, LPARAM) { throw common_types::DIALOG_TEMPLATE_ERROR("broken"); }

TEST_F(Settings_dialogs, A_failing_procedure_reports_and_quits_or_goes_on_with_the_log_open) {
  using internal::Guarded;
  // Guarded's second argument picks the handling: false returns FALSE and leaves the log open;
  // true returns TRUE, posts WM_QUIT and closes the log before the box.
  const struct {
    INT_PTR (*procedure)(HWND, UINT, WPARAM, LPARAM);
    INT_PTR result;
    bool quits;  // and closes the log before the box
  } cases[] = {
      {Guarded<Failing_proc, false>, FALSE, false},  // the microphone-volume notice
      {Guarded<Failing_proc, true>, TRUE, true},     // parameters, options
  };
  for (const auto& c : cases) {
    log::Reset_for_tests();
    log::Open();
    // Called directly with no window, so no dialog is needed to reach the error path.
    EXPECT_EQ(c.procedure(nullptr, WM_COMMAND, 0, 0), c.result);
    // Written after the failure; it reaches log.txt only when the log stayed open.
    log::Timed_Line("after");
    MSG quit;
    EXPECT_EQ(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0, c.quits);
    const auto boxes = Take_recorded_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_THAT(boxes[0].text, ::testing::StartsWith("Fatal error ! Please read the file 'log.txt'."));
    const std::string log_text = Read_file("log.txt");
    // The thrown DIALOG_TEMPLATE_ERROR is logged under BANAL_ERROR.
    EXPECT_THAT(log_text, HasSubstr("COMMON_TYPES.BANAL_ERROR"));
    EXPECT_EQ(log_text.find("after") != std::string::npos, !c.quits);
  }
}

}  // namespace
}  // namespace lirko::dialogs
