#pragma once

// The record layouts as tables of steps, and the small interpreter that runs them.
// Internal to this module.

#include <cstdint>
#include <span>
#include <string_view>

#include "convert/field.h"
#include "volume/volume.h"

namespace convert {

enum class Step_Op : uint8_t {
    Field,       // Convert_Field(Len, Kind)
    Get_Word,    // Get_Word; the value is handed back to the layout
    Copy_Byte,   // one Get_Byte, written unchanged
    Low_Bit,     // one Get_Byte b, Put_Byte of b and 1
    Skip_Bytes,  // Count Get_Byte calls, discarded
    Put_Bytes,   // Put_Byte of Value, Count times
    Put_String,  // Put_String of Text
};

struct Step {
    Step_Op Op;
    int16_t Len;
    Field_Kind Kind;
    uint8_t Value;
    uint8_t Count;
    std::string_view Text;
};

constexpr Step Field_Step(int16_t len, Field_Kind kind) {
    return {Step_Op::Field, len, kind, 0, 1, {}};
}
constexpr Step Narrow(int16_t len) {
    return Field_Step(len, Field_Kind::Field_Narrow);
}
constexpr Step Copy(int16_t len) {
    return Field_Step(len, Field_Kind::Field_Copy);
}
constexpr Step Unpack_Six(int16_t len) {
    return Field_Step(len, Field_Kind::Field_Unpack_Six);
}
constexpr Step Table(int16_t len) {
    return Field_Step(len, Field_Kind::Field_Table);
}
constexpr Step Unpack_Four(int16_t len) {
    return Field_Step(len, Field_Kind::Field_Unpack_Four);
}

constexpr Step Simple_Step(Step_Op op, uint8_t value = 0, uint8_t count = 1) {
    return {op, 0, Field_Kind::Field_Copy, value, count, {}};
}
constexpr Step Word() {
    return Simple_Step(Step_Op::Get_Word);
}
constexpr Step Copy_Byte() {
    return Simple_Step(Step_Op::Copy_Byte);
}
constexpr Step Low_Bit() {
    return Simple_Step(Step_Op::Low_Bit);
}
constexpr Step Skip(uint8_t count) {
    return Simple_Step(Step_Op::Skip_Bytes, 0, count);
}
constexpr Step Put(uint8_t value, uint8_t count = 1) {
    return Simple_Step(Step_Op::Put_Bytes, value, count);
}
constexpr Step String(std::string_view text) {
    return {Step_Op::Put_String, 0, Field_Kind::Field_Copy, 0, 1, text};
}

// Runs the steps in order. The values of the Get_Word steps go to words[0], words[1]... in
// table order. Stops after the step whose block write failed; gives false then.
bool Run_Steps(volume::Volume& v, std::span<const Step> steps, int16_t* words = nullptr);

}  // namespace convert
