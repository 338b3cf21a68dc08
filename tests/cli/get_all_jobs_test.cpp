// get-all --jobs: images converted side by side give what one job gives (the same tree, bytes,
// dates, subdirectories and marks, the same standard error), whatever the order the workers
// finish in; workers that cannot be started or that die leave their images to the rest; a
// signal ends every worker with the run, and leaves no temporary.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli_support.h"
#include "platform/doubles/faulty_worker_processes.h"
#include "support/imd_writer.h"
#include "support/test_run.h"
#include "volume_builder.h"

namespace {

namespace fs = std::filesystem;
using cli_test::Cli;
using cli_test::Psconv;
using cli_test::Reference;
using cli_test::Result;
using test_support::Read_Host_File;
using test_support::Unfinished_Files;
using test_support::Write_Host_File;

// A run with the worker processes given, and the default number of jobs given.
Result Run_With(std::vector<std::string> args, platform::Worker_Processes& workers,
                int default_jobs = 1) {
    args.insert(args.begin(), "psconv");
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    std::ostringstream out, err;
    cli::Command_Io io{out, err};
    io.Workers = &workers;
    io.Default_Jobs = default_jobs;
    Result r;
    r.Status = cli::Run_Command(static_cast<int>(argv.size()), argv.data(), io);
    r.Out = out.str();
    r.Err = err.str();
    return r;
}

// Every entry below root: its path, its bytes (of a file), and its modification time when
// that is a p-System date (one from before the test began), which both runs must give.
struct Entry {
    std::string Path;
    std::vector<uint8_t> Bytes;
    std::time_t Dated = 0;
    bool operator==(const Entry&) const = default;
};

std::vector<Entry> Tree(const std::string& root, std::time_t began) {
    std::vector<Entry> tree;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        Entry entry{fs::relative(e.path(), root).string(), {}, 0};
        if (e.is_regular_file()) {
            entry.Bytes = Read_Host_File(e.path().string());
            struct stat info {};
            ::stat(e.path().c_str(), &info);
            if (info.st_mtime < began)
                entry.Dated = info.st_mtime;
        }
        tree.push_back(entry);
    }
    std::sort(tree.begin(), tree.end(),
              [](const Entry& a, const Entry& b) { return a.Path < b.Path; });
    return tree;
}

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Appended piece by piece: "x" + a string trips a GCC 12 -Wrestrict false positive.
std::string Numbered(const char* before, int n, const char* after) {
    std::string name(before);
    return name.append(std::to_string(n)).append(after);
}

class Jobs : public Cli {
  protected:
    // Images of every kind a run meets: sound ones, three of one base name (numbered
    // subdirectories), one damaged, one missing, one that is no image, and one whose
    // subdirectory name a file has taken.
    std::vector<std::string> Images() {
        fs::create_directories(Dir.File("a"));
        fs::create_directories(Dir.File("b"));
        fs::create_directories(Dir.File("c"));
        Image(builder::Demo_Volume(), "a/disk.img");
        builder::Volume_Builder small = cli_test::Small_Volume();
        Image(small, "b/disk.img");
        builder::Volume_Builder other("OTHER");
        other.Add_Data_File("RUN1.SASU", 12, builder::Sa_Setup_Body(12, 3, 2));
        Image(other, "c/disk.img");
        const builder::Physical_Sector p =
            builder::Block_To_Sector(small.Entry_At(2).First_Block + 1);
        Write_Host_File(
            Dir.File("damaged.imd"),
            test_support::Imd_Image(small.Raw_Image(), {{p.Track, p.Head, p.Sector, false}}));
        Write_Host_File(Dir.File("junk.img"), std::vector<uint8_t>(1000, 0x5A));
        Image(builder::Demo_Volume(), "taken.img");
        return {"a/disk.img", "b/disk.img", "damaged.imd", "missing.img",
                "c/disk.img", "junk.img",   "taken.img"};
    }
};

