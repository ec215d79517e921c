// What the Packs and opened-files dialogs do with a pack: open it as a new space and make
// that space active.
import { useApp } from "../../app/AppContext";
import { useEngine } from "../../engine/EngineProvider";

export function useOpenPackAsSpace(): (path: string) => Promise<string> {
  const engine = useEngine();
  const app = useApp();
  return async (path: string) => {
    const r = await engine.importPackAsSpace(path);
    await app.refreshSpaces();
    await app.switchSpace(r.space_id);
    return r.space_id;
  };
}
