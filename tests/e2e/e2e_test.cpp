// The real program in a real terminal (tmux, 80 x 25, UTF-8), typed at with send-keys and
// read with capture-pane, against expected screens kept in screens/. Every converted file
// is compared byte for byte with what the converters give in-process, and each dialogue is
// run a second time with its answers through a pipe, which must give the same files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "convert/data_file.h"
#include "convert/text.h"
#include "support/imd_writer.h"
#include "support/test_run.h"
#include "support/tmux_session.h"
#include "volume/directory.h"
#include "volume_builder.h"

namespace {

using test_support::Read_Host_File;
using test_support::Tmux_Session;

// Entries of the demo volume, in directory order.
constexpr uint16_t Hello_Text = 1;
constexpr uint16_t Run1_Sasu = 4;
constexpr uint16_t Run1_Sada = 5;
constexpr uint16_t Lab_Tada = 7;
constexpr uint16_t Exp_Stsu = 8;
constexpr uint16_t Exp_Stda = 9;

// What the converters themselves write for an entry, over the same volume in memory, with
// the same damage where a test has some.
std::vector<uint8_t> Reference(const builder::Volume_Builder& volume, uint16_t entry, bool text,
                               int fail_cylinder = -1, int fail_head = 0, int fail_sector = 0) {
    test_support::Test_Run run(volume);
    if (fail_cylinder >= 0)
        run.Disk.Fail(fail_cylinder, fail_head, fail_sector, 0x04);
    run.Volume.Disk.Source_Drive = 0;
    volume::Read_Directory(run.Volume);
    const units::LString<80> name("REFERENC.OUT");
    if (text) {
        convert::Convert_Text_File(run.Volume, name, entry);
    } else {
        convert::Convert_Data_File(run.Volume, name, entry);
    }
    return run.Output("REFERENC.OUT");
}

class End_To_End : public testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directory(Out);
        Write_Raw(builder::Demo_Volume());
    }

    void Write_Raw(const builder::Volume_Builder& volume) {
        ASSERT_TRUE(volume.Write_Raw_Image(Image));
    }

    std::string Command() const { return std::string(PSCONV_BINARY) + " -a " + Image; }

    // The current directory as the title screen shows it.
    std::string DOS_Path() const { return DOS_Path_Of(Out); }
    static std::string DOS_Path_Of(const std::string& directory) {
        std::string path = "C:" + directory;
        for (char& c : path) {
            if (c == '/')
                c = '\\';
        }
        return path;
    }

    std::string Expected(const std::string& name, const std::string& path) const {
        std::string screen = test_support::Expected_Screen(name);
        const std::string mark = "{PATH}";
        for (size_t at; (at = screen.find(mark)) != std::string::npos;) {
            screen.replace(at, mark.size(), path);
        }
        return screen;
    }

    void Expect_Screen(const Tmux_Session& s, const std::string& name,
                       const std::string& path = "") const {
        const std::string expected = Expected(name, path.empty() ? DOS_Path() : path);
        const std::string actual = s.Screen_Text();
        EXPECT_EQ(test_support::Screen_Difference(expected, actual), "") << name << ":\n" << actual;
    }

    // Waits for a question and answers it.
    static void Answer(Tmux_Session& s, const std::string& question, const std::string& line) {
        ASSERT_TRUE(s.Wait_For(question)) << "waiting for \"" << question << "\":\n"
                                          << s.Screen_Text();
        s.Wait_Quiet(std::chrono::milliseconds(100));
        s.Type_Line(line);
    }

    // The same answers through a pipe, in a fresh directory; gives that directory.
    std::string Run_Piped(const std::vector<std::string>& answers,
                          const std::string& prepare = "") {
        const std::string dir = Dir.File("piped" + std::to_string(++Piped_Runs));
        std::filesystem::create_directory(dir);
        std::string script;
        for (const auto& a : answers)
            script += a + "\n";
        const std::string answers_file = dir + ".answers";
        test_support::Write_Host_File(answers_file,
                                      std::vector<uint8_t>(script.begin(), script.end()));
        const std::string command = "cd " + dir + " && " + prepare + Command() + " < " +
                                    answers_file + " > " + dir + ".screen 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return dir;
    }

    test_support::Temp_Dir Dir;
    std::string Out = Dir.File("out");
    std::string Image = Dir.File("disk.img");
    int Piped_Runs = 0;
};

