// Search becomes semantic in the real app: with the dense model allowed (the other
// end-to-end tests keep it out), the engine fetches the standard model into the user's
// model cache on first use, loads it in the background, and a Korean question in the
// Command-K palette finds the English memory it shares no word with.
import os from "node:os";
import path from "node:path";
import { describe, expect, it } from "vitest";
import { missingBinaries } from "./harness";
import { PalettePage } from "./pages/palettePage";
import { seed, shellPerTest, type Seeding } from "./seed";

const missing = missingBinaries();

/** The model hub's settings and the user's model cache, passed on to the engine. */
function modelEnv(): Record<string, string> {
  const env: Record<string, string> = {
    ZEPHOL_SEMANTIC: "",
    XDG_CACHE_HOME: process.env.XDG_CACHE_HOME || path.join(os.homedir(), ".cache"),
  };
  for (const [k, v] of Object.entries(process.env)) {
    if ((k.startsWith("HF_") || k === "ZEPHOL_MODEL_DIR") && v !== undefined) env[k] = v;
  }
  return env;
}

describe.skipIf(missing !== null)("semantic search in the desktop shell", () => {
  const shell = shellPerTest();

  it("a Korean question finds an English memory once the model is ready", async (ctx) => {
    const seedAndLoadModel: Seeding = async (engine, space) => {
      await seed(engine, space, [
        "[[Kettle Plan]]\n>>what: boil water faster in the morning",
        "[[Hiring Round]]\n>>what: two new engineers join in spring",
      ]);
      // The model loads in the background (fetched once per machine); allow it minutes.
      let state = "";
      let error = "";
      for (let i = 0; i < 600 && state !== "ready"; i++) {
        const status = (await engine.semanticStatus()) as { state: string; error?: string };
        state = status.state;
        if (state === "error") {
          error = status.error ?? "";
          break;
        }
        await new Promise((r) => setTimeout(r, 200));
      }
      if (state === "error" && /cannot reach the model hub|has no revision/.test(error)) {
        ctx.skip(`the model hub cannot be reached from this machine: ${error}`);
      }
      expect(state, error).toBe("ready");
    };
    const { page } = await shell.openSeeded(seedAndLoadModel, { env: modelEnv() });
    const palette = new PalettePage(page);
    await palette.open();
    await palette.input().fill("물을 빨리 끓이는 방법");
    await palette.federated().first().waitFor({ timeout: 30_000 });
    expect(await palette.federated().first().getAttribute("data-id")).toBe("kettle_plan");
  });
});
