#include "cli/listing_order.h"

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>

#include "cli/entry_facts.h"
#include "volume/directory.h"
#include "volume/p_date.h"

namespace cli {

namespace {

std::string Folded(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    }
    return out;
}

// A missing value sorts after every present one.
template <typename T>
std::tuple<bool, T> Last_If_Missing(const std::optional<T>& value) {
    return {!value.has_value(), value.value_or(T{})};
}

}  // namespace

std::vector<uint16_t> Listing_Order(const volume::Volume& v, Sort_Key key) {
    const uint16_t count = volume::File_Count(v);
    std::vector<uint16_t> order(count);
    for (uint16_t i = 0; i < count; ++i)
        order[i] = static_cast<uint16_t>(i + 1);
    auto by = [&](auto key_of) {
        std::stable_sort(order.begin(), order.end(), [&](uint16_t a, uint16_t b) {
            return key_of(volume::Entry(v, a)) < key_of(volume::Entry(v, b));
        });
    };
    using Entry = volume::Directory_Entry;
    switch (key) {
        case Sort_Key::Directory:
            break;
        case Sort_Key::Name:
            by([](const Entry& e) {
                return std::make_tuple(Folded(e.File_Name.View()), std::string(e.File_Name.View()));
            });
            break;
        case Sort_Key::Block:
            by([](const Entry& e) { return e.First_Block; });
            break;
        case Sort_Key::Date:
            by([](const Entry& e) {
                const auto date = volume::Decode_Date(e.Date);
                std::optional<std::tuple<int, int, int>> day;
                if (date)
                    day = std::make_tuple(date->Year, date->Month, date->Day);
                return Last_If_Missing(day);
            });
            break;
        case Sort_Key::Size:
            by([](const Entry& e) { return Last_If_Missing(Entry_Size(e)); });
            break;
        case Sort_Key::Kind:
            by([](const Entry& e) { return e.File_Kind; });
            break;
    }
    return order;
}

}  // namespace cli
