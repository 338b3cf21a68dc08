#include "volume/volume.h"

namespace volume {

// The BIOS and DOS services reach the buffers only through segment:offset, so the three
// buffers are placed in the data segment once, for the whole run.
Volume::Volume(units::Units& units) : Units(units) {
    Units.Suputl.Initialise();
    In_Buffer_Offset = Units.Suputl.Link(Conversion.In_Buffer, sizeof Conversion.In_Buffer);
    Out_Buffer_Offset = Units.Suputl.Link(Conversion.Out_Buffer, sizeof Conversion.Out_Buffer);
    Directory_Offset = Units.Suputl.Link(Directory.Bytes_, sizeof Directory.Bytes_);
}

}  // namespace volume
