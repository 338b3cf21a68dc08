// The table of formats holds together: every row can be named, told and opened as its
// stage and its contents say, so that a format added to it works everywhere at once.
#include "image/formats.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using image::Detected_By;
using image::Holds;

TEST(Formats, Every_Row_Can_Be_Named_Told_And_Opened) {
    std::set<std::string_view> names;
    for (const image::Format_Row& row : image::Format_Rows()) {
        SCOPED_TRACE(std::string(row.Name));
        EXPECT_TRUE(names.insert(row.Name).second) << "a name twice";
        EXPECT_EQ(image::Parse_Image_Format(row.Name), row.Format);
        EXPECT_EQ(&image::Row_Of(row.Format), &row);
        EXPECT_FALSE(std::string(row.Description).empty());
        const bool signed_row = !row.Signatures[0].Bytes.empty();
        EXPECT_EQ(signed_row, row.Detection == Detected_By::Signature);
        const bool tested =
            row.Detection == Detected_By::Structure || row.Detection == Detected_By::Fallback;
        EXPECT_TRUE(!tested || row.Detect != nullptr) << "a stage with no test";
        EXPECT_TRUE(row.Detection != Detected_By::Size || row.Fixed_Bytes != 0) << "no size";
        // A format is read as blocks, opened from its content, opened as a drive, framed by a
        // header, or refused.
        const bool drive = row.Format == image::Image_Format::Floppy;
        const bool refused = !row.Refusal.empty();
        const bool opened = row.Open != nullptr;
        const bool framed = row.Frame != nullptr;
        EXPECT_EQ(framed, row.What == Holds::Framed);
        EXPECT_EQ(
            int{row.What == Holds::Blocks} + int{opened} + int{drive} + int{refused} + int{framed},
            1);
        EXPECT_TRUE(row.Offered || refused || opened) << "known, but neither read nor refused";
        EXPECT_FALSE(refused && row.Offered) << "offered, but always refused";
    }
    EXPECT_EQ(image::Parse_Image_Format("IMD"), std::nullopt);
}

}  // namespace