TEST_F(End_To_End, TitleMenuListingAndQuit) {
    Tmux_Session s(Command(), Out);
    ASSERT_TRUE(s.Wait_For("Your Selection ?"));
    s.Wait_Quiet();
    Expect_Screen(s, "title.txt");
    EXPECT_EQ(s.Cursor_Row(), 17);
    EXPECT_EQ(s.Cursor_Column(), 37);

    // A selection outside 1 to 5 is not reported: the cursor goes back to the answer place.
    Answer(s, "Your Selection ?", "7");
    s.Wait_Quiet();
    EXPECT_EQ(s.Cursor_Row(), 17);
    EXPECT_EQ(s.Cursor_Column(), 37);

    Answer(s, "Your Selection ?", "4");
    Answer(s, "Which drive (A, B) is UCSD p-System disk in ? ", "a");
    ASSERT_TRUE(s.Wait_For("Press return key to see menu"));
    s.Wait_Quiet();
    Expect_Screen(s, "listing.txt");

    s.Type_Line("");
    ASSERT_TRUE(s.Wait_For("Your Selection ?"));
    Answer(s, "Your Selection ?", "5");
    EXPECT_EQ(s.Wait_Exit(), 0);
    EXPECT_EQ(s.Screen_Text(), "\n");
    EXPECT_EQ(s.Cursor_Row(), 0);
    EXPECT_EQ(s.Cursor_Column(), 0);
}

// A resize loses what the terminal showed; the screen is drawn again from the model, and
// while the window is too small one line asks for a larger one.
TEST_F(End_To_End, ResizeRedrawsTheScreen) {
    Tmux_Session s(Command(), Out);
    ASSERT_TRUE(s.Wait_For("Your Selection ?"));
    s.Wait_Quiet();
    s.Resize(70, 20);
    ASSERT_TRUE(s.Wait_For("psconv needs a window of at least 80 x 25; this one is 70 x 20"))
        << s.Screen_Text();
    s.Wait_Quiet();
    EXPECT_EQ(s.Screen_Text(), "psconv needs a window of at least 80 x 25; this one is 70 x 20\n");
    // Narrower, a shorter sentence that fits, not one cut or wrapped.
    s.Resize(60, 25);
    ASSERT_TRUE(s.Wait_For("psconv needs at least 80 x 25; this window is 60 x 25"))
        << s.Screen_Text();
    s.Wait_Quiet();
    EXPECT_EQ(s.Screen_Text(), "psconv needs at least 80 x 25; this window is 60 x 25\n");
    s.Resize(80, 25);
    ASSERT_TRUE(s.Wait_For("Your Selection ?"));
    s.Wait_Quiet();
    Expect_Screen(s, "title.txt");
    EXPECT_EQ(s.Cursor_Row(), 17);
    EXPECT_EQ(s.Cursor_Column(), 37);

    // The drawing goes on from there as before; a larger window keeps it at the upper left.
    Answer(s, "Your Selection ?", "4");
    Answer(s, "Which drive (A, B) is UCSD p-System disk in ? ", "a");
    ASSERT_TRUE(s.Wait_For("Press return key to see menu"));
    s.Resize(100, 30);
    s.Wait_Quiet();
    Expect_Screen(s, "listing.txt");
    s.Type_Line("");
    Answer(s, "Your Selection ?", "5");
    EXPECT_EQ(s.Wait_Exit(), 0);
}

