// Converting one UCAC4 zone file within one magnitude pass.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "numbers/magnitude_window.h"
#include "stardb/appender.h"
#include "stardb/area_format.h"
#include "stardb/decoded_star.h"
#include "ucac4/zone_reader.h"

namespace star290 {

// Draws every star of the zone in the window from the reader, appends its
// record to its area file, and counts it in stars_done and uc4_stars. Ends
// with no zone file and no area file open; the problem when the zone could
// not be opened or was found damaged (the caller beeps). The key poll is the
// caller's.
read_result convert_ucac4_zone(ucac4_reader& reader, const std::string& zone_path,
                               std::int32_t ucac4_zone, const magnitude_window& window,
                               const std::function<bool()>& tycho2_selected,
                               conversion_target& target, std::int32_t& uc4_stars);

// Decodes every record of a zone file in turn, from the reader's first call
// for the zone: `each` gets every writable star in file order and returns
// false to stop early. The reader is reset first; afterwards its problem
// tells whether the file could not be opened or turned out damaged.
void decode_zone_stars(ucac4_reader& reader, const std::string& path, std::int32_t zone,
                       record_type type, const std::function<bool(const decoded_star&)>& each);

}  // namespace star290
