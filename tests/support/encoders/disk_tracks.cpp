#include "disk_tracks.h"

#include "image/block_orders.h"

namespace encoders {

std::vector<Track_Flux> Pc_Floppy_Flux(std::span<const uint8_t> raw,
                                       const Disk_Flux_Options& options) {
    std::vector<Track_Flux> disk;
    for (int cylinder = 0; cylinder < options.Cylinders; ++cylinder) {
        for (int head = 0; head < 2; ++head) {
            Mfm_Track track = Pc_Floppy_Track(raw, cylinder, head);
            if (options.Damage)
                options.Damage(cylinder, head, track);
            std::vector<Cells> revolutions;
            for (int r = 0; r < options.Revolutions; ++r)
                revolutions.push_back(Encode_Mfm_Track(track, r));
            Flux_Options flux = options.Flux;
            flux.Seed += static_cast<uint32_t>(cylinder * 2 + head);
            disk.push_back({cylinder, head, Flux_Of(revolutions, flux)});
        }
    }
    return disk;
}

std::vector<Cells> Apple_Disk_Bits(std::span<const uint8_t> dos_order,
                                   const std::function<void(int, Gcr_Track&)>& damage) {
    std::vector<Cells> disk;
    for (int t = 0; t < 35; ++t) {
        Gcr_Track track;
        track.Track = static_cast<uint8_t>(t);
        for (int physical = 0; physical < 16; ++physical) {
            Gcr_Sector s;
            s.Physical = static_cast<uint8_t>(physical);
            const int64_t at = image::Offset_In_Image(image::Block_Order::Dos_33, {t, 0, physical});
            if (at >= 0 && static_cast<std::size_t>(at) + 256 <= dos_order.size())
                std::copy_n(dos_order.begin() + at, 256, s.Bytes.begin());
            track.Sectors.push_back(s);
        }
        if (damage)
            damage(t, track);
        disk.push_back(Encode_Gcr_Track(track));
    }
    return disk;
}

std::vector<Track_Flux> Flux_Of_Bits(const std::vector<Cells>& tracks,
                                     const Disk_Flux_Options& options) {
    std::vector<Track_Flux> disk;
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        // Each revolution begins where the last ended: the same bits read round again.
        const std::vector<Cells> revolutions(static_cast<std::size_t>(options.Revolutions),
                                             tracks[t]);
        Flux_Options flux = options.Flux;
        flux.Seed += static_cast<uint32_t>(t);
        disk.push_back({static_cast<int>(t), 0, Flux_Of(revolutions, flux)});
    }
    return disk;
}

}  // namespace encoders
