#include "convert/data_file.h"

#include "convert/field.h"
#include "convert/header.h"
#include "convert/layouts.h"
#include "convert/output_file.h"
#include "volume/directory.h"

namespace convert {

namespace {

// Kinds 0 and 8 are the volume header's and the directory's own; a negative or larger kind
// is a damaged entry. Converting either would write the directory out as a data file.
bool Is_File_Kind(int16_t kind) {
    return kind >= 1 && kind <= 7;
}

// The layouts of each class, back to back in the source as in the output. Each gives up
// when a block write has failed; the next one does not start then.
void Convert_Body(volume::Volume& v, volume::File_Class file_class) {
    using volume::File_Class;
    switch (file_class) {
        case File_Class::SASU:
            Convert_SA_Setup(v);
            break;
        case File_Class::SADA:
            Convert_SA_Data(v);
            break;
        case File_Class::TASU:
            Convert_TA_Setup(v);
            break;
        case File_Class::TADA:
            Convert_TA_Data(v);
            break;
        case File_Class::STSU:
            Convert_SA_Setup(v);
            if (!v.Conversion.Write_Failed())
                Convert_TA_Setup(v);
            break;
        case File_Class::STDA:
            Convert_SA_Data(v);
            if (!v.Conversion.Write_Failed())
                Convert_TA_Data(v);
            break;
        case File_Class::TEXT:
        case File_Class::OTHER:
            break;
    }
}

}  // namespace

void Convert_Data_File(volume::Volume& v, const units::LString<80>& dos_name,
                       uint16_t entry_index) {
    Begin_Conversion(v);
    const volume::Directory_Entry e = volume::Entry(v, entry_index);
    if (!Is_File_Kind(e.File_Kind)) {
        Refuse(v, volume::Refusal::Not_A_File);
        return;
    }

    volume::Conversion_State& s = v.Conversion;
    // The header block is the file's first block: nothing is skipped.
    s.Start_Block = e.First_Block;
    s.Last_Block = static_cast<int16_t>(e.End_Block - 1);

    const volume::File_Class file_class = volume::Classify_Name(e.File_Name);
    if (file_class == volume::File_Class::TEXT) {
        Refuse(v, volume::Refusal::Text_File);
        return;
    }
    // No layout exists for it; refused before a DOS file is made.
    if (file_class == volume::File_Class::OTHER) {
        Refuse(v, volume::Refusal::No_Layout);
        return;
    }

    if (!Create_Output(v, dos_name))
        return;
    Run_Removing_On_Stop(v, dos_name, [&] {
        Convert_Header(v);
        if (!s.Write_Failed())
            Convert_Body(v, file_class);
        // Up to the 512th byte of the block; 512 when the body ended on a boundary.
        if (!s.Write_Failed()) {
            Convert_Field(v, static_cast<int16_t>(513 - s.Out_Index), Field_Kind::Field_Zero);
        }
    });
    Finish_Output(v, dos_name);
}

}  // namespace convert
