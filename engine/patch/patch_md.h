// Status documents of projects, tasks and people, kept up to date beside commits without
// any language model: an entry per commit in the section its ZCP type belongs to, the
// object's current state, and a version footer. Text in, text out: nothing here reads or
// writes files. The Korean section headings are part of the document format.
#pragma once

#include <string>
#include <string_view>

#include "util/json.h"

namespace zephol {

// Inserts the entry for one commit of `zcp_type` into `existing` (a new object document
// when it is blank), updates the current state for "progress_update", bumps the footer.
// `content` may hold subject, why, alternatives, progress_pct, next_step, note, agent,
// object_id and current_state. `date` ("YYYY-MM-DD") defaults to today in UTC.
std::string patch_md(std::string_view existing, std::string_view zcp_type, const ojson& content,
                     std::string_view date = {});

// A new object document titled after `object_id`, with its context entry (version 2).
std::string init_md(std::string_view object_id, std::string_view current_state = {},
                    std::string_view date = {});

// A new identity document for a person.
std::string init_identity_md(std::string_view display_name, std::string_view role = {},
                             std::string_view interests = {}, std::string_view focus = {},
                             std::string_view technology = {}, std::string_view working_style = {},
                             std::string_view date = {});

}  // namespace zephol
