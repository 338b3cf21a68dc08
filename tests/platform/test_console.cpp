#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/doubles/scripted_input.h"
#include "platform/screen/console.h"
#include "platform/screen/terminal.h"

using platform::Console;
using platform::Screen_Model;
using platform::Scripted_Input;

namespace {

// Records what the console tells its renderer, and the cursor at each flush.
struct Recording_Renderer : platform::Renderer {
    void Flush(const Screen_Model& screen) override {
        Events.push_back("flush " + std::to_string(screen.Cursor_Row()) + "," +
                         std::to_string(screen.Cursor_Column()));
    }
    void Echoed_By_Terminal(const Screen_Model& screen) override {
        Events.push_back("echoed " + std::to_string(screen.Cursor_Row()) + "," +
                         std::to_string(screen.Cursor_Column()));
    }
    std::vector<std::string> Events;
};

}  // namespace

TEST(Console, Writes_At_The_Cursor_And_Ends_Lines_With_Cr_Lf) {
    Screen_Model screen;
    Scripted_Input input;
    Console con(screen, input);
    screen.Set_Cursor(5, 10);
    con.Write("Name ? ");
    EXPECT_EQ(screen.Row_Text(5), std::string(10, ' ') + "Name ?");
    EXPECT_EQ(screen.Cursor_Column(), 17);
    con.Write_Line_End();
    EXPECT_EQ(screen.Cursor_Row(), 6);
    EXPECT_EQ(screen.Cursor_Column(), 0);
    const uint8_t box[] = {0xC9, 0xCD, 0xBB};
    con.Write(box, sizeof box);
    EXPECT_EQ(screen.Row_Bytes(6).substr(0, 3), "\xC9\xCD\xBB");
}

TEST(Console, Records_The_Echo_Of_A_Line_And_The_Move_To_The_Next_Row) {
    Screen_Model screen;
    Scripted_Input input({"b", std::string(200, 'x')});
    Recording_Renderer renderer;
    Console con(screen, input, &renderer);
    screen.Set_Cursor(17, 37);
    EXPECT_EQ(con.Read_Line(), "b");
    EXPECT_EQ(screen.At(17, 37).Char, 'b');
    EXPECT_EQ(screen.Cursor_Row(), 18);
    EXPECT_EQ(screen.Cursor_Column(), 0);

    // A long answer comes back whole; the echo stops at the console's buffer size.
    screen.Set_Cursor(0, 0);
    EXPECT_EQ(con.Read_Line().size(), 200u);
    EXPECT_EQ(screen.Row_Text(0), std::string(80, 'x'));
    EXPECT_EQ(screen.Row_Text(1), std::string(Console::Max_Echo - 80, 'x'));
    EXPECT_EQ(screen.Cursor_Row(), 2);
    // The model's echo is drawn by the renderer, which is flushed before each wait.
    EXPECT_EQ(renderer.Events, (std::vector<std::string>{"flush 17,37", "flush 0,0"}));
}

TEST(Console, Tells_The_Renderer_When_The_Terminal_Echoed) {
    Screen_Model screen;
    Scripted_Input input({"A"});
    Recording_Renderer renderer;
    Console con(screen, input, &renderer, true);
    screen.Set_Cursor(3, 4);
    con.Read_Line();
    EXPECT_EQ(screen.At(3, 4).Char, 'A');
    EXPECT_EQ(renderer.Events, (std::vector<std::string>{"flush 3,4", "echoed 4,0"}));
}

TEST(Console, End_Of_Input_Throws_At_Every_Later_Question) {
    Screen_Model screen;
    Scripted_Input input({"1"});
    Console con(screen, input);
    EXPECT_EQ(con.Read_Line(), "1");
    EXPECT_THROW(con.Read_Line(), platform::End_Of_Input);
    EXPECT_THROW(con.Read_Line(), platform::End_Of_Input);
    EXPECT_EQ(input.Reads(), 3);
}

TEST(Fd_Line_Source, Reads_Lines_Ended_By_Lf_Or_Cr_Lf_And_A_Last_Unended_Line) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string text = "1\nb\r\n\n  name  \r\nlast";
    ASSERT_EQ(write(fds[1], text.data(), text.size()), ssize_t(text.size()));
    close(fds[1]);
    platform::Fd_Line_Source source(fds[0]);
    std::vector<std::string> lines;
    std::string line = "stale";
    while (source.Read_Line(line))
        lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"1", "b", "", "  name  ", "last"}));
    EXPECT_FALSE(source.Read_Line(line));  // stays ended
    close(fds[0]);
}

TEST(Fd_Line_Source, Ends_Console_Input_At_End_Of_File) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "5\n", 2), 2);
    close(fds[1]);
    platform::Fd_Line_Source source(fds[0]);
    Screen_Model screen;
    Console con(screen, source);
    EXPECT_EQ(con.Read_Line(), "5");
    EXPECT_THROW(con.Read_Line(), platform::End_Of_Input);
    close(fds[0]);
}
