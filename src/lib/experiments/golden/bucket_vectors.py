#!/usr/bin/env python3
"""Writes bucket_vectors.json: variants computed by a second, separate implementation of
the bucketing rules, for the page's own implementation to be checked against.

Run: python3 src/lib/experiments/golden/bucket_vectors.py
"""
import json
import os


def fnv1a32(data: bytes) -> int:
    h = 0x811C9DC5
    for b in data:
        h ^= b
        h = (h * 0x01000193) & 0xFFFFFFFF
    return h


def fmix32(h: int) -> int:
    h ^= h >> 16
    h = (h * 0x85EBCA6B) & 0xFFFFFFFF
    h ^= h >> 13
    h = (h * 0xC2B2AE35) & 0xFFFFFFFF
    h ^= h >> 16
    return h


def java_hash(text: str) -> int:
    h = 0
    data = text.encode('utf-16-le')
    for i in range(0, len(data), 2):
        h = (31 * h + int.from_bytes(data[i:i + 2], 'little')) & 0xFFFFFFFF
    return h - (1 << 32) if h >= (1 << 31) else h


def pick(variants, salt, name, unit):
    total = sum(w for _, w in variants)
    if salt:
        n = fmix32(fnv1a32(f'{salt}:{unit}'.encode('utf-8'))) % total
    else:
        n = abs(java_hash(f'{unit}:{name}')) % total
    for vid, w in variants:
        n -= w
        if n < 0:
            return vid
    return variants[0][0]


EXPERIMENTS = [
    ('guided_creation_flow', None, [('control_dashboard', 100), ('guided_flow', 0)]),
    ('plan_review_layout', None, [('sheet', 100), ('flow', 0), ('cards', 0)]),
    ('app_promo', 'promo-v1', [('control', 50), ('show', 50)]),
    ('three_way', None, [('a', 1), ('b', 2), ('c', 3)]),
    ('salted_three_way', 'salt-x', [('a', 10), ('b', 0), ('c', 30)]),
]

UNITS = ['1', '42', '1000', '987654321', 'anon:3f1c2a9e-0d4b-4c1e-9a77-2b8f1d0e6c55',
         'anon:unstored', 'anon:00000000-0000-0000-0000-000000000000', 'user-é', '']

vectors = []
for name, salt, variants in EXPERIMENTS:
    for unit in UNITS:
        vectors.append({'experiment': name, 'salt': salt, 'variants': [{'id': v, 'weight': w} for v, w in variants],
                        'unit': unit, 'expected': pick(variants, salt, name, unit)})

# Reference values of the hashes themselves.
hashes = {
    'fnv1a32': {t: fnv1a32(t.encode('utf-8')) for t in ['', 'a', 'foobar', 'promo-v1:42']},
    'fmix32': {str(n): fmix32(n) for n in [0, 1, 0xDEADBEEF]},
    'java': {t: java_hash(t) for t in ['', 'hello', '42:guided_creation_flow', 'a much longer text to overflow']},
}

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'bucket_vectors.json')
with open(out, 'w') as f:
    json.dump({'vectors': vectors, 'hashes': hashes}, f, indent=1, ensure_ascii=False)
    f.write('\n')
