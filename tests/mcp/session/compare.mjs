// Runs the scripted session against two engine binaries and compares their answers.
//   node compare.mjs <before-sidecar> <after-sidecar> [out dir]
// Each answer is compared byte for byte after masking (run_session.mjs). An answer marked
// `ranked` that differs only in the order of its lines is reported as "ranking only": the
// search ranking may change on its own; its content may not. Exits 1 on any other difference.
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
for (let i = 0; i < Math.max(a.length, b.length); i++) {
  const x = a[i], y = b[i];
  if (x && y && x.text === y.text && x.progress === y.progress) identical++;
  else if (x && y && x.ranked && x.progress === y.progress && sortedLines(x.text) === sortedLines(y.text))
    rankingOnly.push(i);
  else different.push(i);
}
console.log(`${a.length} answers (tools/list + ${a.length - 1} calls): ${identical} identical, ` +
  `${rankingOnly.length} differ in ranking only, ${different.length} differ`);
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
