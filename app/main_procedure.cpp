#include "app/main_procedure.hpp"

#include <string_view>

#include "app/app_state.hpp"
#include "app/commands.hpp"
#include "app/dialog_calls.hpp"
#include "app/main_window.hpp"
#include "dialogs/settings.hpp"
#include "voice/pitch_analysis.hpp"
#include "platform/system/process.hpp"
#include "platform/system/registry.hpp"
#include "platform/ui/windows.hpp"
#include "skin/controls.hpp"
#include "skin/skin_file.hpp"
#include "support/debug_switches.hpp"
#include "support/log.hpp"
#include "support/note_names.hpp"
#include "support/error_report.hpp"
#include "voice/voice_history.hpp"
#include "voice/capture.hpp"

namespace lirko::main_procedure {
namespace {

using control_ids::Control_id;

// A start-up line, written only with the debug category "init".
void Trace(std::string_view text) {
  if (!debug_switches::Is_On("init")) return;
  log::Put(text);
  log::New_Line();
}

void Raise_priority() {
  if (!platform::SetPriorityClass(platform::HIGH_PRIORITY_CLASS)) {
    error_report::Windows_error("NULL_ID", "SetPriorityClass");
  }
}

void Load_skin() {
  if (skin_file::Load_skin(settings::Get_Skin(), settings::Get_install_folder())) {
    Trace("Load_skin: OK");
    return;
  }
  Trace("Load_skin: Error, loading default skin");
  skin_file::Load_default_skin();
}

// Whether the store holds a whole configuration the devices can use. The values
// read before a missing or wrong one stay, so the dialog starts from them.
bool Read_device_settings() {
  settings::Device_settings config = app_state::Current_device_settings();
  bool read = false;
  try {
    read = settings::Read_device_settings(config);
  } catch (const common_types::CONSTRAINT_ERROR&) {
    error_report::Log_exception();  // a negative device number in the store
  }
  return app_state::Take_device_settings(config) && read;
}

void Configure() {
  auto& app = app_state::App();
  if (Read_device_settings() && capture::Check_devices(app.devices, app.no_midi_device)) {
    Trace("Read+Check_Config: OK");
    return;
  }
  // A cancelled dialog leaves the store as it was: the next start asks again.
  if (!dialog_calls::Parameters()) return;
  Trace("Dialog_select: OK");
  settings::Store_device_settings(app_state::Current_device_settings());
  Trace("Store_config: OK");
}

void Message_loop() {
  platform::MSG msg{};
  while (platform::GetMessageA(&msg, nullptr, 0, 0)) {
    platform::TranslateMessage(&msg);
    platform::DispatchMessageA(&msg);
  }
}

}  // namespace

void Start_up() {
  log::Open();
  debug_switches::Read_Switches();
  platform::Set_problem_reporter([](std::string_view problem) { log::Timed_Line(problem); });
  app_state::App().instance = platform::GetModuleHandleA(nullptr);
  Raise_priority();
  Load_skin();
  voice_history::Initialise();
  Trace("Data_pkg.Init: OK");
  main_window::Connect_units();
  main_window::Register_classes();
  main_window::Set_up_window();
  Trace("Init_UI: OK");
  // A settings file that cannot be used is told once the window is there to own the box.
  settings::Set_notice_teller(
      [](std::string_view notice) { error_report::Error_box(error_report::error_caption, notice); });
  Configure();
  if (app_state::App().no_midi_device) {
    log::Put("No MIDI device, invalidating player");
    log::New_Line();
    controls::Disable(Control_id::LOAD_ID);
  }
  if (!capture::Has_microphone(app_state::App().devices)) main_window::Tell_no_microphone();
  app_state::App().analysis_method = settings::Classic_analysis() ? pitch_analysis::Method::classic
                                                                  : pitch_analysis::Method::precise;
  main_window::Note_view().Set_numbering(settings::Scientific_octaves() ? note_names::Numbering::scientific
                                                                        : note_names::Numbering::program);
  main_window::Start_application();
  Trace("Start_appli: OK");
}

void Shut_down() {
  commands::Finish_recording();
  main_window::Stop_application();
  Trace("Stop_appli: OK");
  log::Close();
}

namespace {

// A step of the way out that may fail on a log that cannot be written (a full
// disk): the failure is dropped, so that the one box still comes and the
// program still ends normally.
template <typename Step>
void Despite_the_log(Step step) noexcept {
  try {
    step();
  } catch (...) {
  }
}

void Fatal_handler() {
  try {
    error_report::Log_exception();
  } catch (const log::FILE_ERROR& error) {
    log::Exit_without_log(error);
  } catch (...) {
  }
  // The recording's header is completed even on this way out; a file that
  // cannot be finished must not keep the box from coming.
  Despite_the_log([] {
    try {
      commands::Finish_recording();
    } catch (...) {
      error_report::Log_exception();
    }
  });
  Despite_the_log(error_report::Fatal_error_box);
  Despite_the_log(log::Close);
}

}  // namespace

void Run(const std::string& song) {
  try {
    Start_up();
    if (!song.empty()) main_window::Commands().Load_at_start(song);
    Message_loop();
    Shut_down();
  } catch (...) {
    Fatal_handler();
  }
}

}  // namespace lirko::main_procedure
