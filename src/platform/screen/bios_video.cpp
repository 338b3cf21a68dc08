#include "platform/screen/bios_video.h"

namespace platform {

void BIOS_Video::Interrupt(Cpu_Registers& regs) {
    switch (regs.AH()) {
        case 0x02:
            // Only page 0 exists; other pages are not shown, so they keep no cursor.
            if (regs.BH() == 0)
                Screen_.Set_Cursor(regs.DH(), regs.DL());
            break;
        case 0x03:
            regs.DX = static_cast<uint16_t>((Screen_.Cursor_Row() << 8) | Screen_.Cursor_Column());
            // The cursor's shape: the two scan lines at the foot of a colour text cell.
            regs.CX = 0x0607;
            break;
        case 0x06:
            Screen_.Scroll_Up(regs.AL(), regs.BH(), regs.CH(), regs.CL(), regs.DH(), regs.DL());
            break;
        case 0x07:
            Screen_.Scroll_Down(regs.AL(), regs.BH(), regs.CH(), regs.CL(), regs.DH(), regs.DL());
            break;
        case 0x0F:
            regs.Set_AL(Screen_.Video_Mode());
            regs.Set_AH(Screen_.Mode_Columns());
            regs.BX = static_cast<uint16_t>(regs.BX & 0x00FF);  // BH: page 0
            break;
        default:
            break;
    }
}

}  // namespace platform
