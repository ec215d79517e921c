// Pack methods: export a space's head into a signed pack file, list, preview and verify
// pack files, and mount a pack's source documents as a new local space (service/soul_packs.h).
#include "bridge/params.h"
#include "bridge/registry.h"
#include "core/paths.h"
#include "handlers/space_context.h"
#include "service/engine_service.h"
#include "service/soul_packs.h"

namespace zephol {

namespace {

// The path, filename and dir fields are all cut from the one path that export_space_pack reports,
// so a caller that leaves out out_path still learns where the file went.
ojson pack_export(const ojson& params) {
  MemoryRepository repo = open_space(params);
  ExportedPack pack = export_space_pack(repo, param_string_or(params, "out_path", ""));
  return ojson{{"path", pack.path.string()},
               {"filename", pack.path.filename().string()},
               {"dir", pack.path.parent_path().string()},
               {"size", pack.size},
               {"stats", pack.stats},
               {"signed_by", pack.signed_by}};
}

ojson pack_list(const ojson&) {
  // Starting from an explicit array makes an empty listing come out as [] instead of null.
  ojson packs = ojson::array();
  for (const ListedPack& pack : list_packs()) {
    packs.push_back(ojson{{"path", pack.path.string()},
                          {"filename", pack.path.filename().string()},
                          {"name", pack.name},
                          {"owner", pack.owner},
                          {"size", pack.size},
                          {"stats", pack.stats}});
  }
  return ojson{{"packs", packs}, {"dir", paths().packs_dir.string()}};
}

ojson pack_preview(const ojson& params) {
  std::string path = param_string(params, "path");
  PackGraph g = pack_graph(path);
  return ojson{{"namespace", pack_namespace(path)}, {"graph", g.graph}, {"stats", g.stats}};
}

// A bad or absent signature is an ordinary result here, told by the seal's fields, while a file
// that is missing or is no database fails the call.
ojson pack_verify(const ojson& params) {
  return verify_pack_file(param_string(params, "path")).to_json();
}

// The returned space_id is the one really used and can differ from the one wanted: mounting a pack
// named "Team Notes" twice without space_id gives soul-team-notes, then soul-team-notes-2.
ojson pack_import_as_space(const ojson& params) {
  std::string path = param_string(params, "path");
  MountedSoul soul = mount_pack_as_space(path, param_string_or(params, "space_id", ""));
  return ojson{{"space_id", soul.space_id},
               {"name", soul.name},
               {"shards", soul.shards},
               {"sha", soul.sha},
               {"seal", soul.seal.to_json()}};
}

}  // namespace

// The handlers have internal linkage, so code outside reaches them only by these method names.
void register_pack_methods(Registry& registry) {
  registry.add("pack.export", pack_export);
  registry.add("pack.list", pack_list);
  registry.add("pack.preview", pack_preview);
  registry.add("pack.verify", pack_verify);
  registry.add("pack.import_as_space", pack_import_as_space);
}

}  // namespace zephol
