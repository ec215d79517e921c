// Runs the scripted session against two engine binaries and compares their answers.
//   node compare.mjs <before-sidecar> <after-sidecar> [out dir]
// Each answer's text is compared byte for byte after masking (run_session.mjs). An answer
// marked `ranked` that differs only in the order of its lines is reported as "ranking
// only": the search ranking may change on its own; its content may not. The tool catalogue
// may gain fields (an output schema) but not change or lose one, and a change of an
// answer's isError flag or of whether it carries structured content is listed apart.
// Exits 1 on any other difference.
import { writeFileSync, mkdirSync } from "node:fs";
import path from "node:path";
import { runSession } from "./run_session.mjs";

const [before, after, outDir] = process.argv.slice(2);
if (!before || !after) {
  console.error("usage: node compare.mjs <before-sidecar> <after-sidecar> [out dir]");
  process.exit(2);
}

const a = await runSession(path.resolve(before));
const b = await runSession(path.resolve(after));
if (outDir) {
  mkdirSync(outDir, { recursive: true });
  for (const [name, records] of [["before", a], ["after", b]])
    writeFileSync(path.join(outDir, `${name}.jsonl`), records.map((r) => JSON.stringify(r)).join("\n") + "\n");
}

const sortedLines = (text) => text.split("\n").sort().join("\n");
let identical = 0;
const rankingOnly = [];
const different = [];
const errorFlag = [];
const structuredFlag = [];

// The catalogue: every field of every tool kept as it was; new fields are listed.
const toolsBefore = JSON.parse(a[0].text), toolsAfter = JSON.parse(b[0].text);
const added = new Set();
let catalogueKept = toolsBefore.length === toolsAfter.length;
toolsBefore.forEach((t, k) => {
  const u = toolsAfter[k] ?? {};
  for (const key of Object.keys(t)) if (JSON.stringify(t[key]) !== JSON.stringify(u[key])) catalogueKept = false;
  for (const key of Object.keys(u)) if (!(key in t)) added.add(key);
});
if (catalogueKept) identical++;
else different.push(0);
console.log(`tools/list: ${catalogueKept ? "every field kept" : "CHANGED"}` +
  (added.size ? `; fields added: ${[...added].join(", ")}` : ""));

for (let i = 1; i < Math.max(a.length, b.length); i++) {
  const x = a[i], y = b[i];
  if (x && y && x.isError !== y.isError) errorFlag.push(`#${i} ${x.tool} ${x.isError}→${y.isError}`);
  if (x && y && x.structured !== y.structured) structuredFlag.push(`#${i} ${x.tool} ${x.structured}→${y.structured}`);
  if (x && y && x.text === y.text && x.progress === y.progress) identical++;
  else if (x && y && x.ranked && x.progress === y.progress && sortedLines(x.text) === sortedLines(y.text))
    rankingOnly.push(i);
  else different.push(i);
}
console.log(`${a.length} answers (tools/list + ${a.length - 1} calls): ${identical} identical, ` +
  `${rankingOnly.length} differ in ranking only, ${different.length} differ`);
if (structuredFlag.length) console.log(`structured content changed on ${structuredFlag.length}: ${structuredFlag.join(", ")}`);
if (errorFlag.length) console.log(`isError changed on ${errorFlag.length}: ${errorFlag.join(", ")}`);
if (rankingOnly.length) console.log(`ranking only: ${rankingOnly.map((i) => `#${i} ${a[i].tool}`).join(", ")}`);
for (const i of different) {
  const x = a[i] ?? {}, y = b[i] ?? {};
  console.log(`\n#${i} ${x.tool ?? y.tool} ${JSON.stringify(x.args ?? y.args ?? {})}${x.ranked ? " (ranked)" : ""}`);
  if (x.progress !== y.progress) console.log(`  progress: ${x.progress} → ${y.progress}`);
  const xl = (x.text ?? "").split("\n"), yl = (y.text ?? "").split("\n");
  for (const l of xl) if (!yl.includes(l)) console.log(`  - ${l}`);
  for (const l of yl) if (!xl.includes(l)) console.log(`  + ${l}`);
}
process.exit(different.length ? 1 : 0);
