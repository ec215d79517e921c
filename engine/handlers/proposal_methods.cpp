// crystallization.*: the per-space queue of proposals waiting for the user.
#include "bridge/registry.h"
#include "writing/proposal_queue.h"

namespace zephol {

void register_proposal_methods(Registry& registry) {
  registry.add("crystallization.propose", propose);
  registry.add("crystallization.list", list_proposals);
  registry.add("crystallization.reject", reject_proposal);
  registry.add("crystallization.confirm", confirm_proposal);
}

}  // namespace zephol
