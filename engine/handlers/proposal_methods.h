// crystallization.*: the bridge's door to the per-space proposal queue
// (writing/proposal_queue.h). Each reads its parameters, failing on a wrong JSON type
// with the key's name, and calls the queue's typed function.
#pragma once

#include "util/json.h"

namespace zephol {

ojson crystallization_propose(const ojson& params);
ojson crystallization_list(const ojson& params);
ojson crystallization_reject(const ojson& params);
ojson crystallization_confirm(const ojson& params);

}  // namespace zephol
