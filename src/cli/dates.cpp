#include "cli/dates.h"

#include <system_error>

#include "volume/p_date.h"

namespace cli {

std::optional<std::time_t> Modification_Time(uint16_t date_word) {
    const auto date = volume::Decode_Date(date_word);
    if (!date)
        return std::nullopt;
    std::tm day{};
    day.tm_year = date->Year - 1900;
    day.tm_mon = date->Month - 1;
    day.tm_mday = date->Day;
    day.tm_isdst = -1;  // whatever the host's zone says for that day
    const std::time_t when = std::mktime(&day);
    if (when == static_cast<std::time_t>(-1))
        return std::nullopt;
    return when;
}

std::optional<std::time_t> File_Dates::Time_Of(uint16_t date_word) {
    Known& known = Known_[date_word % Known_.size()];
    if (!known.Held || known.Word != date_word) {
        known.Held = true;
        known.Word = date_word;
        known.Time = Modification_Time(date_word);
    }
    return known.Time;
}

std::string Dating::Problem() const {
    const int error = DOS_.Date_Error();
    return error == 0 ? std::string() : std::generic_category().message(error);
}

}  // namespace cli