// The host's UTF-8 names on the code page 437 screen: the directory on the title screen,
// and a DOS name typed with accented letters, which the host gets as their characters.
TEST_F(End_To_End, AccentedDirectoryAndTypedNames) {
    const std::string cafe = Out + "/café";
    std::filesystem::create_directory(cafe);
    Tmux_Session s(Command(), cafe);
    ASSERT_TRUE(s.Wait_For("Your Selection ?"));
    s.Wait_Quiet();
    Expect_Screen(s, "title.txt", DOS_Path_Of(cafe));
    Answer(s, "Your Selection ?", "1");
    Answer(s, "Which drive (A, B)", "a");
    Answer(s, " UCSD p-System file to convert : ", "hello.text");
    Answer(s, " New DOS file name : ", "grüße.txt");
    Answer(s, " Convert another file (Y or N) ? ", "n");
    Answer(s, "Your Selection ?", "5");
    EXPECT_EQ(s.Wait_Exit(), 0);
    // Upper-cased for a to z only, as DOS does.
    EXPECT_EQ(Read_Host_File(cafe + "/GRüßE.TXT"),
              Reference(builder::Demo_Volume(), Hello_Text, true));
}

// With no image, the menu would list and convert nothing without a word: the user is told
// once, before the title screen.
TEST_F(End_To_End, NoImageIsSaidBeforeTheTitle) {
    Tmux_Session s(PSCONV_BINARY, Out);
    ASSERT_TRUE(
        s.Wait_For("psconv: no disk image given; drives A and B are empty "
                   "(psconv -a IMAGE)"));
    s.Wait_Quiet();
    EXPECT_EQ(s.Screen_Text(),
              "psconv: no disk image given; drives A and B are empty (psconv -a IMAGE)\n");
    s.Type_Line("");
    ASSERT_TRUE(s.Wait_For("Your Selection ?"));
    s.Wait_Quiet();
    Expect_Screen(s, "title.txt");
    s.Type_Line("5");
    EXPECT_EQ(s.Wait_Exit(), 0);
}

// The fatal stop's text stays; below it, standard error names the file.
TEST_F(End_To_End, FatalStopNamesTheFileBelowItsMessage) {
    builder::Volume_Builder volume("WORK");
    volume.Add_Text_File("A.TEXT", "hello\n");
    volume.Entry_At(1).Last_Block_Bytes = 600;
    Write_Raw(volume);
    Tmux_Session s(Command(), Out);
    Answer(s, "Your Selection ?", "1");
    Answer(s, "Which drive (A, B)", "a");
    Answer(s, " UCSD p-System file to convert : ", "a.text");
    Answer(s, " New DOS file name : ", "out.txt");
    EXPECT_EQ(s.Wait_Exit(), 1);
    // The line is longer than the terminal is wide, so it wraps.
    const std::string screen = s.Screen_Text();
    EXPECT_NE(screen.find("? Error: Died in Get_Byte\n  Error Code    0\n"
                          "psconv: A.TEXT: its directory entry claims more bytes than its "
                          "blocks on the vol\nume hold (600 bytes in its last block, which "
                          "holds 512); OUT.TXT removed\n"),
              std::string::npos)
        << screen;
}

// On a terminal get-all keeps one line of progress and ends with the counts.
TEST_F(End_To_End, GetAllProgressOnATerminal) {
    std::filesystem::copy_file(Image, Dir.File("b.img"));
    Tmux_Session s(
        std::string(PSCONV_BINARY) + " get-all " + Image + " " + Dir.File("b.img") + " -C " + Out,
        Out);
    EXPECT_EQ(s.Wait_Exit(), 0);
    EXPECT_EQ(s.Screen_Text(), "psconv: 12 files from 2 images into " + Out + "\n");
    EXPECT_TRUE(test_support::Host_File_Exists(Out + "/b/LAB.TAD"));
}

