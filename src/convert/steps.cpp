#include "convert/steps.h"

#include "units/lstring.h"
#include "volume/streams.h"

namespace convert {

bool Run_Steps(volume::Volume& v, std::span<const Step> steps, int16_t* words) {
    for (const Step& step : steps) {
        switch (step.Op) {
            case Step_Op::Field:
                Convert_Field(v, step.Len, step.Kind);
                break;
            case Step_Op::Get_Word: {
                const int16_t w = volume::Get_Word(v);
                if (words != nullptr)
                    *words++ = w;
                break;
            }
            case Step_Op::Copy_Byte:
                volume::Put_Byte(v, volume::Get_Byte(v));
                break;
            case Step_Op::Low_Bit:
                volume::Put_Byte(v, volume::Get_Byte(v) & 1);
                break;
            case Step_Op::Skip_Bytes:
                for (int i = 0; i < step.Count; ++i)
                    volume::Get_Byte(v);
                break;
            case Step_Op::Put_Bytes:
                volume::Put_Repeated(v, step.Value, step.Count);
                break;
            case Step_Op::Put_String:
                volume::Put_String(v, units::LString<15>(step.Text));
                break;
        }
        if (v.Conversion.Write_Failed())
            return false;
    }
    return true;
}

}  // namespace convert
