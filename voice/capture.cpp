#include "voice/capture.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "platform/audio/midi_out.hpp"
#include "platform/audio/wave_in.hpp"
#include "platform/base/error_texts.hpp"
#include "platform/ui/windows.hpp"
#include "support/common_types.hpp"
#include "support/conversions.hpp"
#include "support/debug_switches.hpp"
#include "support/log.hpp"
#include "support/error_report.hpp"
#include "support/window_messages.hpp"
#include "voice/pitch_analysis.hpp"

namespace lirko::capture {
namespace {

using namespace platform;

// Buffers enough for about half a second of sound, as the classic method's 11
// buffers of 46 ms hold: the shorter buffers of the precise method come in a
// longer queue, so that a busy main thread loses no more sound with either.
constexpr int least_buffer_count = 11;
constexpr int most_buffer_count = 64;
constexpr const char* CAPTURE_WINDOW_CLASS = "LirkoData";
constexpr int CAPTURE_WINDOW_ID = 2;

struct Capture_state {
  HWND window = nullptr;
  HWND main_window = nullptr;
  HWAVEIN device = nullptr;
  // Sized at the start; never resized while the device is open, which holds their addresses.
  std::vector<WAVEHDR> headers;
  std::vector<std::vector<std::int16_t>> buffers;
  // The samples of the buffer in hand, kept so that it goes back to the driver
  // before they are analysed; sized at the start, as the buffers are.
  std::vector<std::int16_t> samples;
  pitch_analysis::Analyser* analyser = nullptr;  // set while the device is open
  bool skip_next_buffer = false;
  bool analysis_paused = false;
  void (*analysed)() = nullptr;  // told after every analysed buffer
};

Capture_state state;

// Both device checks end the same way when the device does not answer.
bool Device_answers(MMRESULT result) {
  if (result == MMSYSERR_NOERROR) return true;
  log::Multimedia_error_line(result);
  error_report::Error_box("Error in the MIDI device", "No MIDI device could be found on this computer");
  return false;
}

// "mixer" traces of the capture: the timestamp, the item and its tab.
void Trace(std::string_view text) {
  if (debug_switches::Is_On("mixer")) log::Timed_Line(std::string(text) + "\t");
}

// The boundary handlers go on even when the log cannot take the line.
void Log_exception_if_possible() {
  try {
    error_report::Log_exception();
  } catch (...) {
  }
}

// Failures while letting the device go are only recorded: capture is ending anyway.
void Log_release_failure(MMRESULT result, std::string_view where) {
  if (result == MMSYSERR_NOERROR) return;
  log::Multimedia_error_line(result);
  log::Timed_Line(where);
}

// Stops, resets, unprepares and closes the open device, then drops the buffers
// it handed back that still wait in the queue: the next start queues the same
// headers again, and the device it opens may get the closed one's handle, so a
// message left over could not be told from a new one.
void Release_device() {
  if (state.device == nullptr) return;
  const HWAVEIN device = state.device;
  state.device = nullptr;
  state.analyser = nullptr;
  waveInStop(device);
  Log_release_failure(waveInReset(device), "Win_Audio.Stop_lecture: waveInReset");
  for (WAVEHDR& header : state.headers) {
    Log_release_failure(waveInUnprepareHeader(device, &header, sizeof(WAVEHDR)),
                        "Win_Audio.Stop_lecture: waveInUnprepareHeader");
  }
  Log_release_failure(waveInClose(device), "Win_Audio.Stop_lecture: waveInClose");
  MSG stale;
  for (const UINT notice : {MM_WIM_DATA, MM_WIM_DEVICE_LOST}) {
    while (PeekMessageA(&stale, state.window, notice, notice, PM_REMOVE)) {
    }
  }
}

void Open_device(std::int32_t wave_in_number, std::int32_t sampling_frequency) {
  const auto rate = static_cast<DWORD>(checked::In_range(sampling_frequency, 1, 1 << 20));
  const WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, rate, 2 * rate, 2, 16, 0};
  error_report::Device_error(waveInOpen(&state.device, static_cast<UINT>(wave_in_number), &format,
                                        reinterpret_cast<DWORD_PTR>(state.window), 0, CALLBACK_WINDOW),
                             "Win_Audio.Start_lecture: waveInOpen");
}

// Buffer number i + 1: B samples of 0, of which the driver fills B bytes.
void Queue_buffer(std::size_t i, std::int32_t block_length) {
  std::vector<std::int16_t>& buffer = state.buffers[i];
  buffer.assign(static_cast<std::size_t>(block_length), 0);
  state.headers[i] = WAVEHDR{
      reinterpret_cast<char*>(buffer.data()), static_cast<DWORD>(block_length), 0, i + 1, 0, 0, nullptr, 0};
  WAVEHDR* header = &state.headers[i];
  error_report::Device_error(waveInPrepareHeader(state.device, header, sizeof(WAVEHDR)),
                             "Win_Audio.Start_lecture: waveInPrepareHeader");
  error_report::Device_error(waveInAddBuffer(state.device, header, sizeof(WAVEHDR)),
                             "Win_Audio.Start_lecture: waveInAddBuffer");
}

std::size_t Queued_buffers(std::int32_t sampling_frequency, std::int32_t block_length) {
  const std::int32_t half_second_bytes = sampling_frequency;  // 16-bit samples
  return static_cast<std::size_t>(
      std::clamp((half_second_bytes + block_length - 1) / block_length, least_buffer_count, most_buffer_count));
}

void Start_device(pitch_analysis::Analyser& analyser, std::int32_t wave_in_number,
                  std::int32_t sampling_frequency, std::int32_t block_length) {
  checked::In_range(block_length, 2, 1 << 20);
  Release_device();  // a device still open would fill the buffers replaced below
  state.samples.assign(static_cast<std::size_t>(block_length / 2), 0);
  state.headers.assign(Queued_buffers(sampling_frequency, block_length), WAVEHDR{});
  state.buffers.resize(state.headers.size());
  Open_device(wave_in_number, sampling_frequency);
  state.analyser = &analyser;
  for (std::size_t i = 0; i < state.headers.size(); ++i) Queue_buffer(i, block_length);
  error_report::Device_error(waveInStart(state.device), "Win_Audio.Start_lecture: waveInStart");
  Trace(
      "Lecture audio d\xE9marr\xE9"
      "e");
}

// The header of a data message for the open device, or nullptr for a message
// left over from a device closed since, or for a buffer that is not ours.
WAVEHDR* Own_header(WPARAM wparam, LPARAM lparam) {
  if (state.device == nullptr || reinterpret_cast<HWAVEIN>(wparam) != state.device) return nullptr;
  for (WAVEHDR& header : state.headers) {
    if (reinterpret_cast<LPARAM>(&header) == lparam) return &header;
  }
  return nullptr;
}

// A buffer goes back to the driver once, whatever happens to its handling.
struct Buffer_in_hand {
  WAVEHDR* header;
  bool handed_back = false;

