#include "convert/outcome_words.h"

namespace convert {

std::string Removal_Text(const volume::Conversion_Outcome& outcome, std::string_view output,
                         Left_Under_Name left) {
    if (left == Left_Under_Name::Stream)
        return "its first " + std::to_string(outcome.Bytes_Out) + " bytes went to " +
               std::string(output);
    if (outcome.Output_Removed && left == Left_Under_Name::Old_File)
        return "the existing " + std::string(output) + " is kept as it was";
    if (outcome.Output_Removed)
        return std::string(output) + " removed";
    return "the incomplete " + std::string(output) + " could not be removed";
}

std::string Too_Short_Text(const volume::Conversion_Outcome& outcome, bool text,
                           const volume::Directory_Entry& entry, std::string_view output,
                           Left_Under_Name left) {
    std::string cause;
    if (text) {
        cause = "its directory entry claims more bytes than its blocks on the volume hold";
        if (entry.Last_Block_Bytes > 512) {
            cause += " (" + std::to_string(entry.Last_Block_Bytes) +
                     " bytes in its last block, which holds 512)";
        }
    } else {
        cause = "the file is shorter than its record layout needs";
    }
    return cause + "; " + Removal_Text(outcome, output, left);
}

}  // namespace convert
