#include "tools/tool_play.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/audio/backends/synth.hpp"
#include "platform/audio/midi_out.hpp"
#include "platform/audio/sim_clock.hpp"
#include "platform/base/error_texts.hpp"
#include "platform/system/process.hpp"
#include "platform/ui/hosts/host_headless.hpp"
#include "platform/ui/windows.hpp"
#include "song/song.hpp"
#include "song/player.hpp"
#include "song/player_tick.hpp"
#include "voice/voice_history.hpp"
#include "voice/pitch_analysis.hpp"
#include "voice/running_clock.hpp"
#include "voice/wave_recorder.hpp"
#include "voice/capture.hpp"
#include "tools/tool_run.hpp"
#include "tools/tool_song.hpp"

namespace lirko::tools {
namespace {

using namespace platform;


constexpr std::int32_t rate = 44100;
constexpr std::int32_t block_length = 4096;
constexpr std::int32_t virtual_microphone = 0;  // listed first
// Time moves a millisecond at a time, so each capture buffer is handled as soon
// as it arrives, as the message loop of the program does.
// A song, or its passes of a loop, may not play longer than this.
constexpr int step_ms = 1;
constexpr std::int64_t longest_ms = 60LL * 60 * 1000;
constexpr WPARAM stop_id = 1;
constexpr UINT stop_notice = WM_BUTTON_CLICKED;
constexpr UINT after_seek = WM_AFTER_SEEK;
constexpr const char* window_class = "LirkoPlayTool";

struct Options {
  std::string file;
  std::optional<std::int32_t> melody;
  std::int32_t transpose = 0;
  std::int32_t melody_volume = 50;
  std::int32_t accompaniment_volume = 50;
  std::optional<std::int32_t> instrument;
  std::optional<std::int32_t> loop_first;
  std::int32_t loop_last = 0;
  std::int32_t passes = 1;
  std::optional<std::string> wav;
  std::optional<std::int32_t> gain_db;  // none: the track's peak goes to -1 dBFS
};

// The value after an option, within its range.
bool Take(Arguments arguments, std::size_t& i, std::int32_t low, std::int32_t high, std::int32_t& value) {
  if (i + 1 >= arguments.size()) return false;
  const auto number = Number(arguments[++i]);
  if (!number || *number < low || *number > high) return false;
  value = *number;
  return true;
}

bool Take(Arguments arguments, std::size_t& i, std::int32_t low, std::int32_t high,
          std::optional<std::int32_t>& value) {
  std::int32_t number = 0;
  if (value || !Take(arguments, i, low, high, number)) return false;
  value = number;
  return true;
}

bool Take_option(Arguments arguments, std::size_t& i, Options& options) {
  const std::string_view word = arguments[i];
  if (word == "--melody") return Take(arguments, i, 0, INT32_MAX, options.melody);
  if (word == "--transpose") return Take(arguments, i, -48, 48, options.transpose);
  if (word == "--melody-volume") return Take(arguments, i, 0, 100, options.melody_volume);
  if (word == "--accomp-volume") return Take(arguments, i, 0, 100, options.accompaniment_volume);
  if (word == "--instrument") return Take(arguments, i, 0, 127, options.instrument);
  if (word == "--passes") return Take(arguments, i, 1, 1000, options.passes);
  if (word == "--loop")
    return Take(arguments, i, 1, 32767, options.loop_first) &&
           Take(arguments, i, *options.loop_first, 32767, options.loop_last);
  if (word == "--gain") return Take(arguments, i, -60, 60, options.gain_db);
  if (word == "--wav" && i + 1 < arguments.size() && !options.wav) {
    options.wav = std::string(arguments[++i]);
    return !options.wav->empty();
  }
  return false;
}

std::optional<Options> Parse(Arguments arguments) {
  Options options;
  const auto file =
      File_and_options(arguments, [&](std::size_t& i) { return Take_option(arguments, i, options); });
  if (!file || (options.gain_db && !options.wav)) return std::nullopt;
  options.file = *file;
  return options;
}

// A message as the virtual MIDI output recorded it, with the analysis clock
// and the song position of the tick that sent it.
struct Sent {
  std::int64_t device_ms;
  std::int32_t clock;
  std::int32_t position;
  std::vector<int> bytes;
};

// What a run keeps: the lines of the report, or the messages to render.
struct Run_state {
  bool json = true;
  std::string report;
  std::vector<Sent> sent;
  bool stopped = false;
  std::int32_t passes = 0;
  std::int32_t passes_wanted = 1;
  std::int32_t last_position = 0;  // at the tick that stopped the song
};
Run_state* run = nullptr;

void Report_bar(std::int32_t start, std::int32_t end, std::int32_t position, std::int16_t number) {
  voice_history::Add_bar(start, end, position, number);
  if (run->json)
    run->report += "{\"bar\": " + std::to_string(number) + ", \"clock\": " + std::to_string(start) + "}\n";
}

// The main window's part: the Stop notification stops the player as the Stop
// button does; the loop's jumps back count the passes.
LRESULT Main_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == stop_notice || (message == after_seek && ++run->passes >= run->passes_wanted)) {
    run->last_position = player::Position();
    run->stopped = true;
    player::Stop_player();
    return 0;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

// The messages the last step's tick sent, as the virtual output wrote them.
void Collect(std::ifstream& recording) {
  const std::int32_t position = run->stopped ? run->last_position : player::Position();
  recording.clear();
  for (std::string line; std::getline(recording, line);) {
    std::istringstream fields(line);
    Sent sent{0, player::Clock_ms(), position, {}};
    fields >> sent.device_ms;
    for (std::string hex; fields >> hex;) sent.bytes.push_back(std::stoi(hex, nullptr, 16));
    if (!run->json) {
      run->sent.push_back(std::move(sent));
      continue;
    }
    run->report += "{\"clock\": " + std::to_string(sent.clock) +
                   ", \"position\": " + std::to_string(sent.position) + ", \"bytes\": [";
    for (std::size_t b = 0; b < sent.bytes.size(); ++b)
      run->report += (b > 0 ? ", " : "") + std::to_string(sent.bytes[b]);
    run->report += "]}\n";
  }
}

void Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

// How long the song, or the passes of its loop, should take.
std::int64_t Expected_ms(const Options& options, const song::Loaded_song& loaded) {
  if (!options.loop_first) return loaded.Song_length();
  std::int64_t from = 0, to = loaded.Song_length();
  for (auto* bar = loaded.First_bar(); bar != nullptr; bar = bar->next) {
    if (bar->number == *options.loop_first) from = bar->start;
    if (bar->number == options.loop_last) to = bar->end;
  }
  return std::max<std::int64_t>(to - from, 1) * options.passes;
}

// Plays from Play to the Stop notification or the last pass, 10 ms at a time;
// false when that would take longer than an hour.
bool Play_through(const Options& options, const song::Loaded_song& loaded, const std::string& recording_path) {
  std::ifstream recording(recording_path);
  Progress progress("playing");
  const double expected = static_cast<double>(std::max<std::int64_t>(Expected_ms(options, loaded), 1));
  player::Play();
  for (std::int64_t t = 0; !run->stopped; t += step_ms) {
    if (t > longest_ms) return false;
    sim_clock::Advance(step_ms);
    Collect(recording);
    Pump();
    progress.Show(static_cast<double>(t) / expected);
  }
  progress.Show(1.0);
  return true;
}

void Set_up_player(const Options& options, Player_clock clock, const song::Loaded_song& loaded) {
  player::Set_Transposition(options.transpose);
  player::Set_Melody_Volume(options.melody_volume);
  player::Set_Accompaniment_Volume(options.accompaniment_volume);
  if (options.instrument) player::Set_Melody_Instrument(true, static_cast<std::uint8_t>(*options.instrument));
  player::Set_Loop_Start(options.loop_first.value_or(1));
  player::Set_Loop_End(options.loop_first ? options.loop_last : loaded.Bar_Count());
  player::Set_Loop(options.loop_first.has_value());
  player::Connect({clock != nullptr ? clock : running_clock::Now, voice_history::Add_played_note, Report_bar,
                   voice_history::Cut_ends});
}

UINT Virtual_midi_output() {
  for (UINT i = 0; i < midiOutGetNumDevs(); ++i) {
    MIDIOUTCAPSA caps{};
    if (midiOutGetDevCapsA(i, &caps, sizeof caps) == MMSYSERR_NOERROR &&
        std::string_view(caps.szPname) == "Lirko virtual MIDI output")
      return i;
  }
  return 0;
}

// One second of silence, which the virtual microphone plays over and over.
void Write_silence(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  const auto header = wave_recorder::Wave_header(2 * rate, rate);
  out.write(reinterpret_cast<const char*>(header.data()), header.size());
  const std::vector<char> silence(2 * rate, 0);
  out.write(silence.data(), static_cast<std::streamsize>(silence.size()));
}

// The window that gets the player's notifications, and the player's devices,
// on simulated time; everything is stopped and closed again at the end.
class Session {
 public:
  explicit Session(const Work_folder& folder) {
    Write_silence(folder.File("silence.wav"));
    SetEnvironmentVariableA("LIRKO_VIRTUAL_MIC", folder.File("silence.wav").c_str());
    SetEnvironmentVariableA("LIRKO_VIRTUAL_MIDI", folder.File("midi.txt").c_str());
    headless::Install();
    sim_clock::Start();
    voice_history::Initialise();
    analyser_.emplace(rate, block_length, pitch_analysis::Method::classic);
    WNDCLASSA main_class{};
    main_class.lpfnWndProc = Main_proc;
    main_class.lpszClassName = window_class;
    RegisterClassA(&main_class);
    window_ = CreateWindowExA(0, window_class, "lirko-tool play", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                              nullptr);
    player::Open_Midi_device(Virtual_midi_output());
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    capture::Register_capture_window_class(instance);
    capture::Create_capture_window(instance, window_);
    capture::Set_skip_next_buffer();
    capture::Start_capture(*analyser_, virtual_microphone, rate, block_length);
    player_tick::Start(window_, stop_id);
  }
  ~Session() {
    player_tick::Stop();
    capture::Stop_capture();
    player::Connect({});
    player::Close_Midi_device();
    DestroyWindow(window_);
    Pump();
    UnregisterClassA("LirkoData", nullptr);
    UnregisterClassA(window_class, nullptr);
    sim_clock::Stop();
  }

 private:
  HWND window_ = nullptr;
  // Built where the program builds it, after the clocks and the history.
  std::optional<pitch_analysis::Analyser> analyser_;
};

// The peak a practice track is brought to: -1 dBFS.
constexpr double normal_peak = 32767.0 * 0.8912509381337456;

// The factor a track of this peak is scaled by: the given gain, or the one that
// brings the peak to -1 dBFS (1 for silence).
double Track_gain(std::int32_t peak, std::optional<std::int32_t> gain_db) {
  if (gain_db) return std::pow(10.0, *gain_db / 20.0);
  return peak == 0 ? 1.0 : normal_peak / peak;
}

// Scales the samples after the header in place, a block at a time, rounding and
// keeping them within 16 bits.
bool Scale_samples(std::fstream& file, std::int64_t samples, double gain) {
  std::vector<std::int16_t> block(2 * 4096);
  for (std::int64_t done = 0; done < samples;) {
    const auto count = static_cast<std::size_t>(std::min<std::int64_t>(samples - done, block.size()));
    const std::streamoff at = 44 + done * 2;
    file.seekg(at);
    file.read(reinterpret_cast<char*>(block.data()), static_cast<std::streamsize>(count * 2));
    for (std::size_t i = 0; i < count; ++i)
      block[i] = static_cast<std::int16_t>(std::clamp(std::lround(block[i] * gain), -32768L, 32767L));
    file.seekp(at);
    file.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(count * 2));
    if (!file) return false;
    done += static_cast<std::int64_t>(count);
  }
  return true;
}

// Renders the messages at the times they were sent into a 16-bit stereo WAVE
// file, with two seconds after the last one for the notes to die away, then
// brings it to its level.
int Render(const std::string& path, std::optional<std::int32_t> gain_db) {
  synth::Synth synthesizer(synth::Soundfont_path(), rate);
  if (!synthesizer.ok()) {
    std::fputs(
        "lirko-tool play: no General MIDI SoundFont (install fluid-soundfont-gm or set "
        "LIRKO_SOUNDFONT)\n",
        stderr);
    return 1;
  }
  std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc);
  if (!out) {
    std::fprintf(stderr, "lirko-tool play: cannot write %s\n", path.c_str());
    return 1;
  }
  const std::int64_t start = run->sent.empty() ? 0 : run->sent.front().device_ms;
  const std::int64_t last = run->sent.empty() ? 0 : run->sent.back().device_ms;
  const std::int64_t frames = (last - start + 2000) * rate / 1000;
  const auto header = wave_recorder::Wave_header(static_cast<std::int32_t>(frames * 4), rate, 2);
  out.write(reinterpret_cast<const char*>(header.data()), header.size());
  std::vector<std::int16_t> block(2 * 4096);
  std::int64_t rendered = 0;
  std::int32_t peak = 0;
  Progress progress("rendering");
  auto render_until = [&](std::int64_t frame) {
    while (rendered < frame) {
      const int count = static_cast<int>(std::min<std::int64_t>(frame - rendered, 4096));
      synthesizer.Render_stereo(block.data(), count);
      for (int i = 0; i < 2 * count; ++i) peak = std::max(peak, std::abs(std::int32_t{block[i]}));
      out.write(reinterpret_cast<const char*>(block.data()), count * 4);
      rendered += count;
      progress.Show(static_cast<double>(rendered) / static_cast<double>(frames));
    }
  };
  for (const Sent& sent : run->sent) {
    render_until((sent.device_ms - start) * rate / 1000);
    std::uint32_t message = 0;
    for (std::size_t b = 0; b < sent.bytes.size(); ++b)
      message |= static_cast<std::uint32_t>(sent.bytes[b]) << (8 * b);
    synthesizer.Send(message);
  }
  render_until(frames);
  const double gain = Track_gain(peak, gain_db);
  if (out.flush() && (gain == 1.0 || Scale_samples(out, frames * 2, gain)) && out.flush()) return 0;
  std::fprintf(stderr, "lirko-tool play: cannot write %s\n", path.c_str());
  return 1;
}