TEST_F(End_To_End, TextFileNotFoundTryAgainThenConverted) {
    const std::vector<std::string> answers = {"1",          "a",         "nosuch.text", "y",
                                              "hello.text", "hello.txt", "n",           "5"};
    Tmux_Session s(Command(), Out);
    Answer(s, "Your Selection ?", answers[0]);
    Answer(s, "Which drive (A, B)", answers[1]);
    Answer(s, " UCSD p-System file to convert : ", answers[2]);
    ASSERT_TRUE(s.Wait_For(" Try again (Y or N) ? "));
    s.Wait_Quiet();
    Expect_Screen(s, "text-not-found.txt");
    s.Type_Line(answers[3]);
    Answer(s, " UCSD p-System file to convert : ", answers[4]);
    Answer(s, " New DOS file name : ", answers[5]);
    Answer(s, " Convert another file (Y or N) ? ", answers[6]);
    Answer(s, "Your Selection ?", answers[7]);
    EXPECT_EQ(s.Wait_Exit(), 0);

    const auto reference = Reference(builder::Demo_Volume(), Hello_Text, true);
    ASSERT_FALSE(reference.empty());
    EXPECT_EQ(Read_Host_File(Out + "/HELLO.TXT"), reference);
    EXPECT_EQ(Read_Host_File(Run_Piped(answers) + "/HELLO.TXT"), reference);
}

