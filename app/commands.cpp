#include "app/commands.hpp"

#include <algorithm>
#include <functional>
#include <utility>

#include "app/app_state.hpp"
#include "app/dialog_calls.hpp"
#include "app/main_window.hpp"
#include "dialogs/dialogs.hpp"
#include "dialogs/settings.hpp"
#include "platform/base/files.hpp"
#include "platform/base/message_box.hpp"
#include "display/note_view.hpp"
#include "platform/ui/windows.hpp"
#include "skin/controls.hpp"
#include "song/song.hpp"
#include "song/player.hpp"
#include "support/common_types.hpp"
#include "support/note_names.hpp"
#include "support/error_report.hpp"
#include "voice/voice_history.hpp"
#include "voice/pitch_analysis.hpp"
#include "voice/capture.hpp"
#include "voice/mic_volume.hpp"

namespace lirko::commands {
namespace {

using namespace platform;
using controls::Control_kind;
using control_ids::Control_id;
using ID = Control_id;

constexpr std::int32_t lowest_view_note = 38;
constexpr std::int32_t highest_view_note = 88;
constexpr std::int32_t octave_bound = 4;
constexpr std::int32_t transposition_bound = 11;

// A melody wider than the view cannot be fitted by any shift.
bool Fits(std::int32_t lowest, std::int32_t highest) {
  return highest - lowest <= highest_view_note - lowest_view_note;
}

Limits Bounded(std::int32_t min, std::int32_t max, std::int32_t bound) {
  min = std::clamp(min, -bound, bound);
  max = std::clamp(max, -bound, bound);
  if (min > max) return {-bound, bound};
  return {min, max};
}

void Set_edit(ID id, std::int32_t value) {
  controls::Set_number_value(id, value);
  controls::Draw_number_edit(id);
}

void Exit() {
  if (pitch_analysis::Is_recording()) Stop_recording();
  capture::Stop_capture();
  PostQuitMessage(0);
}

void Change_parameters() {
  auto& app = app_state::App();
  const std::int32_t old_frequency = app.sampling_frequency;
  main_window::Stop_application();
  if (dialog_calls::Parameters()) settings::Store_device_settings(app_state::Current_device_settings());
  // The file's header holds one rate: a recording cannot go on at another.
  if (pitch_analysis::Is_recording() && app.sampling_frequency != old_frequency) Stop_recording();
  if (app.no_midi_device) {
    controls::Disable(ID::LOAD_ID);
  } else {
    controls::Enable(ID::LOAD_ID);
  }
  main_window::Start_application();
}

bool File_exists(const std::string& name) {
  const HANDLE file = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

// The save dialog asked about the name it was given; the recording goes to
// that name with ".wav", which may be another file already there.
bool May_write(const std::string& chosen, const std::string& wave) {
  if (wave == chosen || !File_exists(wave)) return true;
  const std::string text = "\"" + wave + "\" already exists." + std::string(error_report::line_break) +
                           "Replace it?";
  return MessageBoxA(error_report::Main_window(), text.c_str(), "Saving WAVE file",
                     MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// Whether a microphone is listening; says why nothing can be recorded when not.
bool Listening() {
  if (capture::Is_capturing()) return true;
  error_report::Error_box("No microphone !", "Nothing can be recorded without a microphone." +
                                                 std::string(error_report::line_break) +
                                                 "Connect one, then choose it with the Param. button.");
  return false;
}

void Toggle_recording() {
  if (pitch_analysis::Is_recording()) {
    Stop_recording();
    return;
  }
  if (!Listening()) return;
  const std::string name = dialogs::Ask_wave_file();
  if (name.empty()) return;
  const std::string base = Base_name(name);
  // The microphone may have gone while the dialogs were open.
  if (!May_write(name, base + ".wav") || !Listening()) return;
  if (pitch_analysis::Start_recording(base, app_state::App().sampling_frequency)) main_window::Draw_state();
}

// Another analysis takes over at once, as the parameters restart the program
// on another rate: the song stops and the history starts afresh, since the new
// analyser's clock starts again. A frozen view (the options stay open to it)
// goes on first: there would be nothing left to browse.
void Change_analysis(pitch_analysis::Method method) {
  if (main_window::Commands().Is_frozen()) main_window::Commands().Unfreeze();
  app_state::App().analysis_method = method;
  settings::Store_classic_analysis(method == pitch_analysis::Method::classic);
  main_window::Stop_application();
  main_window::Start_application();
}

// Other octave numbers show at once on the pitch axis, and in the read-outs
// from the next sung block.
void Change_numbering(note_names::Numbering numbering) {
  settings::Store_scientific_octaves(numbering == note_names::Numbering::scientific);
  main_window::Note_view().Set_numbering(numbering);
  main_window::Note_view().Redraw_score();
}

void Options() {
  std::string skin;
  pitch_analysis::Method method = app_state::App().analysis_method;
  note_names::Numbering numbering = main_window::Note_view().View().numbering;
  const bool new_skin = dialogs::Options(skin, method, numbering);
  if (method != app_state::App().analysis_method) Change_analysis(method);
  if (numbering != main_window::Note_view().View().numbering) Change_numbering(numbering);
  if (new_skin && settings::Set_Skin(skin)) {
    error_report::Info_box("Importante information", std::string("The skin change will be effective at") +
                                                         std::string(error_report::line_break) +
                                                         "the next startup of the application.");
  }
  if (player::Melody_Instrument_Flag()) player::Send_Melody_Instrument();
}

void Set_loop_edits(std::int32_t bars) {
  controls::Set_number_minimum(ID::LOOP_START_BAR_ID, 1);
  controls::Set_number_maximum(ID::LOOP_START_BAR_ID, bars);
  controls::Set_number_value(ID::LOOP_START_BAR_ID, 1);
  player::Set_Loop_Start(1);
  controls::Set_number_minimum(ID::LOOP_END_BAR_ID, 1);
  controls::Set_number_maximum(ID::LOOP_END_BAR_ID, bars);
  controls::Set_number_value(ID::LOOP_END_BAR_ID, bars);
  player::Set_Loop_End(bars);
  controls::Draw_number_edit(ID::LOOP_START_BAR_ID);
  controls::Draw_number_edit(ID::LOOP_END_BAR_ID);
}

// A jump made here ends as the tick's own jumps do: the after-seek message
// refills the lyrics from the new place and redraws the state text.
void Tell_jump() { SendMessageA(error_report::Main_window(), WM_AFTER_SEEK, 0, 0); }

// From Stop, Play may start at the loop start: a jump.
void Play() {
  const bool from_stop = player::Player_State() == player::Play_state::STOPPED;
  player::Play();
  if (from_stop) {
    Tell_jump();
  } else {
    main_window::Draw_state();
  }
}

void Pause() {
  player::Pause();
  main_window::Draw_state();
}

// --- Faders, edits, switch ------------------------------------------------------------

void Set_loop_start(std::int32_t bar) {
  player::Set_Loop_Start(bar);
  controls::Set_number_minimum(ID::LOOP_END_BAR_ID, bar);
}

void Set_loop_end(std::int32_t bar) {
  player::Set_Loop_End(bar);
  controls::Set_number_maximum(ID::LOOP_START_BAR_ID, bar);
}

LRESULT Bistable(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (control_ids::To_control_id(static_cast<std::int32_t>(wparam)) != ID::LOOP_ID) {
    return DefWindowProcA(window, message, wparam, lparam);
  }
  player::Set_Loop(controls::Get_state(ID::LOOP_ID));
  return 0;
}

// --- Keys ----------------------------------------------------------------------------

// The keys typed as characters and the buttons they press. A key held down
// repeats only the zoom.
struct Character_key {
  char character;
  char other;
  ID button;
  bool repeats;
};
constexpr Character_key character_keys[] = {
    {'s', 'S', ID::STOP_ID, false},   {'r', 'R', ID::RECORD_ID, false},   {'f', 'F', ID::FREEZE_ID, false},
    {'c', 'C', ID::CENTRE_ID, false}, {'+', '=', ID::ZOOM_PLUS_ID, true}, {'-', '-', ID::ZOOM_MINUS_ID, true},
};

bool Is_repeat(LPARAM lparam) { return (HIWORD(static_cast<std::uintptr_t>(lparam)) & KF_REPEAT) != 0; }

// --- Mouse on the displays ---------------------------------------------------------

std::int32_t Low_word(LPARAM lparam) { return static_cast<std::int16_t>(lparam & 0xFFFF); }
std::int32_t High_word(LPARAM lparam) { return static_cast<std::int16_t>((lparam >> 16) & 0xFFFF); }

}  // namespace

Commands::Commands(song::Loaded_song& song, note_view::Note_view& view) : song_(song), view_(view) {}

void Commands::Update_vertical_scrollbar() {
  controls::Set_value(ID::VERTICAL_SCROLLBAR_ID, view_.Get_centre());
}

// --- Buttons ---------------------------------------------------------------------

// The octave shift kept from the song before may not suit the new one.
void Commands::Keep_octave_shift_within_limits() {
  const Limits limits = Octave_limits(song_.Lowest_note(), song_.Highest_note(), state_.transposition);
  const std::int32_t o = std::clamp(state_.octave_shift, limits.min, limits.max);
  if (o == state_.octave_shift) return;
  state_.octave_shift = o;
  view_.Set_octave_shift(o);
  Set_edit_ranges();
  Set_edit(ID::OCTAVE_SHIFT_EDIT_ID, o);
}

// The Load command; `ask_midi_file` names the file (the file dialog, or the song named at start).
void Commands::Load(std::function<std::string()> ask_midi_file) {
  if (player::Player_State() != player::Play_state::STOPPED) main_window::Stop_player();
  song::Load_context context;
  context.no_midi_device = app_state::App().no_midi_device;
  context.ask_midi_file = std::move(ask_midi_file);
  context.select_track = dialogs::Select_track;
  context.centre_on_range = [this](std::int32_t low, std::int32_t high) { view_.Centre_on_range(low, high); };
  context.clear_bars = voice_history::Clear_bars;
  if (!song_.Load(context)) return;
  for (const ID id : {ID::PLAY_ID, ID::PAUSE_ID, ID::STOP_ID}) controls::Enable(id);
  view_.Reset_lyrics();
  main_window::Draw_state();
  main_window::Draw_counter();
  view_.Show_file_name();
  state_.transposition = 0;
  Set_edit_ranges();
  player::Set_Transposition(0);
  view_.Set_transposition(0);
  Set_edit(ID::TRANSPOSITION_EDIT_ID, 0);
  Keep_octave_shift_within_limits();
  Update_vertical_scrollbar();
  Set_loop_edits(song_.Bar_Count());
}

void Commands::Clear() {
  voice_history::Clear_history();
  view_.Draw_score(main_window::View_clock());
}

void Commands::Centre() {
  view_.Centre_on_range(song_.Lowest_note() + state_.transposition,
                        song_.Highest_note() + state_.transposition);
  Update_vertical_scrollbar();
}

// Where a click on a bar of the bar strip jumps to: it ends a freeze.
void Commands::Jump_to(std::int32_t ms) {
  if (state_.frozen) Unfreeze();
  player::Seek(ms);
  Tell_jump();
}

// The start of the bar after the one playing, or of the one before it (the
// first bar's own start from the first bar).
void Commands::Step_bar(bool forward) {
  const song::Bar* bar = song_.Song_loaded() ? song_.First_bar() : nullptr;
  if (bar == nullptr) return;
  const std::int32_t position = player::Position();
  while (bar->next != nullptr && bar->next->start <= position) bar = bar->next;
  const song::Bar* target = forward ? bar->next : (bar->previous != nullptr ? bar->previous : bar);
  if (target != nullptr) Jump_to(target->start);
}

// A view change that moves the note range, then the lift follows.
void Commands::View_step(void (note_view::Note_view::*step)()) {
  (view_.*step)();
  Update_vertical_scrollbar();
}

LRESULT Commands::Button(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (control_ids::To_control_id(static_cast<std::int32_t>(wparam))) {
    case ID::EXIT_ID: Exit(); break;
    case ID::HELP_ID: main_window::Open_help(); break;
    case ID::WEB_SITE_ID: main_window::Open_web_site(); break;
    case ID::PARAMETERS_ID: Change_parameters(); break;
    case ID::RECORD_ID: Toggle_recording(); break;
    case ID::FREEZE_ID: state_.frozen ? Unfreeze() : Freeze(); break;
    case ID::CLEAR_ID: Clear(); break;
    case ID::OPTIONS_ID: Options(); break;
    case ID::LOAD_ID: Load(dialogs::Ask_midi_file); break;
    case ID::PLAY_ID: Play(); break;
    case ID::PAUSE_ID: Pause(); break;
    case ID::STOP_ID: main_window::Stop_player(); break;
    case ID::ZOOM_PLUS_ID: View_step(&note_view::Note_view::Zoom_in); break;
    case ID::ZOOM_MINUS_ID: View_step(&note_view::Note_view::Zoom_out); break;
    case ID::SCROLL_PLUS_ID: View_step(&note_view::Note_view::Lower_centre); break;
    case ID::SCROLL_MINUS_ID: View_step(&note_view::Note_view::Raise_centre); break;
    case ID::TIME_ZOOM_PLUS_ID: view_.Time_zoom_in(); break;
    case ID::TIME_ZOOM_MINUS_ID: view_.Time_zoom_out(); break;
    case ID::CENTRE_ID: Centre(); break;
    default: return DefWindowProcA(window, message, wparam, lparam);
  }
  return 0;
}

// A key does what its button does, and nothing while the button is disabled.
void Commands::Press_button(HWND window, ID id) {
  if (controls::Is_enabled(id)) Button(window, WM_BUTTON_CLICKED, static_cast<WPARAM>(id), 0);
}

// Space plays or pauses, Home stops, Left and Right go a bar back or on.
void Commands::Key_down(HWND window, WPARAM key, bool repeat) {
  if (key == VK_LEFT || key == VK_RIGHT) {
    Step_bar(key == VK_RIGHT);
  } else if (key == VK_SPACE && !repeat) {
    Press_button(window, player::Player_State() == player::Play_state::STOPPED ? ID::PLAY_ID : ID::PAUSE_ID);
  } else if (key == VK_HOME && !repeat) {
    Press_button(window, ID::STOP_ID);
  }
}

void Commands::Character(HWND window, char c, bool repeat) {
  for (const Character_key& key : character_keys) {
    if ((c == key.character || c == key.other) && (key.repeats || !repeat)) Press_button(window, key.button);
  }
}

void Commands::Fader(ID id) {
  const std::int32_t value = controls::Get_value(id);
  switch (id) {
    case ID::MICROPHONE_VOLUME_ID: mic_volume::Set_microphone_volume(static_cast<std::uint16_t>(value)); break;
    case ID::MELODY_VOLUME_ID: player::Set_Melody_Volume(value); break;
    case ID::ACCOMPANIMENT_VOLUME_ID: player::Set_Accompaniment_Volume(value); break;
    case ID::HORIZONTAL_SCROLLBAR_ID:
      if (state_.frozen) view_.Draw_score(value);
      break;
    case ID::VERTICAL_SCROLLBAR_ID: view_.Set_centre(value); break;
    default: break;
  }
}

// A bar dragged from the bar strip onto a loop edit, kept within the edit's range.
LRESULT Commands::Drop_bar(HWND window, UINT message, WPARAM wparam, LPARAM lparam, ID id) {
  if (id != ID::LOOP_START_BAR_ID && id != ID::LOOP_END_BAR_ID)
    return DefWindowProcA(window, message, wparam, lparam);
  const auto& edit = controls::Part_of<controls::Number_edit_part>(*controls::Find_control(id));
  const std::int32_t bar =
      std::clamp(state_.dragged_bar, edit.min_value, std::max(edit.min_value, edit.max_value));
  Set_edit(id, bar);
  id == ID::LOOP_START_BAR_ID ? Set_loop_start(bar) : Set_loop_end(bar);
  return 0;
}

void Commands::Keep_melody_in_view() {
  if (!song_.Song_loaded()) return;
  view_.Keep_in_view(song_.Lowest_note(), song_.Highest_note());
  Update_vertical_scrollbar();
}

void Commands::Transposition_entered() {
  const std::int32_t t = Fit_transposition(song_.Lowest_note(), song_.Highest_note(),
                                           controls::Get_number_value(ID::TRANSPOSITION_EDIT_ID),
                                           state_.octave_shift);
  state_.transposition = t;
  player::Set_Transposition(t);
  view_.Set_transposition(t);
  Keep_melody_in_view();
  Set_edit(ID::TRANSPOSITION_EDIT_ID, t);
}

void Commands::Octave_shift_entered() {
  const std::int32_t o = Fit_octave_shift(song_.Lowest_note(), song_.Highest_note(), state_.transposition,
                                          controls::Get_number_value(ID::OCTAVE_SHIFT_EDIT_ID));
  state_.octave_shift = o;
  view_.Set_octave_shift(o);
  Keep_melody_in_view();
  if (state_.frozen) view_.Redraw_score();
  Set_edit_ranges();
  Set_edit(ID::OCTAVE_SHIFT_EDIT_ID, o);
}

LRESULT Commands::Number_edit(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  const ID id = control_ids::To_control_id(static_cast<std::int32_t>(wparam));
  // Only a release that ends a press on a bar drops it: a bar let go where no
  // one hears of it must not be taken by a later click on an edit.
  const bool dropped = lparam == controls::NUMBER_EDIT_DROPPED;
  const bool bar_in_hand = std::exchange(state_.dragging, false);
  if (dropped) return bar_in_hand ? Drop_bar(window, message, wparam, lparam, id) : 0;
  switch (id) {
    case ID::TRANSPOSITION_EDIT_ID: Transposition_entered(); break;
    case ID::OCTAVE_SHIFT_EDIT_ID: Octave_shift_entered(); break;
    case ID::LOOP_START_BAR_ID: Set_loop_start(controls::Get_number_value(id)); break;
    case ID::LOOP_END_BAR_ID: Set_loop_end(controls::Get_number_value(id)); break;
    default: return DefWindowProcA(window, message, wparam, lparam);
  }
  return 0;
}

void Commands::Press(ID id, LPARAM lparam) {
  if (id == ID::SCORE_ID) {
    player::Test_Note_On(view_.Note_at(High_word(lparam)), app_state::App().no_midi_device);
  } else if (id == ID::BAR_STRIP_ID) {
    if (const auto bar = view_.Bar_at(Low_word(lparam))) {
      state_.dragged_bar = bar->number;
      state_.dragging = true;
    }
  }
}

void Commands::Release(ID id, LPARAM lparam) {
  if (id == ID::SCORE_ID) {
    player::Test_Note_Off(app_state::App().no_midi_device);
  } else if (id == ID::BAR_STRIP_ID) {
    if (const auto bar = view_.Bar_at(Low_word(lparam))) Jump_to(bar->position);
  }
  state_.dragging = false;
}

// Only a display forwards its mouse with its identifier; the main window's own
// mouse messages carry key flags (0 or MK_LBUTTON), never a display's identifier.
LRESULT Commands::Mouse(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  const ID id = control_ids::To_control_id(static_cast<std::int32_t>(wparam));
  const controls::Control_record* record = controls::Find_control(id);
  if (record == nullptr || record->kind != Control_kind::DISPLAY) {
    // A bar let go over the window itself is dropped nowhere; a later click on
    // a loop edit must not take it.
    if (message == WM_LBUTTONUP) state_.dragging = false;
    // A click on the window ends the typing in a numeric edit.
    if (message == WM_LBUTTONDOWN) SetFocus(window);
    return DefWindowProcA(window, message, wparam, lparam);
  }
  const bool handled = id == ID::SCORE_ID || id == ID::BAR_STRIP_ID;
  if (message == WM_LBUTTONDOWN) {
    Press(id, lparam);
  } else {
    Release(id, lparam);
  }
  return handled ? 0 : DefWindowProcA(window, message, wparam, lparam);
}

LRESULT Commands::Handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_BUTTON_CLICKED: return Button(window, message, wparam, lparam);
    case WM_FADER_MOVED: Fader(control_ids::To_control_id(static_cast<std::int32_t>(wparam))); return 0;
    case WM_NUMBER_EDIT_CHANGED: return Number_edit(window, message, wparam, lparam);
    case WM_BISTABLE_TOGGLED: return Bistable(window, message, wparam, lparam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: return Mouse(window, message, wparam, lparam);
    case WM_KEYDOWN: Key_down(window, wparam, Is_repeat(lparam)); return 0;
    case WM_CHAR: Character(window, static_cast<char>(wparam), Is_repeat(lparam)); return 0;
    case WM_LOAD_STARTING_SONG: Load([this] { return std::exchange(state_.starting_song, {}); }); return 0;
    default: return DefWindowProcA(window, message, wparam, lparam);
  }
}

void Commands::Load_at_start(std::string file_name) {
  state_.starting_song = std::move(file_name);
  PostMessageA(error_report::Main_window(), WM_LOAD_STARTING_SONG, 0, 0);
}

void Commands::Freeze() {
  state_.play_was_valid = controls::Is_enabled(ID::PLAY_ID);
  for (const ID id : {ID::RECORD_ID, ID::PARAMETERS_ID, ID::LOAD_ID, ID::PLAY_ID, ID::PAUSE_ID, ID::STOP_ID}) {
    controls::Disable(id);
  }
  state_.was_playing = player::Player_State() == player::Play_state::PLAYING;
  if (state_.was_playing) player::Pause();
  capture::Set_analysis_paused(true);
  view_.Set_look_ahead(0.0);
  view_.Toggle_freeze();
  controls::Set_range(ID::HORIZONTAL_SCROLLBAR_ID, voice_history::Oldest_pitch_time(),
                      voice_history::Newest_pitch_time());
  controls::Set_value(ID::HORIZONTAL_SCROLLBAR_ID, voice_history::Oldest_pitch_time());
  controls::Enable(ID::HORIZONTAL_SCROLLBAR_ID);
  state_.frozen = true;
  view_.Redraw_score();
}

void Commands::Unfreeze() {
  controls::Enable(ID::RECORD_ID);
  controls::Enable(ID::PARAMETERS_ID);
  if (!app_state::App().no_midi_device) controls::Enable(ID::LOAD_ID);
  if (state_.play_was_valid) {
    for (const ID id : {ID::PLAY_ID, ID::PAUSE_ID, ID::STOP_ID}) controls::Enable(id);
  }
  controls::Set_value(ID::HORIZONTAL_SCROLLBAR_ID, 0);
  controls::Disable(ID::HORIZONTAL_SCROLLBAR_ID);
  view_.Set_look_ahead(2.0);
  view_.Toggle_freeze();
  capture::Set_analysis_paused(false);
  if (state_.was_playing) player::Pause();
  state_.frozen = false;
}

bool Commands::Is_frozen() const { return state_.frozen; }

void Stop_recording() {
  pitch_analysis::Close_recording();
  main_window::Draw_state();
}

void Finish_recording() { pitch_analysis::Close_recording(); }

void Commands::Set_edit_ranges() {
  const Limits octave = Octave_limits(song_.Lowest_note(), song_.Highest_note(), state_.transposition);
  controls::Set_number_maximum(ID::OCTAVE_SHIFT_EDIT_ID, octave.max);
  controls::Set_number_minimum(ID::OCTAVE_SHIFT_EDIT_ID, octave.min);
  const Limits transposition =
      Transposition_limits(song_.Lowest_note(), song_.Highest_note(), state_.octave_shift);
  controls::Set_number_maximum(ID::TRANSPOSITION_EDIT_ID, transposition.max);
  controls::Set_number_minimum(ID::TRANSPOSITION_EDIT_ID, transposition.min);
}

Limits Octave_limits(std::int32_t lowest, std::int32_t highest, std::int32_t t) {
  if (!Fits(lowest, highest)) return {-octave_bound, octave_bound};
  return Bounded((lowest_view_note - lowest - t) / 12, (highest_view_note - highest - t) / 12, octave_bound);
}

Limits Transposition_limits(std::int32_t lowest, std::int32_t highest, std::int32_t o) {
  if (!Fits(lowest, highest)) return {-transposition_bound, transposition_bound};
  return Bounded(lowest_view_note - 12 * o - lowest, highest_view_note - 12 * o - highest, transposition_bound);
}

std::int32_t Fit_transposition(std::int32_t lowest, std::int32_t highest, std::int32_t t, std::int32_t o) {
  if (Fits(lowest, highest)) {
    if (t + highest + 12 * o > highest_view_note) {
      t = highest_view_note - 12 * o - highest;
    } else if (t + lowest + 12 * o < lowest_view_note) {
      t = lowest_view_note - 12 * o - lowest;
    }
  }
  return std::clamp(t, -transposition_bound, transposition_bound);
}

std::int32_t Fit_octave_shift(std::int32_t lowest, std::int32_t highest, std::int32_t t, std::int32_t o) {
  if (Fits(lowest, highest)) {
    if (highest + t + 12 * o > highest_view_note) {
      o = (highest_view_note - t - highest) / 12;
    } else if (lowest + t + 12 * o < lowest_view_note) {
      o = (lowest_view_note - t - lowest) / 12;
    }
  }
  return std::clamp(o, -octave_bound, octave_bound);
}

std::string Base_name(const std::string& name) {
  const auto dot = name.rfind('.');
  const auto separator = name.rfind('/');
  if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) return name;
  return name.substr(0, dot);
}

}  // namespace lirko::commands
