#include "app/main_window.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

#include "app/app_state.hpp"
#include "app/commands.hpp"
#include "dialogs/dialogs.hpp"
#include "dialogs/settings.hpp"
#include "display/note_view.hpp"
#include "display/layout.hpp"
#include "platform/audio/mixer.hpp"
#include "platform/audio/wave_in.hpp"
#include "platform/base/files.hpp"
#include "platform/system/process.hpp"
#include "platform/system/shell.hpp"
#include "platform/ui/gdi.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/windows.hpp"
#include "skin/bitmaps.hpp"
#include "skin/controls.hpp"
#include "song/song.hpp"
#include "song/player.hpp"
#include "song/player_tick.hpp"
#include "support/debug_switches.hpp"
#include "support/log.hpp"
#include "support/error_report.hpp"
#include "voice/voice_history.hpp"
#include "voice/pitch_analysis.hpp"
#include "voice/running_clock.hpp"
#include "voice/capture.hpp"
#include "voice/mic_volume.hpp"

#ifndef LIRKO_WEB_SITE
#define LIRKO_WEB_SITE ""
#endif

namespace lirko::main_window {
namespace {

using namespace platform;
using control_ids::Bitmap_id;
using control_ids::Control_id;
using ID = Control_id;

constexpr const char* main_class = "Lirko";
constexpr const char* title = "Lirko - v1.11";
constexpr std::string_view version_label = "v1.11-en";
// Sent by the player after every jump in the song.

bool player_failed = false;
// The microphone was lost while a dialog box was open: ask once it is closed.
bool offer_parameters = false;

// Where the voice analysis sends its results, set once by Connect_units.
pitch_analysis::Connections voice_connections;
// The analysis of the running capture, built afresh at every start.
std::optional<pitch_analysis::Analyser> analyser;
// The loaded song, the note view that shows it and the commands that work on
// both, fresh at each start-up. The song is made first and goes last.
struct Units {
  song::Loaded_song song;
  note_view::Note_view view{song};
  commands::Commands commands{song, view};
};
std::optional<Units> units;

Units& The_units() {
  if (!units) throw common_types::CONSTRAINT_ERROR("units not connected");
  return *units;
}

controls::Control_record& Record(ID id) { return *checked::Not_null(controls::Find_control(id)); }
const control_ids::Drawing_resources& Drawing() { return control_ids::Resources(); }

// --- Connections ---------------------------------------------------------------

note_view::Display_target Target_of(ID id) {
  const auto& record = Record(id);
  return {record.memory_dc, record.inner_width, record.inner_height,
          record.height,    record.brush,       record.frame_width};
}

void Refresh(ID id) { controls::Refresh_display(Record(id)); }

// The analysis reaches the displays through plain functions.
void Show_pitch(double frequency, std::int32_t note, std::int32_t octave) {
  Note_view().Show_pitch(frequency, note, octave);
}
void Draw_level(std::int16_t level) { Note_view().Draw_level(level); }
void Draw_spectrum_of(std::span<const double, pitch_analysis::spectrum_points> magnitudes,
                      std::int32_t highlight) {
  Note_view().Draw_spectrum_of(magnitudes, highlight);
}

// The precise analysis's hops are drawn as they arrive, at most once a capture
// buffer (about 12 ms); the classic one's wait for the 100 ms redraw, as its
// running median holds them back 90 ms anyway.
bool unshown_hops = false;

bool Draws_on_arrival() {
  return analyser && analyser->Method() == pitch_analysis::Method::precise && capture::Is_capturing();
}

bool drawing_posted = false;  // a WM_NEW_HOPS waits in the queue

void Hop_arrived(const pitch_analysis::Hop&) { unshown_hops = true; }

// After each analysed buffer, inside the capture handler: the drawing, which
// allocates, waits for the message loop.
void Post_new_hops() {
  if (!unshown_hops || drawing_posted || !Draws_on_arrival()) return;
  drawing_posted = PostMessageA(error_report::Main_window(), WM_NEW_HOPS, 0, 0) != FALSE;
}

void Draw_new_hops() {
  drawing_posted = false;
  if (!unshown_hops || !Draws_on_arrival() || Commands().Is_frozen()) return;
  unshown_hops = false;
  Note_view().Draw_score(View_clock());
}

// The microphone goes down a tenth for every 46 ms of sound that overloads, the
// length of a classic buffer: the precise analysis's buffers, four times as
// short, would otherwise lower it four times as fast.
constexpr std::int32_t lowering_interval_ms = 46;
std::optional<std::int32_t> last_lowered;  // on the analysis clock, since the start

// The voice overloads the input: lower the microphone and show the new volume.
void Overload(std::int16_t level) {
  const std::int32_t clock = pitch_analysis::Get_clock();
  if (last_lowered && clock - *last_lowered < lowering_interval_ms) return;
  const auto volume = mic_volume::Reduce_gain(level, pitch_analysis::Automatic_volume());
  if (!volume) return;
  last_lowered = clock;
  controls::Set_value(ID::MICROPHONE_VOLUME_ID, *volume);
}

// --- Painting --------------------------------------------------------------------

void Draw_frame(HDC dc) {
  RECT client{};
  GetClientRect(error_report::Main_window(), &client);
  const int W = client.right, H = client.bottom;
  const int w = bitmaps::Bitmap_width(Bitmap_id::MAIN_FRAME_TOP_LEFT_ID);
  const int h = bitmaps::Bitmap_height(Bitmap_id::MAIN_FRAME_TOP_LEFT_ID);
  bitmaps::Draw_bitmap(dc, Bitmap_id::MAIN_FRAME_TOP_LEFT_ID, 0, 0);
  bitmaps::Draw_bitmap(dc, Bitmap_id::MAIN_FRAME_TOP_RIGHT_ID, W - w, 0);
  bitmaps::Draw_bitmap(dc, Bitmap_id::MAIN_FRAME_BOTTOM_LEFT_ID, 0, H - h);
  bitmaps::Draw_bitmap(dc, Bitmap_id::MAIN_FRAME_BOTTOM_RIGHT_ID, W - w, H - h);
  bitmaps::Stretch_bitmap_horizontally(dc, Bitmap_id::MAIN_FRAME_TOP_ID, w, 0, W - 2 * w);
  bitmaps::Stretch_bitmap_horizontally(dc, Bitmap_id::MAIN_FRAME_BOTTOM_ID, w, H - h, W - 2 * w);
  bitmaps::Stretch_bitmap_vertically(dc, Bitmap_id::MAIN_FRAME_LEFT_ID, 0, h, H - 2 * h);
  bitmaps::Stretch_bitmap_vertically(dc, Bitmap_id::MAIN_FRAME_RIGHT_ID, W - w, h, H - 2 * h);
}

void Draw_version(HDC dc) {
  SelectObject(dc, Drawing().Font_bold);
  SetBkMode(dc, TRANSPARENT);
  const RECT place = layout::Version_rectangle();
  RECT shadow{place.left + 2, place.top + 1, place.right + 2, place.bottom + 1};
  RECT label = place;
  constexpr UINT format = DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX;
  SetTextColor(dc, 0x7F7F7F);
  DrawTextA(dc, version_label.data(), static_cast<int>(version_label.size()), &shadow, format);
  SetTextColor(dc, 0xFFFFFF);
  DrawTextA(dc, version_label.data(), static_cast<int>(version_label.size()), &label, format);
}

void Paint(HWND window) {
  PAINTSTRUCT paint{};
  const HDC dc = BeginPaint(window, &paint);
  RECT client{};
  GetClientRect(window, &client);
  if (bitmaps::Back_buffer() != nullptr) {
    BitBlt(dc, 0, 0, client.right, client.bottom, bitmaps::Back_buffer(), 0, 0, SRCCOPY);
  }
  Draw_frame(dc);
  Draw_version(dc);
  EndPaint(window, &paint);
  if (Commands().Is_frozen()) Note_view().Redraw_score();
}

bool Controls_exist() { return controls::Find_control(ID::SCORE_ID) != nullptr; }

void Resize(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (wparam == SIZE_MINIMIZED) {
    DefWindowProcA(window, message, wparam, lparam);
    return;
  }
  if (!Controls_exist()) return;  // the window's first size comes before its controls
  layout::Resize_window();
  Note_view().Resize_score();
  if (Commands().Is_frozen()) Note_view().Redraw_score();
}

void Offer_parameters();

void On_timer() {
  if (offer_parameters && IsWindowEnabled(error_report::Main_window())) Offer_parameters();
  if (Commands().Is_frozen()) return;
  if (!Draws_on_arrival()) Note_view().Draw_score(View_clock());
  if (player::Player_State() == player::Play_state::PLAYING) {
    Note_view().Advance_lyrics();
    Draw_counter();
  }
}

// The back-buffer goes with the window it was made for.
void Release_back_buffer() {
  const HDC back_buffer = bitmaps::Back_buffer();
  bitmaps::Set_back_buffer(nullptr);
  if (back_buffer != nullptr) DeleteDC(back_buffer);
}

LRESULT On_mixer_change(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (debug_switches::Is_On("mixer")) {
    log::Put(log::Timestamp(Local_now()));
    log::Put("MM_MIXM_CONTROL_CHANGE Id=" + log::Image(lparam));
    log::New_Line();
  }
  if (!mic_volume::Is_microphone_volume_control(lparam)) return DefWindowProcA(window, message, wparam, lparam);
  Show_mixer_volume();
  return 0;
}

// A tick of the player failed: its error is in the log; say so once and end normally.
// Why the last recording stopped by itself, for the box that says so.
std::string recording_failure;

// On the capture path: the box waits for the message loop.
void Recording_failed(const std::string& why) {
  recording_failure = why;
  PostMessageA(error_report::Main_window(), WM_RECORDING_FAILED, 0, 0);
}

// The lamp goes out and the singer is told; the program goes on. A log that
// cannot take the box's line (the same full disk) does not end it either.
void On_recording_failed() {
  Draw_state();
  try {
    error_report::Error_box(error_report::error_caption,
                            "The recording stopped: the file could not be written." +
                                std::string(error_report::line_break) +
                                "What was recorded until then is kept." +
                                std::string(error_report::line_break) + recording_failure);
  } catch (const log::DEVICE_ERROR&) {
  }
}

// The microphone went away and capture has stopped: the song stops with every
// note off, the clock runs on for playing without the voice, and the singer
// may choose another microphone at once.
// Asks whether to open the parameters; from the main loop only, so that the
// parameters never restart the program under another box.
void Offer_parameters() {
  offer_parameters = false;
  if (error_report::Question_box("Microphone lost", "The microphone stopped answering (unplugged or gone)." +
                                                        std::string(error_report::line_break) +
                                                        "Open the parameters now to choose a microphone?")) {
    PostMessageA(error_report::Main_window(), WM_BUTTON_CLICKED, static_cast<WPARAM>(ID::PARAMETERS_ID), 0);
  }
}

void On_microphone_lost() {
  // A late notice of a device already replaced by the parameters.
  if (capture::Is_capturing()) return;
  if (Commands().Is_frozen()) Commands().Unfreeze();
  Stop_player();
  if (pitch_analysis::Is_recording()) commands::Stop_recording();
  mic_volume::Close_Mixer();  // its card may have gone with the microphone
  running_clock::Run_free();
  Note_view().Clear_voice_read_outs();
  Draw_state();
  // While a dialog box is open (its owner disabled) the question waits for the timer.
  offer_parameters = true;
  if (IsWindowEnabled(error_report::Main_window())) Offer_parameters();
}

void On_player_failed() {
  if (player_failed) return;
  player_failed = true;
  error_report::Fatal_error_box();
  PostQuitMessage(0);
}

LRESULT Handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_DESTROY:
      commands::Finish_recording();
      Stop_application();
      Release_back_buffer();
      PostQuitMessage(0);
      return 0;
    case WM_SIZE: Resize(window, message, wparam, lparam); return 0;
    case WM_PAINT: Paint(window); return 0;
    case WM_TIMER: On_timer(); return 0;
    case MM_MIXM_CONTROL_CHANGE: return On_mixer_change(window, message, wparam, lparam);
    case WM_COUNTER_PAINTED:
      control_ids::To_control_id(static_cast<std::int32_t>(wparam));
      Draw_state();
      Draw_counter();
      return 0;
    case WM_AFTER_SEEK:
      Note_view().Refill_lyrics();
      Draw_state();
      return 0;
    case WM_PLAYER_FAILED: On_player_failed(); return 0;
    case WM_RECORDING_FAILED: On_recording_failed(); return 0;
    case WM_MICROPHONE_LOST: On_microphone_lost(); return 0;
    case WM_NEW_HOPS: Draw_new_hops(); return 0;
    default: return Commands().Handle(window, message, wparam, lparam);
  }
}

