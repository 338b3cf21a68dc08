// Converts whole 640-block volumes read from raw image files, next to a plain copy of the
// same blocks through the same block reader and output stream.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench_volumes.h"
#include "convert/data_file.h"
#include "convert/text.h"
#include "image/open_image.h"
#include "platform/dos/host_files.h"
#include "platform/doubles/scripted_input.h"
#include "volume/block_reader.h"
#include "volume/directory.h"
#include "volume/emulated_run.h"
#include "volume/open_volume.h"
#include "volume/streams.h"

namespace {

using bench::Content;

// A raw image file of the volume and the host file system, in a directory of its own
// that DOS takes as current.
struct Bench_Parts {
    explicit Bench_Parts(Content content) : Dir(Make_Dir()) {
        const std::string image = Dir + "/volume.img";
        bench::Full_Volume(content).Write_Raw_Image(image);
        image::Image_Options options;
        options.Format = image::Image_Format::Raw;
        Opened = volume::Open_Volume(image, options);
        if (!Opened.Disk())
            throw std::runtime_error(Opened.Error);
        Files.Set_Current_Directory(Dir);
    }
    static std::string Make_Dir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "psconv-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        return pattern;
    }

    std::string Dir;
    platform::Posix_Host_Files Files;
    platform::Scripted_Input Input;
    volume::Opened_Volume Opened;
};

// One run of the program's lower layers over the image.
struct Bench_Run : Bench_Parts, volume::Emulated_Run {
    explicit Bench_Run(Content content)
        : Bench_Parts(content),
          Emulated_Run({.Files = Files, .Input = Input, .Drive_A = Opened.Disk()}) {
        Volume.Disk.Source_Drive = 0;
        volume::Read_Directory(Volume);
        Files_Count = volume::File_Count(Volume);
        for (uint16_t i = 1; i <= Files_Count; ++i) {
            const auto e = volume::Entry(Volume, i);
            Source_Bytes += (e.End_Block - e.First_Block) * 512L;
        }
    }
    ~Bench_Run() {
        std::error_code ignored;
        std::filesystem::remove_all(Dir, ignored);
    }

    uint16_t Files_Count = 0;
    long Source_Bytes = 0;
};

const units::LString<80> Out_Name("OUT.DAT");

void Convert_Volume(benchmark::State& state, Content content) {
    Bench_Run run(content);
    for (auto _ : state) {
        for (uint16_t i = 1; i <= run.Files_Count; ++i) {
            if (content == Content::Text) {
                convert::Convert_Text_File(run.Volume, Out_Name, i);
            } else {
                convert::Convert_Data_File(run.Volume, Out_Name, i);
            }
        }
    }
    state.SetBytesProcessed(state.iterations() * run.Source_Bytes);
    state.counters["files"] = run.Files_Count;
}

// Every block of every file through Read_Block and Put_Byte, unchanged.
void Copy_Volume(benchmark::State& state, Content content) {
    Bench_Run run(content);
    volume::Volume& v = run.Volume;
    volume::Conversion_State& s = v.Conversion;
    for (auto _ : state) {
        for (uint16_t i = 1; i <= run.Files_Count; ++i) {
            const auto e = volume::Entry(v, i);
            v.Units.Filhan.Create_File(Out_Name, 0, s.Out_Handle, v.Io_Error);
            s.Out_Index = 1;
            s.Start_Block = e.First_Block;
            s.Last_Block = static_cast<int16_t>(e.End_Block - 1);
            s.Current_Block = s.Start_Block;
            while (s.Current_Block <= s.Last_Block) {
                volume::Read_Block(v);
                for (int b = 0; b < 512; ++b)
                    volume::Put_Byte(v, s.In_Buffer[b]);
            }
            v.Units.Filhan.Close_File(s.Out_Handle, v.Io_Error);
        }
    }
    state.SetBytesProcessed(state.iterations() * run.Source_Bytes);
    state.counters["files"] = run.Files_Count;
}

BENCHMARK_CAPTURE(Convert_Volume, text, Content::Text)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Copy_Volume, text, Content::Text)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert_Volume, sasu, Content::Sasu)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Copy_Volume, sasu, Content::Sasu)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert_Volume, sada, Content::Sada)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Copy_Volume, sada, Content::Sada)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert_Volume, tasu, Content::Tasu)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Copy_Volume, tasu, Content::Tasu)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert_Volume, tada, Content::Tada)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Copy_Volume, tada, Content::Tada)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert_Volume, stsu, Content::Stsu)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Copy_Volume, stsu, Content::Stsu)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Convert_Volume, stda, Content::Stda)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Copy_Volume, stda, Content::Stda)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
