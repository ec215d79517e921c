/*
 * Builds the new document text in memory from the old text and one block; storing it is left to
 * the caller.
 */
#include "writing/dated_block.h"

#include "util/text.h"
#include "util/time.h"

namespace zephol {

std::string append_dated_block(std::string_view existing, std::string_view title,
                               std::string_view zmd, std::string utc_stamp) {
  if (utc_stamp.empty()) {
    std::string iso = now_iso_utc();  // 2025-03-14T09:15:00+00:00
    // Takes the date and the time, leaving out the "T" between them and the "+00:00" at the end.
    utc_stamp = iso.substr(0, 10) + " " + iso.substr(11, 8);
  }
  std::string out = rstrip(existing);
  out += "\n\n## ";
  out += title;
  out += "\n_" + utc_stamp + " UTC_\n\n";
  out += rstrip(zmd);
  out += "\n";
  return out;
}

}  // namespace zephol
