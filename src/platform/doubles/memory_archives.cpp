#include "platform/doubles/memory_archives.h"

#include <algorithm>
#include <cstring>

namespace platform {

class Memory_Pass : public Archive_Pass {
  public:
    explicit Memory_Pass(Memory_Archives& archives) : Archives_(archives) {}

    Archive_Step Next(Archive_Member& member) override {
        member = Archive_Member{};
        if (Met_ == Archives_.List_Fails_After_) {
            Error_ = Archives_.List_Error_;
            return Archive_Step::Failed;
        }
        // libarchive finds the end of a member of unstated size by expanding what is left.
        if (Met_ > 0 && !Archives_.Members[Met_ - 1].Size_Known) {
            const Memory_Member& last = Archives_.Members[Met_ - 1];
            Archives_.Bytes_Given_ += last.Bytes.size() + last.Zeros_After - At_;
        }
        if (Met_ >= Archives_.Members.size())
            return Archive_Step::End;
        const Memory_Member& m = Archives_.Members[Met_++];
        member.Name = m.Name;
        member.Regular = m.Regular;
        member.Size_Known = m.Size_Known;
        member.Bytes = m.Claimed.value_or(m.Bytes.size() + m.Zeros_After);
        At_ = 0;
        return Archive_Step::Member;
    }

    int64_t Read(uint8_t* buffer, std::size_t length) override {
        if (Met_ == 0)
            return 0;
        const Memory_Member& m = Archives_.Members[Met_ - 1];
        const uint64_t total = m.Bytes.size() + m.Zeros_After;
        if (m.Fail_After >= 0 && At_ >= static_cast<uint64_t>(m.Fail_After)) {
            Error_ = "truncated input";
            return -1;
        }
        uint64_t end = std::min<uint64_t>(total, At_ + length);
        if (m.Fail_After >= 0)
            end = std::min<uint64_t>(end, static_cast<uint64_t>(m.Fail_After));
        const std::size_t count = static_cast<std::size_t>(end - At_);
        const std::size_t held = static_cast<std::size_t>(
            std::min<uint64_t>(count, m.Bytes.size() - std::min<uint64_t>(m.Bytes.size(), At_)));
        if (held > 0)
            std::memcpy(buffer, m.Bytes.data() + At_, held);
        std::memset(buffer + held, 0, count - held);
        At_ = end;
        Archives_.Bytes_Given_ += count;
        return static_cast<int64_t>(count);
    }

    std::string Error() const override { return Error_; }
    int Host_Error() const override { return 0; }

  private:
    Memory_Archives& Archives_;
    std::size_t Met_ = 0;
    uint64_t At_ = 0;
    std::string Error_;
};

std::unique_ptr<Archive_Pass> Memory_Archives::Open(int, uint64_t, Image_Reads&,
                                                    Archive_Reading how, std::string& error) {
    Last_Reading_ = how;
    if (!Open_Error_.empty()) {
        error = Open_Error_;
        return nullptr;
    }
    ++Passes_;
    return std::make_unique<Memory_Pass>(*this);
}

}  // namespace platform