// The two runs start from the same tree (an empty one, and one that an earlier run left with
// files taken away since, for --skip-existing), one with a job and one with four, whose
// first worker is slow: its image asks for its place, and is done, after the later ones.
TEST_F(Jobs, SideBySideGiveWhatOneJobGives) {
    const std::time_t began = std::time(nullptr);
    const std::vector<std::string> images = Images();
    const std::vector<std::string> run = With({"get-all", "--text"}, images);
    struct Case {
        const char* Title;
        std::vector<std::string> Options;
        bool Earlier;
    };
    for (const Case& c : {Case{"into nothing", {"-C", "out"}, false},
                          Case{"over an earlier run", {"-C", "out", "--skip-existing"}, true}}) {
        SCOPED_TRACE(c.Title);
        for (const char* d : {"out", "one", "start"})
            fs::remove_all(Dir.File(d));
        fs::create_directory(Dir.File("start"));
        Write_Host_File(Dir.File("start/taken"), {1});
        if (c.Earlier) {
            ASSERT_EQ(
                Psconv({"get-all", "-C", "start", "b/disk.img", "c/disk.img", "a/disk.img"}).Status,
                0);
            fs::remove(Dir.File("start/disk/AB.SAD"));
            fs::remove(Dir.File("start/disk-3/LAB.TAD"));
        }
        fs::copy(Dir.File("start"), Dir.File("out"), fs::copy_options::recursive);
        platform::Faulty_Worker_Processes workers;
        workers.Slow_Down_Worker(0, std::chrono::milliseconds(100));
        const Result one = Run_With(With(With(run, c.Options), {"--jobs", "1"}), workers);
        fs::rename(Dir.File("out"), Dir.File("one"));
        fs::copy(Dir.File("start"), Dir.File("out"), fs::copy_options::recursive);
        const Result four = Run_With(With(With(run, c.Options), {"--jobs", "4"}), workers);
        EXPECT_EQ(four.Status, one.Status);
        EXPECT_EQ(one.Status, 1);
        EXPECT_EQ(four.Err, one.Err);
        EXPECT_EQ(Tree(Dir.File("out"), began), Tree(Dir.File("one"), began));
        EXPECT_NE(one.Err.find("damaged.imd: RUN1.SASU: "), std::string::npos) << one.Err;
        EXPECT_NE(one.Err.find(" is a file, not a directory"), std::string::npos) << one.Err;
    }
    EXPECT_TRUE(fs::exists(Dir.File("out/disk-3/.psconv-image")));
}

// On a terminal, the progress line and the counts come as one job writes them.
TEST_F(Jobs, TheProgressLineIsOneJobs) {
    const std::vector<std::string> images = Images();
    std::vector<Result> results;
    for (const char* jobs : {"1", "3"}) {
        fs::remove_all(Dir.File("out"));
        results.push_back(Psconv(With({"get-all", "-C", "out", "--jobs", jobs}, images), true));
    }
    EXPECT_EQ(results[1].Err, results[0].Err);
    EXPECT_NE(results[0].Err.find("\rpsconv: 6 of 7 images done, "), std::string::npos)
        << results[0].Err;
}

// Without --jobs the program runs as many as the processors, never more than the images;
// workers that cannot be started leave the images to those that could, or to the run
// itself.
TEST_F(Jobs, AsManyAsTheProcessorsAndTheImages) {
    for (int i = 0; i < 5; ++i)
        Image(cli_test::Small_Volume(), Numbered("d", i, ".img"));
    fs::remove_all(Dir.File("out"));
    ASSERT_EQ(Psconv({"get-all", "d0.img", "d1.img", "d2.img", "d3.img", "d4.img", "-C", "one",
                      "--jobs", "1"})
                  .Status,
              0);
    struct Case {
        std::vector<std::string> Images;
        int Processors, Fail_After, Started;
    };
    for (const Case& c : {Case{{"d0.img", "d1.img", "d2.img", "d3.img", "d4.img"}, 3, -1, 3},
                          Case{{"d0.img", "d1.img"}, 8, -1, 2}, Case{{"d0.img"}, 8, -1, 0},
                          Case{{"d0.img", "d1.img", "d2.img", "d3.img", "d4.img"}, 4, 1, 1},
                          Case{{"d0.img", "d1.img", "d2.img", "d3.img", "d4.img"}, 4, 0, 0}}) {
        SCOPED_TRACE(std::to_string(c.Images.size()) + " images, " + std::to_string(c.Processors) +
                     " processors");
        platform::Faulty_Worker_Processes workers;
        workers.Set_Processors(c.Processors);
        if (c.Fail_After >= 0)
            workers.Fail_Start(EAGAIN, c.Fail_After);
        fs::remove_all(Dir.File("out"));
        const Result r = Run_With(With({"get-all", "-C", "out"}, c.Images), workers, 0);
        EXPECT_EQ(r.Status, 0) << r.Err;
        EXPECT_EQ(workers.Started(), c.Started);
        if (c.Images.size() == 5) {
            EXPECT_EQ(Tree(Dir.File("out"), 0), Tree(Dir.File("one"), 0));
        }
    }
}

