#include "volume/emulated_run.h"

namespace volume {

Emulated_Run::Emulated_Run(const Run_Parts& parts)
    : Machine(parts.Files, parts.Input, parts.Renderer, parts.Terminal_Echoes),
      Units(Machine),
      Volume(Units) {
    Units.Initialise();
    Insert(0, parts.Drive_A);
    Insert(1, parts.Drive_B);
}

}  // namespace volume
