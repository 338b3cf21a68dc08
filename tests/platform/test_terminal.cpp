#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/screen/terminal.h"

using platform::Screen_Model;

namespace {

void Put_Text(Screen_Model& screen, int row, int column, const std::string& text) {
    screen.Set_Cursor(row, column);
    for (char ch : text)
        screen.Put_Char(static_cast<uint8_t>(ch));
}

// A temporary file standing in for standard output; New() gives what was written since the
// last call.
class Capture {
  public:
    Capture() : File_(std::tmpfile()) {}
    ~Capture() { std::fclose(File_); }
    std::FILE* File() { return File_; }
    std::string New() {
        std::fflush(File_);
        std::string out;
        std::fseek(File_, Read_, SEEK_SET);
        for (int ch; (ch = std::fgetc(File_)) != EOF;)
            out += static_cast<char>(ch);
        Read_ += static_cast<long>(out.size());
        std::fseek(File_, 0, SEEK_END);
        return out;
    }

  private:
    std::FILE* File_;
    long Read_ = 0;
};

}  // namespace

TEST(Terminal_Renderer, First_Flush_Clears_And_Draws_Box_Characters_In_Utf8) {
    Capture out;
    platform::Terminal_Renderer renderer(out.File());
    Screen_Model screen;
    Put_Text(screen, 3, 12, "\xC9\xCD\xBB");
    Put_Text(screen, 4, 12, "\xBA");
    Put_Text(screen, 19, 12, "\xC8\xCD\xBC");
    screen.Set_Cursor(17, 37);
    renderer.Flush(screen);
    EXPECT_EQ(out.New(),
              "\x1b[0m\x1b[H\x1b[2J"
              "\x1b[4;13H╔═╗"
              "\x1b[5;13H║"
              "\x1b[20;13H╚═╝"
              "\x1b[18;38H");

    // Nothing new: nothing written.
    renderer.Flush(screen);
    EXPECT_EQ(out.New(), "");
}

TEST(Terminal_Renderer, Rewrites_Only_What_Changed_And_Follows_The_Cursor) {
    Capture out;
    platform::Terminal_Renderer renderer(out.File());
    Screen_Model screen;
    Put_Text(screen, 0, 0, "abc");
    renderer.Flush(screen);
    out.New();

    Put_Text(screen, 0, 1, "X");
    Put_Text(screen, 10, 0, "yz");  // the cursor ends just after z
    renderer.Flush(screen);
    EXPECT_EQ(out.New(), "\x1b[1;2HX\x1b[11;1Hyz");

    // Blanking: each emptied cell is written as a blank.
    screen.Scroll_Up(0, 7, 10, 0, 10, 79);
    screen.Set_Cursor(0, 0);
    renderer.Flush(screen);
    EXPECT_EQ(out.New(), "\x1b[11;1H  \x1b[1;1H");

    // After the last column the cursor is placed again, wherever the terminal left it.
    Put_Text(screen, 5, 79, "q");
    renderer.Flush(screen);
    EXPECT_EQ(out.New(), "\x1b[6;80Hq\x1b[7;1H");
}

TEST(Terminal_Renderer, After_The_Terminal_Echo_Redraws_The_Answer_Row_Only) {
    Capture out;
    platform::Terminal_Renderer renderer(out.File());
    Screen_Model screen;
    Put_Text(screen, 17, 18, "  Your Selection ? ");
    Put_Text(screen, 20, 0, "below");
    screen.Set_Cursor(17, 37);
    renderer.Flush(screen);
    out.New();

    Put_Text(screen, 17, 37, "1\r\n");  // what the console records for the answer
    renderer.Echoed_By_Terminal(screen);
    renderer.Flush(screen);
    // The answer is written once more where the terminal echoed it; rows 20 and up stay.
    EXPECT_EQ(out.New(), "\x1b[18;38H1" + std::string(42, ' ') + "\x1b[19;1H" +
                             std::string(80, ' ') + "\x1b[19;1H");
}

