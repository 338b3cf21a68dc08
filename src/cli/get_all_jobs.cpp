#include "cli/get_all_jobs.h"

#include <cstring>
#include <map>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

#include "platform/workers/worker_processes.h"

namespace cli {

namespace {

using Worker = platform::Worker_Processes::Worker;

// What goes over a channel: a frame's head, then Length bytes.
enum class Frame_Kind : uint32_t {
    Convert = 1,    // to a worker: convert image Image
    Place = 2,      // to a worker: the place of Image (Place_Mark, then its text)
    Ask_Place = 3,  // from a worker: the place of Image, whose mark follows
    Done = 4,       // from a worker: Image is done (its counts, then what it said)
};

struct Frame_Head {
    Frame_Kind Kind{};
    uint32_t Image = 0;
    uint32_t Length = 0;
};

// A frame longer than this is none of ours.
constexpr uint32_t Most_Frame_Bytes = uint32_t{64} << 20;

// The first byte of a Place frame.
namespace Place_Mark {
constexpr char Made = 'M';
constexpr char Existing = 'E';
constexpr char None = 'N';
}  // namespace Place_Mark

// 0 or the host errno; one send for the whole frame.
int Send_Frame(platform::Worker_Processes& processes, int channel, Frame_Kind kind,
               std::size_t image, std::string_view bytes) {
    const Frame_Head head{kind, static_cast<uint32_t>(image), static_cast<uint32_t>(bytes.size())};
    // An empty frame's bytes may have no address at all: appended, not copied from it.
    std::string frame(reinterpret_cast<const char*>(&head), sizeof head);
    frame.append(bytes);
    return processes.Send(channel, frame.data(), frame.size());
}

int Receive_Frame(platform::Worker_Processes& processes, int channel, Frame_Head& head,
                  std::string& bytes) {
    if (const int error = processes.Receive(channel, &head, sizeof head))
        return error;
    if (head.Length > Most_Frame_Bytes)
        return EPROTO;
    bytes.resize(head.Length);
    return head.Length == 0 ? 0 : processes.Receive(channel, bytes.data(), head.Length);
}

// A worker's images take the places its starter chooses, in the order of all the images.
class Asked_Places : public Image_Places {
  public:
    Asked_Places(platform::Worker_Processes& processes, int channel)
        : Processes_(processes), Channel_(channel) {}
    Image_Place Place_Of(std::size_t n, const std::string& mark) override {
        Image_Place place;
        Frame_Head head;
        std::string bytes;
        if (Send_Frame(Processes_, Channel_, Frame_Kind::Ask_Place, n, mark) != 0 ||
            Receive_Frame(Processes_, Channel_, head, bytes) != 0 ||
            head.Kind != Frame_Kind::Place || head.Image != n || bytes.empty()) {
            place.Why = "the run was ended before this image had a directory";
            return place;
        }
        const std::string text = bytes.substr(1);
        if (bytes[0] == Place_Mark::None) {
            place.Why = text;
        } else {
            place.Directory = text;
            place.Made = bytes[0] == Place_Mark::Made;
        }
        return place;
    }

  private:
    platform::Worker_Processes& Processes_;
    int Channel_;
};

// A worker: the images it is given, one at a time, each answered with what it came to. Its
// own session writes through the starter's host files (the output directory held open by
// them), and says what it says into a buffer that goes to the starter.
int Work(int channel, Session& starter, const Options& o, const std::string& base) {
    std::ostringstream said;
    Command_Io io{said, said};
    io.Files = &starter.Files;
    Session s(io);
    s.Set_Dates = starter.Set_Dates;
    s.Volume.Lf_Line_Ends = starter.Volume.Lf_Line_Ends;
    Asked_Places places(starter.Workers, channel);
    Frame_Head head;
    std::string bytes;
    while (Receive_Frame(starter.Workers, channel, head, bytes) == 0 &&
           head.Kind == Frame_Kind::Convert && head.Image < o.Operands.size()) {
        s.Counts = {};
        said.str(std::string());
        Convert_Image(s, o, base, head.Image, &places);
        std::string done(sizeof s.Counts, '\0');
        std::memcpy(done.data(), &s.Counts, sizeof s.Counts);
        done += said.str();
        if (Send_Frame(starter.Workers, channel, Frame_Kind::Done, head.Image, done) != 0)
            break;
    }
    return Exit_Done;
}

// The starter's side: images given out in order, places chosen in order, what each image
// said written in order.
class Coordinator {
  public:
    Coordinator(Session& s, const Options& o, Local_Places& places, std::vector<Worker> workers)
        : S_(s), O_(o), Places_(places), Window_(4 * workers.size()) {
        for (const Worker& w : workers)
            Slots_.push_back({w, std::nullopt});
    }

    std::size_t Run() {
        const std::size_t total = O_.Operands.size();
        Show_Progress();
        Give_Out();
        std::vector<int> channels;
        std::vector<std::size_t> alive;
        while (Next_Printed_ < total) {
            channels.clear();
            alive.clear();
            for (std::size_t k = 0; k < Slots_.size(); ++k) {
                if (Slots_[k].W.Id >= 0) {
                    channels.push_back(Slots_[k].W.Channel);
                    alive.push_back(k);
                }
            }
            if (alive.empty())
                break;
            std::size_t ready = 0;
            if (S_.Workers.Wait_For_Any(channels, ready) != 0) {
                for (const std::size_t k : alive)
                    Lost(k);
            } else {
                Take_Frame(alive[ready]);
            }
            Choose_Places();
            Print();
            Give_Out();
        }
        for (std::size_t k = 0; k < Slots_.size(); ++k) {
            if (Slots_[k].W.Id >= 0)
                S_.Workers.End(Slots_[k].W);
        }
        return Next_Printed_;
    }