// --- Shell ---------------------------------------------------------------------

// Opens a file or address through the shell; a failure is logged with `item` and shown.
void Shell_open(const char* file, const char* directory, std::string_view item, std::string_view failure) {
  const std::intptr_t result =
      ShellExecuteA(error_report::Main_window(), "open", file, nullptr, directory, platform::SW_SHOWNORMAL);
  if (result > 32) return;
  log::Put(log::Timestamp(Local_now()));
  log::Put(std::string(item) + log::Image(result));
  log::New_Line();
  error_report::Error_box(error_report::error_caption, failure);
}

// A page of the help, found from the current directory. When it cannot be
// opened the box also says where the page is, so that it can be opened by hand.
void Open_help_page(const char* page, std::string_view item, std::string_view failure) {
  std::array<char, 512> directory{};
  if (GetCurrentDirectoryA(directory.size(), directory.data()) == 0) directory[0] = '\0';
  const std::string where = std::string(directory.data()) + "/" + page;
  Shell_open(page, directory.data(), item,
             std::string(failure) + std::string(error_report::line_break) + where);
}

constexpr std::string_view web_item = "Start_web, ShellExecute=";
constexpr std::string_view web_failure = "It was not possible to start you web browser.";

}  // namespace

void Register_classes() {
  auto& app = app_state::App();
  app.instance = GetModuleHandleA(nullptr);
  const HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  const WNDCLASSA window_class{CS_VREDRAW | CS_HREDRAW | CS_OWNDC,
                               Main_window_proc,
                               0,
                               0,
                               app.instance,
                               LoadIconA(app.instance, "ICON"),
                               arrow,
                               nullptr,
                               nullptr,
                               main_class};
  if (RegisterClassA(&window_class) == 0) {
    error_report::Error_box("Error in the class creation",
                            "Error creating class " + log::Image(GetLastError()));
    throw common_types::FATAL_ERROR();
  }
  capture::Register_capture_window_class(app.instance);
  controls::Register_class();
}