int Play_song(const Options& options, Player_clock clock, std::string& report) {
  Work_folder folder("lirko-play-");
  Run_state state;
  state.json = !options.wav;
  state.passes_wanted = options.loop_first ? options.passes : 1;
  run = &state;
  int status = 0;
  {
    // Made before the session, so that it outlives the timer the session runs.
    song::Loaded_song loaded;
    player::Use_song(loaded);
    Session session(folder);
    status = Load_song(loaded, options.file, options.melody, report);
    if (status != 0) {
      run = nullptr;
      return status;
    }
    Set_up_player(options, clock, loaded);
    if (!Play_through(options, loaded, folder.File("midi.txt"))) {
      std::fputs("lirko-tool play: the song would play for more than an hour\n", stderr);
      status = 1;
    }
  }
  if (status == 0 && options.wav) status = Render(*options.wav, options.gain_db);
  report = std::move(state.report);
  run = nullptr;
  return status;
}

}  // namespace

int Play_report(Arguments arguments, std::string& report, Player_clock clock) {
  const auto options = Parse(arguments);
  if (!options) {
    std::fputs(Play_usage, stderr);
    return 2;
  }
  return Like_the_program([&] { return Play_song(*options, clock, report); });
}

int Play(Arguments arguments) {
  std::string report;
  const int status = Play_report(arguments, report);
  std::fputs(report.c_str(), stdout);
  return status;
}

}  // namespace lirko::tools
