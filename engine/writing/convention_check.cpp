/*
 * Parses a ZMD text and warns about knowing-type entities in which no field name is a DAG parent.
 * A text the reader rejects gives an empty array, because a parse error must not turn a finished
 * commit into a failed one.
 */
#include "writing/convention_check.h"

#include <algorithm>

#include "legacy/reader.h"
#include "util/text.h"
#include "zmd/models.h"

namespace zephol {

namespace {
constexpr const char* kHint =
    "Knowing-layer entities should declare at least one DAG parent: derived-from, supports, "
    "raises, closes, or supersedes. See docs/ZMD_V04_COMMIT_GUIDE.md.";

bool is_parent_field(const std::string& name) {
  std::string key = lower_unicode(trim(name));
  return std::find(DAG_PARENT_FIELDS.begin(), DAG_PARENT_FIELDS.end(), key) !=
         DAG_PARENT_FIELDS.end();
}
}  // namespace

ojson check_conventions(std::string_view zmd) {
  ojson warnings = ojson::array();
  ZMDDocument doc;
  try {
    doc = legacy::parse_zmd(zmd);
  } catch (...) {
    return warnings;
  }
  for (const auto& [name, entity] : doc.entities) {
    std::string type = lower_unicode(entity.type);
    if (!table_contains(KNOWING_TYPES, type)) continue;
    bool grounded = false;
    // One parent field is enough, and its value is not looked at. Names are trimmed and
    // lower-cased first, so ">>Derived-From: x" matches "derived-from".
    for (const auto& [field, value] : entity.fields) {
      if (is_parent_field(field)) {
        grounded = true;
        break;
      }
    }
    if (grounded) continue;
    ojson w;
    w["code"] = "knowing_without_parent";
    w["entity"] = entity.name.empty() ? name : entity.name;
    w["type"] = type;
    w["hint"] = kHint;
    warnings.push_back(std::move(w));
  }
  return warnings;
}

}  // namespace zephol
