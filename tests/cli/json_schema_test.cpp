// The JSON of list and check against the one description of it, the table of docs/cli.md's
// section JSON: every object has the fields of its row of the table and none other, each
// of its type; every field of the table is written by some volume below.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_support.h"
#include "encoders/scp_writer.h"
#include "packers/two_img_writer.h"
#include "support/imd_writer.h"
#include "support/memory_media.h"
#include "support/test_run.h"
#include "volume_builder.h"

namespace {

using cli_test::Psconv;
using nlohmann::json;

struct Field {
    std::vector<std::string> Types;  // "integer", "array of range", "copies", "null", ...
    bool May_Be_Absent = false;
};
using Schema = std::map<std::string, std::map<std::string, Field>>;  // object, field

std::string Trimmed(std::string text) {
    const auto first = text.find_first_not_of(' ');
    const auto last = text.find_last_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

std::string Without(std::string text, char c) {
    std::erase(text, c);
    return text;
}

// The rows "| object | `field` | type | what |" of the table in the section JSON.
Schema Read_Schema() {
    std::ifstream in(std::string(PSCONV_TESTS_DIR) + "/../docs/cli.md");
    Schema schema;
    std::string line;
    bool in_section = false;
    while (std::getline(in, line)) {
        if (line.starts_with("## "))
            in_section = line == "## JSON";
        if (!in_section || !line.starts_with("| ") || line.starts_with("| object") ||
            line.starts_with("|---"))
            continue;
        std::vector<std::string> cells;
        std::stringstream row(line.substr(1));
        for (std::string cell; std::getline(row, cell, '|');)
            cells.push_back(Trimmed(cell));
        if (cells.size() < 3)
            continue;
        Field field;
        std::string types = Without(cells[2], '*') + " or ";
        for (std::size_t at; (at = types.find(" or ")) != std::string::npos;
             types.erase(0, at + 4)) {
            const std::string type = types.substr(0, at);
            if (type == "absent")
                field.May_Be_Absent = true;
            else
                field.Types.push_back(type);
        }
        schema[cells[0]][Without(cells[1], '`')] = field;
    }
    return schema;
}

class Schema_Check {
  public:
    explicit Schema_Check(Schema schema) : Schema_(std::move(schema)) {}

    // An image's object as the command writes it: check's objects have the fields of the
    // check rows too.
    void Image(const json& object, bool check, const std::string& where) {
        Object(object, object.contains("error") ? "error" : "image", check, where);
    }

    // The fields of the table that no object held.
    std::vector<std::string> Never_Written() const {
        std::vector<std::string> missing;
        for (const auto& [object, fields] : Schema_) {
            for (const auto& [name, field] : fields) {
                if (!Seen_.contains(object + "." + name))
                    missing.push_back(object + "." + name);
            }
        }
        return missing;
    }

  private:
    void Object(const json& value, const std::string& object, bool check,
                const std::string& where) {
        ASSERT_TRUE(value.is_object()) << where << ": not an object: " << value.dump();
        ASSERT_TRUE(Schema_.contains(object)) << where << ": no object " << object;
        std::map<std::string, std::pair<std::string, Field>> fields;
        for (const std::string& row : {object, "check " + object}) {
            if (row == object || (check && Schema_.contains(row))) {
                for (const auto& [name, field] : Schema_[row])
                    fields[name] = {row, field};
            }
        }
        for (const auto& [name, item] : value.items()) {
            EXPECT_TRUE(fields.contains(name))
                << where << ": " << object << " has a field the table lacks: " << name;
        }
        for (const auto& [name, row_field] : fields) {
            const auto& [row, field] = row_field;
            const std::string at = where + "." + name;
            if (!value.contains(name)) {
                EXPECT_TRUE(field.May_Be_Absent) << at << " is missing";
                continue;
            }
            Seen_.insert(row + "." + name);
            bool fits = false;
            for (const std::string& type : field.Types)
                fits = fits || Of_Type(value[name], type, check, at);
            EXPECT_TRUE(fits) << at << " is " << value[name].dump() << ", not of its type";
        }
    }

    bool Of_Type(const json& value, const std::string& type, bool check, const std::string& at) {
        if (type == "integer")
            return value.is_number_integer();
        if (type == "number")
            return value.is_number();
        if (type == "string")
            return value.is_string();
        if (type == "boolean")
            return value.is_boolean();
        if (type == "null")
            return value.is_null();
        if (type.starts_with("array of ")) {
            if (!value.is_array())
                return false;
            bool all = true;
            for (std::size_t i = 0; i < value.size(); ++i)
                all =
                    Of_Type(value[i], type.substr(9), check, at + "[" + std::to_string(i) + "]") &&
                    all;
            return all;
        }
        if (!value.is_object())
            return false;
        Object(value, type, check, at);
        return true;
    }

    Schema Schema_;
    std::set<std::string> Seen_;
};

class Json_Schema : public ::testing::Test {
  protected:
    Json_Schema() : Cwd(Dir.Path()) {}
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        test_support::Write_Host_File(Dir.File(name), bytes);
        return name;
    }
    test_support::Temp_Dir Dir;
    test_support::Current_Directory_Guard Cwd;
};

// Volumes that between them make every field of the table: sound, damaged on each medium,
// with a directory that does not read, directory problems, two copies of the directory
// that differ, removed files, an image that cannot be used, and media whose sectors a flux
// reader records as read on a later revolution and the like (a PC floppy, an Apple disk).
TEST_F(Json_Schema, ListAndCheckWriteWhatTheTableDescribes) {
    const Schema schema = Read_Schema();
    ASSERT_TRUE(schema.contains("volume") && schema.contains("check file")) << "no table read";
    std::vector<std::string> images;
    images.push_back(Write("demo.img", builder::Demo_Volume().Raw_Image()));
    images.push_back(
        Write("damaged.imd", cli_test::Damaged_Image(builder::Demo_Volume(), {12, 330})));
    images.push_back(Write("nodir.imd", cli_test::Damaged_Image(builder::Demo_Volume(), {3})));

    builder::Volume_Builder suspect("SUSPECT");
    suspect.Add_Text_File("A.TEXT", "a\n");
    suspect.Add_Data_File("B.SASU", 12, builder::Sa_Setup_Body(12, 1, 1));
    suspect.Entry_At(2).First_Block = 9;  // overlaps A.TEXT
    images.push_back(Write("suspect.img", suspect.Raw_Image()));

    builder::Volume_Builder copies("COPIES");
    copies.Keep_Directory_Copy();
    copies.Add_Text_File("A.TEXT", "alpha\n");
    std::vector<uint8_t> differ = copies.Raw_Image();
    differ[6 * 512 + 26 + 2] += 1;  // the copy's end block of A.TEXT
    images.push_back(Write("copies.img", differ));

    builder::Volume_Builder removed = builder::Demo_Volume();
    removed.Remove_File(10);
    removed.Remove_File(2);
    images.push_back(Write("removed.img", removed.Raw_Image()));

    // Cut short: a volume file (its bytes) and an Apple disk (its tracks and sectors).
    builder::Volume_Builder big("BIG", 1600);
    big.Add_Text_File("A.TEXT", "a\n");
    std::vector<uint8_t> cut = big.Raw_Image(builder::Block_Order::Logical);
    cut.resize(40 * 512);
    images.push_back(Write("cut.vol", cut));
    builder::Volume_Builder apple("APPLE", 280);
    apple.Add_Text_File("A.TEXT", "a\n");
    cut = apple.Raw_Image(builder::Block_Order::Dos_33);
    cut.resize(cut.size() - 4096);
    images.push_back(Write("cut.do", cut));
    images.push_back(
        Write("apple.2mg", packers::Two_Img_Image(apple.Raw_Image(builder::Block_Order::Dos_33),
                                                  {.Flags = 0x80000100u | 254})));
    // A flux image: its tracks, a sector of deleted data and an extra one among them.
    const auto damage = [](int cylinder, int head, encoders::Mfm_Track& track) {
        if (cylinder != 1 || head != 0)
            return;
        track.Sectors[1].Deleted = true;
        encoders::Mfm_Sector ninth = track.Sectors[7];
        ninth.Address.Sector = 9;
        track.Sectors.push_back(ninth);
        track.Gap3_Bytes = 40;
    };
    images.push_back(Write("disk.scp", encoders::Write_Scp(encoders::Pc_Floppy_Flux(
                                           builder::Demo_Volume().Raw_Image(),
                                           {.Revolutions = 2, .Damage = damage}))));
    images.push_back("missing.img");

    Schema_Check checker(schema);
    for (const bool check : {false, true}) {
        std::vector<std::string> args{check ? "check" : "list", "--json"};
        args.insert(args.end(), images.begin(), images.end());
        const auto r = Psconv(args);
        const json written = json::parse(r.Out);
        ASSERT_TRUE(written.is_array());
        EXPECT_EQ(written.size(), images.size()) << r.Out;
        for (const json& object : written)
            checker.Image(object, check, args[0] + " " + object.value("image", "?"));
    }
    builder::Volume_Builder apple_disk("APPLE", 280);
    apple_disk.Add_Text_File("A.TEXT", "a\n");
    image::Memory_Sector_Map disk =
        test_support::Apple_Disk_Of(apple_disk.Raw_Image(builder::Block_Order::Dos_33));
    test_support::Record_Reading(disk, {3, 0, 6},
                                 {.State = image::Sector_State::Recovered,
                                  .Bytes = 256,
                                  .Reads = 4,
                                  .Seen = 4,
                                  .Good_Read = 2});
    cli::Options o;
    o.Which = cli::Command::Check;
    o.Json = true;
    std::vector<image::Opened_Image> media;
    media.push_back(test_support::Demo_Read_Over_Revolutions());
    media.push_back(test_support::Recorded_Image(std::move(disk), "apple.woz"));
    for (image::Opened_Image& medium : media) {
        const std::string name = medium.Path;
        const cli_test::Checked c = cli_test::Check_Opened(std::move(medium), o);
        ASSERT_EQ(c.Json.size(), 1u) << c.Err;
        checker.Image(json::parse(c.Json[0]), true, "check " + name);
    }
    EXPECT_EQ(checker.Never_Written(), std::vector<std::string>{});
}

}  // namespace
