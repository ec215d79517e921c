// The synthetic graph both benchmarks use: n entities (every fifth a project), each with a
// note and a link to the one before, as a space of ours and as the reference server's file.
import { spawnSync } from "node:child_process";
import { writeFileSync, mkdirSync } from "node:fs";
import path from "node:path";

export function entities(n) {
  const out = [];
  for (let i = 0; i < n; i++) out.push({ name: `Entity ${i}`, type: i % 5 === 0 ? "project" : "person", note: `topic${i % 97} detail ${i}` });
  return out;
}

export function seedOurs(root, list) {
  const dir = path.join(root, "data", "repos", "bench");
  mkdirSync(path.join(dir, "person"), { recursive: true });
  const chunks = [];
  for (let i = 0; i < list.length; i += 1000) {
    const part = list.slice(i, i + 1000).map((e, k) => {
      const rel = k > 0 ? `\n>>knows: [[${list[i + k - 1].name}]]` : "";
      return `[[${e.name}]]\n>>type: ${e.type}\n>>note: ${e.note}${rel}\n`;
    });
    chunks.push(part.join("\n"));
  }
  chunks.forEach((c, i) => writeFileSync(path.join(dir, "person", `part${i}.md`), c));
  const git = (...args) => spawnSync("git", ["-C", dir, ...args], { stdio: "ignore" });
  git("init", "-q");
  git("add", "-A");
  git("-c", "user.name=Bench", "-c", "user.email=b@example.invalid", "commit", "-qm", "seed");
  writeFileSync(path.join(root, "data", "config.json"), JSON.stringify({ user_id: "bench", user_name: "Bench", user_email: "b@example.invalid", active_space_id: "bench", default_space_id: "bench", agent_id: "zephol/0.3", remotes: {}, auto_sync: true }));
}

export function seedReference(file, list) {
  const lines = list.map((e, k) => JSON.stringify({ type: "entity", name: e.name, entityType: e.type, observations: [e.note] }));
  for (let k = 1; k < list.length; k++) lines.push(JSON.stringify({ type: "relation", from: list[k].name, to: list[k - 1].name, relationType: "knows" }));
  writeFileSync(file, lines.join("\n"));
}

