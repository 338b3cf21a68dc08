#include "platform/screen/console.h"

namespace platform {

void Console::Write(const uint8_t* bytes, std::size_t count) {
    Screen_.Put_Text(bytes, count);
}

void Console::Write(std::string_view text) {
    Write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void Console::Write_Line_End() {
    Write("\r\n");
}

std::string Console::Read_Line() {
    Flush();
    std::string line;
    if (!Input_.Read_Line(line))
        throw End_Of_Input{};
    Write(std::string_view(line).substr(0, Max_Echo));
    Write_Line_End();
    if (Terminal_Echoes_ && Renderer_ != nullptr)
        Renderer_->Echoed_By_Terminal(Screen_);
    return line;
}

void Console::Flush() {
    if (Renderer_ != nullptr)
        Renderer_->Flush(Screen_);
}

}  // namespace platform
