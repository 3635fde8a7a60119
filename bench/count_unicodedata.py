#!/usr/bin/env python3
"""A benchmark peer: count the code points of a UTF-8 file by general
category with Python's unicodedata, the way a short script would."""
import collections
import sys
import unicodedata


def main() -> int:
    with open(sys.argv[1], encoding="utf-8", errors="strict") as f:
        counts = collections.Counter(f.read())
    categories = collections.Counter()
    for ch, n in counts.items():
        categories[unicodedata.category(ch)] += n
    total = sum(categories.values())
    print(total, dict(sorted(categories.items())))
    return 0


if __name__ == "__main__":
    sys.exit(main())
