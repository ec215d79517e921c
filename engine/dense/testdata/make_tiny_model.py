#!/usr/bin/env python3
"""Builds tiny encoder models of the BERT and XLM-R layouts for the dense tests, and the
vectors an independent numpy forward pass gives for a set of texts.

Usage: make_tiny_model.py OUT_DIR

Writes OUT_DIR/bert and OUT_DIR/xlmr (config.json, model.safetensors,
sentencepiece.bpe.model, ...) and OUT_DIR/expected.json:
  {"texts": [...], "<variant>": {"passage": {"ids": [[...]], "vectors": [[...]]},
                                  "query": {...}}}
The tokenizer is trained here with the spm_train program on a few hundred generated
lines; reference token ids come from the spm_encode program.
"""
import json
import math
import os
import random
import struct
import subprocess
import sys

import numpy as np

WORDS_EN = ("memory space project decision question goal price cost model team meeting "
            "review search graph entity note insight blocker plan release design pack "
            "remote sync commit history reason support contradict status today").split()
WORDS_KO = "가격 정책 회의 결정 질문 목표 프로젝트 기억 검색 팀 설계 출시 계획 상태 오늘".split()
WORDS_DE = "Entscheidung Frage Ziel Preis Suche Speicher Über Straße".split()

TEXTS = [
    "Hello world",
    "가격 정책 회의에서 결정했다",
    "Pricing-Model v2 가격정책!",
    "The quick brown fox jumps over the lazy dog",
    "",
    "☃ ∑ 🎉 ☂",
    "  many   spaces\tand tabs  ",
    "review " * 40,
    "Über die Straße: Entscheidung zur Suche",
]

VARIANTS = {
    # The MiniLM layout: BERT position ids from 0, two token types, a vocabulary with
    # unused rows, a sentence-transformers length limit below the position table.
    "bert": dict(config=dict(model_type="bert", hidden_size=32, num_hidden_layers=2,
                             num_attention_heads=4, intermediate_size=64,
                             max_position_embeddings=40, type_vocab_size=2, pad_token_id=0,
                             layer_norm_eps=1e-12, hidden_act="gelu"),
                 extra_vocab=5, prefix="", dtype="F32", max_seq_length=16,
                 query_prefix="", passage_prefix="", normalize=False),
    # The XLM-R layout: positions after the padding id, one token type, weights in float16
    # under a "roberta." prefix, the length limit from the position table, e5 prefixes.
    "xlmr": dict(config=dict(model_type="xlm-roberta", hidden_size=24, num_hidden_layers=3,
                             num_attention_heads=3, intermediate_size=48,
                             max_position_embeddings=22, type_vocab_size=1, pad_token_id=1,
                             layer_norm_eps=1e-5, hidden_act="gelu"),
                 extra_vocab=0, prefix="roberta.", dtype="F16", max_seq_length=None,
                 query_prefix="query: ", passage_prefix="passage: ", normalize=True),
}


def corpus_lines(rng):
    lines = []
    for i in range(400):
        pool = (WORDS_EN, WORDS_KO, WORDS_DE)[i % 3]
        n = rng.randint(3, 10)
        lines.append(" ".join(rng.choice(pool) for _ in range(n)) + rng.choice([".", "!", "?", ""]))
    lines += ["query: " + l for l in lines[:50]] + ["passage: " + l for l in lines[50:100]]
    return lines