void Connect_units() {
  // A virtual microphone that follows playback starts its recording again with the song.
  player::Connect({running_clock::Now, voice_history::Add_played_note, voice_history::Add_bar,
                   voice_history::Cut_ends, platform::Wave_in_playback_from_start});
  units.emplace();
  player::Use_song(units->song);
  units->view.Connect({Target_of, Refresh, controls::Set_text});
  voice_connections.show_pitch = Show_pitch;
  voice_connections.draw_level = Draw_level;
  voice_connections.draw_spectrum = Draw_spectrum_of;
  voice_connections.overload = Overload;
  voice_connections.hop = Hop_arrived;
  capture::On_buffer_analysed(Post_new_hops);
  pitch_analysis::On_recording_failure(Recording_failed);
}

song::Loaded_song& Song() { return The_units().song; }
note_view::Note_view& Note_view() { return The_units().view; }
commands::Commands& Commands() { return The_units().commands; }

namespace {

void Create_main_window() {
  auto& app = app_state::App();
  const HWND window = CreateWindowExA(0, main_class, title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                      layout::Window_width(), layout::Window_height(), nullptr, nullptr,
                                      app.instance, nullptr);
  if (window == nullptr) {
    error_report::Error_box(error_report::init_error_caption,
                            "Error creating window Main, code=" + log::Image(GetLastError()));
    throw common_types::FATAL_ERROR();
  }
  error_report::Set_main_window(window);
  if (bitmaps::Bitmap_width(Bitmap_id::MAIN_BACKGROUND_ID) <= 0) return;
  app.window_dc = GetDC(window);
  bitmaps::Set_back_buffer(CreateCompatibleDC(app.window_dc));
  bitmaps::Stretch_background(layout::Window_width(), layout::Window_height());
}

}  // namespace

