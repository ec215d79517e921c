"""The AI tools' semantic search: resident memory of one MCP process and its first find
call, with the dense list (the space embedded by the desktop, the model in the local
cache) and with it turned off (semantic_tools.txt = off).

Usage: python3 bench/dense/mcp_dense.py <zephol-sidecar> [entities]"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

QUERIES = ["주전자 계획", "teapot thoughts", "recruiting budget", "여행 일정과 예산", "pricing strategy",
           "releasing software", "회의록 정리하기", "gardening notes"]
EN = ["garden", "kettle", "pricing", "release", "hiring", "budget", "travel", "meeting"]


def rpc_lines(proc, requests):
    out = []
    for r in requests:
        proc.stdin.write(json.dumps(r) + "\n")
        proc.stdin.flush()
        if "id" in r:
            while True:
                line = proc.stdout.readline()
                if not line:
                    raise RuntimeError("engine closed its output")
                msg = json.loads(line)
                if msg.get("id") == r["id"]:
                    out.append(msg)
                    break
    return out


def status(pid):
    fields = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            k, _, v = line.partition(":")
            if k in ("VmRSS", "RssAnon", "RssFile"):
                fields[k] = int(v.split()[0]) / 1024
    return fields


def main():
    sidecar = sys.argv[1]
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    root = tempfile.mkdtemp(prefix="mcp-dense-")
    env = dict(os.environ, ZEPHOL_DIR=os.path.join(root, "data"))
    env.pop("ZEPHOL_SEMANTIC", None)
    bridge = subprocess.Popen([sidecar], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True)
    rpc_lines(bridge, [{"id": 1, "method": "space.create", "params": {"space_id": "bench/tools"}}])
    for start in range(0, n, 500):  # a commit body holds at most 64 KB
        body = "".join(f"[[Note {i}]]\n>>what: thoughts on the {EN[i % 8]} and the {EN[(i // 8) % 8]} plan {i}\n"
                       for i in range(start, min(n, start + 500)))
        made = rpc_lines(bridge, [{"id": 2, "method": "space.commit",
                                   "params": {"space_id": "bench/tools", "subject": "seed", "body": body}}])
        if "error" in made[0]:
            raise RuntimeError(made[0]["error"]["message"])
    for i in range(600):
        st = rpc_lines(bridge, [{"id": 10 + i, "method": "semantic.status", "params": {}}])[0]["result"]
        if st["state"] in ("ready", "error"):
            break
        time.sleep(0.1)
    t = time.time()
    rpc_lines(bridge, [{"id": 9999, "method": "graph.find", "params": {"space_id": "bench/tools", "query": "kettle"}}])
    print(f"desktop index with embeddings ({n} entities): {time.time() - t:.1f} s; model state {st['state']}")
    bridge.stdin.close()
    bridge.wait()

    print("\n| AI tools | first find call | next find p50 | resident memory | of which file-backed (shared) |")
    print("|---|---:|---:|---:|---:|")
    for mode in ("dense", "off"):
        if mode == "off":
            with open(os.path.join(root, "data", "semantic_tools.txt"), "w") as f:
                f.write("off\n")
        serve = subprocess.Popen([sidecar, "serve"], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                 stderr=subprocess.DEVNULL, text=True)
        rpc_lines(serve, [{"jsonrpc": "2.0", "id": 1, "method": "initialize",
                           "params": {"protocolVersion": "2025-06-18", "capabilities": {},
                                      "clientInfo": {"name": "bench", "version": "1"}}},
                          {"jsonrpc": "2.0", "method": "notifications/initialized"}])
        call = lambda i, q: {"jsonrpc": "2.0", "id": i, "method": "tools/call",
                             "params": {"name": "find", "arguments": {"query": q, "space_id": "bench/tools"}}}
        t = time.time()
        first = rpc_lines(serve, [call(2, "주전자 계획")])[0]
        first_ms = (time.time() - t) * 1000
        times = []
        for i in range(20):
            t = time.time()
            rpc_lines(serve, [call(3 + i, QUERIES[i % len(QUERIES)])])
            times.append((time.time() - t) * 1000)
        times.sort()
        mem = status(serve.pid)
        serve.stdin.close()
        serve.wait()
        text = json.dumps(first.get("result", {}), ensure_ascii=False)[:0]
        print(f"| {mode} | {first_ms:.0f} ms | {times[len(times) // 2]:.1f} ms | {mem['VmRSS']:.0f} MB | "
              f"{mem.get('RssFile', 0):.0f} MB |{text}")
    shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
