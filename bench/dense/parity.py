"""Parity of our dense encoder with sentence-transformers (PyTorch, CPU) on the standard
model: identical token ids and cosine >= 0.9999 for every text.

Usage: bench/dense/run-parity.sh (sets up the virtual environment and builds dense_embed).
"""
import json
import os
import subprocess
import sys
import tempfile

import numpy as np
from sentence_transformers import SentenceTransformer

sys.path.insert(0, os.path.dirname(__file__))
from texts import texts  # noqa: E402

MODEL = "sentence-transformers/paraphrase-multilingual-MiniLM-L12-v2"


def main():
    embed = sys.argv[1]
    items = texts()
    model = SentenceTransformer(MODEL, device="cpu")
    ref_ids = [model.tokenizer(t, truncation=True, max_length=model.max_seq_length)["input_ids"] for t in items]
    ref = model.encode(items, batch_size=32, convert_to_numpy=True)
    with tempfile.TemporaryDirectory() as tmp:
        src, dst = os.path.join(tmp, "texts.json"), os.path.join(tmp, "ours.json")
        with open(src, "w") as f:
            json.dump(items, f)
        subprocess.run([embed, src, dst], check=True)
        with open(dst) as f:
            ours = json.load(f)["items"]
    id_diff, cos_low, worst = [], [], (1.0, None)
    for i, (t, r, o) in enumerate(zip(items, ref_ids, ours)):
        if r != o["ids"]:
            id_diff.append((t, r, o["ids"]))
        a, b = np.asarray(o["vector"], dtype=np.float64), ref[i].astype(np.float64)
        na, nb = np.linalg.norm(a), np.linalg.norm(b)
        cos = float(a @ b / (na * nb)) if na > 0 and nb > 0 else (1.0 if na == nb else 0.0)
        if cos < worst[0]:
            worst = (cos, t)
        if cos < 0.9999:
            cos_low.append((t, cos))
    longest = max(len(r) for r in ref_ids)
    print(f"| texts | identical token ids | cosine >= 0.9999 | lowest cosine | longest input (tokens) |")
    print(f"|------:|--------------------:|-----------------:|--------------:|-----------------------:|")
    print(f"| {len(items)} | {len(items) - len(id_diff)} | {len(items) - len(cos_low)} | {worst[0]:.7f} | {longest} |")
    for t, r, o in id_diff[:20]:
        print(f"ids differ: {t!r}\n  reference {r}\n  ours      {o}")
    for t, c in cos_low[:20]:
        print(f"cosine {c:.6f}: {t[:80]!r}")
    return 0 if not id_diff and not cos_low else 1


if __name__ == "__main__":
    sys.exit(main())