TEST(Terminal_Renderer, An_Answer_On_The_Last_Row_Redraws_The_Whole_Screen) {
    // A 25-row terminal scrolls with the model; a taller one does not. Either way the
    // next flush must leave the terminal showing the model.
    Capture out;
    platform::Terminal_Renderer renderer(out.File());
    Screen_Model screen;
    Put_Text(screen, 0, 0, "top");
    Put_Text(screen, 24, 0, "Q ? ");
    renderer.Flush(screen);
    out.New();

    Put_Text(screen, 24, 4, "y\r\n");  // the model scrolls
    renderer.Echoed_By_Terminal(screen);
    renderer.Flush(screen);
    const std::string redraw = out.New();
    EXPECT_EQ(redraw.rfind("\x1b[1;1H", 0), 0u) << redraw;
    EXPECT_NE(redraw.find("\x1b[24;1HQ ? y"), std::string::npos) << redraw;
    EXPECT_EQ(redraw.substr(redraw.size() - 7), "\x1b[25;1H");
    EXPECT_EQ(redraw.find("top"), std::string::npos);

    renderer.Flush(screen);
    EXPECT_EQ(out.New(), "");
}

// A resize loses what the terminal showed: the whole screen is drawn again, or one line
// asks for a larger window while the terminal is too small.
TEST(Terminal_Renderer, A_Resize_Redraws_All_Or_Asks_For_A_Larger_Window) {
    Capture out;
    platform::Terminal_Renderer renderer(out.File());
    Screen_Model screen;
    Put_Text(screen, 3, 12, "box");
    screen.Set_Cursor(17, 37);
    renderer.Flush(screen);
    const std::string whole = out.New();

    const std::string notice =
        "\x1b[0m\x1b[H\x1b[2Jpsconv needs a window of at least 80 x 25; this one is 70 x 20";
    renderer.Resize(screen, 70, 20);
    EXPECT_EQ(out.New(), notice);
    // While it is too small, the program goes on, and nothing of the screen is drawn.
    Put_Text(screen, 10, 0, "typed");
    renderer.Echoed_By_Terminal(screen);
    renderer.Flush(screen);
    EXPECT_EQ(out.New(), notice);
    renderer.Resize(screen, 30, 40);  // too narrow: a shorter line that fits the width
    EXPECT_EQ(out.New(), "\x1b[0m\x1b[H\x1b[2Jpsconv needs 80 x 25");

    renderer.Resize(screen, 80, 25);
    EXPECT_EQ(out.New(), "\x1b[0m\x1b[H\x1b[2J\x1b[4;13Hbox\x1b[11;1Htyped");
    renderer.Flush(screen);
    EXPECT_EQ(out.New(), "");
    // Larger than the screen: drawn again at the upper left corner, as at the start.
    Put_Text(screen, 10, 0, "     ");
    screen.Set_Cursor(17, 37);
    renderer.Resize(screen, 120, 50);
    EXPECT_EQ(out.New(), whole);
}

// However narrow the window, the line is a whole sentence that fits it, the last column
// left free, and says the window's size while there is room for it.
TEST(Terminal_Renderer, The_Ask_For_A_Larger_Window_Fits_The_Width) {
    struct Case {
        int Columns;
        int Rows;
        const char* Line;
    };
    const Case cases[] = {
        {79, 25, "psconv needs a window of at least 80 x 25; this one is 79 x 25"},
        {64, 100, "psconv needs a window of at least 80 x 25; this one is 64 x 100"},
        {63, 100, "psconv needs at least 80 x 25; this window is 63 x 100"},
        {60, 25, "psconv needs at least 80 x 25; this window is 60 x 25"},
        {54, 24, "psconv needs at least 80 x 25; this window is 54 x 24"},
        {53, 24, "psconv needs 80 x 25; this is 53 x 24"},
        {37, 1, "psconv needs 80 x 25; this is 37 x 1"},
        {36, 1, "psconv needs 80 x 25"},
        {21, 5, "psconv needs 80 x 25"},
        {20, 5, "needs 80 x 25"},
        {8, 2, "80 x 25"},
        {7, 2, "80x25"},
        {5, 2, ""},
        {1, 1, ""},
    };
    for (const Case& c : cases) {
        Capture out;
        platform::Terminal_Renderer renderer(out.File());
        Screen_Model screen;
        renderer.Resize(screen, c.Columns, c.Rows);
        EXPECT_EQ(out.New(), std::string("\x1b[0m\x1b[H\x1b[2J") + c.Line)
            << c.Columns << " x " << c.Rows;
    }
}

