// What a mixer device is made of, as its backends (virtual, ALSA) describe it
// to the mixer service: destination lines with their sources and controls.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/mixer_lines.hpp"
#include "platform/base/types.hpp"

namespace lirko::platform::mixer_model {

struct Control {
  DWORD id;  // unique in the device, the same each time the device is opened
  DWORD type;
  std::string name;
  DWORD maximum;  // the minimum is 0
};

struct Line {
  DWORD component;
  std::string name;
  DWORD target;  // MIXERLINE_TARGETTYPE_*
  std::vector<Control> controls;
  std::vector<Line> sources;  // of a destination line
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual const std::vector<Line>& Destinations() const = 0;
  // Values between 0 and the control's maximum.
  virtual bool Get(DWORD control, DWORD& value) = 0;
  virtual bool Set(DWORD control, DWORD value) = 0;
  // From then on until the backend is destroyed, `changed` is called (from any
  // thread) with the control of every change, whoever made it.
  virtual void Watch(std::function<void(DWORD control)> changed) = 0;
};

}  // namespace lirko::platform::mixer_model