// A worker killed in the middle of the run: the image it had is a failure, said in its
// place among the others; the images no worker is left for are converted by the run itself.
// Which images the workers hold when they die depends on the timing; that each image is
// either whole or failed in one line, in the order of the images, does not.
TEST_F(Jobs, AWorkerThatDiesFailsItsImageAlone) {
    for (int i = 0; i < 5; ++i)
        Image(cli_test::Small_Volume(), Numbered("d", i, ".img"));
    platform::Faulty_Worker_Processes workers;
    // A worker's fourth receive is of its second image: each worker does one and dies.
    workers.Kill_Workers_At_Receive(4);
    const Result r = Run_With(
        {"get-all", "d0.img", "d1.img", "d2.img", "d3.img", "d4.img", "-C", "out", "--jobs", "2"},
        workers);
    EXPECT_EQ(r.Status, 1);
    const std::string ended =
        ": the worker process converting it ended before it was done (signal 9); what it "
        "wrote before is whole, the rest of the image is not written\n";
    std::string expected;
    int failed = 0;
    for (int i = 0; i < 5; ++i) {
        const std::string d = Numbered("d", i, "");
        const std::string line = Numbered("psconv: d", i, ".img") + ended;
        if (r.Err.find(line) != std::string::npos) {
            expected += line;
            ++failed;
            continue;
        }
        EXPECT_EQ(Read_Host_File(Dir.File("out/" + d + "/RUN1.SAS")),
                  Reference(cli_test::Small_Volume(), 2, false))
            << d;
    }
    // The first two images are the workers' first, which they finish.
    EXPECT_GE(failed, 1);
    EXPECT_EQ(r.Err.find("psconv: d0.img"), std::string::npos) << r.Err;
    EXPECT_EQ(r.Err.find("psconv: d1.img"), std::string::npos) << r.Err;
    EXPECT_EQ(r.Err, expected + "psconv: " + std::to_string(2 * (5 - failed)) +
                         " converted, 0 skipped, 0 failed, " + std::to_string(failed) +
                         " image(s) unusable (5 images)\n");
}

TEST_F(Jobs, JobsAreANumberOfProcesses) {
    Image(cli_test::Small_Volume(), "small.img");
    for (const char* jobs : {"0", "-1", "x", "", "257", "99999999999"}) {
        const Result r = Psconv({"get-all", "small.img", "--jobs", jobs});
        EXPECT_EQ(r.Status, 2) << jobs;
        EXPECT_NE(r.Err.find("--jobs takes how many images are converted side by side, 1 to 256"),
                  std::string::npos)
            << r.Err;
    }
}

// The processes whose parent is the given one.
std::vector<pid_t> Children_Of(pid_t parent) {
    std::vector<pid_t> children;
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(e.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // pid (comm) state ppid ...: comm may hold blanks, so from its last parenthesis.
        const auto close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 1));
        std::string state;
        pid_t ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent)
            children.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return children;
}

// Ctrl-C reaches the whole process group, a kill the run alone: either way every worker
// ends with it, the run ends with 128 + the signal, and no temporary stays.
TEST_F(Cli, JobsEndWithTheRunOnASignal) {
    const builder::Volume_Builder demo = builder::Demo_Volume();
    fs::create_directory(Dir.File("images"));
    Image(demo, "images/d0.img");
    std::vector<std::string> args = {PSCONV_BINARY, "get-all", "--jobs", "4", "-C", "out"};
    for (int i = 0; i < 3000; ++i) {
        const std::string name = Numbered("images/d", i, ".img");
        if (i > 0)
            fs::create_hard_link(Dir.File("images/d0.img"), Dir.File(name));
        args.push_back(name);
    }
    for (const bool group : {true, false}) {
        const int number = group ? SIGINT : SIGTERM;
        SCOPED_TRACE(strsignal(number));
        fs::remove_all(Dir.File("out"));
        const pid_t run = ::fork();
        ASSERT_GE(run, 0);
        if (run == 0) {
            ::setpgid(0, 0);
            std::vector<char*> argv;
            for (auto& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::setpgid(run, run);
        // Under way: some images written, most not.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until &&
               (!fs::exists(Dir.File("out")) ||
                std::distance(fs::directory_iterator(Dir.File("out")), {}) < 20)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const std::vector<pid_t> workers = Children_Of(run);
        EXPECT_EQ(workers.size(), 4u);
        ASSERT_EQ(::kill(group ? -run : run, number), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(run, &status, 0), run);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 128 + number);
        for (const pid_t worker : workers)
            EXPECT_TRUE(::kill(worker, 0) != 0 && errno == ESRCH) << worker;
        std::size_t images = 0;
        for (const auto& d : fs::directory_iterator(Dir.File("out"))) {
            ++images;
            EXPECT_TRUE(Unfinished_Files(d.path().string()).empty()) << d.path();
            for (const auto& [name, index] : cli_test::Demo_Outputs) {
                const std::string file = (d.path() / name).string();
                if (fs::exists(file)) {
                    EXPECT_EQ(Read_Host_File(file), Reference(demo, index, false)) << file;
                }
            }
        }
        EXPECT_LT(images, args.size() - 6) << "the run ended before the signal";
    }
}

}  // namespace
