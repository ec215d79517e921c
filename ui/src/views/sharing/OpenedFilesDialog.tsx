// Pack and invite files the operating system handed to the application: a queue fed by
// the shell's pending list and its "soul-file" event, shown one file at a time.
import { useEffect, useState } from "react";
import { useEngine } from "../../engine/EngineProvider";
import { OpenedFile } from "./OpenedFile";
import { appendPaths } from "./packsModel";
import "./sharing.css";

export function OpenedFilesDialog() {
  const engine = useEngine();
  const [queue, setQueue] = useState<string[]>([]);

  useEffect(() => {
    let live = true;
    const off = engine.onEvent("soul-file", (paths) => setQueue((q) => appendPaths(q, paths)));
    engine.takePendingSouls().then(
      (paths) => live && setQueue((q) => appendPaths(q, paths)),
      () => {},
    );
    return () => {
      live = false;
      off();
    };
  }, [engine]);

  const first = queue[0];
  if (!first) return null;
  return (
    <OpenedFile
      key={first}
      path={first}
      onDone={() => setQueue((q) => q.filter((p) => p !== first))}
    />
  );
}
