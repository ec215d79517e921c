#!/usr/bin/env python3
"""Asks the benchmark's questions through a real engine binary's bridge (graph.find, k = 10)
and prints recall@5 and MRR per language and half, so that the engine-before row of
recall_bench can be checked against an engine binary built from earlier code.

Usage: bridge_check.py <zephol-sidecar> <dump dir written by recall_bench --dump>
"""
import json
import os
import subprocess
import sys
import tempfile


def ask_all(sidecar, data_root, requests):
    """Sends requests one at a time (the bridge answers concurrently) and returns results."""
    env = dict(os.environ, ZEPHOL_DIR=data_root, HOME=data_root)
    proc = subprocess.Popen([sidecar], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, env=env, text=True, encoding="utf-8")
    answers = []
    for i, (method, params) in enumerate(requests):
        proc.stdin.write(json.dumps({"id": i, "method": method, "params": params}) + "\n")
        proc.stdin.flush()
        while True:
            reply = json.loads(proc.stdout.readline())
            if reply.get("id") == i:
                break
        if "error" in reply:
            raise SystemExit(f"{method} failed: {reply['error']['message']}")
        answers.append(reply["result"])
    proc.stdin.close()
    proc.wait()
    return answers


def chunks(zmd, limit=48 * 1024):
    """The text cut at entity boundaries into commit bodies the bridge accepts."""
    out, cur = [], ""
    for block in zmd.split("\n[["):
        block = block if block.startswith("[[") else "[[" + block
        if cur and len((cur + "\n" + block).encode("utf-8")) > limit:
            out.append(cur)
            cur = ""
        cur = cur + "\n" + block if cur else block
    if cur:
        out.append(cur)
    return out


def main():
    sidecar, dump_dir = sys.argv[1], sys.argv[2]
    print("| language | half | questions | recall@5 | MRR |")
    print("|---|---|---:|---:|---:|")
    for lang in ("en", "ko"):
        with open(os.path.join(dump_dir, lang + ".zmd"), encoding="utf-8") as f:
            zmd = f.read()
        with open(os.path.join(dump_dir, lang + "-questions.jsonl"), encoding="utf-8") as f:
            questions = [json.loads(line) for line in f]
        with tempfile.TemporaryDirectory() as root:
            space = {"space_id": "bench"}
            requests = [("space.create", space)]
            requests += [("space.commit", {**space, "subject": "memories", "body": body})
                         for body in chunks(zmd)]
            skip = len(requests)
            requests += [("graph.find", {**space, "query": q["query"], "k": 10}) for q in questions]
            results = ask_all(sidecar, root, requests)[skip:]
        for tuning in (True, False):
            recall = mrr = 0.0
            n = 0
            for q, result in zip(questions, results):
                if q["tuning"] != tuning:
                    continue
                ids = [card["id"] for card in result["cards"]][:10]
                found = sum(1 for a in q["answers"] if a in ids[:5])
                recall += found / len(q["answers"])
                ranks = [r for r, i in enumerate(ids) if i in q["answers"]]
                mrr += 1.0 / (ranks[0] + 1) if ranks else 0.0
                n += 1
            print(f"| {lang} | {'tuning' if tuning else 'checking'} | {n} | {recall / n:.3f} | {mrr / n:.3f} |")


if __name__ == "__main__":
    main()
