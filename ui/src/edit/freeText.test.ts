import { describe, expect, it } from "vitest";
import { neutraliseFreeText, restoreFreeText } from "./freeText";

const WJ = "\u2060";

describe("free text written into documents", () => {
  it.each([
    ["a block closer", "a\n@@\nb", `a\n${WJ}@@\nb`],
    ["a closer with trailing blanks", "@@ \t", `${WJ}@@ \t`],
    ["a block opener", "x\n@@todo status=done", `x\n${WJ}@@todo status=done`],
    ["a meta separator", "x\n---\n#tag @ana", `x\n${WJ}---\n#tag @ana`],
    ["a rule on the first line", "----", `${WJ}----`],
    ["an indented tilde fence", "  ~~~js", `  ${WJ}~~~js`],
    ["backticks anywhere", "run ```x``` now", `run \`\`${WJ}\`x\`\`${WJ}\` now`],
    ["a long backtick run", "``````", `\`\`${WJ}\`\`${WJ}\`\``],
    ["ordinary text", "a -- b @@ c `` d\n- item", "a -- b @@ c `` d\n- item"],
  ])("neutralises %s", (_name, text, want) => {
    const once = neutraliseFreeText(text);
    expect(once).toBe(want);
    expect(neutraliseFreeText(once)).toBe(once);
    expect(restoreFreeText(once)).toBe(text);
  });

  it("leaves no line that ends a block and no three backticks in a row", () => {
    const out = neutraliseFreeText("@@\n```\n---\n@@note\n`````");
    expect(out).not.toMatch(/^@@|^---|```/m);
  });
});