TEST(Frame_Renderer, Writes_A_Frame_Only_When_The_Text_Changed) {
    Capture out;
    platform::Frame_Renderer renderer(out.File());
    Screen_Model screen;
    Put_Text(screen, 1, 2, "\xC9\xCD\xBB  ");
    renderer.Flush(screen);
    std::string expected = "\n  ╔═╗\n" + std::string(23, '\n') +
                           std::string(platform::Frame_Renderer::Separator) + "\n";
    EXPECT_EQ(out.New(), expected);

    screen.Set_Cursor(10, 10);  // a cursor move alone
    renderer.Flush(screen);
    renderer.Flush(screen);
    EXPECT_EQ(out.New(), "");

    Put_Text(screen, 1, 0, "x");
    renderer.Flush(screen);
    EXPECT_EQ(out.New().substr(0, 6), "\nx ╔");
}

// The host types UTF-8; DOS reads code page 437. Bytes that are no UTF-8 pass as they are.
TEST(Fd_Line_Source, Gives_Typed_Lines_In_The_Code_Page) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string typed =
        "café\r\nM\xC3\x9CLLER.TXT\na\x82"
        "b\nna\xC3\xAFve’";
    ASSERT_EQ(write(fds[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    close(fds[1]);
    platform::Fd_Line_Source input(fds[0]);
    std::string line;
    // "a\x82" "b" kept apart, so that the escape does not take the b.
    const std::string expected[] = {"caf\x82", "M\x9ALLER.TXT", std::string("a\x82") + "b",
                                    "na\x8Bve?"};
    for (const std::string& e : expected) {
        ASSERT_TRUE(input.Read_Line(line));
        EXPECT_EQ(line, e);
    }
    EXPECT_FALSE(input.Read_Line(line));
    close(fds[0]);
}

// A resize is taken while a line is awaited, and only then.
TEST(Fd_Line_Source, Takes_A_Resize_While_Waiting_For_A_Line) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    platform::Fd_Line_Source input(fds[0]);
    int resizes = 0;
    input.On_Resize([&] { ++resizes; });
    ASSERT_EQ(write(fds[1], "a\n", 2), 2);
    close(fds[1]);
    raise(SIGWINCH);
    raise(SIGWINCH);
    EXPECT_EQ(resizes, 0);  // held back until the program waits
    std::string line;
    EXPECT_TRUE(input.Read_Line(line));
    EXPECT_EQ(line, "a");
    EXPECT_EQ(resizes, 1);  // two in a row: one redraw
    EXPECT_FALSE(input.Read_Line(line));
    EXPECT_EQ(resizes, 1);
    close(fds[0]);
}

TEST(Terminal_Size, Reads_The_Window_Size_Of_A_Terminal_Only) {
    int columns = -1, rows = -1;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    EXPECT_FALSE(platform::Terminal_Size(fds[0], columns, rows));
    close(fds[0]);
    close(fds[1]);

    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0)
        GTEST_SKIP() << "no pseudo-terminals here";
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    winsize size{};
    size.ws_col = 132;
    size.ws_row = 43;
    ASSERT_EQ(ioctl(slave, TIOCSWINSZ, &size), 0);
    EXPECT_TRUE(platform::Terminal_Size(slave, columns, rows));
    EXPECT_EQ(columns, 132);
    EXPECT_EQ(rows, 43);
    close(slave);
    close(master);
}
