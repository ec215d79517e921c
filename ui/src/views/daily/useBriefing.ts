// Today's briefing line: the text stored for today, else — once Today's answers are in and
// only when the engine holds an AI key — one `brief.generate` whose answer is stored for the
// day. A failure leaves the line on its fallback; its message is never shown, since an
// outside service's error text may echo what it was sent.
import { useEffect, useRef, useState } from "react";
import { useEngine } from "../../engine/EngineProvider";
import { readKey, writeKey } from "../../app/storage";
import { briefKey, usableBrief } from "./todayModel";

export type Briefing = { state: "none" } | { state: "reading" } | { state: "ready"; text: string };

export function useBriefing(
  spaceId: string | null,
  ready: boolean,
  context: () => string,
  now: Date,
): Briefing {
  const engine = useEngine();
  const key = spaceId ? briefKey(spaceId, now) : null;
  const [generated, setGenerated] = useState<{ key: string; text: string } | null>(null);
  const [reading, setReading] = useState<string | null>(null);
  const asked = useRef<string | null>(null);
  const contextRef = useRef(context);
  contextRef.current = context;
  const stored = key ? usableBrief(readKey(key)) : null;

  useEffect(() => {
    if (!key || !ready || stored || asked.current === key) return;
    asked.current = key;
    let alive = true;
    void (async () => {
      try {
        const status = await engine.call("ai.key_status", {}, { fresh: true });
        if (!status?.present || !alive) return;
        setReading(key);
        const answer = await engine.call("brief.generate", { context: contextRef.current() });
        const text = typeof answer?.text === "string" ? answer.text.trim() : "";
        if (usableBrief(text)) {
          writeKey(key, text);
          if (alive) setGenerated({ key, text });
        }
      } catch {
        console.warn("[ui] briefing unavailable");
      } finally {
        if (alive) setReading((r) => (r === key ? null : r));
      }
    })();
    return () => {
      alive = false;
    };
  }, [engine, key, ready, stored]);

  if (stored) return { state: "ready", text: stored };
  if (generated && generated.key === key) return { state: "ready", text: generated.text };
  if (reading === key) return { state: "reading" };
  return { state: "none" };
}