  void Hand_back(std::string_view where) {
    handed_back = true;
    error_report::Device_error(waveInAddBuffer(state.device, header, sizeof(WAVEHDR)), where);
  }
};

void Handle_buffer(Buffer_in_hand& buffer) {
  const WAVEHDR& header = *buffer.header;
  const auto bytes =
      static_cast<std::size_t>(checked::In_range(header.dwBytesRecorded, 0, header.dwBufferLength));
  const std::span<const std::int16_t> samples(reinterpret_cast<const std::int16_t*>(header.lpData), bytes / 2);
  pitch_analysis::Analyser& analyser = *checked::Not_null(state.analyser);
  analyser.Advance_clock(static_cast<std::int32_t>(samples.size()));
  // The first buffer after a start, and every buffer while paused, only moves the clock.
  if (state.skip_next_buffer || state.analysis_paused) {
    state.skip_next_buffer = false;
    buffer.Hand_back("Traite_data: waveInAddBuffer-1");
    return;
  }
  const std::int16_t level = pitch_analysis::Level(samples);
  if (pitch_analysis::Is_recording()) {
    pitch_analysis::Save_wave_file({reinterpret_cast<const std::uint8_t*>(header.lpData), bytes});
  }
  // The buffer goes back before the analysis, which works on a copy; it holds
  // at most the B / 2 samples the copy has room for.
  checked::Index(samples.size(), state.samples.size() + 1);
  const std::span<const std::int16_t> kept(state.samples.data(), samples.size());
  std::copy(samples.begin(), samples.end(), state.samples.begin());
  buffer.Hand_back("Traite_data: waveInAddBuffer-2");
  analyser.Analyse(kept, level);
  if (state.analysed != nullptr) state.analysed();
}

// A failed hand-back is not tried twice: it has shown its box already.
void Hand_back_after_failure(Buffer_in_hand& buffer) {
  if (buffer.handed_back) return;
  try {
    buffer.Hand_back("Traite_data: waveInAddBuffer-2");
  } catch (...) {
    Log_exception_if_possible();
  }
}

// The device went away: it is let go at once and the main window is told,
// which stops the song and asks what to do.
void Device_lost(WPARAM wparam) {
  if (state.device == nullptr || reinterpret_cast<HWAVEIN>(wparam) != state.device) return;
  Release_device();
  PostMessageA(state.main_window, WM_MICROPHONE_LOST, 0, 0);
}

// The configured microphone is there under its name; true on a computer without any.
bool Microphone_checks(const Devices& devices) {
  if (waveInGetNumDevs() == 0) return true;
  WAVEINCAPSA wave_in{};
  if (!Device_answers(waveInGetDevCapsA(static_cast<UINT>(devices.wave_in_number), &wave_in, sizeof wave_in)))
    return false;
  return conversions::To_Text(wave_in.szPname) == devices.wave_in_name;
}

}  // namespace

