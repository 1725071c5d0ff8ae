#include "tools/tool_take.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/main_procedure.hpp"
#include "app/main_window.hpp"
#include "dialogs/settings.hpp"
#include "platform/audio/backends/virtual_mic.hpp"
#include "platform/audio/sim_clock.hpp"
#include "platform/base/message_box.hpp"
#include "platform/system/process.hpp"
#include "platform/ui/dialogs.hpp"
#include "platform/ui/hosts/host_headless.hpp"
#include "platform/ui/windows.hpp"
#include "skin/controls.hpp"
#include "song/song.hpp"
#include "song/player.hpp"
#include "support/common_types.hpp"
#include "support/error_report.hpp"
#include "tools/tool_run.hpp"
#include "voice/wave_recorder.hpp"

namespace lirko::tools {
namespace {

using namespace platform;
using ID = control_ids::Control_id;


// The message loop's pace, and how long a take may run at most.
constexpr int step_ms = 10;
constexpr std::int64_t longest_ms = 60LL * 60 * 1000;
// An hour of 16-bit mono sound at 48 kHz, with room to spare.
constexpr std::uintmax_t largest_wave = 512u << 20;
constexpr int track_button_base = 1000;  // the track dialog's Select buttons

struct Options {
  std::string song;
  std::string voice;
  std::optional<std::int32_t> melody;
  std::optional<std::int32_t> transpose;
  std::optional<std::int32_t> octave;
  std::optional<std::string> skin;
  std::optional<std::int32_t> at_ms;
  std::string png = "take.png";
  bool classic = false;
  bool scientific = false;
};

bool Text_after(Arguments arguments, std::size_t& i, std::string& value) {
  if (i + 1 >= arguments.size() || arguments[i + 1].empty()) return false;
  value = std::string(arguments[++i]);
  return true;
}

// A switch given twice is a wrong call.
bool Switch_on(bool& on) {
  if (on) return false;
  on = true;
  return true;
}

bool Option(Arguments arguments, std::size_t& i, Options& options) {
  const std::string_view word = arguments[i];
  if (word == "--melody") return Number_after(arguments, i, 0, INT32_MAX, options.melody);
  if (word == "--transpose") return Number_after(arguments, i, INT32_MIN, INT32_MAX, options.transpose);
  if (word == "--octave") return Number_after(arguments, i, INT32_MIN, INT32_MAX, options.octave);
  if (word == "--at") return Number_after(arguments, i, 0, INT32_MAX, options.at_ms);
  if (word == "--png") return Text_after(arguments, i, options.png);
  if (word == "--skin" && !options.skin) return Text_after(arguments, i, options.skin.emplace());
  if (word == "--classic") return Switch_on(options.classic);
  if (word == "--scientific") return Switch_on(options.scientific);
  return false;
}

// The program's message boxes, told on standard error.
void Tell_boxes() {
  for (const auto& box : Take_recorded_boxes()) {
    std::string text;
    for (char c : box.text) {
      if (c != '\r') text += c;
    }
    std::fprintf(stderr, "lirko-tool take: %s: %s\n", box.caption.c_str(), text.c_str());
  }
}

// The virtual microphone plays what the program's own reader takes.
bool Readable_voice(const std::string& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (!error && size <= largest_wave && virtual_mic::Load_wave(path)) return true;
  std::fprintf(stderr, "lirko-tool take: %s is not a readable 16-bit mono PCM WAVE file%s\n", path.c_str(),
               !error && size > largest_wave ? " (too large)" : "");
  return false;
}

// Half a second of silence, the microphone of a window picture.
std::string Silence(const Work_folder& folder) {
  constexpr std::int32_t rate = 44100, length = rate;  // 16-bit mono
  const std::string path = folder.File("silence.wav");
  const auto header = wave_recorder::Wave_header(length, rate);
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
  file << std::string(static_cast<std::size_t>(length), '\0');
  return path;
}

// The devices are the virtual ones, the settings a folder of their own: the
// user's settings and sound stay untouched.
void Use_virtual_devices(const Work_folder& folder, const std::string& voice) {
  SetEnvironmentVariableA("LIRKO_REGISTRY_DIR", folder.File("settings").c_str());
  SetEnvironmentVariableA("LIRKO_SOUNDFONT", folder.File("no-soundfont.sf2").c_str());
  SetEnvironmentVariableA("LIRKO_VIRTUAL_MIC", (voice.empty() ? Silence(folder) : voice).c_str());
  SetEnvironmentVariableA("LIRKO_VIRTUAL_MIC_ONCE", nullptr);
  SetEnvironmentVariableA("LIRKO_VIRTUAL_MIDI", folder.File("midi.txt").c_str());
  SetEnvironmentVariableA("LIRKO_VIRTUAL_MIXER", "1");
}

HWND Main() { return error_report::Main_window(); }

// Types `value` into a numeric edit as the user would; the program keeps it
// within its limits, and the user is told when it had to.
void Enter(ID id, const char* what, std::optional<std::int32_t> value) {
  if (!value) return;
  controls::Set_number_value(id, *value);
  SendMessageA(Main(), WM_NUMBER_EDIT_CHANGED, static_cast<WPARAM>(id), 0);
  const std::int32_t taken = controls::Get_number_value(id);
  if (taken != *value)
    std::fprintf(stderr, "lirko-tool take: %s %d is out of the program's limits; it takes %d\n", what, *value,
                 taken);
}

// Loads the song through the Load button, answering the track choice with
// --melody; 0 when loaded, else the exit status.
int Load(const Options& options) {
  bool asked = false, chosen = false;
  dialog_answers::Next_dialog([&](HWND box) {
    asked = true;
    const HWND button = options.melody ? GetDlgItem(box, track_button_base + *options.melody) : nullptr;
    chosen = button != nullptr;
    chosen ? dialog_input::Click(button) : dialog_input::Press_escape(box);
  });
  dialog_answers::Next_file_dialog(
      [&](const File_request&) { return std::optional<std::string>(options.song); });
  SendMessageA(Main(), WM_BUTTON_CLICKED, static_cast<WPARAM>(ID::LOAD_ID), 0);
  dialog_answers::Forget();
  if (main_window::Song().Song_loaded()) return 0;
  if (asked && !chosen) {
    if (options.melody)
      std::fprintf(stderr, "lirko-tool take: track %d cannot be the melody\n", *options.melody);
    std::fputs("lirko-tool take: choose the melody track with --melody N (lirko-tool song SONG lists them)\n",
               stderr);
    return 2;
  }
  Tell_boxes();
  std::fprintf(stderr, "lirko-tool take: %s was refused\n", options.song.c_str());
  return 1;
}

// Whether a fatal error ended the program's run (its box has been told).
bool Failed() {
  MSG msg;
  if (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) == 0) return false;
  Tell_boxes();
  return true;
}

// From Play to the end of the song, or to song time --at; false on a failure.
bool Sing(const Options& options) {
  SendMessageA(Main(), WM_BUTTON_CLICKED, static_cast<WPARAM>(ID::PLAY_ID), 0);
  const std::int64_t end = options.at_ms.value_or(main_window::Song().Song_length());
  Progress progress("singing");
  for (std::int64_t t = 0; t <= longest_ms; t += step_ms) {
    if (player::Player_State() == player::Play_state::STOPPED ||
        (options.at_ms && player::Position() >= *options.at_ms))
      return true;
    sim_clock::Advance(step_ms);
    headless::Pump();
    if (Failed()) return false;
    progress.Show(static_cast<double>(player::Position()) /
                  static_cast<double>(std::max<std::int64_t>(end, 1)));
  }
  std::fputs("lirko-tool take: the song would play for more than an hour\n", stderr);
  return false;
}

// The main window as it looks now.
int Save_picture(const std::string& png) {
  headless::Pump();
  if (!headless::Save_png(Main(), png)) {
    std::fprintf(stderr, "lirko-tool take: cannot write %s\n", png.c_str());
    return 1;
  }
  std::puts(png.c_str());
  return 0;
}

int Picture(const Options& options) {
  if (const int status = Load(options); status != 0) return status;
  Enter(ID::OCTAVE_SHIFT_EDIT_ID, "octave shift", options.octave);
  Enter(ID::TRANSPOSITION_EDIT_ID, "transposition", options.transpose);
  if (!Sing(options)) return 1;
  return Save_picture(options.png);
}

// What the program starts with: the microphone's recording (silence when empty),
// and a skin and installation folder when given.
struct Start {
  std::string voice;
  std::optional<std::string> skin;
  std::optional<std::string> install_folder;
  bool classic = false;     // the program's default analysis is the precise one
  bool scientific = false;  // and its own octave numbers
};

// The program's start, `work` (the exit status), and its shutdown, its errors
// ending in a message as the program's last handler would.
template <typename Work>
int Run_program(const Start& start, Work work) {
  Work_folder folder("lirko-take-");
  Use_virtual_devices(folder, start.voice);
  headless::Install();
  sim_clock::Start();
  if (start.skin) settings::Set_Skin(*start.skin);
  if (start.install_folder) settings::Set_String("Exedir", *start.install_folder);
  if (start.classic) settings::Store_classic_analysis(true);
  if (start.scientific) settings::Store_scientific_octaves(true);
  int status = 1;
  try {
    main_procedure::Start_up();
    Tell_boxes();  // a skin that could not be loaded, a device missing
    if (!Failed()) status = work();
    main_procedure::Shut_down();
    main_window::Close_window();
  } catch (...) {
    std::fprintf(stderr, "lirko-tool take: %s\n",
                 common_types::Exception_information(std::current_exception()).c_str());
    status = 1;
  }
  sim_clock::Stop();
  return status;
}

}  // namespace

int Take(Arguments arguments) {
  const auto options = Song_voice_and_options(arguments, Option);
  if (!options) {
    std::fputs(Take_usage, stderr);
    return 2;
  }
  if (!Readable_voice(options->voice)) return 1;
  return Run_program({options->voice, options->skin, std::nullopt, options->classic, options->scientific},
                     [&] { return Picture(*options); });
}

int Window_picture(const std::string& skin, const std::string& install_folder, const std::string& png) {
  const auto folder = install_folder.empty() ? std::nullopt : std::optional<std::string>(install_folder);
  return Run_program({"", skin, folder}, [&] { return Save_picture(png); });
}

}  // namespace lirko::tools
