/*
 * Stores eight fields little-endian at the offsets from which decode_ucac4_fields loads them, so
 * an encoded record decodes to the same values. The two functions must change together.
 */
#include "ucac4/zone_record.h"

#include "numbers/little_endian.h"

namespace star290 {

void encode_ucac4_fields(const ucac4_fields& f, std::uint8_t* record) {
  store_int32_le(record + ucac4_layout::ra, f.ra);
  store_int32_le(record + ucac4_layout::spd, f.spd);
  store_int16_le(record + ucac4_layout::magm, f.magm);
  store_int16_le(record + ucac4_layout::maga, f.maga);
  store_int16_le(record + ucac4_layout::pmrac, f.pmrac);
  store_int16_le(record + ucac4_layout::pmdc, f.pmdc);
  store_int16_le(record + ucac4_layout::apasm_v, f.apasm_v);
  store_int32_le(record + ucac4_layout::icf, f.icf);
}

}  // namespace star290