  private:
    struct Slot {
        Worker W;
        std::optional<std::size_t> Image;
    };
    // An image given out and not yet written.
    struct Image_State {
        std::size_t Slot = 0;
        bool Asked = false;  // for its place, whose mark is Mark
        std::string Mark;
        bool Done = false;
        Outcome_Counts Counts;
        std::string Said;
        int Ended_With = -1;  // the status of a worker that ended before the image was done
    };

    void Show_Progress() {
        if (O_.Operands.size() > 1 && Next_Printed_ < O_.Operands.size()) {
            S_.Progress.Show(Progress_Text(S_.Counts, Next_Printed_, O_.Operands.size(),
                                           O_.Operands[Next_Printed_]));
        }
    }

    void Take_Frame(std::size_t k) {
        Frame_Head head;
        std::string bytes;
        if (Receive_Frame(S_.Workers, Slots_[k].W.Channel, head, bytes) != 0 || !Slots_[k].Image ||
            head.Image != *Slots_[k].Image) {
            Lost(k);
            return;
        }
        Image_State& image = Images_[head.Image];
        if (head.Kind == Frame_Kind::Ask_Place) {
            image.Asked = true;
            image.Mark = std::move(bytes);
        } else if (head.Kind == Frame_Kind::Done && bytes.size() >= sizeof image.Counts) {
            std::memcpy(&image.Counts, bytes.data(), sizeof image.Counts);
            image.Said = bytes.substr(sizeof image.Counts);
            image.Done = true;
            Slots_[k].Image.reset();
        } else {
            Lost(k);
        }
    }

    // The worker of slot k can no longer be talked to: it is ended, and the image it had
    // is done as far as it got.
    void Lost(std::size_t k) {
        Slot& slot = Slots_[k];
        const int status = S_.Workers.End(slot.W);
        if (!slot.Image)
            return;
        Image_State& image = Images_[*slot.Image];
        image.Done = true;
        image.Ended_With = status;
        image.Counts = {};
        ++image.Counts.Images_Failed;
        slot.Image.reset();
    }

    // The places of the images that asked, each once every image before it has its place
    // or has none to ask for.
    void Choose_Places() {
        while (Next_Placed_ < Next_Given_) {
            Image_State& image = Images_[Next_Placed_];
            if (image.Asked) {
                const Image_Place place = Places_.Place_Of(Next_Placed_, image.Mark);
                const char mark = place.Directory.empty() ? Place_Mark::None
                                  : place.Made            ? Place_Mark::Made
                                                          : Place_Mark::Existing;
                const std::string bytes =
                    mark + (place.Directory.empty() ? place.Why : place.Directory);
                // A worker gone meanwhile is found at its channel's next read.
                Send_Frame(S_.Workers, Slots_[image.Slot].W.Channel, Frame_Kind::Place,
                           Next_Placed_, bytes);
                image.Mark.clear();
            } else if (!image.Done) {
                return;
            }
            ++Next_Placed_;
        }
    }

    void Print() {
        for (auto at = Images_.find(Next_Printed_); at != Images_.end() && at->second.Done;
             at = Images_.find(Next_Printed_)) {
            const Image_State& image = at->second;
            for (std::size_t from = 0; from < image.Said.size();) {
                const std::size_t end = image.Said.find('\n', from);
                const std::size_t stop = end == std::string::npos ? image.Said.size() : end;
                S_.Say_Line(std::string_view(image.Said).substr(from, stop - from));
                from = stop + 1;
            }
            if (image.Ended_With >= 0)
                S_.Say(O_.Operands[Next_Printed_], "", Ended_Text(image.Ended_With));
            S_.Counts.Add(image.Counts);
            Images_.erase(at);
            ++Next_Printed_;
            Show_Progress();
        }
    }

    static std::string Ended_Text(int status) {
        return "the worker process converting it ended before it was done (" +
               (status > 128 ? "signal " + std::to_string(status - 128)
                             : "status " + std::to_string(status)) +
               "); what it wrote before is whole, the rest of the image is not written";
    }

    void Give_Out() {
        const std::size_t total = O_.Operands.size();
        for (std::size_t k = 0; k < Slots_.size(); ++k) {
            Slot& slot = Slots_[k];
            if (slot.W.Id < 0 || slot.Image || Next_Given_ >= total ||
                Next_Given_ >= Next_Printed_ + Window_) {
                continue;
            }
            Images_[Next_Given_].Slot = k;
            slot.Image = Next_Given_;
            ++Next_Given_;
            if (Send_Frame(S_.Workers, slot.W.Channel, Frame_Kind::Convert, *slot.Image, {}) != 0)
                Lost(k);
        }
    }

    Session& S_;
    const Options& O_;
    Local_Places& Places_;
    // So many images may be given out beyond the first not yet written: what the workers
    // said of them waits, and memory stays as it is over any number of images.
    const std::size_t Window_;
    std::vector<Slot> Slots_;
    std::map<std::size_t, Image_State> Images_;
    std::size_t Next_Given_ = 0;
    std::size_t Next_Placed_ = 0;
    std::size_t Next_Printed_ = 0;
};

}  // namespace

std::size_t Convert_Side_By_Side(Session& s, const Options& o, const std::string& base,
                                 std::size_t jobs, Local_Places& places) {
    std::vector<Worker> workers;
    // All started before any image is read: a worker takes nothing from its starter but
    // the arguments, the held output directory and the channel.
    for (std::size_t j = 0; j < jobs; ++j) {
        Worker worker;
        if (s.Workers.Start([&](int channel) { return Work(channel, s, o, base); }, worker) != 0)
            break;
        workers.push_back(worker);
    }
    if (workers.empty())
        return 0;
    return Coordinator(s, o, places, std::move(workers)).Run();
}

}  // namespace cli