void Set_up_window() {
  Create_main_window();
  const HWND window = error_report::Main_window();
  capture::Create_capture_window(app_state::App().instance, window);
  layout::Create_controls();
  for (const ID id : {ID::PLAY_ID, ID::PAUSE_ID, ID::STOP_ID}) controls::Disable(id);
  controls::Set_value(ID::HORIZONTAL_SCROLLBAR_ID, 1000);
  controls::Disable(ID::HORIZONTAL_SCROLLBAR_ID);
  controls::Set_range(ID::VERTICAL_SCROLLBAR_ID, 38, 88);
  controls::Set_value(ID::VERTICAL_SCROLLBAR_ID, Note_view().Get_centre());
  controls::Set_value(ID::MELODY_VOLUME_ID, 50);
  controls::Set_value(ID::ACCOMPANIMENT_VOLUME_ID, 50);
  player::Set_Melody_Volume(50);
  player::Set_Accompaniment_Volume(50);
  mic_volume::Raise_playback_volumes();
  Note_view().Set_look_ahead(2.0);
  for (const ID id : {ID::RECORD_ID, ID::FREEZE_ID, ID::CLEAR_ID}) controls::Enable(id);
  if (app_state::App().window_dc != nullptr) Draw_version(app_state::App().window_dc);
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
}

