#!/usr/bin/env python3
"""Compares two row dumps of bench_stock_reports (QVN_BENCH_ROWS) where rows with equal sort
keys may come in another order: within each run of equal keys the rows must be the same
set, and the running column must agree at the run's end.

Usage: same_rows.py before.txt after.txt KEY_COLUMNS RUNNING_COLUMN
       (columns by 0-based index, keys comma separated; e.g. in transit: 17,2,3,4,1,0 12)
"""
import sys


def runs(path, keys, running):
    rows = [line.rstrip('\n').split('|') for line in open(path)]
    out = []
    for row in rows:
        key = tuple(row[k] for k in keys)
        rest = tuple(v for i, v in enumerate(row) if i != running)
        if out and out[-1][0] == key:
            out[-1][1].append(rest)
            out[-1][2] = row[running]
        else:
            out.append([key, [rest], row[running]])
    return [(k, sorted(r), last) for k, r, last in out], len(rows)


def main():
    keys = [int(k) for k in sys.argv[3].split(',')]
    running = int(sys.argv[4])
    a, na = runs(sys.argv[1], keys, running)
    b, nb = runs(sys.argv[2], keys, running)
    if a != b:
        for i, (x, y) in enumerate(zip(a, b)):
            if x != y:
                print('first difference in run', i, '\n', x, '\n', y)
                break
        print('differ (%d and %d rows)' % (na, nb))
        return 1
    ties = sum(1 for _, r, _ in a if len(r) > 1)
    print('same rows: %d (%d runs of rows with equal sort keys compared as sets)' % (na, ties))
    return 0


sys.exit(main())
