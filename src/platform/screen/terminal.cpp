#include "platform/screen/terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "platform/code_page_437.h"

namespace platform {

namespace {

// The ask for a larger window, longest first: the first that fits the window's width is
// shown, so that a narrow window still reads a whole sentence and never a cut one. The
// window's own size follows the forms that end in a blank.
constexpr std::string_view Larger_Window_Forms[] = {
    "psconv needs a window of at least 80 x 25; this one is ",
    "psconv needs at least 80 x 25; this window is ",
    "psconv needs 80 x 25; this is ",
    "psconv needs 80 x 25",
    "needs 80 x 25",
    "80 x 25",
    "80x25",
};
static_assert(Screen_Model::Columns == 80 && Screen_Model::Rows == 25,
              "the forms name the screen's size");

}  // namespace

Fd_Line_Source::~Fd_Line_Source() {
    if (Resize_Fd_ >= 0)
        close(Resize_Fd_);
}

void Fd_Line_Source::On_Resize(std::function<void()> on_resize) {
    On_Resize_ = std::move(on_resize);
    if (Resize_Fd_ >= 0)
        return;
    // Held back, SIGWINCH waits in the signalfd until the next wait for input, so that a
    // resize in the middle of anything else is still seen, and interrupts nothing.
    sigset_t resize;
    sigemptyset(&resize);
    sigaddset(&resize, SIGWINCH);
    sigprocmask(SIG_BLOCK, &resize, nullptr);
    Resize_Fd_ = signalfd(-1, &resize, SFD_CLOEXEC | SFD_NONBLOCK);
}

void Fd_Line_Source::Wait_For_Input() {
    for (;;) {
        pollfd wanted[2] = {{Fd_, POLLIN, 0}, {Resize_Fd_, POLLIN, 0}};
        const int ready = poll(wanted, Resize_Fd_ >= 0 ? 2 : 1, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || wanted[1].revents == 0)
            return;
        // Several resizes in a row need one redraw.
        signalfd_siginfo info;
        while (read(Resize_Fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        }
        On_Resize_();
    }
}

bool Fd_Line_Source::Read_Line(std::string& line) {
    for (;;) {
        const std::size_t end = Pending_.find('\n');
        if (end != std::string::npos) {
            std::size_t length = end;
            if (length > 0 && Pending_[length - 1] == '\r')
                --length;
            line = Utf8_To_Cp437(std::string_view(Pending_).substr(0, length), true);
            Pending_.erase(0, end + 1);
            return true;
        }
        if (Ended_) {
            if (Pending_.empty())
                return false;
            // A last line without its line end still counts.
            if (Pending_.back() == '\r')
                Pending_.pop_back();
            line = Utf8_To_Cp437(Pending_, true);
            Pending_.clear();
            return true;
        }
        if (On_Resize_)
            Wait_For_Input();
        char buffer[512];
        const ssize_t got = read(Fd_, buffer, sizeof buffer);
        if (got > 0) {
            Pending_.append(buffer, static_cast<std::size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            // End of file, or an input that can no longer be read: either way no more lines.
            Ended_ = true;
        }
    }
}

void Terminal_Renderer::Move_To(int row, int column) {
    if (row == Term_Row_ && column == Term_Column_)
        return;
    std::fprintf(Out_, "\x1b[%d;%dH", row + 1, column + 1);
    Term_Row_ = row;
    Term_Column_ = column;
}

void Terminal_Renderer::Forget_All() {
    for (auto& row : Shown_) {
        for (auto& cell : row)
            cell = Unknown;
    }
}

void Terminal_Renderer::Resize(const Screen_Model& screen, int columns, int rows) {
    Too_Small_ =
        columns > 0 && rows > 0 && (columns < Screen_Model::Columns || rows < Screen_Model::Rows);
    Columns_ = columns;
    Rows_ = rows;
    Drawn_ = false;
    Flush(screen);
}

void Terminal_Renderer::Ask_For_A_Larger_Window() {
    // One line, and not into the last column, after which terminals differ on where the
    // cursor goes: a wrapped line would scroll a very small window.
    const std::size_t room = static_cast<std::size_t>(Columns_ - 1);
    const std::string size = std::to_string(Columns_) + " x " + std::to_string(Rows_);
    std::string line;
    for (const std::string_view form : Larger_Window_Forms) {
        line = form;
        if (form.ends_with(' '))
            line += size;
        if (line.size() <= room)
            break;
        line.clear();
    }
    std::fputs("\x1b[0m\x1b[H\x1b[2J", Out_);
    std::fputs(line.c_str(), Out_);
    std::fflush(Out_);
}

void Terminal_Renderer::Flush(const Screen_Model& screen) {
    if (Too_Small_) {
        // Drawn again each time: the terminal's echo of a typed line may have run over it.
        Ask_For_A_Larger_Window();
        return;
    }
    if (!Drawn_) {
        std::fputs("\x1b[0m\x1b[H\x1b[2J", Out_);
        for (auto& row : Shown_) {
            for (auto& cell : row)
                cell = ' ';
        }
        Term_Row_ = 0;
        Term_Column_ = 0;
        Drawn_ = true;
    }
    for (int row = 0; row < Screen_Model::Rows; ++row) {
        for (int column = 0; column < Screen_Model::Columns; ++column) {
            uint8_t byte = screen.At(row, column).Char;
            if (byte == 0)
                byte = ' ';  // shown as a blank either way
            if (Shown_[row][column] == byte)
                continue;
            Move_To(row, column);
            std::fputs(Cp437_To_Utf8(byte).c_str(), Out_);
            Shown_[row][column] = byte;
            if (++Term_Column_ == Screen_Model::Columns) {
                // After the last column terminals differ on where the cursor is.
                Term_Row_ = -1;
                Term_Column_ = -1;
            }
        }
    }
    Move_To(screen.Cursor_Row(), screen.Cursor_Column());
    std::fflush(Out_);
}

void Terminal_Renderer::Echoed_By_Terminal(const Screen_Model& screen) {
    if (!Drawn_)
        return;
    const int row = Term_Row_;
    const int column = Term_Column_;
    Term_Row_ = -1;
    Term_Column_ = -1;
    if (row < 0 || row >= Screen_Model::Rows - 1 || screen.Cursor_Row() != row + 1) {
        // The model scrolled or the answer wrapped; whether the terminal did the same
        // depends on its size, so all of it is drawn again.
        Forget_All();
        return;
    }
    for (int r = 0; r < Screen_Model::Rows; ++r) {
        if (r == row)
            continue;
        for (int c = 0; c < Screen_Model::Columns; ++c) {
            const uint8_t byte = screen.At(r, c).Char;
            if (Shown_[r][c] != (byte == 0 ? ' ' : byte)) {
                Forget_All();
                return;
            }
        }
    }
    // The echo wrote from the cursor on, and line editing may have blanked cells after the
    // answer; tabs and control keys echo wider than they are stored. Redrawing the rest of
    // this row and the next costs little and covers all of it.
    for (int c = column; c < Screen_Model::Columns; ++c)
        Shown_[row][c] = Unknown;
    for (int c = 0; c < Screen_Model::Columns; ++c)
        Shown_[row + 1][c] = Unknown;
}

void Frame_Renderer::Flush(const Screen_Model& screen) {
    if (screen.Changes() == Last_Changes_)
        return;
    Last_Changes_ = screen.Changes();
    bool same = Written_;
    for (int row = 0; row < Screen_Model::Rows; ++row) {
        for (int column = 0; column < Screen_Model::Columns; ++column) {
            const uint8_t byte = screen.At(row, column).Char;
            same = same && Last_[row][column] == byte;
            Last_[row][column] = byte;
        }
    }
    if (same)
        return;
    Written_ = true;
    for (int row = 0; row < Screen_Model::Rows; ++row) {
        const std::string text = screen.Row_Text(row);
        std::fwrite(text.data(), 1, text.size(), Out_);
        std::fputc('\n', Out_);
    }
    std::fwrite(Separator.data(), 1, Separator.size(), Out_);
    std::fputc('\n', Out_);
    std::fflush(Out_);
}

bool Terminal_Size(int fd, int& columns, int& rows) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) != 0)
        return false;
    columns = size.ws_col;
    rows = size.ws_row;
    return true;
}

}  // namespace platform