bool Check_devices(const Devices& devices, bool& no_midi_device) {
  if (!Microphone_checks(devices)) return false;
  MIDIOUTCAPSA midi_out{};
  if (!Device_answers(
          midiOutGetDevCapsA(static_cast<UINT>(devices.midi_out_number), &midi_out, sizeof midi_out)))
    return false;
  no_midi_device = false;
  return conversions::To_Text(midi_out.szPname) == devices.midi_out_name;
}

bool Has_microphone(const Devices& devices) {
  WAVEINCAPSA caps{};
  return devices.wave_in_number >= 0 &&
         waveInGetDevCapsA(static_cast<UINT>(devices.wave_in_number), &caps, sizeof caps) == MMSYSERR_NOERROR &&
         conversions::To_Text(caps.szPname) == devices.wave_in_name;
}

void Register_capture_window_class(HINSTANCE instance) {
  const WNDCLASSA window_class{
      CS_HREDRAW | CS_VREDRAW, On_capture_buffer, 0, 0, instance, nullptr, nullptr, nullptr, nullptr,
      CAPTURE_WINDOW_CLASS};
  if (RegisterClassA(&window_class) == 0)
    error_report::Windows_error("NULL_ID", "Process_pkg.Create_Data_Class: RegisterClass");
}

void Create_capture_window(HINSTANCE instance, HWND main_window) {
  state.main_window = main_window;
  state.window = CreateWindowExA(0, CAPTURE_WINDOW_CLASS, "", WS_CHILD, 0, 0, 0, 0, main_window,
                                 reinterpret_cast<HMENU>(CAPTURE_WINDOW_ID), instance, nullptr);
  if (state.window == nullptr)
    error_report::Windows_error("NULL_ID", "Process_pkg.Create_Data_Win: CreateWindow");
}

HWND Capture_window() { return state.window; }

void Set_skip_next_buffer() { state.skip_next_buffer = true; }

void Set_analysis_paused(bool paused) { state.analysis_paused = paused; }

void On_buffer_analysed(void (*tell)()) { state.analysed = tell; }

void Start_capture(pitch_analysis::Analyser& analyser, std::int32_t wave_in_number,
                   std::int32_t sampling_frequency, std::int32_t block_length) {
  try {
    Start_device(analyser, wave_in_number, sampling_frequency, block_length);
  } catch (...) {
    Log_exception_if_possible();
    try {
      error_report::Fatal_error_box();
    } catch (...) {
      // The box was shown; only its log line is missing.
    }
    PostQuitMessage(0);
  }
}

void Stop_capture() {
  Release_device();
  Trace(
      "Lecture audio arr\xEAt\xE9"
      "e");
}

bool Is_capturing() { return state.device != nullptr; }

LRESULT On_capture_buffer(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == MM_WIM_DEVICE_LOST) {
    Device_lost(wparam);
    return 0;
  }
  if (message != MM_WIM_DATA) return DefWindowProcA(window, message, wparam, lparam);
  WAVEHDR* header = Own_header(wparam, lparam);
  if (header == nullptr) return 0;
  Buffer_in_hand buffer{header};
  try {
    Handle_buffer(buffer);
  } catch (...) {
    Log_exception_if_possible();
    Hand_back_after_failure(buffer);
  }
  return 0;
}

}  // namespace lirko::capture
