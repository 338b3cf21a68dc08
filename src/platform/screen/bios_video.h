#pragma once

#include "platform/cpu_registers.h"
#include "platform/screen/screen_model.h"

namespace platform {

// Interrupt 10h over the screen model, video mode 3 with 80 columns and display page 0:
//   02h set cursor (BH page, DH row, DL column)      03h read cursor (DH row, DL column)
//   06h scroll window up, 07h down (AL lines, BH attribute, CH/CL top left, DH/DL bottom right)
//   0Fh video mode (AL mode, AH columns, BH page)
// Other functions leave the registers as they are, as an absent service would.
class BIOS_Video {
  public:
    explicit BIOS_Video(Screen_Model& screen) : Screen_(screen) {}
    void Interrupt(Cpu_Registers& regs);

  private:
    Screen_Model& Screen_;
};

}  // namespace platform