namespace {

void Start_listening(app_state::State& app) {
  if (mic_volume::Open_Mixer(static_cast<UINT>(app.devices.wave_in_number), error_report::Main_window())) {
    Show_mixer_volume();
  } else if (!settings::Volume_notice_hidden()) {
    dialogs::Offer_volume_control();
  }
  capture::Start_capture(*analyser, app.devices.wave_in_number, app.sampling_frequency, app.block_length);
}

}  // namespace

void Start_application() {
  auto& app = app_state::App();
  capture::Set_skip_next_buffer();
  app.block_length = pitch_analysis::Block_length(app.sampling_frequency, app.analysis_method);
  // Capture is stopped here, so the analyser it used can go; its clock starts again.
  last_lowered.reset();
  analyser.emplace(app.sampling_frequency, app.block_length, app.analysis_method, voice_connections);
  // Without a microphone the song still plays, on a clock of its own.
  if (capture::Has_microphone(app.devices)) {
    Start_listening(app);
  } else {
    running_clock::Run_free();
  }
  player_tick::Start(error_report::Main_window(), static_cast<WPARAM>(ID::STOP_ID));
  // Without a MIDI output device there is nothing to open: the player stays silent.
  if (!app.no_midi_device) player::Open_Midi_device(static_cast<UINT>(app.devices.midi_out_number));
}

void Stop_application() {
  if (Controls_exist()) Stop_player();
  player::Close_Midi_device();
  player_tick::Stop();
  capture::Stop_capture();
  mic_volume::Close_Mixer();
  voice_history::Clear_history();
}

const pitch_analysis::Analyser* Voice_analyser() { return analyser ? &*analyser : nullptr; }

