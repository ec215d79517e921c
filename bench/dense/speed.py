"""Speed of our dense encoder beside sentence-transformers (PyTorch, CPU) on the standard
model, at the same thread count: texts per second in batches of 32, a single query's
latency, model load time and resident memory.

Usage: bench/dense/run-speed.sh [build dir] (THREADS=1,2 by default)."""
import json
import os
import resource
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(__file__))
from texts import texts  # noqa: E402

MODEL = "sentence-transformers/paraphrase-multilingual-MiniLM-L12-v2"


def rss_mb():
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


def torch_run(items, threads, batch):
    import torch
    torch.set_num_threads(threads)
    from sentence_transformers import SentenceTransformer
    before = rss_mb()
    t0 = time.time()
    model = SentenceTransformer(MODEL, device="cpu")
    load = time.time() - t0
    model.encode(["warmup"])
    t0 = time.time()
    model.encode(items, batch_size=batch)
    tps = len(items) / (time.time() - t0)
    single = []
    for t in items[:200]:
        t0 = time.time()
        model.encode([t])
        single.append((time.time() - t0) * 1000)
    single.sort()
    return {"load_seconds": load, "texts_per_second": tps, "single_ms_p50": single[len(single) // 2],
            "rss_mb_loaded": rss_mb(), "rss_mb_before": before}


def main():
    if sys.argv[1] == "--torch":
        items = json.load(open(sys.argv[2]))
        print(json.dumps(torch_run(items, int(sys.argv[3]), int(sys.argv[4]))))
        return 0
    embed = sys.argv[1]
    threads = [int(t) for t in os.environ.get("THREADS", "1,2").split(",")]
    # Entity-like texts: the short and middle ones of the parity set (no 600-token texts).
    items = [t for t in texts() if 0 < len(t) < 400]
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "texts.json")
        json.dump(items, open(src, "w"))
        print(f"{len(items)} texts, encoded in one call each (batches of 32 inside)\n")
        print("| threads | implementation | texts/s (batch 32) | single query p50 | load | resident memory, model loaded |")
        print("|---:|---|---:|---:|---:|---:|")
        for n in threads:
            env = dict(os.environ, ZEPHOL_DENSE_THREADS=str(n), OMP_NUM_THREADS=str(n))
            ours = json.loads(subprocess.run([embed, "--speed", src, "100000"], env=env, check=True,
                                             capture_output=True, text=True).stdout)
            ref = json.loads(subprocess.run([sys.executable, __file__, "--torch", src, str(n), "32"], env=env,
                                            check=True, capture_output=True, text=True).stdout)
            for name, r in (("ours", ours), ("PyTorch", ref)):
                print(f"| {n} | {name} | {r['texts_per_second']:.1f} | {r['single_ms_p50']:.1f} ms | "
                      f"{r['load_seconds']:.2f} s | {r['rss_mb_loaded']:.0f} MB |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
