#include "support/tmux_session.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace test_support {

namespace {

std::string Shell_Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

std::string Run_Capture(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        throw std::runtime_error("popen failed: " + command);
    std::array<char, 4096> chunk{};
    size_t got = 0;
    while ((got = fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
        output.append(chunk.data(), got);
    pclose(pipe);
    return output;
}

}  // namespace

Tmux_Session::Tmux_Session(const std::string& command, const std::string& directory, int columns,
                           int rows) {
    static int Sessions = 0;
    Socket_ = "psconv-test-" + std::to_string(getpid()) + "-" + std::to_string(++Sessions);
    // The shell stays after the program ends, so that its last screen stays as it left it;
    // the exit status goes to a file.
    Status_File_ = "/tmp/" + Socket_ + ".status";
    std::remove(Status_File_.c_str());
    const std::string script = command + "; echo $? > " + Status_File_ + "; exec sleep 3600";
    const std::string start = "tmux -u -L " + Socket_ + " -f /dev/null new-session -d -s t -x " +
                              std::to_string(columns) + " -y " + std::to_string(rows) + " -c " +
                              Shell_Quote(directory) + " " + Shell_Quote(script);
    const std::string env = "LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=xterm-256color ";
    if (std::system((env + start).c_str()) != 0)
        throw std::runtime_error("tmux failed: " + start);
}

Tmux_Session::~Tmux_Session() {
    Tmux("kill-server");
}

std::string Tmux_Session::Tmux(const std::string& arguments) const {
    return Run_Capture("tmux -u -L " + Socket_ + " " + arguments + " 2>/dev/null");
}

void Tmux_Session::Type_Line(const std::string& text) {
    if (!text.empty())
        Tmux("send-keys -t t -l " + Shell_Quote(text));
    Tmux("send-keys -t t Enter");
}

void Tmux_Session::Key(const std::string& name) {
    Tmux("send-keys -t t " + name);
}

void Tmux_Session::Resize(int columns, int rows) {
    Tmux("resize-window -t t -x " + std::to_string(columns) + " -y " + std::to_string(rows));
}

std::vector<std::string> Tmux_Session::Screen() const {
    std::vector<std::string> lines;
    std::istringstream in(Tmux("capture-pane -p -t t"));
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string Tmux_Session::Screen_Text() const {
    std::string text;
    for (const auto& line : Screen())
        text += line + "\n";
    while (text.size() >= 2 && text[text.size() - 1] == '\n' && text[text.size() - 2] == '\n') {
        text.pop_back();
    }
    return text;
}

int Tmux_Session::Cursor_Row() const {
    return std::stoi(Tmux("display -p -t t '#{cursor_y}'"));
}

int Tmux_Session::Cursor_Column() const {
    return std::stoi(Tmux("display -p -t t '#{cursor_x}'"));
}

bool Tmux_Session::Wait_For(std::string text, std::chrono::milliseconds timeout) const {
    // The captured screen has no trailing blanks, and every question ends with one.
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (Screen_Text().find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void Tmux_Session::Wait_Quiet(std::chrono::milliseconds quiet,
                              std::chrono::milliseconds timeout) const {
    const auto end = std::chrono::steady_clock::now() + timeout;
    std::string last = Screen_Text();
    auto last_change = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::string now = Screen_Text();
        if (now != last) {
            last = now;
            last_change = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - last_change >= quiet) {
            return;
        }
    }
}

int Tmux_Session::Wait_Exit(std::chrono::milliseconds timeout) const {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        std::ifstream status(Status_File_);
        int code = -1;
        if (status >> code)
            return code;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

std::string Expected_Screen(const std::string& name) {
    const std::string path = std::string(PSCONV_TESTS_DIR) + "/e2e/screens/" + name;
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("no expected screen " + path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Screen_Difference(const std::string& expected, const std::string& actual) {
    std::istringstream e(expected), a(actual);
    std::string el, al, report;
    for (int row = 0; row < 200; ++row) {
        const bool more_e = static_cast<bool>(std::getline(e, el));
        const bool more_a = static_cast<bool>(std::getline(a, al));
        if (!more_e && !more_a)
            break;
        if (!more_e)
            el.clear();
        if (!more_a)
            al.clear();
        if (el != al) {
            report += "row " + std::to_string(row) + ":\n  expected |" + el + "|\n  actual   |" +
                      al + "|\n";
        }
    }
    return report;
}

}  // namespace test_support