TEST_F(End_To_End, DataFileOverAnExistingReadOnlyFile) {
    const std::vector<std::string> answers = {"2", "a", "run1.sasu", "run1.sas", "y", "n", "5"};
    const std::string old_file = Out + "/RUN1.SAS";
    test_support::Write_Host_File(old_file, {'o', 'l', 'd'});
    chmod(old_file.c_str(), 0444);

    Tmux_Session s(Command(), Out);
    Answer(s, "Your Selection ?", answers[0]);
    Answer(s, "Which drive (A, B)", answers[1]);
    Answer(s, " UCSD p-System file to convert : ", answers[2]);
    Answer(s, " New DOS file name : ", answers[3]);
    ASSERT_TRUE(s.Wait_For(" WARNING - DOS file exists - continue (Y or N) ? "));
    s.Wait_Quiet();
    Expect_Screen(s, "data-overwrite.txt");
    s.Type_Line(answers[4]);
    Answer(s, " Convert another file (Y or N) ? ", answers[5]);
    Answer(s, "Your Selection ?", answers[6]);
    EXPECT_EQ(s.Wait_Exit(), 0);

    const auto reference = Reference(builder::Demo_Volume(), Run1_Sasu, false);
    EXPECT_EQ(reference.size() % 512, 0u);
    EXPECT_EQ(Read_Host_File(old_file), reference);
    struct stat st {};
    ASSERT_EQ(stat(old_file.c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IWUSR, 0u) << "the new file is an ordinary one";

    const std::string piped = Run_Piped(answers, "printf old > RUN1.SAS && chmod 444 RUN1.SAS && ");
    EXPECT_EQ(Read_Host_File(piped + "/RUN1.SAS"), reference);
}

TEST_F(End_To_End, BatchWithOneExistingFileAnsweredNo) {
    const std::vector<std::string> answers = {"3", "a", "n", "5"};
    const std::vector<uint8_t> kept = {'k', 'e', 'e', 'p'};
    test_support::Write_Host_File(Out + "/LAB.TAS", kept);

    const std::vector<uint8_t> image_before = Read_Host_File(Image);
    struct stat image_stat_before {};
    ASSERT_EQ(stat(Image.c_str(), &image_stat_before), 0);

    Tmux_Session s(Command(), Out);
    Answer(s, "Your Selection ?", answers[0]);
    Answer(s, "Which drive (A, B)", answers[1]);
    ASSERT_TRUE(s.Wait_For("WARNING - DOS file exists - continue (Y or N) ? "));
    s.Wait_Quiet();
    Expect_Screen(s, "batch-warning.txt");
    s.Type_Line(answers[2]);
    ASSERT_TRUE(s.Wait_For("Your Selection ?"));
    s.Wait_Quiet();
    Expect_Screen(s, "batch-done.txt");
    s.Type_Line(answers[3]);
    EXPECT_EQ(s.Wait_Exit(), 0);

    const builder::Volume_Builder demo = builder::Demo_Volume();
    const std::pair<const char*, uint16_t> converted[] = {
        {"RUN1.SAS", Run1_Sasu}, {"RUN1.SAD", Run1_Sada}, {"LAB.TAD", Lab_Tada},
        {"EXP.STS", Exp_Stsu},   {"EXP.STD", Exp_Stda},
    };
    const std::string piped = Run_Piped(answers, "printf keep > LAB.TAS && ");
    for (const auto& [name, entry] : converted) {
        const auto reference = Reference(demo, entry, false);
        EXPECT_EQ(Read_Host_File(Out + "/" + name), reference) << name;
        EXPECT_EQ(Read_Host_File(piped + "/" + name), reference) << name << " (piped)";
    }
    EXPECT_EQ(Read_Host_File(Out + "/LAB.TAS"), kept);
    EXPECT_EQ(Read_Host_File(piped + "/LAB.TAS"), kept);
    EXPECT_FALSE(test_support::Host_File_Exists(Out + "/HELLO.TEX"));
    EXPECT_FALSE(test_support::Host_File_Exists(Out + "/PROG.COD"));

    // The source disk is never written: same bytes, same modification time.
    struct stat image_stat_after {};
    ASSERT_EQ(stat(Image.c_str(), &image_stat_after), 0);
    EXPECT_EQ(Read_Host_File(Image), image_before);
    EXPECT_EQ(image_stat_after.st_mtim.tv_sec, image_stat_before.st_mtim.tv_sec);
    EXPECT_EQ(image_stat_after.st_mtim.tv_nsec, image_stat_before.st_mtim.tv_nsec);
}

// Ctrl-C ends the program at once with status 128 + 2, and the shell gets its terminal
// back: plain attributes, the cursor at the start of a line below the screen.
TEST_F(End_To_End, InterruptEndsWith130AndGivesTheTerminalBack) {
    Tmux_Session s(Command(), Out);
    ASSERT_TRUE(s.Wait_For("Your Selection ?"));
    s.Wait_Quiet();
    s.Key("C-c");
    EXPECT_EQ(s.Wait_Exit(), 130);
    EXPECT_EQ(s.Cursor_Row(), 24);
    EXPECT_EQ(s.Cursor_Column(), 0);
    EXPECT_TRUE(std::filesystem::is_empty(Out));
}

TEST_F(End_To_End, TerminalSmallerThan80By25IsRefused) {
    Tmux_Session s(Command(), Out, 70, 20);
    EXPECT_EQ(s.Wait_Exit(), 2);
    EXPECT_NE(s.Screen_Text().find("needs at least 80 x 25"), std::string::npos) << s.Screen_Text();
}

TEST_F(End_To_End, UnreadableSectorIsReportedAndWaitedFor) {
    // HELLO.TEXT's text starts at block 8 (after its two header blocks): cylinder 1, head 0,
    // sector 1. Its data record is stored as unavailable.
    const builder::Volume_Builder demo = builder::Demo_Volume();
    Image = Dir.File("damaged.imd");
    test_support::Write_Host_File(Image,
                                  test_support::Imd_Image(demo.Raw_Image(), {{1, 0, 1, false}}));
    const std::vector<std::string> answers = {"1", "a", "hello.text", "hello.txt", "", "n", "5"};

    Tmux_Session s(Command(), Out);
    Answer(s, "Your Selection ?", answers[0]);
    Answer(s, "Which drive (A, B)", answers[1]);
    Answer(s, " UCSD p-System file to convert : ", answers[2]);
    Answer(s, " New DOS file name : ", answers[3]);
    ASSERT_TRUE(s.Wait_For("Press return key to continue"));
    s.Wait_Quiet();
    Expect_Screen(s, "read-error.txt");
    s.Type_Line(answers[4]);
    Answer(s, " Convert another file (Y or N) ? ", answers[5]);
    Answer(s, "Your Selection ?", answers[6]);
    EXPECT_EQ(s.Wait_Exit(), 0);

    const auto reference = Reference(demo, Hello_Text, true, 1, 0, 1);
    EXPECT_NE(reference, Reference(demo, Hello_Text, true));
    EXPECT_EQ(Read_Host_File(Out + "/HELLO.TXT"), reference);
    EXPECT_EQ(Read_Host_File(Run_Piped(answers) + "/HELLO.TXT"), reference);
}

}  // namespace