std::int32_t View_clock() {
  return capture::Is_capturing() ? pitch_analysis::Get_clock() : running_clock::Now();
}

void Tell_no_microphone() {
  error_report::Error_box("No microphone !",
                          "No microphone detected on this machine !" + std::string(error_report::line_break) +
                              "Lirko starts without listening: songs can be loaded and played, but the "
                              "voice is neither analysed nor recorded." +
                              std::string(error_report::line_break) + std::string(error_report::line_break) +
                              "Connect a microphone, then choose it with the Param. button.");
}

void Stop_player() {
  if (player::Player_State() == player::Play_state::STOPPED) return;
  player::Stop_player();
  Note_view().Reset_lyrics();
  Draw_state();
  Draw_counter();
}

void Draw_state() {
  auto& counter = Record(ID::COUNTER_ID);
  const HDC dc = counter.memory_dc;
  RECT place{4, 2, 80, 20};
  FillRect(dc, &place, counter.brush);
  static constexpr std::array<const char*, 3> texts{"Stop", "Play", "Pause"};
  SelectObject(dc, Drawing().Font_bold);
  DrawTextA(dc, texts.at(static_cast<std::size_t>(player::Player_State())), -1, &place,
            DT_LEFT | DT_TOP | DT_NOPREFIX);
  if (pitch_analysis::Is_recording()) bitmaps::Draw_bitmap(dc, Bitmap_id::RECORD_LAMP_ID, 55, 5);
  controls::Refresh_display(counter);
}

std::string Counter_text(std::int32_t position_ms) {
  // No two-digit minutes from 100 on: the counter stays at its last value.
  const std::int32_t p = std::clamp(position_ms, 0, 100 * 60000 - 1);
  std::array<char, 16> text{};
  std::snprintf(text.data(), text.size(), "%02d:%02d.%d", p / 60000, p / 1000 % 60, p / 100 % 10);
  return text.data();
}

void Draw_counter() {
  auto& counter = Record(ID::COUNTER_ID);
  const HDC dc = counter.memory_dc;
  RECT place{4, 21, 83, 67};
  FillRect(dc, &place, counter.brush);
  const std::string text = Counter_text(player::Position());
  SelectObject(dc, Drawing().Font_bold);
  // The rectangle reaches below the 45-pixel display: centre the time in the part that shows.
  RECT visible = place;
  visible.bottom = std::min(place.bottom, counter.inner_height);
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &visible, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  controls::Refresh_display(counter);
}

void Show_mixer_volume() {
  controls::Set_value(ID::MICROPHONE_VOLUME_ID, mic_volume::Get_microphone_volume());
  controls::Draw_control(ID::MICROPHONE_VOLUME_ID);
}

void Open_help() {
  Open_help_page("help/index.htm", "Start_aide, ShellExecute=", "It was not possible to open the help file.");
}

void Open_web_site() {
  const std::string_view address = LIRKO_WEB_SITE;
  // Without a home page of its own the build opens the help's "about" page.
  if (address.empty()) {
    Open_help_page("help/about.htm", web_item, web_failure);
    return;
  }
  Shell_open(address.data(), nullptr, web_item, web_failure);
}

LRESULT Main_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  try {
    return Handle(window, message, wparam, lparam);
  } catch (...) {
    try {
      error_report::Log_exception();
      error_report::Fatal_error_box();
    } catch (...) {
      // The log itself failed: nothing more can be told.
    }
    PostQuitMessage(0);
    return 1;
  }
}

void Close_window() {
  if (IsWindow(error_report::Main_window())) DestroyWindow(error_report::Main_window());
  controls::Destroy_all();
  bitmaps::Free_bitmaps();
}

void Reset_for_tests() {
  player_failed = false;
  unshown_hops = false;
  last_lowered.reset();
  offer_parameters = false;
  units.reset();
  UnregisterClassA(main_class, nullptr);
  UnregisterClassA("LirkoData", nullptr);
}

}  // namespace lirko::main_window
