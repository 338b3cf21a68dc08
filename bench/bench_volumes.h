#pragma once

// The volumes the benchmarks convert, written by the volume builder.

#include "volume_builder.h"

namespace bench {

enum class Content { Text, Sasu, Sada, Tasu, Tada, Stsu, Stda };

// A 640-block volume as full of files of one class as its blocks and directory allow.
builder::Volume_Builder Full_Volume(Content content);

// A 640-block volume of 77 data and setup files that fills every block: the six classes in
// turn, in versions 12, 8, 7 and 9, the SA data files' records making up the rest.
builder::Volume_Builder Batch_Volume();

// The bytes of the blocks of the volume's files (the directory's First_Block to End_Block).
long File_Bytes(builder::Volume_Builder& volume);

}  // namespace bench
