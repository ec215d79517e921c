/*
 * Builds the new text of a document from its old text and one titled, time-stamped block,
 * normalising the white space where the two meet.
 */
#include "writing/dated_block.h"

#include "util/time.h"

namespace zephol {

std::string rstrip(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\n' ||
                     text[end - 1] == '\r' || text[end - 1] == '\f' || text[end - 1] == '\v'))
    --end;
  return std::string(text.substr(0, end));
}

std::string append_dated_block(std::string_view existing, std::string_view title,
                               std::string_view zmd, std::string utc_stamp) {
  if (utc_stamp.empty()) {
    std::string iso = now_iso_utc();  // 2025-03-14T09:15:00+00:00
    // Characters 0 to 9 are the date and 11 to 18 the time, so the "T" and the offset drop out.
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
