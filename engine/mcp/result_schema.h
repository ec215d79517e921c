// The output schemas of the typed tools: what each tool's structured content holds beside
// its text. Cards are in their JSON form (Card::to_dict), the status is the space status
// record, commits answer with a receipt. Each schema carries a title that names it.
#pragma once

#include "util/json.h"

namespace zephol::mcp {

// One card in its JSON form.
ojson card_schema();
// "Cards": space_id, kind, query (recall and find only), cards, meta.
ojson cards_result_schema();
// "Resolution": space_id, name, match (exact/similar/new), names.
ojson resolution_schema();
// "SpaceStatus": the status record of a space.
ojson status_schema();
// "Identity": the user, the signing fingerprint (null without a key), the agent id, the
// desktop's active space and this session's checked-out space (null when none).
ojson identity_schema();
// "SpaceList": each local space with its marks.
ojson space_list_schema();
// "CommitReceipt": outcome (committed/updated/gated), space_id, entity, type, commit
// (null when gated), gate (null unless gated), proposal_id, edges, endeavor.
ojson commit_receipt_schema();
// "RenameReceipt": outcome, space_id, entity, to, commit.
ojson rename_receipt_schema();

}  // namespace zephol::mcp
