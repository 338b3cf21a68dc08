// What the TEXT pages say of a reading: the rules of a page, whatever the place in it of
// the byte that breaks them; and each page of an image read and checked once, however many
// readings put it in the same place.
#include "volume/shape_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "volume_builder.h"

namespace {

using volume::shape::Fit;

// A reading of an image, noting the blocks it was asked for.
class Noting_Source : public image::Block_Source {
  public:
    Noting_Source(image::Opened_Image& image, image::Reading reading)
        : Source_(image::Open_Reading(image, reading)) {}
    uint8_t Read_Block(int32_t block, uint8_t* buffer) override {
        Asked.push_back(block);
        return Source_->Read_Block(block, buffer);
    }
    std::vector<int32_t> Asked;

  private:
    std::unique_ptr<image::Block_Source> Source_;
};

volume::shape::Contents_Check Checked(image::Opened_Image& image, image::Reading reading,
                                      volume::shape::Checked_Pages& pages,
                                      std::vector<int32_t>* asked = nullptr) {
    Noting_Source source(image, reading);
    volume::Directory_Buffer directory;
    EXPECT_EQ(volume::shape::Read_Directory_Blocks(source, directory), 0);
    source.Asked.clear();
    volume::shape::Contents_Check check =
        volume::shape::Check_Contents(source, reading, directory, pages);
    if (asked != nullptr)
        *asked = source.Asked;
    return check;
}

std::vector<uint8_t> Text_Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

struct Page_Case {
    const char* Name;
    std::vector<uint8_t> Page;  // the first page after the header, NUL to its end
    int Page_Bytes;             // 1024, or 512 for a file ending in a page's first block
    Fit Expected;
};
void PrintTo(const Page_Case& c, std::ostream* os) {
    *os << c.Name;
}

// A line of plain text that brings the next byte to at.
std::vector<uint8_t> Text_To(std::size_t at, const std::vector<uint8_t>& then) {
    std::vector<uint8_t> page(at + then.size(), 'a');
    std::copy(then.begin(), then.end(), page.begin() + static_cast<long>(at));
    return page;
}

class Page_Rules : public testing::TestWithParam<Page_Case> {};

// The file's one page after its header, alone, decides: read through a logical reading.
TEST_P(Page_Rules, Decide_The_Files_Fit) {
    const Page_Case& c = GetParam();
    // The header holds the editor's counts, no text; made whole at once: GCC 12 at -O3 warns
    // falsely, -Warray-bounds, of an insert here.
    std::vector<uint8_t> file(1024 + static_cast<std::size_t>(c.Page_Bytes), 0);
    file[0] = 3;
    std::copy(c.Page.begin(), c.Page.end(), file.begin() + 1024);
    builder::Volume_Builder b("RULES", 100);
    b.Add_File("T.TEXT", builder::Kind::Text, file);
    image::Opened_Image image =
        image::Raw_Image_Of(b.Raw_Image(builder::Block_Order::Logical), "t.vol");
    volume::shape::Checked_Pages pages;
    const auto check = Checked(image, {false, image::Block_Order::Logical}, pages);
    ASSERT_EQ(check.Files.size(), 1u);
    EXPECT_EQ(check.Files[0].Result, c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Page_Rules,
    testing::Values(
        Page_Case{"Lines", Text_Bytes("abc\r\x10(def\r\rg\th\fi\r"), 1024, Fit::Fits},
        Page_Case{"High_Bytes_Are_Text", Text_To(9, {0x80, 0xFF, 0xA0, 13}), 1024, Fit::Fits},
        Page_Case{"Text_To_The_Page_End", Text_To(1023, {13}), 1024, Fit::Fits},
        Page_Case{"A_Page_Of_One_Block", Text_To(511, {13}), 512, Fit::Fits},
        // A control byte at each place of a word, and past the words.
        Page_Case{"Control_Byte_First",
                  Text_Bytes("\x07"
                             "abc\r"),
                  1024, Fit::Misfit},
        Page_Case{"Control_Byte_At_A_Word_End", Text_To(7, {7, 13}), 1024, Fit::Misfit},
        Page_Case{"Control_Byte_At_A_Word_Start", Text_To(16, {31, 13}), 1024, Fit::Misfit},
        Page_Case{"Control_Byte_Last", Text_To(1023, {27}), 1024, Fit::Misfit},
        Page_Case{"Dle_Inside_A_Line", Text_To(12, {16, 40, 13}), 1024, Fit::Misfit},
        Page_Case{"Dle_Count_Below_32",
                  Text_Bytes("a\r\x10\x1F"
                             "b\r"),
                  1024, Fit::Misfit},
        Page_Case{"Dle_Last_Of_The_Page", Text_To(510, {13, 16}), 512, Fit::Misfit},
        Page_Case{"No_Line_End", Text_Bytes("abc\rdef"), 1024, Fit::Misfit},
        Page_Case{"Text_After_The_Fill", {'a', 'b', 13, 0, 'c', 13}, 1024, Fit::Misfit},
        Page_Case{"Byte_Late_In_The_Fill",
                  [] {
                      std::vector<uint8_t> page = Text_Bytes("abc\r");
                      page.resize(1021, 0);
                      page.push_back(0x80);
                      return page;
                  }(),
                  1024, Fit::Misfit},
        // A page that reads but holds nothing: no page the editor writes.
        Page_Case{"Only_Fill", {}, 1024, Fit::Misfit}),
    [](const testing::TestParamInfo<Page_Case>& info) { return std::string(info.param.Name); });

// Sequential and logical order read all of a PC floppy's side 0 from the same places, and
// every order its first track: the readings after the first read only the pages that lie
// elsewhere, and find what a check of their own would.
TEST(Checked_Pages, A_Page_Is_Read_And_Checked_Once_In_Every_Place) {
    builder::Volume_Builder b("TWICE");
    std::string text;
    for (int line = 0; line < 60; ++line)
        text += "  LINE " + std::to_string(line) + " OF THE TEXT\n";
    b.Add_Text_File("A.TEXT", text);  // from block 6, on track 0 and 1
    b.Add_File("PAD", builder::Kind::Untyped, std::vector<uint8_t>(320 * 512, 0));
    b.Add_Text_File("B.TEXT", text);  // on side 1, where every order has it elsewhere
    ASSERT_GE(b.Entry_At(3).First_Block, 328);
    image::Opened_Image image =
        image::Raw_Image_Of(b.Raw_Image(builder::Block_Order::Sequential), "twice.img");

    volume::shape::Checked_Pages pages;
    std::vector<int32_t> asked;
    Checked(image, {false, image::Block_Order::Sequential}, pages, &asked);
    const std::set<int32_t> read_first(asked.begin(), asked.end());
    for (const image::Block_Order order :
         {image::Block_Order::Logical, image::Block_Order::Alternating}) {
        SCOPED_TRACE(std::string(image::Order_Name(order)));
        const auto again = Checked(image, {false, order}, pages, &asked);
        volume::shape::Checked_Pages none;
        const auto alone = Checked(image, {false, order}, none);
        for (const int32_t block : asked) {
            const image::Block_Place here = image::Place_In_Image(order, block);
            const image::Block_Place there =
                image::Place_In_Image(image::Block_Order::Sequential, block);
            EXPECT_FALSE(read_first.count(block) > 0 && here.Offset[0] == there.Offset[0] &&
                         here.Offset[1] == there.Offset[1])
                << "block " << block << " read again";
        }
        EXPECT_NE(std::find(asked.begin(), asked.end(), b.Entry_At(3).First_Block + 2),
                  asked.end());
        ASSERT_EQ(again.Files.size(), alone.Files.size());
        for (std::size_t i = 0; i < again.Files.size(); ++i) {
            EXPECT_EQ(again.Files[i].Result, alone.Files[i].Result);
            EXPECT_EQ(again.Files[i].Blocks_Seen, alone.Files[i].Blocks_Seen);
        }
    }
}

}  // namespace