def train_tokenizer(out_dir, rng):
    corpus = os.path.join(out_dir, "corpus.txt")
    with open(corpus, "w", encoding="utf-8") as f:
        f.write("\n".join(corpus_lines(rng)) + "\n")
    prefix = os.path.join(out_dir, "spm")
    subprocess.run(["spm_train", "--input=" + corpus, "--model_prefix=" + prefix,
                    "--vocab_size=150", "--hard_vocab_limit=false", "--model_type=unigram", "--character_coverage=1.0",
                    "--minloglevel=2", "--num_threads=1"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(prefix + ".vocab", encoding="utf-8") as f:
        pieces = sum(1 for _ in f)
    return prefix + ".model", pieces


def spm_ids(model, texts):
    # One text per line; spm_encode reads lines, so texts carry no newline.
    out = subprocess.run(["spm_encode", "--model=" + model, "--output_format=id"],
                         input="\n".join(texts) + "\n", capture_output=True, text=True,
                         check=True).stdout.split("\n")
    return [[int(t) for t in line.split()] for line in out[:len(texts)]]


def xlmr_ids(spm, max_len):
    # fairseq vocabulary: <s>=0 <pad>=1 </s>=2 <unk>=3, sentencepiece id i -> i + 1.
    ids = [3 if i == 0 else i + 1 for i in spm][:max_len - 2]
    return [0] + ids + [2]


def write_safetensors(path, tensors, dtype):
    np_dtype = {"F32": "<f4", "F16": "<f2"}[dtype]
    header, blobs, offset = {}, [], 0
    for name in sorted(tensors):
        data = np.ascontiguousarray(tensors[name].astype(np_dtype)).tobytes()
        header[name] = {"dtype": dtype, "shape": list(tensors[name].shape),
                        "data_offsets": [offset, offset + len(data)]}
        blobs.append(data)
        offset += len(data)
    h = json.dumps(header).encode()
    h += b" " * ((8 - len(h) % 8) % 8)
    with open(path, "wb") as f:
        f.write(struct.pack("<Q", len(h)) + h + b"".join(blobs))


def random_weights(cfg, vocab, rng):
    H, I = cfg["hidden_size"], cfg["intermediate_size"]
    g = np.random.default_rng(rng.randint(0, 2**31))
    w = lambda *shape: g.normal(0.0, 0.5 if len(shape) == 2 and shape[0] == vocab else 0.2, shape)
    t = {
        "embeddings.word_embeddings.weight": w(vocab, H),
        "embeddings.position_embeddings.weight": w(cfg["max_position_embeddings"], H),
        "embeddings.token_type_embeddings.weight": w(cfg["type_vocab_size"], H),
        "embeddings.LayerNorm.weight": 1.0 + w(H),
        "embeddings.LayerNorm.bias": w(H),
        "pooler.dense.weight": w(H, H),
        "pooler.dense.bias": w(H),
    }
    for i in range(cfg["num_hidden_layers"]):
        l = "encoder.layer.%d." % i
        for name, shape in [("attention.self.query", (H, H)), ("attention.self.key", (H, H)),
                            ("attention.self.value", (H, H)), ("attention.output.dense", (H, H)),
                            ("intermediate.dense", (I, H)), ("output.dense", (H, I))]:
            t[l + name + ".weight"] = w(*shape)
            t[l + name + ".bias"] = w(shape[0])
        for name in ["attention.output.LayerNorm", "output.LayerNorm"]:
            t[l + name + ".weight"] = 1.0 + w(H)
            t[l + name + ".bias"] = w(H)
    return t


def layer_norm(x, g, b, eps):
    mean = x.mean(-1, keepdims=True)
    var = ((x - mean) ** 2).mean(-1, keepdims=True)
    return (x - mean) / np.sqrt(var + eps) * g + b


def gelu(x):
    erf = np.vectorize(math.erf)
    return 0.5 * x * (1.0 + erf(x / math.sqrt(2.0)))


def reference(cfg, t, batch_ids, normalize):
    """The padded, masked forward pass as the original frameworks compute it."""
    H, heads = cfg["hidden_size"], cfg["num_attention_heads"]
    dh = H // heads
    pad = cfg["pad_token_id"]
    L = max(len(s) for s in batch_ids)
    B = len(batch_ids)
    ids = np.full((B, L), pad, dtype=np.int64)
    mask = np.zeros((B, L))
    for i, s in enumerate(batch_ids):
        ids[i, :len(s)] = s
        mask[i, :len(s)] = 1
    if cfg["model_type"] == "bert":
        pos = np.tile(np.arange(L), (B, 1))
    else:
        pos = (np.cumsum(mask, axis=1) * mask).astype(np.int64) + pad
    x = (t["embeddings.word_embeddings.weight"][ids] + t["embeddings.position_embeddings.weight"][pos]
         + t["embeddings.token_type_embeddings.weight"][np.zeros_like(ids)])
    eps = cfg["layer_norm_eps"]
    x = layer_norm(x, t["embeddings.LayerNorm.weight"], t["embeddings.LayerNorm.bias"], eps)
    add_mask = (1.0 - mask)[:, None, None, :] * -1e9
    lin = lambda v, name: v @ t[name + ".weight"].T + t[name + ".bias"]
    for i in range(cfg["num_hidden_layers"]):
        l = "encoder.layer.%d." % i
        split = lambda v: v.reshape(B, L, heads, dh).transpose(0, 2, 1, 3)
        q = split(lin(x, l + "attention.self.query"))
        k = split(lin(x, l + "attention.self.key"))
        v = split(lin(x, l + "attention.self.value"))
        s = q @ k.transpose(0, 1, 3, 2) / math.sqrt(dh) + add_mask
        s = np.exp(s - s.max(-1, keepdims=True))
        p = s / s.sum(-1, keepdims=True)
        ctx = (p @ v).transpose(0, 2, 1, 3).reshape(B, L, H)
        x = layer_norm(x + lin(ctx, l + "attention.output.dense"),
                       t[l + "attention.output.LayerNorm.weight"], t[l + "attention.output.LayerNorm.bias"], eps)
        h = gelu(lin(x, l + "intermediate.dense"))
        x = layer_norm(x + lin(h, l + "output.dense"),
                       t[l + "output.LayerNorm.weight"], t[l + "output.LayerNorm.bias"], eps)
    pooled = (x * mask[:, :, None]).sum(1) / np.maximum(mask.sum(1), 1e-9)[:, None]
    if normalize:
        pooled = pooled / np.maximum(np.linalg.norm(pooled, axis=1, keepdims=True), 1e-12)
    return pooled


def main():
    out = sys.argv[1]
    rng = random.Random(20261215)
    os.makedirs(out, exist_ok=True)
    spm_model, pieces = train_tokenizer(out, rng)
    expected = {"texts": TEXTS}
    for name, v in VARIANTS.items():
        d = os.path.join(out, name)
        os.makedirs(d, exist_ok=True)
        cfg = dict(v["config"])
        cfg["vocab_size"] = pieces + 2 + v["extra_vocab"]
        with open(os.path.join(d, "config.json"), "w") as f:
            json.dump(cfg, f, indent=2)
        if v["max_seq_length"]:
            with open(os.path.join(d, "sentence_bert_config.json"), "w") as f:
                json.dump({"max_seq_length": v["max_seq_length"], "do_lower_case": False}, f)
        with open(spm_model, "rb") as src, open(os.path.join(d, "sentencepiece.bpe.model"), "wb") as dst:
            dst.write(src.read())
        t = random_weights(cfg, cfg["vocab_size"], rng)
        write_safetensors(os.path.join(d, "model.safetensors"),
                          {v["prefix"] + k: a for k, a in t.items()}, v["dtype"])
        # Compute with exactly the stored values.
        np_dtype = np.float32 if v["dtype"] == "F32" else np.float16
        t = {k: a.astype(np_dtype).astype(np.float64) for k, a in t.items()}
        max_len = v["max_seq_length"] or (cfg["max_position_embeddings"] -
                                          (0 if cfg["model_type"] == "bert" else cfg["pad_token_id"] + 1))
        expected[name] = {"max_length": max_len}
        for kind, prefix in (("passage", v["passage_prefix"]), ("query", v["query_prefix"])):
            ids = [xlmr_ids(s, max_len) for s in spm_ids(spm_model, [prefix + x for x in TEXTS])]
            vec = reference(cfg, t, ids, v["normalize"])
            expected[name][kind] = {"ids": ids, "vectors": vec.tolist()}
    with open(os.path.join(out, "expected.json"), "w") as f:
        json.dump(expected, f)


if __name__ == "__main__":
    main()
